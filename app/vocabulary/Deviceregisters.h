#pragma once
// The bootloader device's holding registers as the tool reads and writes
// them: the one register map of the tool side, used by the windows' logic
// and the command line alike. The simulated device keeps its own map
// (sim/Devicemodel.h) as the independent check of this one.

#include <cstdint>

namespace DeviceRegisters {
constexpr uint16_t RunApplicationRegister = 14;
constexpr uint16_t IdentificationBlock = 4112;  // 16 registers, 4112-4127
constexpr uint16_t IdentificationLength = 16;
constexpr uint16_t IdentificationLast = 4127;
constexpr uint16_t BootStatusBlock = 4128;  // 4 registers; 4129 is 1 in the bootloader
constexpr uint16_t BootStatusLength = 4;
constexpr uint16_t BootFlagRegister = 4129;
constexpr int BootFlagWord = BootFlagRegister - BootStatusBlock;  // its word in the block's answer
constexpr uint16_t BootloaderVersionRegister = 4161;
constexpr uint16_t ResultRegister = 4165;    // with 4166
constexpr uint16_t PageCommandBlock = 4168;  // 7 registers, 4168-4174
constexpr uint16_t PageCommandLength = 7;
constexpr uint16_t PageCommandTrailer = 4174;
constexpr uint16_t FlashDescriptorBlock = 4368;   // 13 registers
constexpr uint16_t EepromDescriptorBlock = 4384;  // 13 registers
constexpr uint16_t DescriptorLength = 13;
// The words of a memory descriptor, by their offset in its block; the
// addresses are two words each, the low word first. The other words are
// not used.
namespace DescriptorWord {
constexpr int StartLow = 1;
constexpr int StartHigh = 2;
constexpr int AuxLow = 4;
constexpr int AuxHigh = 5;
constexpr int Kind = 7;
constexpr int AuxValue = 8;
constexpr int PageSize = 9;
constexpr int PageCount = 11;
}  // namespace DescriptorWord
constexpr uint16_t EraseAllRegister = 20558;
constexpr uint16_t EraseAllCommand = 32;  // the value written there
constexpr uint16_t HighestBootloaderVersion = 10;

// The command word of a page command (the first register of the block, and
// its trailer): write the page, or compare it with what the device holds.
constexpr uint16_t PageCommandWrite = 2;
constexpr uint16_t PageCommandVerify = 4;
}  // namespace DeviceRegisters
