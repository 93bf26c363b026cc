#pragma once
// One open serial port of the adapter layer: the file descriptor, its lock
// and the settings the D2XX-shaped calls act on. Reads, writes and purges hold
// the port's transfer mutex; the line settings (rate, frame, latency, time-outs)
// hold a mutex of their own, so a rate set from the window's thread reaches
// the line at once instead of after the read in progress. A close holds both:
// it waits for a read in progress (bounded by its time-out).

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Adapterport.h"
#include "Ftd2xx.h"

namespace ftd2xx_posix {

class SerialPort final : public AdapterPort {
 public:
  // Opens `path` exclusively; on failure returns the reason and sets nothing.
  static FT_STATUS Open(const std::string& path, SerialPort** port);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  FT_STATUS Close() override;
  FT_STATUS SetLatencyTimer(uint8_t ms) override;
  FT_STATUS SetBaudRate(uint32_t bitsPerSecond) override;
  FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
  FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
  FT_STATUS Purge(uint32_t mask) override;
  FT_STATUS Write(const void* buffer, uint32_t count, uint32_t* written) override;
  FT_STATUS Read(void* buffer, uint32_t count, uint32_t* got) override;

 private:
  // The termios settings, in a type of this file's own: another unit of the
  // adapter layer includes the kernel's termios, which clashes with the C library's.
  struct FoundSettings;
  SerialPort(int fd, std::string path, dev_t rdev, std::unique_ptr<FoundSettings> found);
  // A port that hung up stays failed; a node that vanished counts as one.
  bool CheckAlive();
  // Microseconds one byte takes on the wire with the current frame.
  double ByteMicros() const;

  std::mutex FTransferMutex;  // Read, Write, Purge, Close
  std::mutex FLineMutex;      // the setters, Close
  int FFd = -1;               // changed only by Close, under both mutexes
  std::string FPath;          // resolved
  dev_t FRdev = 0;
  std::unique_ptr<FoundSettings> FFound;  // the line settings the port had when opened, given back at close
  // Set under one mutex and read under the other.
  std::atomic<bool> FFailed{false};
  std::atomic<uint32_t> FReadTimeoutMs{0};
  std::atomic<uint32_t> FWriteTimeoutMs{0};
  std::atomic<uint32_t> FBaud{9600};
  std::atomic<unsigned> FBitsPerByte{10};  // start + data + parity + stop
};

// Sets a rate that has no B-constant (14400, ...) where the platform can.
FT_STATUS SetCustomBaudRate(int fd, uint32_t bitsPerSecond);

}  // namespace ftd2xx_posix
