#include "Filecontents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Imageformat.h"

namespace {
// A file that grows while it is read is read on in steps of this much.
constexpr std::size_t kGrowth = std::size_t{1} << 20;
}  // namespace

bool TFileContents::Load(const std::string& fileName) { return Load(fileName, SIZE_MAX - 1); }

bool TFileContents::Load(const std::string& fileName, std::size_t limit) {
  FBytes.reset();
  FSize = 0;
  FLoaded = FComplete = FTooLarge = false;
  FFoundSize = 0;
  FOpenError = FReadError = 0;
  const TOpenedFile opened = OpenFirmwareFile(fileName);
  FFailure = opened.Failure;
  FOpenError = opened.Error;
  if (opened.Descriptor < 0) return false;
  const auto tooLarge = [&](uint64_t size) {
    ::close(opened.Descriptor);
    FBytes.reset();
    FSize = 0;
    FTooLarge = true;
    FFoundSize = size;
    return false;
  };
  if (opened.Size > limit) return tooLarge(opened.Size);
  // The size the file has now, and one byte more to see its end without a
  // second buffer; a file that grows meanwhile is read on to its new end,
  // or to one byte past the limit, which is enough to refuse it.
  std::size_t capacity = static_cast<std::size_t>(opened.Size) + 1;
  FBytes = std::make_unique_for_overwrite<char[]>(capacity);
  bool failed = false;
  for (;;) {
    if (FSize == capacity) {
      if (FSize > limit) {
        struct stat info {};
        const uint64_t now =
            ::fstat(opened.Descriptor, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
        return tooLarge(std::max<uint64_t>(now, FSize));
      }
      const std::size_t larger = std::min(capacity + std::max(kGrowth, capacity / 2), limit + 1);
      auto bytes = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(bytes.get(), FBytes.get(), FSize);
      FBytes = std::move(bytes);
      capacity = larger;
    }
    const ssize_t got = ::read(opened.Descriptor, FBytes.get() + FSize, capacity - FSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      FReadError = errno;
    }
    if (got <= 0) break;
    FSize += static_cast<std::size_t>(got);
  }
  ::close(opened.Descriptor);
  if (FSize > limit) {
    FTooLarge = true;
    FFoundSize = FSize;
    FBytes.reset();
    FSize = 0;
    return false;
  }
  FLoaded = true;
  FComplete = !failed;
  return true;
}

std::string_view TFileContents::Start() const { return Text().substr(0, kFormatProbeSize); }

long TContentsTextSource::NextBlock(const char*& data) {
  const long got = FText.NextBlock(data);
  return got == 0 && FFails ? -1 : got;
}
