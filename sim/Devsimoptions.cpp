#include "Devsimoptions.h"

#include <cctype>

#include "Deviceini.h"

namespace {

// "Name=Value" for the repeated --ident and --object options.
bool SplitAssignment(const std::string& s, std::string* name, std::string* value) {
  const auto eq = s.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = s.substr(0, eq);
  *value = s.substr(eq + 1);
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void AddBoardOptions(CLI::App& app, TBoardOptions& o) {
  TDeviceConfig& config = o.Setup.Config;
  TDeviceFaults& faults = o.Setup.Faults;
  app.add_flag("--no-line-timing", o.NoLineTiming, "Answer at once: no wire time, turnaround or programming time");

  auto* dev = "Device";
  app.add_option("--address", o.Address, "Server address")->check(CLI::Range(1, 247))->group(dev);
  app.add_option("--ident", o.Idents, "Identification word, e.g. VendorId=0x5154 (repeatable)")->group(dev);
  app.add_option("--object", o.Objects, "Identification object, e.g. ProductName=Board (repeatable)")->group(dev);
  app.add_option("--bootloader-version", o.BootloaderVersion, "Bootloader version (register 4161)")
      ->check(CLI::Range(0, 65535))
      ->group(dev);
  app.add_option("--boot-flag", o.BootFlag, "Boot flag (register 4129)")->check(CLI::Range(0, 65535))->group(dev);
  app.add_option("--flash-start", config.Flash.StartAddress, "Flash start address")->group(dev);
  app.add_option("--flash-page-size", config.Flash.PageSize, "Flash page size in bytes")->group(dev);
  app.add_option("--flash-pages", config.Flash.PageCount, "Flash page count")->group(dev);
  app.add_option("--flash-kind", config.Flash.Kind, "Flash section kind")->group(dev);
  app.add_option("--eeprom-start", config.Eeprom.StartAddress, "EEPROM start address")->group(dev);
  app.add_option("--eeprom-page-size", config.Eeprom.PageSize, "EEPROM page size in bytes")->group(dev);
  app.add_option("--eeprom-pages", config.Eeprom.PageCount, "EEPROM page count")->group(dev);
  app.add_option("--eeprom-kind", config.Eeprom.Kind, "EEPROM section kind")->group(dev);
  app.add_option("--baud", config.Line.BaudRate, "The device's bit rate")->group(dev);
  app.add_option("--data-bits", config.Line.DataBits, "The device's data bits")->check(CLI::Range(5, 8))->group(dev);
  app.add_option("--parity", o.Parity, "The device's parity: N, O, E, M or S")
      ->check(CLI::IsMember({"N", "O", "E", "M", "S"}))
      ->group(dev);
  app.add_option("--stop-bits", config.Line.StopBits, "The device's stop bits")->check(CLI::Range(1, 2))->group(dev);
  app.add_flag("--any-line-settings", o.AnyLine, "Understand the host whatever rate and framing it set")->group(dev);
  app.add_option("--turnaround-ms", config.TurnaroundMs, "Time between a request and its reply")
      ->check(CLI::Range(0.0, 10000.0))
      ->group(dev);
  app.add_option("--page-program-ms", config.PageProgramMs, "Time the device is busy after a page command 2")
      ->check(CLI::Range(0.0, 10000.0))
      ->group(dev);
  app.add_option("--erase-ms", config.EraseMs,
                 "Time the device is busy after the erase-all command (register 20558 := 32), also with "
                 "--no-line-timing")
      ->check(CLI::Range(0.0, 600000.0))
      ->group(dev);
  app.add_flag("--answer-after-busy", config.AnswerAfterBusy,
               "Keep a request that arrives while a page is programmed and answer it when done, instead of losing it")
      ->group(dev);

  auto* flt = "Faults";
  app.add_flag("--never-answer", faults.NeverAnswer, "Never answer")->group(flt);
  app.add_option("--answer-late", faults.AnswerLateMs, "Answer N ms late")->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--split-reply", faults.SplitReplyGapMs, "Send replies in two bursts N ms apart")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--corrupt-every", faults.CorruptEveryNthReply, "Damage the CRC of every Nth reply")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--drop-every", faults.DropEveryNthRequest, "Ignore every Nth request")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--garbage", faults.GarbageBytesBeforeReply, "Send N garbage bytes before every reply")
      ->check(CLI::Range(0, 64))
      ->group(flt);
  app.add_option("--hang-up-after-pages", faults.HangUpAfterPages, "Close the line after N programmed pages")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--swap-after-read", faults.SwapAfterReadOf,
                 "Once, right after answering a read of this holding register (4161: the end of the handshake), "
                 "swap the board for the next one, silent for --swap-silence")
      ->check(CLI::Range(0, 65535))
      ->group(flt);
  app.add_option("--reset-after-pages", faults.ResetAfterPages, "Reset while programming page N")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--reset-silence", faults.ResetSilenceMs, "How long a reset keeps the device silent, ms")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_flag("--fail-flash-write", faults.FailFlashWrite, "Flash page programs fail")->group(flt);
  app.add_flag("--fail-eeprom-write", faults.FailEepromWrite, "EEPROM page programs fail")->group(flt);
  app.add_flag("--fail-flash-verify", faults.FailFlashVerify, "Flash page verifies fail")->group(flt);
  app.add_flag("--fail-eeprom-verify", faults.FailEepromVerify, "EEPROM page verifies fail")->group(flt);
  app.add_option("--verify-mismatch", o.VerifyMismatch,
                 "One page that never verifies: SECTION:PAGE (0 flash, 1 EEPROM)")
      ->group(flt);
  app.add_option("--report-geometry", o.ReportGeometry,
                 "Descriptor reports SECTION:PAGESIZE:PAGECOUNT instead of the memory's (repeatable)")
      ->group(flt);
  app.add_option("--report-bootloader-version", faults.BootloaderVersion, "Report this bootloader version")
      ->check(CLI::Range(0, 65535))
      ->group(flt);
  app.add_flag("--refuse-erase", faults.RefuseErase,
               "The erase-all command is answered with exception 4 (device failure) and erases nothing")
      ->group(flt);
  app.add_option("--boot-flag-zero-ms", faults.BootFlagZeroUntilMs, "Boot flag reads 0 for N ms after start")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
  app.add_option("--boot-flag-zero-polls", faults.BootFlagZeroPolls, "Boot flag reads 0 for the first N reads")
      ->check(CLI::NonNegativeNumber)
      ->group(flt);
}

bool FinishBoardOptions(TBoardOptions& o, std::string* error) {
  TDeviceConfig& config = o.Setup.Config;
  TDeviceFaults& faults = o.Setup.Faults;
  for (const std::string& s : o.Idents) {
    std::string name, value;
    uint64_t v = 0;
    bool found = false;
    if (SplitAssignment(s, &name, &value) && ParseUnsigned(value, 0xFFFF, &v))
      for (size_t i = 0; i < kIdentificationNames.size(); ++i)
        if (Lower(name) == Lower(kIdentificationNames[i])) {
          config.Identification[i] = static_cast<uint16_t>(v);
          found = true;
        }
    if (!found) {
      *error = "--ident " + s + ": expected NAME=VALUE with a known word and 0-65535";
      return false;
    }
  }
  for (const std::string& s : o.Objects) {
    std::string name, value;
    bool found = false;
    if (SplitAssignment(s, &name, &value))
      for (size_t i = 0; i < kObjectNames.size(); ++i)
        if (Lower(name) == Lower(kObjectNames[i])) {
          config.Objects[i] = value;
          found = true;
        }
    if (!found) {
      *error = "--object " + s + ": expected NAME=TEXT with a known object name";
      return false;
    }
  }
  if (!o.VerifyMismatch.empty()) {
    const auto colon = o.VerifyMismatch.find(':');
    uint64_t section = 0, page = 0;
    if (colon == std::string::npos || !ParseUnsigned(o.VerifyMismatch.substr(0, colon), 1, &section) ||
        !ParseUnsigned(o.VerifyMismatch.substr(colon + 1), 65535, &page)) {
      *error = "--verify-mismatch expects SECTION:PAGE, SECTION 0 or 1";
      return false;
    }
    faults.VerifyMismatchSection = static_cast<int>(section);
    faults.VerifyMismatchPage = static_cast<int>(page);
  }
  for (const std::string& g : o.ReportGeometry) {
    const auto first = g.find(':');
    const auto second = first == std::string::npos ? std::string::npos : g.find(':', first + 1);
    uint64_t section = 0, size = 0, count = 0;
    if (second == std::string::npos || !ParseUnsigned(g.substr(0, first), 1, &section) ||
        !ParseUnsigned(g.substr(first + 1, second - first - 1), 65535, &size) ||
        !ParseUnsigned(g.substr(second + 1), 65535, &count)) {
      *error = "--report-geometry expects SECTION:PAGESIZE:PAGECOUNT, SECTION 0 or 1";
      return false;
    }
    faults.ReportedPageSize[section] = static_cast<int>(size);
    faults.ReportedPageCount[section] = static_cast<int>(count);
  }
  for (const TSimSection* s : {&config.Flash, &config.Eeprom})
    if (s->PageSize == 0 || s->PageSize % 2 != 0 || s->PageSize > 16384) {
      *error = "page sizes must be even and 2 to 16384 bytes";
      return false;
    }
  if (o.Address >= 0) config.ServerAddress = static_cast<uint8_t>(o.Address);
  if (o.BootloaderVersion >= 0) config.BootloaderVersion = static_cast<uint16_t>(o.BootloaderVersion);
  if (o.BootFlag >= 0) config.BootFlag = static_cast<uint16_t>(o.BootFlag);
  if (!o.Parity.empty()) config.Line.Parity = o.Parity[0];
  if (o.NoLineTiming) config.LineTiming = false;
  if (o.AnyLine) config.RequireLineSettings = false;
  return true;
}
