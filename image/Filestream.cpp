#include "Filestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::string& fileName) {
  Close();
  // Opened without blocking: opening a named pipe would otherwise wait for a
  // writer, and the window with it. The type is then taken from the open
  // descriptor, so nothing can swap the file between the check and the read.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // A regular file reads the same either way; the flag goes so reads are plain.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FDescriptor = fd;
  // A small file needs no large block.
  const auto fileSize = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
  FBlockSize = std::clamp<std::size_t>(fileSize + 1, 4096, kBlockSize);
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
