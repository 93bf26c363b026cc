// The simulated device's request handling on arbitrary bytes. The input is a
// flags byte and then a byte stream that is cut into frames the way the
// device's line does it (by the length the function code implies, else the
// rest). With flag bit 0 every frame gets a correct CRC, so that the fuzzer
// reaches past the CRC check; the other bits switch device faults on.
//
// Every reply must be a whole RTU frame from the device's own address, with a
// correct CRC, for the function asked (or its exception), and never longer
// than 256 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Devicemodel.h"
#include "Framelength.h"
#include "Modbuscrc.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-sim-request: %s\n", what);
    std::abort();
  }
}

TDeviceFaults FaultsFrom(uint8_t flags) {
  TDeviceFaults f;
  f.FailFlashWrite = flags & 0x02;
  f.FailEepromVerify = flags & 0x04;
  f.BootFlagZeroPolls = (flags & 0x08) ? 1 : 0;
  if (flags & 0x10) {
    f.VerifyMismatchSection = 0;
    f.VerifyMismatchPage = 0;
  }
  f.BootloaderVersion = (flags & 0x20) ? 65535 : -1;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const TDeviceFaults faults = FaultsFrom(flags);
  TDeviceConfig config = DefaultDeviceConfig();
  // A small device keeps the per-input work small and the pages reachable.
  config.Flash.PageCount = 4;
  config.Eeprom.PageCount = 4;
  TDeviceModel model(config);
  const size_t flashSize = model.Flash().size();
  const size_t eepromSize = model.Eeprom().size();

  size_t at = 1;
  int64_t nowMs = 0;
  while (at < size) {
    const size_t left = size - at;
    const int implied = ImpliedRequestLength(data + at, left);
    size_t n = implied > 0 && static_cast<size_t>(implied) <= left ? static_cast<size_t>(implied) : left;
    if (n > kMaxRtuFrame + 8) n = kMaxRtuFrame + 8;  // overlong frames are refused too
    std::vector<uint8_t> frame(data + at, data + at + n);
    at += n;
    if ((flags & 0x01) && frame.size() >= 4 && frame.size() <= kMaxRtuFrame)
      AppendCrc16(frame.data(), static_cast<uint8_t>(frame.size() - 2));

    const TRequestOutcome out = model.Handle(frame.data(), frame.size(), faults, nowMs++);
    if (!out.Answered()) continue;
    const std::vector<uint8_t>& r = out.Reply;
    Check(r.size() >= 5 && r.size() <= kMaxRtuFrame, "reply length outside 5..256");
    Check(HasGoodCrc16(r.data(), r.size()), "reply CRC wrong");
    Check(r[0] == config.ServerAddress, "reply from another address");
    Check(frame[0] == config.ServerAddress, "answered a frame for another address");
    Check(r[1] == frame[1] || r[1] == (frame[1] | 0x80), "reply to another function");
    if (r[1] & 0x80) Check(r.size() == 5 && r[2] >= 1 && r[2] <= 4, "malformed exception reply");
  }
  Check(model.Flash().size() == flashSize && model.Eeprom().size() == eepromSize, "memory size changed");
  return 0;
}
