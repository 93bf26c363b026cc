// Kept apart: the kernel's termios2 header cannot share a unit with <termios.h>.
#include "Serialport.h"

#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ftd2xx_posix {

FT_STATUS SetCustomBaudRate(int fd, uint32_t bitsPerSecond) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return FT_IO_ERROR;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
  t.c_cflag |= BOTHER;
  t.c_ispeed = bitsPerSecond;
  t.c_ospeed = bitsPerSecond;
  if (ioctl(fd, TCSETS2, &t) != 0) return FT_INVALID_BAUD_RATE;
  struct termios2 back {};
  if (ioctl(fd, TCGETS2, &back) != 0 || back.c_ospeed != bitsPerSecond) return FT_INVALID_BAUD_RATE;
  return FT_OK;
}

}  // namespace ftd2xx_posix
#else
namespace ftd2xx_posix {
FT_STATUS SetCustomBaudRate(int, uint32_t) { return FT_INVALID_BAUD_RATE; }
}  // namespace ftd2xx_posix
#endif
