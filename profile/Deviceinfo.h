#pragma once
// The identification record of a device: sixteen words in the order of the
// identification block of its holding registers, and the comparison against
// the profile.

#include <array>
#include <cstddef>
#include <cstdint>

struct TDeviceInfo {
  uint16_t VendorId = 0;
  uint16_t FactoryId = 0;
  uint16_t Type = 0;
  uint16_t Model = 0;
  uint16_t Version = 0;
  uint16_t Revision = 0;
  uint16_t SerialNo = 0;
  uint16_t PcbId = 0;
  uint16_t PcbRevision = 0;
  uint16_t PcbAssembly = 0;
  uint16_t PcbSerialNo = 0;
  uint16_t CpuId = 0;
  uint16_t CpuSpeed = 0;
  uint16_t BootRevision = 0;
  uint16_t Date0 = 0;
  uint16_t Date1 = 0;

  static constexpr std::size_t kWordCount = 16;

  // Word i is register i of the identification block.
  uint16_t& operator[](std::size_t index) { return this->*kFields[index]; }
  uint16_t operator[](std::size_t index) const { return this->*kFields[index]; }

  // The field names, which are also the keys of the "Supported device" section.
  static const std::array<const char*, kWordCount>& FieldNames();

  friend bool operator==(const TDeviceInfo&, const TDeviceInfo&) = default;

 private:
  static constexpr std::array<uint16_t TDeviceInfo::*, kWordCount> kFields = {
      &TDeviceInfo::VendorId,    &TDeviceInfo::FactoryId,    &TDeviceInfo::Type,        &TDeviceInfo::Model,
      &TDeviceInfo::Version,     &TDeviceInfo::Revision,     &TDeviceInfo::SerialNo,    &TDeviceInfo::PcbId,
      &TDeviceInfo::PcbRevision, &TDeviceInfo::PcbAssembly,  &TDeviceInfo::PcbSerialNo, &TDeviceInfo::CpuId,
      &TDeviceInfo::CpuSpeed,    &TDeviceInfo::BootRevision, &TDeviceInfo::Date0,       &TDeviceInfo::Date1,
  };
};

// Bit i set: the profile's word i is not 0 and differs from the device's.
// Version, Revision, PcbRevision, PcbAssembly and BootRevision are compared,
// and tested for 0, by their high byte only.
uint16_t CompareDeviceInfo(const TDeviceInfo& device, const TDeviceInfo& profile);
// The bits of word `index` that the comparison looks at: 0xFF00 for the
// words compared by their high byte, 0xFFFF for the others.
uint16_t ComparedBits(std::size_t index);
// False when every word of the profile is a wildcard (0 in the bits it
// compares): every device then matches.
bool ComparesAnyWord(const TDeviceInfo& profile);

// The groups of the mismatch mask, in the order the callers test them.
enum TMismatchGroup_t {
  mgNone,           // the device matches
  mgUnknownDevice,  // bits 0-3: another device
  mgUnsupported,    // bits 4-12: this family, in a version not supported
  mgBootRevision,   // bit 13: bootloader revision not supported
  mgDate,           // bits 14-15: the device's date does not match
};

// The first group with a bit set in the mask.
TMismatchGroup_t FirstMismatchGroup(uint16_t mask);
