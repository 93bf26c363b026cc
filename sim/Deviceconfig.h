#pragma once
// What a simulated bootloader device is: its identification, its two memory
// sections, its bootloader state and the line it listens on. Everything a
// real board would have burnt in, gathered so that tests and the --device
// file can describe another board.

#include <array>
#include <cstdint>
#include <string>

struct TSimSection {
  uint32_t StartAddress = 0;
  uint32_t AuxAddress = 0;
  uint16_t Kind = 1;
  uint16_t AuxValue = 0;
  uint16_t PageSize = 256;
  uint16_t PageCount = 256;

  size_t SizeBytes() const { return static_cast<size_t>(PageSize) * PageCount; }
};

// The line the device's UART is set to. A host whose port differs in rate,
// word length or parity sends the device nothing it can understand.
struct TSimLine {
  uint32_t BaudRate = 57600;
  uint8_t DataBits = 8;
  char Parity = 'N';  // 'N', 'O', 'E', 'M' or 'S'
  uint8_t StopBits = 2;
};

struct TDeviceConfig {
  uint8_t ServerAddress = 247;
  // Holding registers 4112-4127, in the order VendorId ... Date1.
  std::array<uint16_t, 16> Identification{};
  // Read Device Identification objects 0-6: vendor name, product code,
  // revision, URL, product name, model name, application name.
  std::array<std::string, 7> Objects;
  TSimSection Flash;
  TSimSection Eeprom;
  uint16_t BootloaderVersion = 10;
  uint16_t BootFlag = 1;  // register 4129: 1 while the bootloader runs
  TSimLine Line;
  bool RequireLineSettings = true;  // ignore traffic sent with another rate/word/parity

  // Timing of a real line and a real flash; LineTiming false makes all of it instant.
  bool LineTiming = true;
  double TurnaroundMs = 1.0;
  double PageProgramMs = 5.0;
  // A request that arrives while a page is being programmed is kept and
  // answered once programming ends (a UART that buffers its input), instead
  // of being lost.
  bool AnswerAfterBusy = false;
  // After acknowledging the erase-all command the device erases its flash and
  // hears nothing for this long. A real erase takes this time whatever the
  // line, so it holds without LineTiming too (0: instant).
  double EraseMs = 100.0;
};

// The position of SerialNo among the identification words.
constexpr size_t kSerialNoWord = 6;

// The board the project ships its example setup.ini for.
TDeviceConfig DefaultDeviceConfig();

// Names of the sixteen identification words, as setup.ini's "Supported device" keys.
extern const std::array<const char*, 16> kIdentificationNames;
// Names of the seven identification objects, as the Modbus standard calls them.
extern const std::array<const char*, 7> kObjectNames;
