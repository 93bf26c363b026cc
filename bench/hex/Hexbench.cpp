// How fast firmware files become an image: our readers against objcopy (and
// srec_cat for the text formats) converting the same file to binary. Makes a
// random binary (8 MiB by default), has objcopy write it as Intel HEX and
// S-records and ld link it into an ELF file, then times each reader several
// times and prints median, minimum and maximum in MB/s of the file read
// (1 MB = 10^6 bytes). Every reader's output is checked against the binary.
//
// With --cli, a second table times whole processes: `quarnel-cli inspect`
// reading each file against objcopy and srec_cat converting it, by wall time
// and peak resident size (the kernel's rusage of the ended process), since
// our in-process figures leave out what a spawned tool pays for starting and
// for its output.
//
// Usage: bench-hex [--size MIB] [--runs N] [--cli PATH-TO-QUARNEL-CLI]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Hexfile.h"
#include "Imagereader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What one spawned process cost.
struct TProcessCost {
  bool Ok = false;
  double Seconds = 0;  // wall time from spawn to exit
  double PeakMib = 0;  // its peak resident size
};

// Runs a program with its output discarded; true when it exits with 0.
TProcessCost RunMeasured(const std::vector<std::string>& args);

bool Run(const std::vector<std::string>& args) { return RunMeasured(args).Ok; }

TProcessCost RunMeasured(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {};
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  TProcessCost cost;
  cost.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.PeakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  cost.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

struct TReader {
  std::string Format;  // of the file read
  std::string Name;
  std::function<bool()> Read;    // one timed run
  std::function<bool()> Verify;  // output equals the binary
  double FileBytes = 0;
  bool Available = true;
};

struct TFigures {
  double Median = 0, Min = 0, Max = 0;  // MB/s
};

// Starts the processes of the whole-process table. A process inherits the
// peak resident size of the memory it was started from (posix_spawn starts it
// in ours, and exec keeps the high-water mark), so they are started from a
// small process forked before the benchmark fills its memory.
class TSpawner {
 public:
  bool Start() {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
    FPid = ::fork();
    if (FPid < 0) return false;
    if (FPid == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      Serve(toChild[0], fromChild[1]);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    FTo = toChild[1];
    FFrom = fromChild[0];
    return true;
  }

  TProcessCost Run(const std::vector<std::string>& args) {
    TProcessCost cost;
    if (FTo < 0) return cost;
    std::string message;
    for (const std::string& a : args) message += a + '\0';
    const uint32_t length = static_cast<uint32_t>(message.size());
    if (!WriteAll(FTo, &length, sizeof length) || !WriteAll(FTo, message.data(), length) ||
        !ReadAll(FFrom, &cost, sizeof cost))
      return {};
    return cost;
  }

  ~TSpawner() {
    if (FTo >= 0) ::close(FTo);
    if (FFrom >= 0) ::close(FFrom);
    if (FPid > 0) ::waitpid(FPid, nullptr, 0);
  }

 private:
  static bool WriteAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  static bool ReadAll(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      const ssize_t r = ::read(fd, p, n);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  static void Serve(int in, int out) {
    uint32_t length = 0;
    while (ReadAll(in, &length, sizeof length)) {
      std::string message(length, '\0');
      if (!ReadAll(in, message.data(), length)) break;
      std::vector<std::string> args;
      for (std::size_t at = 0; at < message.size();) {
        const std::size_t end = message.find('\0', at);
        args.push_back(message.substr(at, end - at));
        at = end + 1;
      }
      const TProcessCost cost = RunMeasured(args);
      if (!WriteAll(out, &cost, sizeof cost)) break;
    }
  }

  pid_t FPid = -1;
  int FTo = -1;
  int FFrom = -1;
};

struct TProcessRow {
  std::string Format;
  std::string Name;
  std::vector<std::string> Args;
  std::function<bool()> Verify;  // the output, for the converting tools
  std::vector<TProcessCost> Costs;
};

// The whole-process table: wall time (median, min, max) and peak resident
// size (largest) of each process reading the same file. Returns false when a
// process failed or wrote the wrong bytes.
bool WholeProcesses(TSpawner& spawner, const std::string& cli, const std::string& objcopy, const std::string& srecCat,
                    int runs, std::size_t size, const fs::path& hexPath, const fs::path& srecPath,
                    const fs::path& elfPath, const fs::path& binPath, const fs::path& toolOut,
                    const std::string& binary) {
  // One flash section that holds the whole file in pages of the largest
  // size, and an EEPROM section far away that takes none of it.
  const uint32_t pageSize = 16384;
  const std::string flash = "0:" + std::to_string(pageSize) + ":" + std::to_string((size + pageSize - 1) / pageSize);
  const std::string eeprom = "0xF0000000:32:32";
  const auto inspect = [&](const fs::path& file, std::vector<std::string> format) {
    std::vector<std::string> args = {cli, "--quiet"};
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), {"inspect", "--flash", flash, "--eeprom", eeprom, file.string()});
    return args;
  };
  const auto toolOutIsBinary = [&] { return ReadAll(toolOut) == binary; };
  std::vector<TProcessRow> rows = {
      {"hex", "quarnel-cli inspect", inspect(hexPath, {}), nullptr, {}},
      {"hex",
       "objcopy -I ihex -O binary",
       {objcopy, "-I", "ihex", "-O", "binary", hexPath, toolOut},
       toolOutIsBinary,
       {}},
      {"hex",
       "srec_cat -intel -o -binary",
       {srecCat, hexPath, "-intel", "-o", toolOut, "-binary"},
       toolOutIsBinary,
       {}},
      {"srec", "quarnel-cli inspect", inspect(srecPath, {}), nullptr, {}},
      {"srec",
       "objcopy -I srec -O binary",
       {objcopy, "-I", "srec", "-O", "binary", srecPath, toolOut},
       toolOutIsBinary,
       {}},
      {"srec",
       "srec_cat -motorola -o -binary",
       {srecCat, srecPath, "-motorola", "-o", toolOut, "-binary"},
       toolOutIsBinary,
       {}},
      {"bin", "quarnel-cli inspect", inspect(binPath, {"--format", "bin", "--address", "0"}), nullptr, {}},
      {"bin",
       "objcopy -I binary -O binary",
       {objcopy, "-I", "binary", "-O", "binary", binPath, toolOut},
       toolOutIsBinary,
       {}},
  };
  if (!elfPath.empty()) {
    rows.push_back({"elf", "quarnel-cli inspect", inspect(elfPath, {}), nullptr, {}});
    rows.push_back({"elf", "objcopy -O binary", {objcopy, "-O", "binary", elfPath, toolOut}, toolOutIsBinary, {}});
  }
  bool allGood = true;
  std::vector<bool> usable(rows.size(), true);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].Args[0].empty()) usable[r] = false;  // srec_cat not found
    if (!usable[r]) continue;
    // The warm-up run checks the process.
    usable[r] = spawner.Run(rows[r].Args).Ok && (!rows[r].Verify || rows[r].Verify());
    if (!usable[r]) allGood = false;
  }
  for (int i = 0; i < runs; ++i)
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!usable[r]) continue;
      const TProcessCost cost = spawner.Run(rows[r].Args);
      if (!cost.Ok) allGood = false;
      rows[r].Costs.push_back(cost);
    }
  std::printf("\nWhole processes on the same files: wall time in seconds and peak resident size\n");
  std::printf("(started from a small process whose own size, %.1f MiB, is the floor of the column)\n\n",
              spawner.Run({"/bin/true"}).PeakMib);
  std::printf("%-6s %-32s %10s %10s %10s %12s\n", "format", "process", "median s", "min s", "max s", "peak MiB");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!usable[r] || rows[r].Costs.empty()) {
      std::printf("%-6s %-32s %10s\n", rows[r].Format.c_str(), rows[r].Name.c_str(),
                  rows[r].Args[0].empty() ? "not found" : "FAILED");
      continue;
    }
    std::vector<double> seconds;
    double peak = 0;
    for (const TProcessCost& c : rows[r].Costs) {
      seconds.push_back(c.Seconds);
      peak = std::max(peak, c.PeakMib);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%-6s %-32s %10.3f %10.3f %10.3f %12.1f\n", rows[r].Format.c_str(), rows[r].Name.c_str(),
                seconds[seconds.size() / 2], seconds.front(), seconds.back(), peak);
  }
  return allGood;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 8;
  int runs = 5;
  std::string cli;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--cli") == 0) cli = argv[i + 1];
  }
  // inspect's section windows hold at most 256 MiB.
  if (mib == 0 || mib > 256 || runs <= 0) {
    std::fprintf(stderr, "usage: bench-hex [--size MIB (1-256)] [--runs N] [--cli PATH]\n");
    return 2;
  }
  TSpawner spawner;
  if (!cli.empty() && !spawner.Start()) {
    std::fprintf(stderr, "bench-hex: no process to start the measured ones from\n");
    return 1;
  }
  const std::string objcopy = QUARNEL_OBJCOPY;
  const std::string srecCat = QUARNEL_SRECCAT;
  const std::string ld = QUARNEL_LD;
  if (objcopy.empty()) {
    std::fprintf(stderr, "bench-hex: objcopy was not found at configure time; it writes the HEX file\n");
    return 1;
  }

  std::string pattern = (fs::temp_directory_path() / "bench-hex-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path binPath = dir / "image.bin", hexPath = dir / "image.hex", srecPath = dir / "image.srec";
  const fs::path objectPath = dir / "image.o", scriptPath = dir / "link.ld", elfPath = dir / "image.elf";
  const fs::path toolOut = dir / "tool-out.bin";

  const std::size_t size = mib << 20;
  std::string binary(size, '\0');
  std::mt19937_64 random(20261224);
  for (std::size_t i = 0; i < size; i += 8) {
    uint64_t word = random();
    std::memcpy(binary.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  std::ofstream(binPath, std::ios::binary) << binary;
  std::ofstream(scriptPath) << "SECTIONS { .text 0 : { *(.data) } /DISCARD/ : { *(*) } }\n";
  if (!Run({objcopy, "-I", "binary", "-O", "ihex", binPath.string(), hexPath.string()}) ||
      !Run({objcopy, "-I", "binary", "-O", "srec", binPath.string(), srecPath.string()})) {
    std::fprintf(stderr, "bench-hex: objcopy could not write the HEX and S-record files\n");
    return 1;
  }
  const bool haveElf =
      !ld.empty() && Run({objcopy, "-I", "binary", "-O", "elf64-x86-64", binPath.string(), objectPath.string()}) &&
      Run({ld, "-m", "elf_x86_64", "-T", scriptPath.string(), "-o", elfPath.string(), objectPath.string()});

  constexpr uint32_t kPageSize = 256;
  const uint32_t pageCount = static_cast<uint32_t>((size + kPageSize - 1) / kPageSize);
  std::unique_ptr<THexFile> image;
  const auto ours = [&](const fs::path& file, TImageReader reader) {
    return [&, file, reader] {
      image = std::make_unique<THexFile>(0, pageCount, kPageSize);
      return ReadImageFile(*image, file.string(), reader).Result == 0;
    };
  };
  const auto imageIsBinary = [&] {
    return image && image->DataCount() == size && std::memcmp(image->Data(), binary.data(), size) == 0;
  };
  const auto toolOutIsBinary = [&] { return ReadAll(toolOut) == binary; };
  const auto tool = [&](std::vector<std::string> args) { return [args] { return Run(args); }; };
  const auto bytesOf = [](const fs::path& p) { return fs::exists(p) ? static_cast<double>(fs::file_size(p)) : 0.0; };
  const double hexBytes = bytesOf(hexPath), srecBytes = bytesOf(srecPath), elfBytes = bytesOf(elfPath),
               binBytes = bytesOf(binPath);

  std::vector<TReader> readers = {
      {"hex", "ours", ours(hexPath, {ifHex, 0}), imageIsBinary, hexBytes},
      {"hex", "objcopy -I ihex -O binary", tool({objcopy, "-I", "ihex", "-O", "binary", hexPath, toolOut}),
       toolOutIsBinary, hexBytes},
      {"hex", "srec_cat -intel -o -binary", tool({srecCat, hexPath, "-intel", "-o", toolOut, "-binary"}),
       toolOutIsBinary, hexBytes, !srecCat.empty()},
      {"srec", "ours", ours(srecPath, {ifSrec, 0}), imageIsBinary, srecBytes},
      {"srec", "objcopy -I srec -O binary", tool({objcopy, "-I", "srec", "-O", "binary", srecPath, toolOut}),
       toolOutIsBinary, srecBytes},
      {"srec", "srec_cat -motorola -o -binary", tool({srecCat, srecPath, "-motorola", "-o", toolOut, "-binary"}),
       toolOutIsBinary, srecBytes, !srecCat.empty()},
      {"elf", "ours", ours(elfPath, {ifElf, 0}), imageIsBinary, elfBytes, haveElf},
      {"elf", "objcopy -O binary", tool({objcopy, "-O", "binary", elfPath, toolOut}), toolOutIsBinary, elfBytes,
       haveElf},
      {"bin", "ours", ours(binPath, {ifBin, 0}), imageIsBinary, binBytes},
      {"bin", "objcopy -I binary -O binary", tool({objcopy, "-I", "binary", "-O", "binary", binPath, toolOut}),
       toolOutIsBinary, binBytes},
  };

  std::printf(
      "Firmware of %zu MiB: HEX %.1f MB, S-record %.1f MB, ELF %.1f MB, binary %.1f MB; %d runs each after "
      "one warm-up\n\n",
      mib, hexBytes / 1e6, srecBytes / 1e6, elfBytes / 1e6, binBytes / 1e6, runs);
  std::printf("%-6s %-32s %10s %10s %10s   %s\n", "format", "reader", "median", "min", "max", "MB/s of the file");
  std::vector<TFigures> figures(readers.size());
  bool allGood = true;
  // The warm-up run checks each reader's output; a reader that fails it is
  // not timed.
  std::vector<bool> timed(readers.size(), false);
  for (std::size_t r = 0; r < readers.size(); ++r) {
    if (!readers[r].Available) continue;
    timed[r] = readers[r].Read() && readers[r].Verify();
    if (!timed[r]) allGood = false;
  }
  // The runs of all readers are interleaved, so that a slow spell of a
  // shared machine falls on all of them alike.
  std::vector<std::vector<double>> rates(readers.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t r = 0; r < readers.size(); ++r) {
      if (!timed[r]) continue;
      auto start = Clock::now();
      bool ok = readers[r].Read();
      double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!ok) allGood = false;
      rates[r].push_back(readers[r].FileBytes / 1e6 / seconds);
    }
  }
  for (std::size_t r = 0; r < readers.size(); ++r) {
    const auto& reader = readers[r];
    if (!reader.Available || !timed[r]) {
      std::printf("%-6s %-32s %10s\n", reader.Format.c_str(), reader.Name.c_str(),
                  reader.Available ? "FAILED" : "not found");
      continue;
    }
    std::sort(rates[r].begin(), rates[r].end());
    figures[r] = {rates[r][rates[r].size() / 2], rates[r].front(), rates[r].back()};
    std::printf("%-6s %-32s %10.1f %10.1f %10.1f\n", reader.Format.c_str(), reader.Name.c_str(), figures[r].Median,
                figures[r].Min, figures[r].Max);
  }
  std::printf("\n");
  for (std::size_t r = 0; r < readers.size(); ++r) {
    if (readers[r].Name == "ours") continue;
    // The row of our reader for the same format.
    std::size_t own = r;
    while (own > 0 && readers[own].Name != "ours") --own;
    if (figures[r].Median > 0 && figures[own].Median > 0)
      std::printf("%-6s ours / %-30s %6.2fx (median)\n", readers[r].Format.c_str(), readers[r].Name.c_str(),
                  figures[own].Median / figures[r].Median);
  }
  if (!cli.empty() && !WholeProcesses(spawner, cli, objcopy, srecCat, runs, size, hexPath, srecPath,
                                      haveElf ? elfPath : "", binPath, toolOut, binary))
    allGood = false;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return allGood ? 0 : 1;
}
