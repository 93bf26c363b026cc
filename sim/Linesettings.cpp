// The terminal's rate is read with termios2 so that any rate the host set,
// standard or not, comes back as bits per second; that interface cannot be
// mixed with <termios.h> in one unit, so it lives here alone.
#include "Linesettings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

std::string TLineSettings::Describe() const {
  return std::to_string(BaudRate) + " " + std::to_string(DataBits) + Parity + std::to_string(StopBits);
}

bool ReadLineSettings(int masterFd, TLineSettings* settings) {
  struct termios2 t {};
  if (ioctl(masterFd, TCGETS2, &t) != 0) return false;
  TLineSettings s;
  s.BaudRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.DataBits = 5; break;
    case CS6: s.DataBits = 6; break;
    case CS7: s.DataBits = 7; break;
    default: s.DataBits = 8; break;
  }
  if (!(t.c_cflag & PARENB)) {
    s.Parity = 'N';
  } else if (t.c_cflag & CMSPAR) {
    s.Parity = (t.c_cflag & PARODD) ? 'M' : 'S';
  } else {
    s.Parity = (t.c_cflag & PARODD) ? 'O' : 'E';
  }
  s.StopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  *settings = s;
  return true;
}
