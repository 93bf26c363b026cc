#include "Bytesource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Fileopener.h"

bool TMemoryBytes::ReadAt(uint64_t offset, void* destination, std::size_t length) {
  if (offset > FBytes.size() || length > FBytes.size() - offset) return false;
  if (length > 0) std::memcpy(destination, FBytes.data() + offset, length);
  return true;
}

TFileBytes::~TFileBytes() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

bool TFileBytes::Open(const std::string& fileName) {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
  FSize = 0;
  const TOpenedFile opened = OpenFirmwareFile(fileName);
  if (opened.Descriptor < 0) return false;
  FDescriptor = opened.Descriptor;
  FSize = opened.Size;
  return true;
}

bool TFileBytes::ReadAt(uint64_t offset, void* destination, std::size_t length) {
  if (FDescriptor < 0 || offset > FSize || length > FSize - offset) return false;
  auto* to = static_cast<char*>(destination);
  while (length > 0) {
    ssize_t got = ::pread(FDescriptor, to, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank since it was opened
    to += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<std::size_t>(got);
  }
  return true;
}
