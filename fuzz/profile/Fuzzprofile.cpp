// The setup.ini reader, the integer rules and the check that names the
// file's mistakes on arbitrary text. The integer parser is checked against a
// second, deliberately plain reading of the same rules; the check's sentences
// must stay one line each, free of control characters, and few.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Deviceprofile.h"
#include "Inifile.h"
#include "Profilecheck.h"
#include "Profilevalue.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz-profile: %s\n", what);
    std::abort();
  }
}

int Digit(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

// Accumulates digits of `base`; false on a non-digit, no digits or a value
// above `limit`.
bool Accumulate(std::string_view digits, int base, uint64_t limit, uint64_t& value) {
  value = 0;
  if (digits.empty()) return false;
  for (char c : digits) {
    int d = Digit(c, base);
    if (d < 0) return false;
    value = value * base + static_cast<uint64_t>(d);
    if (value > limit) return false;
  }
  return true;
}

uint16_t PlainInteger(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  uint64_t v = 0;
  if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    return Accumulate(std::string_view(s).substr(2), 16, 0xFFFFFFFFu, v) ? static_cast<uint16_t>(v) : 0;
  if (!s.empty() && s[0] == '$')
    return Accumulate(std::string_view(s).substr(1), 16, 0xFFFFFFFFu, v) ? static_cast<uint16_t>(v) : 0;
  bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
  if (!Accumulate(s, 10, negative ? 0x80000000u : 0xFFFFFFFFu, v)) return 0;
  return static_cast<uint16_t>(negative ? 0 - v : v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size <= 64) Check(ParseProfileInteger(text) == PlainInteger(std::string(text)), "integer rules differ");

  TIniFile ini(text);
  TDeviceProfile profile = MakeDeviceProfile(ini);
  Check(!profile.DeviceName.empty(), "empty device name");
  Check(profile.DeviceName.find('\n') == std::string::npos, "line end inside a value");
  Check(profile.FirmwareFile.find('\n') == std::string::npos, "line end inside a value");
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i) {
    auto value = ini.Find("Supported device", TDeviceInfo::FieldNames()[i]);
    Check(profile.SupportedDevice[i] == (value ? ParseProfileInteger(*value) : 0), "field not read from its key");
  }
  // A profile accepts the device that carries exactly its values.
  Check(CompareDeviceInfo(profile.SupportedDevice, profile.SupportedDevice) == 0, "profile rejects itself");

  const std::vector<TProfileProblem> problems = ProfileTextProblems(text);
  Check(problems.size() <= 21, "more problems than a window can list");
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const TProfileProblem& problem : problems) {
    Check(problem.Line >= 0 && problem.Line <= lines, "a problem on a line the text does not have");
    for (char c : DescribeProfileProblem(problem))
      Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in a problem's sentence");
  }
  return 0;
}
