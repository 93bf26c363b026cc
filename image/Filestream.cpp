#include "Filestream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Fileopener.h"

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::string& fileName) {
  Close();
  const TOpenedFile opened = OpenFirmwareFile(fileName);
  if (opened.Descriptor < 0) return false;
  FDescriptor = opened.Descriptor;
  // A small file needs no large block.
  FBlockSize = std::clamp<std::size_t>(static_cast<std::size_t>(opened.Size) + 1, 4096, kBlockSize);
  return true;
}

void TFileStream::Close() {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
  FBlock.reset();
  FBlockSize = 0;
}

long TFileStream::NextBlock(const char*& data) {
  if (FDescriptor < 0) return -1;
  if (!FBlock) FBlock = std::make_unique_for_overwrite<char[]>(FBlockSize);
  for (;;) {
    ssize_t got = ::read(FDescriptor, FBlock.get(), FBlockSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    data = FBlock.get();
    return static_cast<long>(got);
  }
}
