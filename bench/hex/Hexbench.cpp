// How fast firmware files become an image: our readers against objcopy (and
// srec_cat for the text formats) converting the same file to binary. Makes a
// random binary (8 MiB by default), has objcopy write it as Intel HEX and
// S-records and ld link it into an ELF file, then times each reader several
// times and prints median, minimum and maximum in MB/s of the file read
// (1 MB = 10^6 bytes). Every reader's output is checked against the binary.
//
// Usage: bench-hex [--size MIB] [--runs N]
#include <fcntl.h>
#include <spawn.h>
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

// Runs a program with its output discarded; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 8;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  if (mib == 0 || runs <= 0) {
    std::fprintf(stderr, "usage: bench-hex [--size MIB] [--runs N]\n");
    return 2;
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
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return allGood ? 0 : 1;
}
