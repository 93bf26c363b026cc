#include "Deviceinfo.h"

namespace {

constexpr uint16_t kHighByteOnly = (1u << 4) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 13);

}  // namespace

const std::array<const char*, TDeviceInfo::kWordCount>& TDeviceInfo::FieldNames() {
  static const std::array<const char*, kWordCount> names = {
      "VendorId",    "FactoryId",   "Type",        "Model", "Version",  "Revision",     "SerialNo", "PcbId",
      "PcbRevision", "PcbAssembly", "PcbSerialNo", "CpuId", "CpuSpeed", "BootRevision", "Date0",    "Date1",
  };
  return names;
}

uint16_t ComparedBits(std::size_t index) { return (kHighByteOnly & (1u << index)) ? 0xFF00 : 0xFFFF; }

bool ComparesAnyWord(const TDeviceInfo& profile) {
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if ((profile[i] & ComparedBits(i)) != 0) return true;
  return false;
}

uint16_t CompareDeviceInfo(const TDeviceInfo& device, const TDeviceInfo& profile) {
  uint16_t mask = 0;
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    uint16_t wanted = profile[i];
    uint16_t actual = device[i];
    if (kHighByteOnly & (1u << i)) {
      wanted >>= 8;
      actual >>= 8;
    }
    if (wanted != 0 && wanted != actual) mask |= static_cast<uint16_t>(1u << i);
  }
  return mask;
}

TMismatchGroup_t FirstMismatchGroup(uint16_t mask) {
  if (mask & 0x000F) return mgUnknownDevice;
  if (mask & 0x1FF0) return mgUnsupported;
  if (mask & 0x2000) return mgBootRevision;
  if (mask & 0xC000) return mgDate;
  return mgNone;
}
