#include "Imageformat.h"

#include <elf.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "Filestream.h"

namespace {

constexpr std::array<std::string_view, 4> kNames = {"hex", "srec", "elf", "bin"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks and line ends, after a UTF-8 byte order mark that some Windows
// editors put first (the HEX reader skips it as text before the first record).
std::string_view AfterBlanks(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

}  // namespace

const char* ImageFormatName(TImageFormat_t format) { return kNames.at(format).data(); }

bool ParseImageFormat(std::string_view name, TImageFormat_t* format) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) {
      *format = static_cast<TImageFormat_t>(i);
      return true;
    }
  }
  return false;
}

bool DetectImageFormat(std::string_view start, TImageFormat_t* format) {
  if (start.starts_with(std::string_view(ELFMAG, SELFMAG))) {
    *format = ifElf;
    return true;
  }
  const std::string_view text = AfterBlanks(start);
  if (text.starts_with(':')) {
    *format = ifHex;
    return true;
  }
  if (text.size() >= 2 && text[0] == 'S' && text[1] >= '0' && text[1] <= '9') {
    *format = ifSrec;
    return true;
  }
  return false;
}

std::string DescribeFileStart(std::string_view start) {
  if (start.empty()) return "the file is empty";
  const std::string_view text = AfterBlanks(start);
  if (text.empty()) return "it holds only blanks";
  // The first line, or as much of it as a message can hold.
  const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  const std::string_view head = line.substr(0, 24);
  bool printable = true;
  for (char c : head) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) return "it starts with \"" + std::string(head) + (line.size() > head.size() ? "...\"" : "\"");
  std::string bytes = "it starts with the bytes";
  for (char c : text.substr(0, 8)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
    bytes += hex;
  }
  return bytes;
}

bool ReadFileStart(const std::string& fileName, std::string* start) {
  TFileStream stream;
  if (!stream.Open(fileName)) return false;
  start->clear();
  while (start->size() < kFormatProbeSize) {
    const char* block = nullptr;
    const long got = stream.NextBlock(block);
    if (got < 0) return false;
    if (got == 0) break;
    start->append(block, std::min<std::size_t>(static_cast<std::size_t>(got), kFormatProbeSize - start->size()));
  }
  return true;
}
