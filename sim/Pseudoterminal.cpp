#include "Pseudoterminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// True when the kernel's lock table lists a whole-file lock (flock) on the
// inode `st`: a host that opened the terminal still holds it. The table names
// the inode as "MAJOR:MINOR:INODE" of its file system, in hex and decimal.
bool InodeHasFlock(const struct stat& st) {
  std::ifstream table("/proc/locks");
  if (!table) return true;  // cannot tell: leave the mark alone
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, kind, word;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter: its lock is not held yet
    if (kind != "FLOCK") continue;
    while (fields >> word)
      if (word == id) return true;
  }
  return false;
}

}  // namespace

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

bool TPseudoTerminal::ReleaseStaleExclusion() {
  const int slave = FSlave.load();
  if (slave < 0) return false;
  int exclusive = 0;
  if (::ioctl(slave, TIOCGEXCL, &exclusive) != 0 || !exclusive) return false;
  struct stat st {};
  if (::fstat(slave, &st) != 0 || InodeHasFlock(st)) return false;
  return ::ioctl(slave, TIOCNXCL) == 0;
}

void TPseudoTerminal::Close() {
  const int slave = FSlave.exchange(-1);
  const int master = FMaster.exchange(-1);
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
}
