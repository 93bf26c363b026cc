#include "Manifest.h"

#include <nlohmann/json.hpp>
#include <set>

using nlohmann::ordered_json;

namespace {

const std::set<std::string> kFormats = {"hex", "srec", "elf", "bin"};

bool IsLowerHex(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Every member of `object` is one of `known`; else the first that is not.
std::string UnknownMember(const ordered_json& object, const std::set<std::string>& known) {
  for (const auto& item : object.items())
    if (!known.count(item.key())) return item.key();
  return {};
}

struct Reader {
  std::string* Error;

  bool Fail(const std::string& text) {
    *Error = text;
    return false;
  }
  bool String(const ordered_json& object, const char* key, std::string* out, bool required = true) {
    const auto it = object.find(key);
    if (it == object.end()) return !required || Fail(std::string("\"") + key + "\" is missing");
    if (!it->is_string()) return Fail(std::string("\"") + key + "\" is not a string");
    *out = it->get<std::string>();
    return true;
  }
  bool Number(const ordered_json& object, const char* key, uint64_t max, uint64_t* out, bool required = true) {
    const auto it = object.find(key);
    if (it == object.end()) return !required || Fail(std::string("\"") + key + "\" is missing");
    if (!it->is_number_unsigned() || it->get<uint64_t>() > max)
      return Fail(std::string("\"") + key + "\" is not a whole number from 0 to " + std::to_string(max));
    *out = it->get<uint64_t>();
    return true;
  }
};

}  // namespace

std::string EntryNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 255) return "the name is longer than 255 bytes";
  if (name == "." || name == "..") return "the name is a folder's";
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "the name has a folder part";
    if (c < 0x20 || c == 0x7F) return "the name has a control character";
  }
  if (name.size() >= 2 && name[1] == ':') return "the name has a drive part";
  return {};
}

std::string WriteManifest(const TManifest& m) {
  ordered_json product = ordered_json::object();
  const auto& names = TDeviceInfo::FieldNames();
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if (m.Product.Masks[i] != 0)
      product[names[i]] = {{"value", m.Product.Values[i]}, {"mask", m.Product.Masks[i]}};
  ordered_json firmware = {{"name", m.FirmwareName}, {"format", m.FirmwareFormat}};
  if (m.FirmwareFormat == "bin") firmware["address"] = m.FirmwareAddress;
  firmware["size"] = m.FirmwareSize;
  firmware["sha256"] = m.FirmwareSha256;
  const ordered_json doc = {{"format_version", m.FormatVersion},
                            {"product", product},
                            {"firmware", firmware},
                            {"version", m.Version},
                            {"created", m.Created},
                            {"tool_version", m.ToolVersion},
                            {"notes", m.Notes},
                            {"signer", m.SignerFingerprint}};
  return doc.dump(2) + "\n";
}

bool ReadManifest(std::string_view text, TManifest* manifest, std::string* error) {
  Reader r{error};
  if (text.size() > kMaxManifestBytes) return r.Fail("the manifest is larger than 64 KiB");
  const ordered_json doc = ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return r.Fail("the manifest is not a JSON object");
  TManifest m;
  uint64_t number = 0;
  // The format version first: a newer manifest is refused for what it is.
  if (!r.Number(doc, "format_version", 0xFFFF, &number)) return false;
  if (number != kManifestFormatVersion)
    return r.Fail("the manifest's format version is " + std::to_string(number) + "; this tool reads version " +
                  std::to_string(kManifestFormatVersion) + " only");
  m.FormatVersion = static_cast<int>(number);
  if (const std::string key = UnknownMember(
          doc, {"format_version", "product", "firmware", "version", "created", "tool_version", "notes", "signer"});
      !key.empty())
    return r.Fail("the manifest has a member \"" + key + "\" this tool does not know");

  const auto product = doc.find("product");
  if (product == doc.end() || !product->is_object()) return r.Fail("\"product\" is missing or not an object");
  const auto& names = TDeviceInfo::FieldNames();
  for (const auto& item : product->items()) {
    std::size_t index = TDeviceInfo::kWordCount;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (item.key() == names[i]) index = i;
    if (index == TDeviceInfo::kWordCount)
      return r.Fail("\"product\" names \"" + item.key() + "\", which is no identification word");
    if (!item.value().is_object() || !UnknownMember(item.value(), {"value", "mask"}).empty())
      return r.Fail("\"product\": \"" + item.key() + "\" is not an object of \"value\" and \"mask\"");
    uint64_t value = 0, mask = 0;
    if (!r.Number(item.value(), "value", 0xFFFF, &value) || !r.Number(item.value(), "mask", 0xFFFF, &mask))
      return r.Fail("\"product\": \"" + item.key() + "\": " + *error);
    // Only the bits under the mask are compared with the board, so only they
    // are kept: a word with mask 0 is no condition and is not written again.
    m.Product.Values[index] = static_cast<uint16_t>(value & mask);
    m.Product.Masks[index] = static_cast<uint16_t>(mask);
  }

  const auto firmware = doc.find("firmware");
  if (firmware == doc.end() || !firmware->is_object()) return r.Fail("\"firmware\" is missing or not an object");
  if (const std::string key = UnknownMember(*firmware, {"name", "format", "address", "size", "sha256"}); !key.empty())
    return r.Fail("\"firmware\" has a member \"" + key + "\" this tool does not know");
  if (!r.String(*firmware, "name", &m.FirmwareName) || !r.String(*firmware, "format", &m.FirmwareFormat) ||
      !r.Number(*firmware, "size", UINT64_MAX, &m.FirmwareSize) || !r.String(*firmware, "sha256", &m.FirmwareSha256))
    return r.Fail("\"firmware\": " + *error);
  if (const std::string problem = EntryNameProblem(m.FirmwareName); !problem.empty())
    return r.Fail("\"firmware\": \"name\": " + problem);
  if (!kFormats.count(m.FirmwareFormat)) return r.Fail("\"firmware\": \"format\" is not hex, srec, elf or bin");
  if (m.FirmwareFormat == "bin") {
    if (!r.Number(*firmware, "address", 0xFFFFFFFF, &number)) return r.Fail("\"firmware\": " + *error);
    m.FirmwareAddress = static_cast<uint32_t>(number);
  } else if (firmware->contains("address")) {
    return r.Fail("\"firmware\": \"address\" is given for a format that is not bin");
  }
  if (!IsLowerHex(m.FirmwareSha256, 64))
    return r.Fail("\"firmware\": \"sha256\" is not 64 lowercase hexadecimal digits");

  if (!r.String(doc, "version", &m.Version) || !r.String(doc, "created", &m.Created) ||
      !r.String(doc, "tool_version", &m.ToolVersion) || !r.String(doc, "notes", &m.Notes) ||
      !r.String(doc, "signer", &m.SignerFingerprint))
    return false;
  if (m.Version.empty()) return r.Fail("\"version\" is empty");
  if (!IsLowerHex(m.SignerFingerprint, 64)) return r.Fail("\"signer\" is not 64 lowercase hexadecimal digits");
  *manifest = std::move(m);
  return true;
}
