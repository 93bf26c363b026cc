#include "Versioninfo.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef QUARNEL_PRODUCT_NAME
#define QUARNEL_PRODUCT_NAME "Quarnel"
#endif
#ifndef QUARNEL_FILE_VERSION
#define QUARNEL_FILE_VERSION "0.0.0.0"
#endif

namespace {

constexpr TVersionTranslation kBuiltInTranslation{0x0409, 0x04E4};

TVersionBlock MakeBuiltInBlock() {
  TVersionBlock block;
  block.Translations.push_back(kBuiltInTranslation);
  block.Values[StringFileInfoPath(kBuiltInTranslation, "ProductName")] = BuiltInProductName();
  block.Values[StringFileInfoPath(kBuiltInTranslation, "FileVersion")] = BuiltInFileVersion();
  return block;
}

class TBuiltInVersionResource : public IVersionResource {
 public:
  std::optional<std::string> ModuleFileName() const override {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || path.empty()) return std::nullopt;
    return path.string();
  }

  // The block is part of the program, whatever name it is asked under, as
  // the running program comes first when its own name is looked up.
  uint32_t VersionInfoSize(const std::string& fileName) const override {
    if (fileName.empty()) return 0;
    uint32_t size = 0;
    for (const auto& [path, value] : MakeBuiltInBlock().Values)
      size += static_cast<uint32_t>(path.size() + value.size() + 2);
    return size + static_cast<uint32_t>(sizeof(TVersionTranslation));
  }

  std::optional<TVersionBlock> VersionInfoBlock(const std::string& fileName) const override {
    if (fileName.empty()) return std::nullopt;
    return MakeBuiltInBlock();
  }
};

}  // namespace

std::optional<std::string> TVersionBlock::QueryValue(const std::string& path) const {
  auto it = Values.find(path);
  if (it == Values.end()) return std::nullopt;
  return it->second;
}

const TVersionTranslation* TVersionBlock::FirstTranslation() const {
  if (Translations.empty()) return nullptr;
  return &Translations.front();
}

std::string StringFileInfoPath(const TVersionTranslation& translation, const std::string& name) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%04x%04x", translation.Language, translation.CodePage);
  return std::string("\\StringFileInfo\\") + digits + "\\" + name;
}

std::shared_ptr<IVersionResource> BuiltInVersionResource() { return std::make_shared<TBuiltInVersionResource>(); }

std::string BuiltInProductName() { return QUARNEL_PRODUCT_NAME; }
std::string BuiltInFileVersion() { return QUARNEL_FILE_VERSION; }
