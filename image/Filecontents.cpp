#include "Filecontents.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Imageformat.h"

namespace {
// A file that grows while it is read is read on in steps of this much.
constexpr std::size_t kGrowth = std::size_t{1} << 20;
}  // namespace

bool TFileContents::Load(const std::string& fileName) {
  FBytes.reset();
  FSize = 0;
  FLoaded = FComplete = false;
  const TOpenedFile opened = OpenFirmwareFile(fileName);
  FFailure = opened.Failure;
  if (opened.Descriptor < 0) return false;
  // The size the file has now, and one byte more to see its end without a
  // second buffer; a file that grows meanwhile is read on to its new end.
  std::size_t capacity = static_cast<std::size_t>(opened.Size) + 1;
  FBytes = std::make_unique_for_overwrite<char[]>(capacity);
  bool failed = false;
  for (;;) {
    if (FSize == capacity) {
      const std::size_t larger = capacity + std::max(kGrowth, capacity / 2);
      auto bytes = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(bytes.get(), FBytes.get(), FSize);
      FBytes = std::move(bytes);
      capacity = larger;
    }
    const ssize_t got = ::read(opened.Descriptor, FBytes.get() + FSize, capacity - FSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    FSize += static_cast<std::size_t>(got);
  }
  ::close(opened.Descriptor);
  FLoaded = true;
  FComplete = !failed;
  return true;
}

std::string_view TFileContents::Start() const { return Text().substr(0, kFormatProbeSize); }

long TContentsTextSource::NextBlock(const char*& data) {
  const long got = FText.NextBlock(data);
  return got == 0 && FFails ? -1 : got;
}
