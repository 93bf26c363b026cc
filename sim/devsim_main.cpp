// quarnel-devsim: a simulated bootloader device on a pseudo-terminal. The
// first line of output is the terminal's path; the device serves until
// SIGINT or SIGTERM (or until it hangs up itself), then writes what was asked
// of it at exit.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>

#include "Deviceini.h"
#include "Devicesimulator.h"
#include "Devicestatejson.h"

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Fills a section memory from the start with a file's bytes; the rest keeps 0xFF.
bool Preload(const std::string& path, std::vector<uint8_t>* memory, const char* section) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes)) {
    std::cerr << "quarnel-devsim: cannot read " << path << "\n";
    return false;
  }
  if (bytes.size() > memory->size()) {
    std::cerr << "quarnel-devsim: " << path << " has " << bytes.size() << " bytes, the " << section << " holds "
              << memory->size() << "\n";
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), memory->begin());
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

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

int main(int argc, char** argv) {
  CLI::App app{"Simulated Quarnel bootloader device on a pseudo-terminal"};
  TDeviceConfig config = DefaultDeviceConfig();
  TDeviceFaults faults;

  std::string linkPath, deviceFile, dumpFlash, dumpEeprom, stateFile, loadFlash, loadEeprom;
  bool noLineTiming = false, trace = false, anyLine = false;
  std::vector<std::string> idents, objects;
  std::string parity = "N";
  std::string verifyMismatch;
  int address = config.ServerAddress;
  int bootloaderVersion = -1, bootFlag = -1;

  app.add_option("--link", linkPath, "Also make a symbolic link with this path to the terminal");
  app.add_option("--device", deviceFile, "Device description (INI: [Identification] [Objects] [Flash] [Eeprom] [Bootloader])")
      ->check(CLI::ExistingFile);
  app.add_flag("--no-line-timing", noLineTiming, "Answer at once: no wire time, turnaround or programming time");
  app.add_flag("--trace", trace, "Print every frame (time in s, direction, hex) to standard error");
  app.add_option("--dump-flash", dumpFlash, "At exit, write the flash memory to this file");
  app.add_option("--dump-eeprom", dumpEeprom, "At exit, write the EEPROM memory to this file");
  app.add_option("--state", stateFile, "At exit, write the counters as JSON to this file");
  app.add_option("--load-flash", loadFlash, "Start with the flash holding this binary file (from its first byte)");
  app.add_option("--load-eeprom", loadEeprom, "Start with the EEPROM holding this binary file (from its first byte)");

  auto* dev = "Device";
  app.add_option("--address", address, "Server address")->check(CLI::Range(1, 247))->group(dev);
  app.add_option("--ident", idents, "Identification word, e.g. VendorId=0x5154 (repeatable)")->group(dev);
  app.add_option("--object", objects, "Identification object, e.g. ProductName=Board (repeatable)")->group(dev);
  app.add_option("--bootloader-version", bootloaderVersion, "Bootloader version (register 4161)")
      ->check(CLI::Range(0, 65535))->group(dev);
  app.add_option("--boot-flag", bootFlag, "Boot flag (register 4129)")->check(CLI::Range(0, 65535))->group(dev);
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
  app.add_option("--parity", parity, "The device's parity: N, O, E, M or S")
      ->check(CLI::IsMember({"N", "O", "E", "M", "S"}))->group(dev);
  app.add_option("--stop-bits", config.Line.StopBits, "The device's stop bits")->check(CLI::Range(1, 2))->group(dev);
  app.add_flag("--any-line-settings", anyLine, "Understand the host whatever rate and framing it set")->group(dev);
  app.add_option("--turnaround-ms", config.TurnaroundMs, "Time between a request and its reply")
      ->check(CLI::Range(0.0, 10000.0))->group(dev);
  app.add_option("--page-program-ms", config.PageProgramMs, "Time the device is busy after a page command 2")
      ->check(CLI::Range(0.0, 10000.0))->group(dev);
  app.add_flag("--answer-after-busy", config.AnswerAfterBusy,
               "Keep a request that arrives while a page is programmed and answer it when done, instead of losing it")
      ->group(dev);

  auto* flt = "Faults";
  app.add_flag("--never-answer", faults.NeverAnswer, "Never answer")->group(flt);
  app.add_option("--answer-late", faults.AnswerLateMs, "Answer N ms late")->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--split-reply", faults.SplitReplyGapMs, "Send replies in two bursts N ms apart")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--corrupt-every", faults.CorruptEveryNthReply, "Damage the CRC of every Nth reply")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--drop-every", faults.DropEveryNthRequest, "Ignore every Nth request")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--garbage", faults.GarbageBytesBeforeReply, "Send N garbage bytes before every reply")
      ->check(CLI::Range(0, 64))->group(flt);
  app.add_option("--hang-up-after-pages", faults.HangUpAfterPages, "Close the line after N programmed pages")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--reset-after-pages", faults.ResetAfterPages, "Reset while programming page N")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--reset-silence", faults.ResetSilenceMs, "How long a reset keeps the device silent, ms")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_flag("--fail-flash-write", faults.FailFlashWrite, "Flash page programs fail")->group(flt);
  app.add_flag("--fail-eeprom-write", faults.FailEepromWrite, "EEPROM page programs fail")->group(flt);
  app.add_flag("--fail-flash-verify", faults.FailFlashVerify, "Flash page verifies fail")->group(flt);
  app.add_flag("--fail-eeprom-verify", faults.FailEepromVerify, "EEPROM page verifies fail")->group(flt);
  app.add_option("--verify-mismatch", verifyMismatch, "One page that never verifies: SECTION:PAGE (0 flash, 1 EEPROM)")
      ->group(flt);
  app.add_option("--report-bootloader-version", faults.BootloaderVersion, "Report this bootloader version")
      ->check(CLI::Range(0, 65535))->group(flt);
  app.add_option("--boot-flag-zero-ms", faults.BootFlagZeroUntilMs, "Boot flag reads 0 for N ms after start")
      ->check(CLI::NonNegativeNumber)->group(flt);
  app.add_option("--boot-flag-zero-polls", faults.BootFlagZeroPolls, "Boot flag reads 0 for the first N reads")
      ->check(CLI::NonNegativeNumber)->group(flt);

  CLI11_PARSE(app, argc, argv);

  if (!deviceFile.empty()) {
    std::string error;
    if (!LoadDeviceIni(deviceFile, &config, &error)) {
      std::cerr << "quarnel-devsim: " << error << "\n";
      return 2;
    }
  }
  // Options given on the command line win over the device file.
  for (const std::string& s : idents) {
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
      std::cerr << "quarnel-devsim: --ident " << s << ": expected NAME=VALUE with a known word and 0-65535\n";
      return 2;
    }
  }
  for (const std::string& s : objects) {
    std::string name, value;
    bool found = false;
    if (SplitAssignment(s, &name, &value))
      for (size_t i = 0; i < kObjectNames.size(); ++i)
        if (Lower(name) == Lower(kObjectNames[i])) {
          config.Objects[i] = value;
          found = true;
        }
    if (!found) {
      std::cerr << "quarnel-devsim: --object " << s << ": expected NAME=TEXT with a known object name\n";
      return 2;
    }
  }
  if (!verifyMismatch.empty()) {
    const auto colon = verifyMismatch.find(':');
    uint64_t section = 0, page = 0;
    if (colon == std::string::npos || !ParseUnsigned(verifyMismatch.substr(0, colon), 1, &section) ||
        !ParseUnsigned(verifyMismatch.substr(colon + 1), 65535, &page)) {
      std::cerr << "quarnel-devsim: --verify-mismatch expects SECTION:PAGE, SECTION 0 or 1\n";
      return 2;
    }
    faults.VerifyMismatchSection = static_cast<int>(section);
    faults.VerifyMismatchPage = static_cast<int>(page);
  }
  for (const TSimSection* s : {&config.Flash, &config.Eeprom})
    if (s->PageSize == 0 || s->PageSize % 2 != 0 || s->PageSize > 16384) {
      std::cerr << "quarnel-devsim: page sizes must be even and 2 to 16384 bytes\n";
      return 2;
    }
  config.ServerAddress = static_cast<uint8_t>(address);
  if (bootloaderVersion >= 0) config.BootloaderVersion = static_cast<uint16_t>(bootloaderVersion);
  if (bootFlag >= 0) config.BootFlag = static_cast<uint16_t>(bootFlag);
  config.Line.Parity = parity[0];
  config.LineTiming = !noLineTiming;
  config.RequireLineSettings = !anyLine;

  // Signals are taken by sigtimedwait below; block them before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TDeviceSimulator sim(config, faults);
  bool preloaded = true;
  sim.WithModel([&](TDeviceModel& model) {
    if (!loadFlash.empty()) preloaded = Preload(loadFlash, &model.MutableFlash(), "flash") && preloaded;
    if (!loadEeprom.empty()) preloaded = Preload(loadEeprom, &model.MutableEeprom(), "EEPROM") && preloaded;
  });
  if (!preloaded) return 2;
  std::mutex traceMutex;
  if (trace)
    sim.SetTrace([&](const TTraceEvent& e) {
      std::lock_guard<std::mutex> lock(traceMutex);
      std::fprintf(stderr, "%lld.%06lld %c", static_cast<long long>(e.TimeUs / 1000000),
                   static_cast<long long>(e.TimeUs % 1000000), e.Direction);
      for (uint8_t b : e.Bytes) std::fprintf(stderr, " %02X", b);
      if (!e.Note.empty()) std::fprintf(stderr, " (%s)", e.Note.c_str());
      std::fputc('\n', stderr);
    });
  std::string error;
  if (!sim.Start(&error)) {
    std::cerr << "quarnel-devsim: " << error << "\n";
    return 1;
  }
  std::cout << sim.SlavePath() << std::endl;
  if (!linkPath.empty()) {
    // A stale link of an earlier run is replaced; anything else at that path is left alone.
    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(linkPath.c_str());
    if (::symlink(sim.SlavePath().c_str(), linkPath.c_str()) != 0) {
      std::cerr << "quarnel-devsim: cannot create link " << linkPath << ": " << std::strerror(errno) << "\n";
      sim.Stop();
      return 1;
    }
  }

  const timespec tick{0, 100 * 1000 * 1000};
  while (!sim.HungUp()) {
    if (sigtimedwait(&stopSignals, nullptr, &tick) >= 0) break;
  }
  sim.Stop();
  if (!linkPath.empty()) {
    char target[512];
    const ssize_t n = ::readlink(linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == sim.SlavePath()) ::unlink(linkPath.c_str());
  }

  int rc = 0;
  auto dump = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return;
    if (!WriteFile(path, std::string(bytes.begin(), bytes.end()))) {
      std::cerr << "quarnel-devsim: cannot write " << path << "\n";
      rc = 1;
    }
  };
  dump(dumpFlash, sim.Flash());
  dump(dumpEeprom, sim.Eeprom());
  if (!stateFile.empty() && !WriteFile(stateFile, DeviceStateJson(sim.Counters()))) {
    std::cerr << "quarnel-devsim: cannot write " << stateFile << "\n";
    rc = 1;
  }
  return rc;
}
