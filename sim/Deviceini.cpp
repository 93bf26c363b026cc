#include "Deviceini.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool SectionKey(TSimSection* s, const std::string& key, uint64_t v, bool* known) {
  *known = true;
  if (key == "start")
    s->StartAddress = static_cast<uint32_t>(v);
  else if (key == "auxaddress")
    s->AuxAddress = static_cast<uint32_t>(v);
  else if (key == "pagesize")
    s->PageSize = static_cast<uint16_t>(v);
  else if (key == "pagecount")
    s->PageCount = static_cast<uint16_t>(v);
  else if (key == "kind")
    s->Kind = static_cast<uint16_t>(v);
  else if (key == "auxvalue")
    s->AuxValue = static_cast<uint16_t>(v);
  else
    *known = false;
  const bool wide = key == "start" || key == "auxaddress";
  return wide ? v <= 0xFFFFFFFFu : v <= 0xFFFFu;
}

}  // namespace

bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t* value) {
  std::string t = Trim(text);
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t = t.substr(2);
  }
  if (t.empty() || t.size() > 12) return false;
  uint64_t v = 0;
  for (char ch : t) {
    const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                  : (base == 16 && std::isxdigit(static_cast<unsigned char>(ch)))
                      ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                      : -1;
    if (d < 0) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (v > max) return false;
  *value = v;
  return true;
}

bool ParseDeviceIni(const std::string& text, TDeviceConfig* config, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  std::string section;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("unterminated section header");
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      if (section != "identification" && section != "objects" && section != "flash" && section != "eeprom" &&
          section != "bootloader")
        return fail("unknown section [" + section + "]");
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key=value");
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    if (section.empty()) return fail("key outside any section");

    if (section == "objects") {
      bool found = false;
      for (size_t i = 0; i < kObjectNames.size(); ++i)
        if (key == Lower(kObjectNames[i])) {
          config->Objects[i] = value;
          found = true;
        }
      if (!found) return fail("unknown object '" + key + "'");
      continue;
    }
    uint64_t v = 0;
    if (!ParseUnsigned(value, 0xFFFFFFFFu, &v)) return fail("'" + value + "' is not a number");
    if (section == "identification") {
      bool found = false;
      for (size_t i = 0; i < kIdentificationNames.size(); ++i)
        if (key == Lower(kIdentificationNames[i])) {
          if (v > 0xFFFF) return fail("value out of range 0-65535");
          config->Identification[i] = static_cast<uint16_t>(v);
          found = true;
        }
      if (!found) return fail("unknown identification word '" + key + "'");
    } else if (section == "bootloader") {
      if (v > 0xFFFF) return fail("value out of range 0-65535");
      if (key == "version")
        config->BootloaderVersion = static_cast<uint16_t>(v);
      else if (key == "bootflag")
        config->BootFlag = static_cast<uint16_t>(v);
      else
        return fail("unknown bootloader key '" + key + "'");
    } else {
      TSimSection* s = section == "flash" ? &config->Flash : &config->Eeprom;
      bool known = false;
      const bool inRange = SectionKey(s, key, v, &known);
      if (!known) return fail("unknown section key '" + key + "'");
      if (!inRange) return fail("value out of range");
    }
  }
  for (const TSimSection* s : {&config->Flash, &config->Eeprom}) {
    if (s->PageSize == 0 || s->PageSize % 2 != 0 || s->PageSize > 16384) {
      lineNo = 0;
      return fail("page size must be even and 2 to 16384 bytes");
    }
  }
  return true;
}

bool LoadDeviceIni(const std::string& path, TDeviceConfig* config, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!ParseDeviceIni(text.str(), config, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}
