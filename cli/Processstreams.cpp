#include "Processstreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
bool stdoutWasClosed = false;
}  // namespace

void PrepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) stdoutWasClosed = true;
    // The lowest free number is taken, and the ones below are open by now.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file that reaches the size limit (ulimit -f): its write fails
  // with EFBIG and the writer reports it, as it reports a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool WriteToStdout(const QByteArray& text) {
  if (stdoutWasClosed) return false;
  std::clearerr(stdout);
  const size_t size = static_cast<size_t>(text.size());
  const bool written = std::fwrite(text.constData(), 1, size, stdout) == size;
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}
