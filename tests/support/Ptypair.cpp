#include "Ptypair.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quarnel_test {

PtyPair::PtyPair() {
  FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMaster < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
  if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
    ::close(FMaster);
    throw std::runtime_error("grantpt/unlockpt failed");
  }
  char name[128] = {};
  if (ptsname_r(FMaster, name, sizeof name) != 0) {
    ::close(FMaster);
    throw std::runtime_error("ptsname_r failed");
  }
  FSlavePath = name;
  FSlaveKeepAlive = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FSlaveKeepAlive >= 0) {
    termios t{};
    if (tcgetattr(FSlaveKeepAlive, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(FSlaveKeepAlive, TCSANOW, &t);
    }
  }
}

PtyPair::~PtyPair() {
  CloseMaster();
  if (FSlaveKeepAlive >= 0) ::close(FSlaveKeepAlive);
}

void PtyPair::CloseMaster() {
  const int fd = FMaster.exchange(-1);
  if (fd >= 0) ::close(fd);
}

}  // namespace quarnel_test
