#pragma once
// One open adapter of the adapter layer, local or on the network: the calls
// of Ftd2xx.h that act on an open handle. Each kind keeps its own locking;
// every call is safe against a Close on another thread.

#include <cstdint>

#include "Ftd2xx.h"

namespace ftd2xx_posix {

class AdapterPort {
 public:
  virtual ~AdapterPort() = default;
  virtual FT_STATUS Close() = 0;
  virtual FT_STATUS SetLatencyTimer(uint8_t ms) = 0;
  virtual FT_STATUS SetBaudRate(uint32_t bitsPerSecond) = 0;
  virtual FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) = 0;
  virtual FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
  virtual FT_STATUS Purge(uint32_t mask) = 0;
  virtual FT_STATUS Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
  virtual FT_STATUS Read(void* buffer, uint32_t count, uint32_t* got) = 0;
};

}  // namespace ftd2xx_posix
