#include "Filestream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::string& fileName) {
  Close();
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  FDescriptor = fd;
  return true;
}

void TFileStream::Close() {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
  FBlock.clear();
  FBlock.shrink_to_fit();
}

long TFileStream::NextBlock(const char*& data) {
  if (FDescriptor < 0) return -1;
  if (FBlock.empty()) FBlock.resize(kBlockSize);
  for (;;) {
    ssize_t got = ::read(FDescriptor, FBlock.data(), FBlock.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    data = FBlock.data();
    return static_cast<long>(got);
  }
}
