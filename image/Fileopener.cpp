#include "Fileopener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
TOpenFailure FailureOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return TOpenFailure::NoSuchFile;
    case EACCES:
    case EPERM: return TOpenFailure::PermissionDenied;
    case EISDIR: return TOpenFailure::Directory;
    case ENXIO:  // a socket, or a device with nothing behind it
    case ENODEV: return TOpenFailure::NotRegular;
    default: return TOpenFailure::Other;
  }
}
}  // namespace

TOpenedFile OpenFirmwareFile(const std::string& fileName) {
  TOpenedFile opened;
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    opened.Error = errno;
    opened.Failure = FailureOfErrno(opened.Error);
    return opened;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    opened.Failure = TOpenFailure::Other;
  } else if (S_ISDIR(info.st_mode)) {
    opened.Failure = TOpenFailure::Directory;
  } else if (!S_ISREG(info.st_mode)) {
    opened.Failure = TOpenFailure::NotRegular;
  }
  if (opened.Failure != TOpenFailure::None) {
    ::close(fd);
    return opened;
  }
  // A regular file reads the same either way; the flag goes so reads are plain.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  opened.Descriptor = fd;
  opened.Size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  return opened;
}

const char* OpenFailureText(TOpenFailure failure) {
  switch (failure) {
    case TOpenFailure::None: return "";
    case TOpenFailure::NoSuchFile: return "no such file";
    case TOpenFailure::PermissionDenied: return "permission denied";
    case TOpenFailure::Directory: return "it is a directory";
    case TOpenFailure::NotRegular: return "it is not a regular file";
    case TOpenFailure::Other: return "it cannot be opened for reading";
  }
  return "it cannot be opened for reading";
}
