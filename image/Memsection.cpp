#include "Memsection.h"

int TMemSection::LoadImage(const std::string& fileName, bool* opened) {
  if (opened) *opened = false;
  // The old image goes first, so two images of this section never coexist.
  Image.reset();
  Image = std::make_unique<THexFile>(StartAddress, PageCount, PageSize);
  PageIndex = 0;
  int result = Image->Open(fileName);
  if (result != 0) return result;
  if (opened) *opened = true;
  result = Image->Parse();
  Image->Close();
  if (result != 0) return result;
  return Image->DataCount() == 0 ? 1 : 0;
}

bool TMemSection::FindNextPage() {
  if (!Image) return false;
  while (PageIndex < PageCount) {
    if (Kind == kSendEveryPage || Image->IsPageUsed(PageIndex)) return true;
    ++PageIndex;
  }
  return false;
}
