#include "Releasekit.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "Digest.h"
#include "Manifest.h"
#include "Packagecontainer.h"
#include "Signing.h"

namespace quarnel_gui_test {

namespace {

bool Openssl(const QStringList& arguments, QString* error) {
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), arguments);
  if (openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
    return true;
  *error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                QString::fromLocal8Bit(openssl.readAllStandardError()));
  return false;
}

// A private key as openssl writes it, readable by its owner alone.
bool MakeKey(const QString& path, QString* error) {
  if (!Openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                QStringLiteral("-out"), path},
               error))
    return false;
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

ReleaseKit::ReleaseKit(const QString& folder) : FFolder(folder) {
  FHadTrustedKeys = qEnvironmentVariableIsSet("QUARNEL_TRUSTED_KEYS");
  FOldTrustedKeys = qgetenv("QUARNEL_TRUSTED_KEYS");
  const QString trusted = QDir(folder).filePath(QStringLiteral("trusted-keys"));
  FReleaseKey = QDir(folder).filePath(QStringLiteral("release.pem"));
  FStrangerKey = QDir(folder).filePath(QStringLiteral("stranger.pem"));
  const QString pub = QDir(trusted).filePath(QStringLiteral("release.pub.pem"));
  if (!QDir().mkpath(trusted) || !MakeKey(FReleaseKey, &FError) || !MakeKey(FStrangerKey, &FError) ||
      !Openssl({QStringLiteral("pkey"), QStringLiteral("-in"), FReleaseKey, QStringLiteral("-pubout"),
                QStringLiteral("-out"), pub},
               &FError)) {
    if (FError.isEmpty()) FError = QStringLiteral("the keys' folder cannot be made");
    return;
  }
  TPublicKey key;
  std::string why;
  if (!ReadPublicKey(pub.toStdString(), &key, &why)) {
    FError = QString::fromStdString(why);
    return;
  }
  FFingerprint = QString::fromStdString(key.Fingerprint);
  qputenv("QUARNEL_TRUSTED_KEYS", trusted.toLocal8Bit());
}

ReleaseKit::~ReleaseKit() {
  if (FHadTrustedKeys)
    qputenv("QUARNEL_TRUSTED_KEYS", FOldTrustedKeys);
  else
    qunsetenv("QUARNEL_TRUSTED_KEYS");
}

QString ReleaseKit::MakePackage(const QString& out, const QString& name, const QByteArray& firmware,
                                uint16_t vendorId, const QString& version, PackageFault fault) const {
  TManifest m;
  m.Product.Values[0] = vendorId;  // VendorId
  m.Product.Masks[0] = 0xFFFF;
  m.FirmwareName = name.toStdString();
  m.FirmwareFormat = "hex";
  m.FirmwareSize = static_cast<uint64_t>(firmware.size());
  m.FirmwareSha256 = Sha256Hex(std::string_view(firmware.constData(), static_cast<size_t>(firmware.size())));
  m.Version = version.toStdString();
  m.Created = "2027-01-05T04:00:00Z";
  m.ToolVersion = "test";
  const std::string key = (fault == PackageFault::Untrusted ? FStrangerKey : FReleaseKey).toStdString();
  TPackageEntries entries;
  TPublicKey signer;
  std::string error;
  if (!SignWithKeyFile(key, "", &entries.Signature, &signer, &error)) return QString::fromStdString(error);
  m.SignerFingerprint = signer.Fingerprint;
  entries.Manifest = WriteManifest(m);
  if (!SignWithKeyFile(key, entries.Manifest, &entries.Signature, &signer, &error))
    return QString::fromStdString(error);
  entries.FirmwareName = m.FirmwareName;
  entries.Firmware = firmware.toStdString();
  // A record's data byte, so that the file still reads as Intel HEX.
  if (fault == PackageFault::FirmwareByte) entries.Firmware[10] = entries.Firmware[10] == '1' ? '2' : '1';
  entries.ModifiedTime = 1798000000;
  if (!WritePackageContainer(out.toStdString(), entries, &error)) return QString::fromStdString(error);
  if (fault == PackageFault::Truncated) {
    QFile file(out);
    if (!file.resize(file.size() / 2)) return QStringLiteral("the package cannot be cut");
  }
  return QString();
}

}  // namespace quarnel_gui_test
