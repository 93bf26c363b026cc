// quarnel-devsim: simulated bootloader devices, each on a pseudo-terminal.
// The terminals' paths are printed one per line; the devices serve until
// SIGINT or SIGTERM (or until all of them have hung up), then write what was
// asked of them at exit. SIGUSR1 swaps every device's board for the next.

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
#include "Devsimoptions.h"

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

// "INDEX:OPTIONS" of --device-option.
bool SplitDeviceOption(const std::string& s, size_t count, size_t* index, std::string* options) {
  const auto colon = s.find(':');
  uint64_t i = 0;
  if (colon == std::string::npos || !ParseUnsigned(s.substr(0, colon), count - 1, &i)) return false;
  *index = static_cast<size_t>(i);
  *options = s.substr(colon + 1);
  return true;
}

// The name of device `index`'s file: the index appended when several devices run.
std::string Indexed(const std::string& path, bool indexed, size_t index) {
  if (path.empty() || !indexed) return path;
  return path + std::to_string(index);
}

// "SECONDS.MICROS DIR HEX... (NOTE)", prefixed by the device index when
// there are several.
std::string FormatTraceLine(const TTraceEvent& e, bool several, size_t index) {
  std::string line;
  line.reserve(32 + 3 * e.Bytes.size() + e.Note.size());
  char head[64];
  if (several) line += std::to_string(index) + " ";
  std::snprintf(head, sizeof head, "%lld.%06lld %c", static_cast<long long>(e.TimeUs / 1000000),
                static_cast<long long>(e.TimeUs % 1000000), e.Direction);
  line += head;
  static const char kHex[] = "0123456789ABCDEF";
  for (uint8_t b : e.Bytes) {
    line += ' ';
    line += kHex[b >> 4];
    line += kHex[b & 0x0F];
  }
  if (!e.Note.empty()) line += " (" + e.Note + ")";
  line += '\n';
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // Named outright, so "Usage:" shows the program's name and not the path it was started by.
  CLI::App app{"Simulated Quarnel bootloader devices, each on a pseudo-terminal", "quarnel-devsim"};
  app.set_version_flag("--version", std::string("quarnel-devsim ") + QUARNEL_VERSION);
  TBoardOptions board;
  board.Setup.Config = DefaultDeviceConfig();

  std::string linkPath, deviceFile, dumpFlash, dumpEeprom, stateFile, loadFlash, loadEeprom;
  bool trace = false;
  size_t count = 1;
  std::vector<std::string> deviceOptions;
  double swapEvery = 0, swapSilence = 3;

  app.add_option("--count", count, "Serve this many devices, each on its own terminal (paths one per line)")
      ->check(CLI::Range(1, 64));
  app.add_option("--link", linkPath,
                 "Also make a symbolic link with this path to the terminal "
                 "(with --count, PATH0, PATH1, ...)")
      ->type_name("PATH");
  app.add_option("--device", deviceFile,
                 "Device description (INI: [Identification] [Objects] [Flash] [Eeprom] [Bootloader])")
      ->check(CLI::ExistingFile);
  app.add_flag("--trace", trace, "Print every frame (time in s, direction, hex) to standard error");
  app.add_option("--dump-flash", dumpFlash,
                 "At exit, write the flash memory to this file (with --count, index appended)")
      ->type_name("FILE");
  app.add_option("--dump-eeprom", dumpEeprom,
                 "At exit, write the EEPROM memory to this file (with --count, index appended)")
      ->type_name("FILE");
  app.add_option("--state", stateFile,
                 "At exit, write the counters as JSON to this file (with --count, index appended)")
      ->type_name("FILE");
  app.add_option("--load-flash", loadFlash, "Start with the flash holding this binary file (from its first byte)")
      ->type_name("FILE");
  app.add_option("--load-eeprom", loadEeprom, "Start with the EEPROM holding this binary file (from its first byte)")
      ->type_name("FILE");
  app.add_option("--device-option", deviceOptions,
                 "Options for one device only, e.g. 2:--never-answer or \"1:--ident VendorId=7 --answer-late 5\" "
                 "(repeatable)")
      ->type_name("INDEX:OPTIONS");
  app.add_option("--swap-every", swapEvery,
                 "Every S seconds each device's board is swapped for the next one "
                 "(also on SIGUSR1, for all devices)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--swap-silence", swapSilence, "How long a swap leaves the device silent, in seconds (3)")
      ->check(CLI::NonNegativeNumber);
  AddBoardOptions(app, board);

  CLI11_PARSE(app, argc, argv);
  const bool several = app.count("--count") > 0;

  if (!deviceFile.empty()) {
    std::string error;
    if (!LoadDeviceIni(deviceFile, &board.Setup.Config, &error)) {
      std::cerr << "quarnel-devsim: " << error << "\n";
      return 2;
    }
  }
  // Options given on the command line win over the device file.
  std::string error;
  if (!FinishBoardOptions(board, &error)) {
    std::cerr << "quarnel-devsim: " << error << "\n";
    return 2;
  }

  // Each device its own serial number, then its own options.
  std::vector<TDeviceSetup> setups;
  for (size_t i = 0; i < count; ++i) {
    TDeviceSetup setup = board.Setup;
    setup.Config.Identification[kSerialNoWord] = static_cast<uint16_t>(setup.Config.Identification[kSerialNoWord] + i);
    setups.push_back(setup);
  }
  std::vector<std::string> perDevice(count);
  for (const std::string& s : deviceOptions) {
    size_t index = 0;
    std::string options;
    if (!SplitDeviceOption(s, count, &index, &options)) {
      std::cerr << "quarnel-devsim: --device-option " << s << ": expected INDEX:OPTIONS with INDEX 0 to " << count - 1
                << "\n";
      return 2;
    }
    perDevice[index] += " " + options;
  }
  for (size_t i = 0; i < count; ++i) {
    if (perDevice[i].empty()) continue;
    CLI::App one{"options of one device"};
    TBoardOptions o;
    o.Setup = setups[i];
    AddBoardOptions(one, o);
    try {
      one.parse(perDevice[i], false);
    } catch (const CLI::ParseError& e) {
      std::cerr << "quarnel-devsim: --device-option for device " << i << ": " << e.what() << "\n";
      return 2;
    }
    if (!FinishBoardOptions(o, &error)) {
      std::cerr << "quarnel-devsim: --device-option for device " << i << ": " << error << "\n";
      return 2;
    }
    setups[i] = o.Setup;
  }

  // Signals are taken by sigtimedwait below; block them before any thread starts.
  sigset_t waitedSignals;
  sigemptyset(&waitedSignals);
  sigaddset(&waitedSignals, SIGINT);
  sigaddset(&waitedSignals, SIGTERM);
  sigaddset(&waitedSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &waitedSignals, nullptr);

  TDeviceStation station(setups);
  bool preloaded = true;
  for (size_t i = 0; i < count; ++i)
    station.Device(i).WithModel([&](TDeviceModel& model) {
      if (!loadFlash.empty()) preloaded = Preload(loadFlash, &model.MutableFlash(), "flash") && preloaded;
      if (!loadEeprom.empty()) preloaded = Preload(loadEeprom, &model.MutableEeprom(), "EEPROM") && preloaded;
    });
  if (!preloaded) return 2;
  std::mutex traceMutex;
  if (trace)
    for (size_t i = 0; i < count; ++i)
      station.Device(i).SetTrace([&traceMutex, i, several](const TTraceEvent& e) {
        // One write per line: standard error is unbuffered, and a write per
        // byte would keep the device from its line for milliseconds on a
        // long frame.
        const std::string line = FormatTraceLine(e, several, i);
        std::lock_guard<std::mutex> lock(traceMutex);
        std::fwrite(line.data(), 1, line.size(), stderr);
      });
  if (!station.Start(&error)) {
    std::cerr << "quarnel-devsim: " << error << "\n";
    return 1;
  }
  // The links exist before the paths are printed: a script that waits for
  // the first line may use a link at once.
  std::vector<std::string> links;
  for (size_t i = 0; i < count && !linkPath.empty(); ++i) {
    const std::string link = Indexed(linkPath, several, i);
    // A stale link of an earlier run is replaced; anything else at that path is left alone.
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
    if (::symlink(station.Device(i).SlavePath().c_str(), link.c_str()) != 0) {
      std::cerr << "quarnel-devsim: cannot create link " << link << ": " << std::strerror(errno) << "\n";
      for (size_t j = 0; j < links.size(); ++j) ::unlink(links[j].c_str());
      station.Stop();
      return 1;
    }
    links.push_back(link);
  }
  for (size_t i = 0; i < count; ++i) std::cout << station.Device(i).SlavePath() << "\n";
  std::cout << std::flush;

  using Clock = std::chrono::steady_clock;
  const auto silence = std::chrono::milliseconds(static_cast<int64_t>(swapSilence * 1000.0));
  const auto every = std::chrono::milliseconds(static_cast<int64_t>(swapEvery * 1000.0));
  std::vector<Clock::time_point> nextSwap(count, Clock::now() + every);
  auto swap = [&](size_t i) {
    station.Swap(i, silence);
    // The period runs from the next board's arrival.
    nextSwap[i] = Clock::now() + silence + every;
  };
  auto allHungUp = [&] {
    for (size_t i = 0; i < count; ++i)
      if (!station.Device(i).HungUp()) return false;
    return true;
  };
  const timespec tick{0, 50 * 1000 * 1000};
  while (!allHungUp()) {
    const int sig = sigtimedwait(&waitedSignals, nullptr, &tick);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sig == SIGUSR1)
      for (size_t i = 0; i < count; ++i) swap(i);
    if (swapEvery > 0)
      for (size_t i = 0; i < count; ++i)
        if (Clock::now() >= nextSwap[i]) swap(i);
  }
  station.Stop();
  for (size_t i = 0; i < links.size(); ++i) {
    char target[512];
    const ssize_t n = ::readlink(links[i].c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == station.Device(i).SlavePath())
      ::unlink(links[i].c_str());
  }

  int rc = 0;
  auto dump = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return;
    if (!WriteFile(path, std::string(bytes.begin(), bytes.end()))) {
      std::cerr << "quarnel-devsim: cannot write " << path << "\n";
      rc = 1;
    }
  };
  for (size_t i = 0; i < count; ++i) {
    TDeviceSimulator& sim = station.Device(i);
    dump(Indexed(dumpFlash, several, i), sim.Flash());
    dump(Indexed(dumpEeprom, several, i), sim.Eeprom());
    const std::string state = Indexed(stateFile, several, i);
    if (!state.empty() && !WriteFile(state, DeviceStateJson(sim.Counters(), sim.Boards()))) {
      std::cerr << "quarnel-devsim: cannot write " << state << "\n";
      rc = 1;
    }
  }
  return rc;
}
