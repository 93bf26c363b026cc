#pragma once
// A small INI reader: "[section]" headers and "key=value" lines, section and
// key names matched regardless of ASCII letter case. Values are taken as they
// stand (after trimming blanks), so a path holding ';', ',', '%' or '=' and of
// any length survives; only whole lines starting with ';' or '#' are comments.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One line of the text as the reader took it, for a check that tells the
// operator what was read and what was passed over.
struct TIniLine {
  enum Kind_t {
    lkSection,  // "[name]": Name is the section
    lkEntry,    // "key=value": Name is the key, Section the one it stands in
    lkSkipped,  // neither (no '=', an empty key, a '[' without its ']'): Name is the line
  };
  Kind_t Kind = lkSkipped;
  int Number = 0;  // counted from 1
  std::string Name;
  std::string Section;  // entries: the section above them, "" before the first header
};

// A profile is a few hundred bytes; a file larger than this is no profile
// (a log, an image, a file still being written) and is not read.
inline constexpr std::size_t kLongestIniFile = std::size_t{1} << 20;

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(std::string_view text) { Parse(text); }

  // false (and no entries) when the file cannot be read: it is opened and
  // read as the firmware files are (a regular file only, never waited on)
  // and must not be larger than kLongestIniFile.
  bool Load(const std::string& fileName);
  void Parse(std::string_view text);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback) const;

  // The headers, entries and passed-over lines in the order of the text;
  // blank lines and comments are not listed.
  const std::vector<TIniLine>& Lines() const { return FLines; }

  // Section and key names compare as the reader compares them.
  static bool SameName(std::string_view a, std::string_view b);

 private:
  static std::string MakeKey(std::string_view section, std::string_view key);
  std::unordered_map<std::string, std::string> FValues;
  std::vector<TIniLine> FLines;
};
