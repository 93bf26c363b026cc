#include "Profilecheck.h"

#include <cstdio>

#include "Deviceinfo.h"
#include "Inifile.h"
#include "Profilevalue.h"

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string Layout(const std::string& text) {
  using namespace std::string_view_literals;
  if (StartsWith(text, "\xFF\xFE\x00\x00"sv) || StartsWith(text, "\x00\x00\xFE\xFF"sv))
    return "starts with a UTF-32 byte-order mark";
  if (StartsWith(text, "\xFF\xFE"sv) || StartsWith(text, "\xFE\xFF"sv)) return "starts with a UTF-16 byte-order mark";
  if (text.find('\0') != std::string::npos) return "holds NUL bytes";
  if (!text.empty() && text.find('\n') == std::string::npos) return "has no LF line ends";
  return {};
}

}  // namespace

std::vector<std::string> ProfileFileProblems(const std::string& fileName) {
  std::vector<std::string> problems;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) return problems;
  std::string text;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  std::fclose(file);

  const std::string layout = Layout(text);
  if (!layout.empty())
    problems.push_back(fileName + " " + layout +
                       ": it is not read as the text it may look like; its values read "
                       "as its bytes say (missing keys as their defaults)");
  const TIniFile ini(text);
  for (const char* name : TDeviceInfo::FieldNames()) {
    const auto value = ini.Find("Supported device", name);
    // An empty value is as good as a missing key; both mean "any".
    if (!value || value->find_first_not_of(" \t") == std::string::npos || ProfileIntegerParses(*value)) continue;
    problems.push_back(fileName + ": [Supported device] " + name + "=" + *value +
                       " is not a number: it reads as 0, so " + name + " now accepts any value");
  }
  return problems;
}
