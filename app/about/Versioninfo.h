#pragma once
// The program's version information: a block of named text entries under a
// language and code page, looked up by path as "\StringFileInfo\" + language
// + code page + "\" + name, and the table "\VarFileInfo\Translation".
//
// The block is built into the program at compile time (product name and the
// CMake project version); IVersionResource stands for where a block comes
// from, so that tests can give a block without entries or a translation.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TVersionTranslation {
  uint16_t Language = 0;
  uint16_t CodePage = 0;
};

class TVersionBlock {
 public:
  std::vector<TVersionTranslation> Translations;
  std::map<std::string, std::string> Values;  // full lookup path -> text

  // The platform's value lookup: a path under \StringFileInfo\ gives its text;
  // "\VarFileInfo\Translation" is answered by FirstTranslation.
  std::optional<std::string> QueryValue(const std::string& path) const;
  const TVersionTranslation* FirstTranslation() const;
};

// Where the running program's version block comes from.
class IVersionResource {
 public:
  virtual ~IVersionResource() = default;
  // Full path of the running executable; nothing when unknown.
  virtual std::optional<std::string> ModuleFileName() const = 0;
  // Size of the version information of `fileName`; 0 when it has none.
  virtual uint32_t VersionInfoSize(const std::string& fileName) const = 0;
  // The version information of `fileName`; nothing when it cannot be read.
  virtual std::optional<TVersionBlock> VersionInfoBlock(const std::string& fileName) const = 0;
};

// The block compiled into this program: ProductName "Quarnel" and FileVersion
// the project version, under language 0x0409 and code page 0x04E4.
std::shared_ptr<IVersionResource> BuiltInVersionResource();
// The compiled-in values themselves.
std::string BuiltInProductName();
std::string BuiltInFileVersion();

// The lookup path of an entry: "\StringFileInfo\" + 4 hex digits of the
// language + 4 of the code page + "\" + name.
std::string StringFileInfoPath(const TVersionTranslation& translation, const std::string& name);
