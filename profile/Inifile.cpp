#include "Inifile.h"

#include <cctype>

#include "Filecontents.h"

namespace {

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string TIniFile::MakeKey(std::string_view section, std::string_view key) {
  // '\n' cannot occur in a section name read from a line, so it separates.
  return Lower(Trim(section)) + '\n' + Lower(Trim(key));
}

bool TIniFile::SameName(std::string_view a, std::string_view b) { return Lower(Trim(a)) == Lower(Trim(b)); }

bool TIniFile::Load(const std::string& fileName) {
  FValues.clear();
  FLines.clear();
  TFileContents contents;
  if (!contents.Load(fileName, kLongestIniFile) || !contents.Complete()) return false;
  Parse(contents.Text());
  return true;
}

void TIniFile::Parse(std::string_view text) {
  FValues.clear();
  FLines.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  int number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const auto skipped = [&] { FLines.push_back({TIniLine::lkSkipped, number, std::string(line), section}); };
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // A header without its bracket is no header; the lines below stay in
      // the section before it.
      if (close == std::string_view::npos) {
        skipped();
        continue;
      }
      section = std::string(Trim(line.substr(1, close - 1)));
      FLines.push_back({TIniLine::lkSection, number, section, section});
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      skipped();
      continue;
    }
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    // A value in matching double quotes loses them, so leading or trailing
    // blanks of a path can be kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key.empty()) {
      skipped();
      continue;
    }
    FLines.push_back({TIniLine::lkEntry, number, std::string(key), section});
    // The first occurrence of a key wins, also across repeated sections.
    FValues.emplace(MakeKey(section, key), std::string(value));
  }
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  auto it = FValues.find(MakeKey(section, key));
  if (it == FValues.end()) return std::nullopt;
  return it->second;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& fallback) const {
  auto value = Find(section, key);
  return value ? *value : fallback;
}
