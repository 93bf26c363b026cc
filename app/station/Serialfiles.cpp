#include "Serialfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// As the kernel allows (MAXSYMLINKS).
constexpr int kLinkHops = 40;

// A state file or a list is small; a huge one is a mistake (a device, /dev/zero).
constexpr size_t kLargestSourceFile = size_t{64} << 20;

}  // namespace

std::string AbsoluteSourcePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::optional<std::string> FollowSourceLinks(const std::string& path, std::string* error) {
  std::string at = AbsoluteSourcePath(path);
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Nothing there yet: a new counter is made where the path (or its
      // dangling link) leads; a missing folder is the open's to report.
      if (errno == ENOENT || errno == ENOTDIR) return at;
      *error = "cannot follow " + path + " to its file: " + at + ": " + ErrnoText(errno);
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return at;
    if (hop == kLinkHops) {
      *error = "cannot follow " + path + " to its file: " + ErrnoText(ELOOP);
      return std::nullopt;
    }
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      *error = "cannot follow " + path + " to its file: " + at + ": " + (n < 0 ? ErrnoText(errno) : "it changed");
      return std::nullopt;
    }
    const std::string next(target.data(), static_cast<size_t>(n));
    // A relative link leads from the folder that holds it.
    at = !next.empty() && next[0] == '/' ? next : Folder(at) + "/" + next;
  }
}

TSourceLock::TSourceLock(const std::string& file) : FPath(file + ".lock") {
  FFd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (FFd < 0) {
    FError = "cannot open the lock " + FPath + ": " + ErrnoText(errno);
    return;
  }
  while (::flock(FFd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    FError = "cannot lock " + FPath + ": " + ErrnoText(errno);
    ::close(FFd);
    FFd = -1;
    return;
  }
}

TSourceLock::~TSourceLock() {
  if (FFd >= 0) ::close(FFd);  // closing releases the lock
}

bool TSourceLock::InUse() const {
  struct stat st {};
  return FFd >= 0 && ::fstat(FFd, &st) == 0 && st.st_size > 0;
}

bool TSourceLock::MarkInUse(std::string* error) {
  if (InUse()) return true;
  const std::string mark =
      "Numbers have been taken from the file beside this one; delete this lock only together with it.\n";
  size_t done = 0;
  while (done < mark.size()) {
    const ssize_t n = ::pwrite(FFd, mark.data() + done, mark.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot write the lock " + FPath + ": " + ErrnoText(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(FFd) != 0) {
    *error = "cannot sync the lock " + FPath + ": " + ErrnoText(errno);
    return false;
  }
  return true;
}

std::optional<std::string> ReadSourceFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *error = "cannot read " + path + ": " + ErrnoText(errno);
    return std::nullopt;
  }
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    ::close(fd);
    *error = "cannot read " + path + ": " + why;
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (st.st_nlink > 1)
    return fail("it has " + std::to_string(st.st_nlink) +
                " names (hard links), and a station that reaches it by another name would give the same numbers "
                "again; give every station one name of it (a symbolic link is followed)");
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ErrnoText(errno));
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kLargestSourceFile) return fail("larger than 64 MiB");
  }
  ::close(fd);
  return text;
}

bool ReplaceSourceFile(const std::string& path, const std::string& text, std::string* error) {
  const std::string temporary = path + ".tmp";
  auto fail = [&](const std::string& what) {
    *error = "cannot write " + path + ": " + what + ": " + ErrnoText(errno);
    return false;
  };
  auto failRemoving = [&](int fd, const std::string& what) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    errno = err;
    return fail(what);
  };
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("opening " + temporary);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failRemoving(fd, "writing " + temporary);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failRemoving(fd, "syncing " + temporary);
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return failRemoving(-1, "renaming " + temporary);
  const int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("opening its folder");
  const bool synced = ::fsync(dir) == 0;
  const int err = errno;
  ::close(dir);
  errno = err;
  return synced || fail("syncing its folder");
}
