#include "Devsimserve.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>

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

// Loads the memories asked for and binds the trace; false when a file to
// load is unusable (said on stderr).
bool PrepareDevices(TDeviceStation& station, const TDevsimOptions& o) {
  bool preloaded = true;
  for (size_t i = 0; i < o.Count; ++i)
    station.Device(i).WithModel([&](TDeviceModel& model) {
      if (!o.LoadFlash.empty()) preloaded = Preload(o.LoadFlash, &model.MutableFlash(), "flash") && preloaded;
      if (!o.LoadEeprom.empty()) preloaded = Preload(o.LoadEeprom, &model.MutableEeprom(), "EEPROM") && preloaded;
    });
  if (!preloaded || !o.Trace) return preloaded;
  static std::mutex traceMutex;
  for (size_t i = 0; i < o.Count; ++i)
    station.Device(i).SetTrace([i, several = o.Several](const TTraceEvent& e) {
      // One write per line: standard error is unbuffered, and a write per
      // byte would keep the device from its line for milliseconds on a
      // long frame.
      const std::string line = FormatTraceLine(e, several, i);
      std::lock_guard<std::mutex> lock(traceMutex);
      std::fwrite(line.data(), 1, line.size(), stderr);
    });
  return true;
}

// The links exist before the paths are printed: a script that waits for the
// first line may use a link at once. false (said on stderr) when one cannot
// be made; those made are removed again.
bool MakeLinks(TDeviceStation& station, const TDevsimOptions& o, std::vector<std::string>* links) {
  for (size_t i = 0; i < o.Count && !o.LinkPath.empty(); ++i) {
    const std::string link = Indexed(o.LinkPath, o.Several, i);
    // A stale link of an earlier run is replaced; anything else at that path is left alone.
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
    if (::symlink(station.Device(i).SlavePath().c_str(), link.c_str()) != 0) {
      std::cerr << "quarnel-devsim: cannot create link " << link << ": " << std::strerror(errno) << "\n";
      for (const std::string& made : *links) ::unlink(made.c_str());
      return false;
    }
    links->push_back(link);
  }
  return true;
}

// Only a link that still leads to its device's terminal is removed.
void RemoveLinks(TDeviceStation& station, const std::vector<std::string>& links) {
  for (size_t i = 0; i < links.size(); ++i) {
    char target[512];
    const ssize_t n = ::readlink(links[i].c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == station.Device(i).SlavePath())
      ::unlink(links[i].c_str());
  }
}

// Until SIGINT or SIGTERM, or until every device has hung up; SIGUSR1 and
// the --swap-every period swap the boards.
void ServeUntilEnd(TDeviceStation& station, const TDevsimOptions& o, const sigset_t& waitedSignals) {
  using Clock = std::chrono::steady_clock;
  const auto silence = std::chrono::milliseconds(static_cast<int64_t>(o.SwapSilence * 1000.0));
  const auto every = std::chrono::milliseconds(static_cast<int64_t>(o.SwapEvery * 1000.0));
  std::vector<Clock::time_point> nextSwap(o.Count, Clock::now() + every);
  auto swap = [&](size_t i) {
    station.Swap(i, silence);
    // The period runs from the next board's arrival.
    nextSwap[i] = Clock::now() + silence + every;
  };
  auto allHungUp = [&] {
    for (size_t i = 0; i < o.Count; ++i)
      if (!station.Device(i).HungUp()) return false;
    return true;
  };
  const timespec tick{0, 50 * 1000 * 1000};
  while (!allHungUp()) {
    const int sig = sigtimedwait(&waitedSignals, nullptr, &tick);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sig == SIGUSR1)
      for (size_t i = 0; i < o.Count; ++i) swap(i);
    if (o.SwapEvery > 0)
      for (size_t i = 0; i < o.Count; ++i)
        if (Clock::now() >= nextSwap[i]) swap(i);
  }
}

// The memories and counters asked for at exit; 1 when a file cannot be written.
int WriteAtExit(TDeviceStation& station, const TDevsimOptions& o) {
  int rc = 0;
  auto dump = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return;
    if (!WriteFile(path, std::string(bytes.begin(), bytes.end()))) {
      std::cerr << "quarnel-devsim: cannot write " << path << "\n";
      rc = 1;
    }
  };
  for (size_t i = 0; i < o.Count; ++i) {
    TDeviceSimulator& sim = station.Device(i);
    dump(Indexed(o.DumpFlash, o.Several, i), sim.Flash());
    dump(Indexed(o.DumpEeprom, o.Several, i), sim.Eeprom());
    const std::string state = Indexed(o.StateFile, o.Several, i);
    if (!state.empty() && !WriteFile(state, DeviceStateJson(sim.Counters(), sim.Boards()))) {
      std::cerr << "quarnel-devsim: cannot write " << state << "\n";
      rc = 1;
    }
  }
  return rc;
}

}  // namespace

int ServeDevices(const TDevsimOptions& o, const std::vector<TDeviceSetup>& setups) {
  // Signals are taken by sigtimedwait; blocked before any thread starts.
  sigset_t waitedSignals;
  sigemptyset(&waitedSignals);
  sigaddset(&waitedSignals, SIGINT);
  sigaddset(&waitedSignals, SIGTERM);
  sigaddset(&waitedSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &waitedSignals, nullptr);

  TDeviceStation station(setups);
  if (!PrepareDevices(station, o)) return 2;
  std::string error;
  if (!station.Start(&error)) {
    std::cerr << "quarnel-devsim: " << error << "\n";
    return 1;
  }
  std::vector<std::string> links;
  if (!MakeLinks(station, o, &links)) {
    station.Stop();
    return 1;
  }
  for (size_t i = 0; i < o.Count; ++i) std::cout << station.Device(i).SlavePath() << "\n";
  std::cout << std::flush;

  ServeUntilEnd(station, o, waitedSignals);
  station.Stop();
  RemoveLinks(station, links);
  return WriteAtExit(station, o);
}
