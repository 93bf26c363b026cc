#include "Pseudoterminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

TPseudoTerminal::~TPseudoTerminal() { Close(); }

bool TPseudoTerminal::Open(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    Close();
    return false;
  };
  FMaster = posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0) return fail("posix_openpt");
  if (grantpt(FMaster) != 0) return fail("grantpt");
  if (unlockpt(FMaster) != 0) return fail("unlockpt");
  char name[256];
  if (ptsname_r(FMaster.load(), name, sizeof name) != 0) return fail("ptsname_r");
  FSlavePath = name;
  FSlave = ::open(name, O_RDWR | O_NOCTTY);
  if (FSlave < 0) return fail("open slave");
  termios t{};
  if (tcgetattr(FSlave, &t) != 0) return fail("tcgetattr");
  cfmakeraw(&t);
  // A neutral start (9600 8N1): whatever a host applies is then visibly its own.
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  t.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(FSlave, TCSANOW, &t) != 0) return fail("tcsetattr");
  const int flags = fcntl(FMaster, F_GETFL);
  if (flags < 0 || fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
  return true;
}

void TPseudoTerminal::Close() {
  const int slave = FSlave.exchange(-1);
  const int master = FMaster.exchange(-1);
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
}
