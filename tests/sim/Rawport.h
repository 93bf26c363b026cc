#pragma once
// The host's end of the simulator's terminal, opened and set up as a serial
// port (raw, given rate and framing), for tests that put hand-made frames on
// the line.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "Simframes.h"

namespace sim_test {

class RawPort {
 public:
  RawPort(const std::string& path, speed_t speed = B57600, bool twoStopBits = true, bool parityEven = false) {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag |= CLOCAL | CREAD;
    if (twoStopBits) t.c_cflag |= CSTOPB;
    if (parityEven) t.c_cflag |= PARENB;
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
  }
  ~RawPort() {
    if (fd >= 0) ::close(fd);
  }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  bool Send(const Bytes& frame) {
    return ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }

  // Reads until `count` bytes have come or the deadline passes.
  Bytes Receive(size_t count, std::chrono::milliseconds deadline = std::chrono::milliseconds(10000)) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (!(p.revents & POLLIN)) {
        hungUp = true;  // hang-up with nothing left to read
        break;
      }
      uint8_t buf[512];
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
      if (n > 0) got.insert(got.end(), buf, buf + n);
      if (n == 0 || (n < 0 && errno == EIO)) {
        hungUp = true;
        break;
      }
    }
    return got;
  }

  // Sends a sealed request and returns the reply body, or empty when none of
  // `replyLength` bytes (CRC included) came, or its CRC is wrong.
  Bytes Ask(const Bytes& request, size_t replyLength,
            std::chrono::milliseconds deadline = std::chrono::milliseconds(10000)) {
    if (!Send(Seal(request))) return {};
    return Unseal(Receive(replyLength, deadline));
  }

  int fd = -1;
  bool hungUp = false;
};

}  // namespace sim_test
