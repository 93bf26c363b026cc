#include "Releasefirmware.h"

#include <QCoreApplication>
#include <QFile>
#include <QLatin1String>

#include "Pathtext.h"
#include "Quotedtext.h"

namespace {

TImageReader ReaderOfManifest(const TManifest& m) {
  TImageReader reader;
  reader.Format = m.FirmwareFormat == "srec" ? ifSrec
                  : m.FirmwareFormat == "elf" ? ifElf
                  : m.FirmwareFormat == "bin" ? ifBin
                                              : ifHex;
  reader.Address = m.FirmwareAddress;
  return reader;
}

}  // namespace

bool IsPackagePath(const QString& path) { return path.endsWith(QLatin1String(kPackageSuffix), Qt::CaseInsensitive); }

QString TReleaseFirmware::Signer() const {
  return QString::fromStdString(Opened.Signer ? Opened.Signer->Fingerprint : Opened.Manifest.SignerFingerprint);
}

QString TReleaseFirmware::ShortSigner() const { return Signer().left(16); }

QString TReleaseFirmware::Version() const { return QString::fromStdString(Opened.Manifest.Version); }

QJsonObject TReleaseFirmware::Json(const QString& packagePath) const {
  QJsonObject o;
  o.insert(QStringLiteral("file"), packagePath);
  if (Opened.ManifestRead) {
    const TManifest& m = Opened.Manifest;
    o.insert(QStringLiteral("version"), QString::fromStdString(m.Version));
    o.insert(QStringLiteral("firmware"), QString::fromStdString(m.FirmwareName));
    o.insert(QStringLiteral("firmware_sha256"), QString::fromStdString(m.FirmwareSha256));
    o.insert(QStringLiteral("signer"), Signer());
  }
  o.insert(QStringLiteral("trusted"), Opened.Signed);
  if (Failed) o.insert(QStringLiteral("failed_check"), QLatin1String(PackageCheckName(FailedCheck)));
  return o;
}

TReleaseFirmware OpenReleaseFirmware(const QString& path, const std::vector<std::string>& keyFiles,
                                     bool requireTrust) {
  TReleaseFirmware p;
  auto fail = [&p, &path](TPackageCheck check, const QString& why) {
    p.Failed = true;
    p.FailedCheck = check;
    p.Error = QStringLiteral("%1: %2").arg(QuotedText(path), why);
  };
  std::string error;
  std::vector<std::string> skipped;
  if (!LoadTrustedKeys(keyFiles, TrustedKeysFolder(), &p.Trusted, &error, &skipped)) {
    fail(TPackageCheck::Signature, QString::fromStdString(error));
    return p;
  }
  QStringList skippedTexts;
  for (const std::string& s : skipped) skippedTexts << QString::fromStdString(s);
  if (!skippedTexts.isEmpty())
    p.Warning = QStringLiteral("trusted-keys folder: skipped %1").arg(skippedTexts.join(QStringLiteral("; ")));
  p.Opened = OpenPackage(PathBytes(path), p.Trusted, requireTrust);
  if (p.Opened.Failed != TPackageCheck::None) {
    fail(p.Opened.Failed, QString::fromStdString(p.Opened.Error));
    return p;
  }
  // The firmware as a file of its own, where only this process can reach it.
  p.Folder = std::make_unique<QTemporaryDir>();
  const TManifest& m = p.Opened.Manifest;
  p.FirmwarePath = p.Folder->isValid() ? p.Folder->filePath(PathText(m.FirmwareName)) : QString();
  QFile out(p.FirmwarePath);
  const std::string& bytes = p.Opened.Entries.Firmware;
  if (p.FirmwarePath.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !out.flush()) {
    fail(TPackageCheck::File, QStringLiteral("its firmware cannot be put in a temporary folder"));
    return p;
  }
  out.close();
  p.Reader = ReaderOfManifest(m);
  return p;
}

QString PackageCheckText(TPackageCheck check) {
  switch (check) {
    case TPackageCheck::None: return {};
    case TPackageCheck::File: return QCoreApplication::translate("Package", "the package file");
    case TPackageCheck::Container: return QCoreApplication::translate("Package", "the container (zip)");
    case TPackageCheck::Manifest: return QCoreApplication::translate("Package", "the manifest");
    case TPackageCheck::Signature: return QCoreApplication::translate("Package", "the signature");
    case TPackageCheck::Firmware: return QCoreApplication::translate("Package", "the firmware's digest");
  }
  return {};
}

QString FirmwareOpenFilter() {
  return QCoreApplication::translate("MainWindow",
                                     "Program files (*.hex;*.qpkg)|*.hex;*.qpkg|Release packages (*.qpkg)|*.qpkg|"
                                     "All files (*.*)|*.*");
}
