#pragma once
// The bootloader device itself, without any line: one request frame in, the
// reply frame (or silence) out. Register map, page buffer, page commands,
// section memories, result register and identification objects live here;
// timing and the cable live in TDeviceSimulator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Deviceconfig.h"
#include "Devicecounters.h"
#include "Devicefaults.h"

// Registers of the device, as the tool addresses them. The simulator keeps
// its own register map, function codes and exception codes on purpose instead
// of sharing the tool's (app/vocabulary/Deviceregisters.h, link/Modbusprotocol.h):
// written apart from them, it is the independent check of the tool's reading
// of the device.
namespace simreg {
constexpr uint16_t RunApplication = 14;
constexpr uint16_t Identification = 4112;  // 16 registers
constexpr uint16_t BootStatus = 4128;      // 4 registers; the second is the boot flag
constexpr uint16_t BootFlag = 4129;
constexpr uint16_t BootloaderVersion = 4161;
constexpr uint16_t Result = 4165;            // with 4166
constexpr uint16_t PageCommand = 4168;       // 7 registers
constexpr uint16_t FlashDescriptor = 4368;   // 13 registers
constexpr uint16_t EepromDescriptor = 4384;  // 13 registers
constexpr uint16_t EraseAll = 20558;
constexpr uint16_t EraseAllValue = 32;
}  // namespace simreg

constexpr uint16_t kCommandProgram = 2;
constexpr uint16_t kCommandVerify = 4;

// Modbus exception codes the device answers with.
enum : uint8_t {
  exIllegalFunction = 1,
  exIllegalDataAddress = 2,
  exIllegalDataValue = 3,
  exDeviceFailure = 4,
};

struct TRequestOutcome {
  std::vector<uint8_t> Reply;  // empty: the device stays silent
  bool Answered() const { return !Reply.empty(); }
  bool PageProgrammed = false;  // the device programs a page now and is busy afterwards
  bool FlashErased = false;     // the device erases its flash now and is busy afterwards
};

class TDeviceModel {
 public:
  explicit TDeviceModel(const TDeviceConfig& config);

  // One delimited request frame (CRC included). `nowMs` is the time since
  // the device powered up, for the faults that depend on it.
  TRequestOutcome Handle(const uint8_t* frame, size_t length, const TDeviceFaults& faults, int64_t nowMs);

  // A power cycle: page buffer and result registers lost, back in the
  // bootloader, whose flag reads 0 until `bootFlagZeroUntilMs`.
  void Reset(int64_t bootFlagZeroUntilMs);

  // Another board of the same kind in its place: these identification words,
  // erased memories, fresh counters. The rest of the configuration stays, so
  // that the line's thread may go on reading it.
  void NewBoard(const std::array<uint16_t, 16>& identification);

  const TDeviceConfig& Config() const { return FConfig; }
  const std::vector<uint8_t>& Flash() const { return FFlash; }
  const std::vector<uint8_t>& Eeprom() const { return FEeprom; }
  std::vector<uint8_t>& MutableFlash() { return FFlash; }
  std::vector<uint8_t>& MutableEeprom() { return FEeprom; }
  const std::vector<uint8_t>& PageBuffer() const { return FPageBuffer; }
  uint16_t ResultValue(int index) const { return FResult[index & 1]; }
  const TDeviceCounters& Counters() const { return FCounters; }
  TDeviceCounters& MutableCounters() { return FCounters; }

 private:
  uint8_t ReadHolding(uint16_t start, uint16_t count, const TDeviceFaults& faults, int64_t nowMs,
                      std::vector<uint16_t>* values);
  bool ReadOne(uint16_t address, const TDeviceFaults& faults, int64_t nowMs, uint16_t* value);
  uint8_t WriteRegisters(uint16_t start, const std::vector<uint16_t>& values, bool multiple,
                         const TDeviceFaults& faults, int64_t nowMs, TRequestOutcome* outcome);
  uint8_t PageCommand(const std::vector<uint16_t>& block, const TDeviceFaults& faults, int64_t nowMs,
                      TRequestOutcome* outcome);
  uint16_t BootFlagValue(const TDeviceFaults& faults, int64_t nowMs) const;
  bool InBootloader(const TDeviceFaults& faults, int64_t nowMs) const;

  void ReadHoldingRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                          std::vector<uint8_t>* reply);
  void WriteSingleRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                          TRequestOutcome* outcome);
  void WriteMultipleRequest(const uint8_t* f, size_t n, const TDeviceFaults& faults, int64_t nowMs,
                            TRequestOutcome* outcome);
  void ReadFileRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply);
  void WriteFileRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply);
  void DeviceIdRequest(const uint8_t* f, size_t n, std::vector<uint8_t>* reply);
  void Exception(uint8_t function, uint8_t code, std::vector<uint8_t>* reply);

  std::vector<uint8_t>& SectionMemory(int section) { return section == 0 ? FFlash : FEeprom; }
  const TSimSection& SectionOf(int section) const { return section == 0 ? FConfig.Flash : FConfig.Eeprom; }

  TDeviceConfig FConfig;
  std::vector<uint8_t> FFlash;
  std::vector<uint8_t> FEeprom;
  std::vector<uint8_t> FPageBuffer;
  uint16_t FResult[2] = {0, 0};
  uint16_t FPageCommand[7] = {0, 0, 0, 0, 0, 0, 0};
  int64_t FBootFlagZeroUntilMs = 0;
  bool FApplicationRunning = false;
  TDeviceCounters FCounters;
};

// Size of the page buffer that file 0 addresses: the larger page, at least 256 bytes.
size_t PageBufferSize(const TDeviceConfig& config);
