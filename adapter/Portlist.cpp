#include "Portlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Porturl.h"

namespace fs = std::filesystem;

namespace ftd2xx_posix {

namespace {

std::mutex gPortsMutex;
std::vector<std::string> gExtraPorts;  // the machine's simulator ports, process-wide like the list itself
std::optional<std::vector<std::string>> gNamedPorts;  // a front end's --port, over QUARNEL_PORTS

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

int ReadLatency(const fs::path& deviceDir) {
  const std::string s = ReadFirstLine(deviceDir / "latency_timer");
  if (s.empty()) return -1;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return (end && *end == '\0') ? static_cast<int>(v) : -1;
}

// Port names compare with their digit runs taken as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t i2 = i, j2 = j;
      while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
      while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
      const std::string na = a.substr(i, i2 - i), nb = b.substr(j, j2 - j);
      const auto strip = [](const std::string& s) {
        const size_t k = s.find_first_not_of('0');
        return k == std::string::npos ? std::string("0") : s.substr(k);
      };
      const std::string sa = strip(na), sb = strip(nb);
      if (sa.size() != sb.size()) return sa.size() < sb.size();
      if (sa != sb) return sa < sb;
      i = i2;
      j = j2;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<FT_PortInfo> EnumerateFtdiPorts(const std::string& sysClassTty, const std::string& devDir) {
  std::vector<FT_PortInfo> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
    const fs::path device = entry.path() / "device";
    std::error_code ec2;
    const fs::path real = fs::canonical(device, ec2);
    if (ec2) continue;  // virtual terminals have no device
    // Walk up from the interface to the USB device that carries the vendor id.
    for (fs::path p = real; !p.empty() && p != p.root_path(); p = p.parent_path()) {
      const std::string vendor = ReadFirstLine(p / "idVendor");
      if (vendor.empty()) continue;
      if (vendor == "0403") {
        FT_PortInfo info;
        info.Path = devDir + "/" + entry.path().filename().string();
        info.SerialNumber = ReadFirstLine(p / "serial");
        info.LatencyTimerMs = ReadLatency(device);
        found.push_back(std::move(info));
      }
      break;
    }
  }
  std::sort(found.begin(), found.end(),
            [](const FT_PortInfo& a, const FT_PortInfo& b) { return NaturalLess(a.Path, b.Path); });
  return found;
}

std::string SysfsDeviceDir(const std::string& resolvedPath) {
  const fs::path name = fs::path(resolvedPath).filename();
  const fs::path dir = fs::path("/sys/class/tty") / name / "device";
  std::error_code ec;
  return fs::exists(dir, ec) ? dir.string() : std::string();
}

void SetExtraPorts(const std::vector<std::string>& paths) {
  std::lock_guard lock(gPortsMutex);
  gExtraPorts = paths;
}

void SetNamedPorts(const std::optional<std::vector<std::string>>& paths) {
  std::lock_guard lock(gPortsMutex);
  gNamedPorts = paths;
}

std::vector<FT_PortInfo> BuildPortList() {
  std::optional<std::vector<std::string>> named;
  {
    std::lock_guard lock(gPortsMutex);
    named = gNamedPorts;
  }
  if (!named) {
    if (const char* variable = std::getenv("QUARNEL_PORTS")) named = SplitPortNames(variable);
  }
  std::vector<FT_PortInfo> list;
  std::vector<FT_PortInfo> network;  // after every local adapter, the simulator's included
  if (named) {
    for (const auto& path : *named) {
      FT_PortInfo info;
      if (LooksLikePortUrl(path)) {
        info.Path = path;
        network.push_back(std::move(info));
        continue;
      }
      info.Path = path;
      std::error_code ec;
      const std::string dir = SysfsDeviceDir(fs::canonical(path, ec).string());
      if (!ec && !dir.empty()) info.LatencyTimerMs = ReadLatency(dir);
      list.push_back(std::move(info));
    }
  } else {
    list = EnumerateFtdiPorts("/sys/class/tty", "/dev");
  }
  std::lock_guard lock(gPortsMutex);
  for (const auto& path : gExtraPorts) {
    FT_PortInfo info;
    info.Path = path;
    list.push_back(std::move(info));
  }
  list.insert(list.end(), network.begin(), network.end());
  return list;
}

}  // namespace ftd2xx_posix
