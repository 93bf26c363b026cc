// How fast HEX text becomes an image: our reader against objcopy and srec_cat
// converting the same file to binary. Makes a random binary (8 MiB by
// default), has objcopy write it as Intel HEX, then times each reader several
// times and prints median, minimum and maximum in MB/s of HEX text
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
#include <random>
#include <string>
#include <vector>

#include "Hexfile.h"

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
  std::string Name;
  std::function<bool()> Read;    // one timed run
  std::function<bool()> Verify;  // output equals the binary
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
  if (objcopy.empty()) {
    std::fprintf(stderr, "bench-hex: objcopy was not found at configure time; it writes the HEX file\n");
    return 1;
  }

  std::string pattern = (fs::temp_directory_path() / "bench-hex-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path binPath = dir / "image.bin", hexPath = dir / "image.hex";
  const fs::path objcopyOut = dir / "objcopy.bin", srecOut = dir / "srec_cat.bin";

  const std::size_t size = mib << 20;
  std::string binary(size, '\0');
  std::mt19937_64 random(20261224);
  for (std::size_t i = 0; i < size; i += 8) {
    uint64_t word = random();
    std::memcpy(binary.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  std::ofstream(binPath, std::ios::binary) << binary;
  if (!Run({objcopy, "-I", "binary", "-O", "ihex", binPath.string(), hexPath.string()})) {
    std::fprintf(stderr, "bench-hex: objcopy could not write the HEX file\n");
    return 1;
  }
  const double textBytes = static_cast<double>(fs::file_size(hexPath));

  constexpr uint32_t kPageSize = 256;
  const uint32_t pageCount = static_cast<uint32_t>((size + kPageSize - 1) / kPageSize);
  std::unique_ptr<THexFile> image;
  std::vector<TReader> readers;
  readers.push_back({"THexFile (ours)",
                     [&] {
                       image = std::make_unique<THexFile>(0, pageCount, kPageSize);
                       if (image->Open(hexPath.string()) != 0) return false;
                       int result = image->Parse();
                       image->Close();
                       return result == 0;
                     },
                     [&] {
                       return image && image->DataCount() == size &&
                              std::memcmp(image->Data(), binary.data(), size) == 0;
                     }});
  readers.push_back({"objcopy -I ihex -O binary",
                     [&] { return Run({objcopy, "-I", "ihex", "-O", "binary", hexPath.string(), objcopyOut.string()}); },
                     [&] { return ReadAll(objcopyOut) == binary; }});
  readers.push_back({"srec_cat -intel -o -binary",
                     [&] {
                       return Run({srecCat, hexPath.string(), "-intel", "-o", srecOut.string(), "-binary"});
                     },
                     [&] { return ReadAll(srecOut) == binary; }, !srecCat.empty()});

  std::printf("HEX text: %.1f MB (%zu MiB binary, %zu runs each after one warm-up)\n\n", textBytes / 1e6, mib,
              static_cast<std::size_t>(runs));
  std::printf("%-28s %10s %10s %10s   %s\n", "reader", "median", "min", "max", "MB/s of HEX text");
  std::vector<TFigures> figures(readers.size());
  bool allGood = true;
  for (std::size_t r = 0; r < readers.size(); ++r) {
    auto& reader = readers[r];
    if (!reader.Available) {
      std::printf("%-28s %10s\n", reader.Name.c_str(), "not found");
      continue;
    }
    if (!reader.Read() || !reader.Verify()) {
      std::printf("%-28s %10s\n", reader.Name.c_str(), "FAILED");
      allGood = false;
      continue;
    }
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) {
      auto start = Clock::now();
      bool ok = reader.Read();
      double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!ok) allGood = false;
      rates.push_back(textBytes / 1e6 / seconds);
    }
    std::sort(rates.begin(), rates.end());
    figures[r] = {rates[rates.size() / 2], rates.front(), rates.back()};
    std::printf("%-28s %10.1f %10.1f %10.1f\n", reader.Name.c_str(), figures[r].Median, figures[r].Min,
                figures[r].Max);
  }
  std::printf("\n");
  for (std::size_t r = 1; r < readers.size(); ++r) {
    if (figures[r].Median > 0 && figures[0].Median > 0)
      std::printf("ours / %-22s %6.2fx (median)\n", readers[r].Name.c_str(), figures[0].Median / figures[r].Median);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return allGood ? 0 : 1;
}
