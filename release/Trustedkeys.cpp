#include "Trustedkeys.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string TrustedKeysFolder() {
  if (const char* folder = std::getenv("QUARNEL_TRUSTED_KEYS")) return folder;
  return "/etc/quarnel/trusted-keys";
}

bool LoadTrustedKeys(const std::vector<std::string>& files, const std::string& folder,
                     std::vector<TPublicKey>* keys, std::string* error, std::vector<std::string>* skipped) {
  for (const std::string& file : files) {
    TPublicKey key;
    std::string why;
    if (!ReadPublicKey(file, &key, &why)) {
      *error = "--trusted-key \"" + file + "\": " + why;
      return false;
    }
    keys->push_back(std::move(key));
  }
  if (folder.empty()) return true;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".pem") names.push_back(it->path().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    TPublicKey key;
    std::string why;
    if (ReadPublicKey(name, &key, &why))
      keys->push_back(std::move(key));
    else if (skipped)
      skipped->push_back("\"" + name + "\": " + why);
  }
  return true;
}
