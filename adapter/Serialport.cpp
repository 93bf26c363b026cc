#include "Serialport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "Portlist.h"

namespace ftd2xx_posix {

namespace {

using Clock = std::chrono::steady_clock;

FT_STATUS OpenErrorStatus(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return FT_DEVICE_NOT_FOUND;
    case EACCES:
    case EPERM: return FT_PERMISSION_DENIED;
    case EBUSY:
    case EWOULDBLOCK: return FT_DEVICE_BUSY;
    case EISDIR:
    case ELOOP: return FT_NOT_A_SERIAL_PORT;
    default: return FT_IO_ERROR;
  }
}

bool StandardSpeed(uint32_t bps, speed_t* speed) {
  struct Entry {
    uint32_t bps;
    speed_t code;
  };
  static constexpr Entry kTable[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const auto& e : kTable)
    if (e.bps == bps) {
      *speed = e.code;
      return true;
    }
  return false;
}

void SleepUntil(Clock::time_point t) {
  if (Clock::now() < t) std::this_thread::sleep_until(t);
}

}  // namespace

struct SerialPort::FoundSettings {
  termios Settings;
};

SerialPort::SerialPort(int fd, std::string path, dev_t rdev, std::unique_ptr<FoundSettings> found)
    : FFd(fd), FPath(std::move(path)), FRdev(rdev), FFound(std::move(found)) {}

SerialPort::~SerialPort() { Close(); }

FT_STATUS SerialPort::Open(const std::string& path, SerialPort** port) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return OpenErrorStatus(errno);
  const int fd = ::open(resolved, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenErrorStatus(errno);
  const auto fail = [fd](FT_STATUS status) {
    ::close(fd);
    return status;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return fail(FT_NOT_A_SERIAL_PORT);
  // TIOCEXCL keeps other users out, but root passes it; the lock holds for all.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? FT_DEVICE_BUSY : FT_IO_ERROR);
  termios t{};
  // A character device that is no terminal (/dev/null, /dev/zero) has no line settings.
  if (tcgetattr(fd, &t) != 0) return fail(FT_NOT_A_SERIAL_PORT);
  auto found = std::make_unique<FoundSettings>(FoundSettings{t});
  ioctl(fd, TIOCEXCL);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return fail(FT_IO_ERROR);
  tcflush(fd, TCIOFLUSH);
  *port = new SerialPort(fd, resolved, st.st_rdev, std::move(found));
  return FT_OK;
}

FT_STATUS SerialPort::Close() {
  std::scoped_lock lock(FTransferMutex, FLineMutex);
  if (FFd >= 0) {
    // A terminal given as port (a console, a modem line) is left as it was
    // found: its rate, echo and line editing. A port that hung up refuses,
    // and then there is nothing left to restore.
    tcsetattr(FFd, TCSANOW, &FFound->Settings);
    ioctl(FFd, TIOCNXCL);
    flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
  }
  return FT_OK;
}

bool SerialPort::CheckAlive() {
  if (FFd < 0) return false;
  if (FFailed) return false;
  struct stat st {};
  if (stat(FPath.c_str(), &st) != 0 || st.st_rdev != FRdev) FFailed = true;
  return !FFailed;
}

double SerialPort::ByteMicros() const { return FBitsPerByte.load() * 1e6 / static_cast<double>(FBaud.load()); }

FT_STATUS SerialPort::SetLatencyTimer(uint8_t ms) {
  std::lock_guard lock(FLineMutex);
  if (!CheckAlive()) return FT_IO_ERROR;
  const std::string dir = SysfsDeviceDir(FPath);
  bool hasAttribute = false;
  if (!dir.empty()) {
    const std::string attr = dir + "/latency_timer";
    hasAttribute = access(attr.c_str(), F_OK) == 0;
    if (hasAttribute) {
      std::ofstream out(attr);
      out << static_cast<unsigned>(ms) << '\n';
      out.flush();
      if (out) return FT_OK;
    }
  }
  // Writing the attribute needs root; the low-latency flag gives the same
  // 1 ms on FTDI ports and needs none. A pseudo-terminal has neither.
  serial_struct ss{};
  if (ioctl(FFd, TIOCGSERIAL, &ss) != 0) return hasAttribute ? FT_PERMISSION_DENIED : FT_OK;
  if (ms <= 1)
    ss.flags |= ASYNC_LOW_LATENCY;
  else
    ss.flags &= ~ASYNC_LOW_LATENCY;
  if (ioctl(FFd, TIOCSSERIAL, &ss) != 0) return hasAttribute ? FT_PERMISSION_DENIED : FT_OK;
  return FT_OK;
}

FT_STATUS SerialPort::SetBaudRate(uint32_t bps) {
  std::lock_guard lock(FLineMutex);
  if (!CheckAlive()) return FT_IO_ERROR;
  if (bps == 0) return FT_INVALID_BAUD_RATE;
  speed_t speed;
  if (StandardSpeed(bps, &speed)) {
    termios t{};
    if (tcgetattr(FFd, &t) != 0) return FT_IO_ERROR;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(FFd, TCSANOW, &t) != 0) return FT_INVALID_BAUD_RATE;
    termios back{};
    if (tcgetattr(FFd, &back) != 0 || cfgetospeed(&back) != speed) return FT_INVALID_BAUD_RATE;
  } else {
    const FT_STATUS s = SetCustomBaudRate(FFd, bps);
    if (s != FT_OK) return s;
  }
  FBaud = bps;
  return FT_OK;
}

FT_STATUS SerialPort::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  std::lock_guard lock(FLineMutex);
  if (!CheckAlive()) return FT_IO_ERROR;
  tcflag_t size;
  switch (wordLength) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return FT_INVALID_PARAMETER;
  }
  // Stop-bit codes: 0 one, 1 one and a half, 2 two. termios has no 1.5.
  if (stopBits != 0 && stopBits != 2) return FT_INVALID_PARAMETER;
  tcflag_t par = 0;
  switch (parity) {
    case 0: break;
    case 1: par = PARENB | PARODD; break;
    case 2: par = PARENB; break;
#ifdef CMSPAR
    case 3: par = PARENB | PARODD | CMSPAR; break;  // mark
    case 4: par = PARENB | CMSPAR; break;           // space
#else
    case 3:
    case 4: return FT_NOT_SUPPORTED;
#endif
    default: return FT_INVALID_PARAMETER;
  }
  tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD;
#ifdef CMSPAR
  mask |= CMSPAR;
#endif
  const tcflag_t wanted = size | (stopBits == 2 ? CSTOPB : 0) | par;
  termios t{};
  if (tcgetattr(FFd, &t) != 0) return FT_IO_ERROR;
  const termios before = t;
  t.c_cflag = (t.c_cflag & ~mask) | wanted;
  // tcsetattr succeeds when any part was taken; check that all of it was.
  // (A pseudo-terminal keeps 8 bits and no parity whatever it is told.) A
  // frame the port cannot take is refused whole, leaving the line as it was.
  termios back{};
  if (tcsetattr(FFd, TCSANOW, &t) != 0 || tcgetattr(FFd, &back) != 0 || (back.c_cflag & mask) != wanted) {
    tcsetattr(FFd, TCSANOW, &before);
    return FT_NOT_SUPPORTED;
  }
  FBitsPerByte = 1 + wordLength + (par ? 1 : 0) + (stopBits == 2 ? 2 : 1);
  return FT_OK;
}

FT_STATUS SerialPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
  std::lock_guard lock(FLineMutex);
  if (!CheckAlive()) return FT_IO_ERROR;
  FReadTimeoutMs = readMs;
  FWriteTimeoutMs = writeMs;
  return FT_OK;
}

FT_STATUS SerialPort::Purge(uint32_t mask) {
  std::lock_guard lock(FTransferMutex);
  if (!CheckAlive()) return FT_IO_ERROR;
  const bool rx = mask & FT_PURGE_RX, tx = mask & FT_PURGE_TX;
  if (!rx && !tx) return FT_OK;
  const int which = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
  return tcflush(FFd, which) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::Write(const void* buffer, uint32_t count, uint32_t* written) {
  std::lock_guard lock(FTransferMutex);
  if (written) *written = 0;
  if (!CheckAlive()) return FT_IO_ERROR;
  const auto start = Clock::now();
  const auto wire = std::chrono::microseconds(static_cast<int64_t>(count * ByteMicros() + 0.5));
  // A time-out of 0 means none; the wire time plus a second bounds it anyway.
  const uint32_t writeTimeoutMs = FWriteTimeoutMs;
  const auto limit =
      writeTimeoutMs ? std::chrono::microseconds(writeTimeoutMs * 1000LL) : wire + std::chrono::seconds(1);
  const auto deadline = start + limit;
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t w = ::write(FFd, p + done, count - done);
    if (w > 0) {
      done += static_cast<uint32_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) {
      FFailed = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{FFd, POLLOUT, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      FFailed = true;
      break;
    }
  }
  if (written) *written = done;
  if (FFailed || done < count) return FT_IO_ERROR;
  // Wait for the driver's queue to empty, sleeping about as long as the bytes
  // still queued take, never past the write time-out (tcdrain has no limit).
  for (;;) {
    int queued = 0;
    if (ioctl(FFd, TIOCOUTQ, &queued) != 0) {
      tcdrain(FFd);
      break;
    }
    if (queued <= 0) break;
    const auto now = Clock::now();
    if (now >= deadline) return FT_IO_ERROR;
    auto nap = std::chrono::microseconds(static_cast<int64_t>(queued * ByteMicros()) + 500);
    nap =
        std::min<std::chrono::microseconds>(nap, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    std::this_thread::sleep_for(nap);
  }
  // A pseudo-terminal takes the bytes at once; a UART would not. Keeping the
  // wire time makes the line's timing the same on both.
  SleepUntil(start + wire);
  return FT_OK;
}

FT_STATUS SerialPort::Read(void* buffer, uint32_t count, uint32_t* got) {
  std::lock_guard lock(FTransferMutex);
  if (got) *got = 0;
  if (!CheckAlive()) return FT_IO_ERROR;
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t have = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(FReadTimeoutMs.load());
  while (have < count) {
    const auto left = deadline - Clock::now();
    timespec ts{};
    if (left.count() > 0) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    pollfd pfd{FFd, POLLIN, 0};
    const int r = ::ppoll(&pfd, 1, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      FFailed = true;
      break;
    }
    if (r == 0) break;  // the time-out passed
    if (pfd.revents & POLLIN) {
      const ssize_t n = ::read(FFd, p + have, count - have);
      if (n > 0) {
        have += static_cast<uint32_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // Readable but nothing to read: the other end hung up.
      FFailed = true;
      break;
    }
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      FFailed = true;
      break;
    }
  }
  if (got) *got = have;
  if (FFailed) return FT_IO_ERROR;
  if (have == 0 && !CheckAlive()) return FT_IO_ERROR;
  return FT_OK;
}

}  // namespace ftd2xx_posix
