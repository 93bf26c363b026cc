#pragma once
// What the command line was asked to do, as parsed from argv.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Imagereader.h"
#include "Serialnumbering.h"
#include "Serialstamp.h"

struct CommonOptions {
  std::vector<std::string> Ports;  // the adapter list is exactly these (when any)
  std::string Config = "./setup.ini";
  bool Simulator = false;  // add the built-in simulator to the adapter list
  bool SimulatorLineTiming = true;
  bool Json = false;
  bool Trace = false;
  bool Quiet = false;
  double TimeoutSeconds = 600;  // safety net: no run outlives it
  // How long a device found by the search may stay "Connecting..." (it
  // answers, but its bootloader does not run) before the run gives up.
  double ConnectTimeoutSeconds = 30;
  // --trusted-key: public keys whose release packages may be written, beside the trusted-keys folder's.
  std::vector<std::string> TrustedKeys;
};

// How the firmware file is read: with the reader its first bytes show, unless
// --format names one (a raw binary, with --address, only so).
struct FirmwareFormat {
  bool Forced = false;
  TImageReader Reader;  // the forced reader
};

struct FlashOptions {
  std::string HexFile;
  FirmwareFormat Format;
  bool RunApplication = false;
  // The links end a reply once the length its request implies is in with a
  // good CRC, instead of after a read time-out of silence.
  bool FastReplyEnd = false;
  bool EraseFirst = false;      // --erase: erase the whole flash before the flash write step
  bool VerifyAll = false;       // --verify-all: the verify steps send every page, blank ones too
  bool AllowUnwritten = false;  // --allow-unwritten: write a file some of whose data no memory takes
  // --serial: a number of its own for every board, from the source that
  // --serial-counter or --serial-list names.
  std::optional<TSerialPlacement> Serial;
  TTakeSerial TakeSerial;
  bool SerialOverData = false;  // --serial-over-data: the number may go over the file's own data
};

// Geometry of one section, given on the command line as
// START:PAGESIZE:PAGECOUNT[:KIND] (numbers in decimal or 0x hex).
struct SectionGeometry {
  uint32_t StartAddress = 0;
  uint16_t PageSize = 0;
  uint16_t PageCount = 0;
  uint16_t Kind = 1;
};

struct InspectOptions {
  std::string HexFile;
  FirmwareFormat Format;
  bool HaveFlash = false;
  bool HaveEeprom = false;
  SectionGeometry Flash;
  SectionGeometry Eeprom;
};

// quarnel-cli package create | verify | inspect.
struct PackageOptions {
  std::string Action;    // "create", "verify", "inspect"
  std::string Firmware;  // create: the firmware file; verify, inspect: the package
  std::string Profile;
  std::string Version;
  std::string Key;
  std::string Notes;
  std::string Output;
};

struct DemoOptions {
  std::string HexFile;  // empty: the bundled example
  std::string Config;   // empty: the bundled example profile
};

// Parses a time limit in seconds: a finite number above 0 and at most a
// week. Empty when it is one; otherwise the short reason.
std::string CheckSeconds(const std::string& text);

// --format NAME and --address A (nullopt: not given); false with `error` set
// for an unknown name, a bad address, a binary without an address or an
// address for another format.
bool ParseFirmwareFormat(const std::optional<std::string>& name, const std::optional<std::string>& address,
                         FirmwareFormat* out, std::string* error);

// Parses START:PAGESIZE:PAGECOUNT[:KIND]; false with `error` set when it cannot.
bool ParseSectionGeometry(const std::string& text, SectionGeometry* out, std::string* error);
