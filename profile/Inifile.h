#pragma once
// A small INI reader: "[section]" headers and "key=value" lines, section and
// key names matched regardless of ASCII letter case. Values are taken as they
// stand (after trimming blanks), so a path holding ';', ',', '%' or '=' and of
// any length survives; only whole lines starting with ';' or '#' are comments.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(std::string_view text) { Parse(text); }

  // false (and no entries) when the file cannot be read.
  bool Load(const std::string& fileName);
  void Parse(std::string_view text);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback) const;

 private:
  static std::string MakeKey(std::string_view section, std::string_view key);
  std::unordered_map<std::string, std::string> FValues;
};
