#include "Memsection.h"

int TMemSection::LoadImage(const std::string& fileName, bool* opened) {
  return LoadImage(fileName, TImageReader{}, opened);
}

int TMemSection::LoadImage(const std::string& fileName, const TImageReader& reader, bool* opened,
                           TImageReadResult* read) {
  if (opened) *opened = false;
  NewImage();
  // Intel HEX goes through Open, Parse and Close, the file closed whatever
  // Parse returned.
  return Loaded(ReadImageFile(*Image, fileName, reader), opened, read);
}

int TMemSection::LoadImage(const TFileContents& contents, const TImageReader& reader, bool* opened,
                           TImageReadResult* read) {
  if (opened) *opened = false;
  NewImage();
  return Loaded(ReadImageContents(*Image, contents, reader), opened, read);
}

void TMemSection::NewImage() {
  // The old image goes first, so two images of this section never coexist.
  Image.reset();
  Image = std::make_unique<THexFile>(StartAddress, PageCount, PageSize);
  PageIndex = 0;
}

int TMemSection::Loaded(const TImageReadResult& result, bool* opened, TImageReadResult* read) const {
  if (read) *read = result;
  if (!result.Opened) return result.Result;
  if (opened) *opened = true;
  if (result.Result != 0) return result.Result;
  return Image->DataCount() == 0 ? 1 : 0;
}

bool TMemSection::FitsTransfer() const {
  if (PageCount == 0) return true;
  return PageSize <= kLargestPageSize && static_cast<uint64_t>(PageSize) * PageCount <= kLargestWindow;
}

bool TMemSection::FindNextPage(bool everyPage) {
  if (!Image) return false;
  while (PageIndex < PageCount) {
    if (everyPage || Kind == kSendEveryPage || Image->IsPageUsed(PageIndex) || Image->IsPageMarked(PageIndex))
      return true;
    ++PageIndex;
  }
  return false;
}

int TMemSection::CountPagesToSend(bool everyPage) {
  // The transfer's own page choice, walked once: whatever decides which
  // pages travel decides this count too.
  const uint16_t start = PageIndex;
  int count = 0;
  for (; FindNextPage(everyPage); ++PageIndex) ++count;
  PageIndex = start;
  return count;
}
