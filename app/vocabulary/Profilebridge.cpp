#include "Profilebridge.h"

#include "Deviceprofile.h"
#include "Layertexts.h"
#include "Pathtext.h"
#include "Profilecheck.h"
#include "Quotedtext.h"

namespace {

struct TProfileReading {
  QString Path = QStringLiteral("./setup.ini");
  TProfileFileCheck Check;
};

TProfileReading& Reading() {
  static TProfileReading reading;
  return reading;
}

std::optional<TProduct>& ReleaseProduct() {
  static std::optional<TProduct> product;
  return product;
}

}  // namespace

void ReadProfile(const QString& path) {
  TProfileReading& reading = Reading();
  reading.Path = path.isEmpty() ? QStringLiteral("./setup.ini") : path;
  // One reading of the file for the profile and for what is said of it.
  reading.Check = CheckProfileFile(PathBytes(reading.Path));
  DeviceProfile() = reading.Check.Profile;
}

QString ProfileDeviceName() {
  // Shown in captions and messages: a name of any length is cut to what a line can show.
  const std::string& name = DeviceProfile().DeviceName;
  return QString::fromStdString(EchoedItem(std::string_view(name)));
}

QString ProfileFirmwareFile() { return PathText(DeviceProfile().FirmwareFile); }

void SetProfileFirmwareFile(const QString& path) { DeviceProfile().FirmwareFile = PathBytes(path); }

uint16_t CompareWithProfile(const TIdentificationWords& words) {
  TDeviceInfo device;
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) device[i] = words[i];
  const uint16_t profile = CompareDeviceInfo(device, DeviceProfile().SupportedDevice);
  const std::optional<TProduct>& release = ReleaseProduct();
  return release ? static_cast<uint16_t>(profile | CompareWithProduct(device, *release)) : profile;
}

void SetReleaseProduct(const std::optional<TProduct>& product) { ReleaseProduct() = product; }

const std::optional<TProduct>& ReleaseProductInUse() { return ReleaseProduct(); }

TIdentificationWords ProfileWords() {
  TIdentificationWords words{};
  for (size_t i = 0; i < TDeviceInfo::kWordCount; ++i) words[i] = DeviceProfile().SupportedDevice[i];
  return words;
}

QString ProfilePath() { return Reading().Path; }

QStringList ProfileFindings(bool unattended) {
  QStringList findings;
  // The file's own text may hold bytes that are no UTF-8; they show as U+FFFD.
  for (const TProfileText& sentence : ProfileCheckFindingSentences(Reading().Check, unattended))
    findings << ProfileSentence(sentence);
  return findings;
}
