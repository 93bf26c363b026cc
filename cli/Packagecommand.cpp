// quarnel-cli package create | verify | inspect: release packages made with
// the release key, and checked as flash, verify and station check them.

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "Digest.h"
#include "Exitstatus.h"
#include "Firmwarecheck.h"
#include "Helpformat.h"
#include "Packagefirmware.h"
#include "Pathtext.h"
#include "Profilecheck.h"
#include "Quotedtext.h"

namespace {

QString Str(const std::string& s) { return QString::fromStdString(s); }

int Refuse(CliOutput& out, ExitStatus status, const QString& error, const QJsonObject& extra = {}) {
  out.Error(error);
  if (out.Report()) {
    out.Report()->SetMessage(error);
    out.Report()->SetReason(error);
    if (!extra.isEmpty()) out.Report()->Merge(extra);
  }
  return ToInt(status);
}

// The product's words, as the manifest and the report show them.
QJsonObject ProductJson(const TProduct& product) {
  QJsonObject o;
  const auto& names = TDeviceInfo::FieldNames();
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if (product.Masks[i] != 0)
      o.insert(QLatin1String(names[i]), QJsonObject{{QStringLiteral("value"), product.Values[i]},
                                                    {QStringLiteral("mask"), product.Masks[i]}});
  return o;
}

QString ProductText(const TProduct& product) {
  QStringList words;
  const auto& names = TDeviceInfo::FieldNames();
  for (std::size_t i = 0; i < TDeviceInfo::kWordCount; ++i)
    if (product.Masks[i] != 0)
      words << QStringLiteral("%1=0x%2").arg(QLatin1String(names[i])).arg(product.Values[i], 4, 16, QLatin1Char('0'));
  return words.join(QLatin1Char(' '));
}

QJsonObject ManifestJson(const TManifest& m) {
  QJsonObject firmware{{QStringLiteral("name"), Str(m.FirmwareName)},
                       {QStringLiteral("format"), Str(m.FirmwareFormat)},
                       {QStringLiteral("size"), static_cast<double>(m.FirmwareSize)},
                       {QStringLiteral("sha256"), Str(m.FirmwareSha256)}};
  if (m.FirmwareFormat == "bin") firmware.insert(QStringLiteral("address"), static_cast<qint64>(m.FirmwareAddress));
  return {{QStringLiteral("format_version"), m.FormatVersion},
          {QStringLiteral("product"), ProductJson(m.Product)},
          {QStringLiteral("firmware"), firmware},
          {QStringLiteral("version"), Str(m.Version)},
          {QStringLiteral("created"), Str(m.Created)},
          {QStringLiteral("tool_version"), Str(m.ToolVersion)},
          {QStringLiteral("notes"), Str(m.Notes)},
          {QStringLiteral("signer"), Str(m.SignerFingerprint)}};
}

void ShowManifest(CliOutput& out, const QString& path, const TManifest& m) {
  out.Result(QStringLiteral("package: %1").arg(QuotedText(path)));
  out.Result(QStringLiteral("version: %1").arg(QuotedText(Str(m.Version))));
  out.Result(QStringLiteral("firmware: %1 (%2, %3 bytes, SHA-256 %4)")
                 .arg(QuotedText(Str(m.FirmwareName)), Str(m.FirmwareFormat))
                 .arg(m.FirmwareSize)
                 .arg(Str(m.FirmwareSha256)));
  out.Result(QStringLiteral("product: %1").arg(ProductText(m.Product)));
  out.Result(QStringLiteral("created: %1 with quarnel-cli %2").arg(Str(m.Created), QuotedText(Str(m.ToolVersion))));
  if (!m.Notes.empty()) out.Result(QStringLiteral("notes: %1").arg(QuotedText(Str(m.Notes))));
}

int RunCreate(const FlashOptions& flash, const PackageOptions& o, CliOutput& out) {
  const QString firmwarePath = PathText(AbsolutePathBytes(o.Firmware));
  const QString output = PathText(o.Output);
  if (o.Version.empty()) return Refuse(out, ExitStatus::Usage, QStringLiteral("--firmware-version: it is empty"));
  const TProfileFileCheck profile = CheckProfileFile(o.Profile);
  if (profile.State != TProfileFileCheck::fsRead)
    return Refuse(out, ExitStatus::Usage,
                  QStringLiteral("--profile %1: %2").arg(QuotedText(PathText(o.Profile)), Str(profile.Reason)));
  if (ComparesNoWord(profile))
    return Refuse(out, ExitStatus::Usage,
                  QStringLiteral("--profile %1: its [Supported device] compares no identification word, so the "
                                 "package would name no product")
                      .arg(QuotedText(PathText(o.Profile))));
  // The firmware as every command checks it: a file the whole-file check refuses is no release.
  const FirmwareFileCheck checked = CheckFirmwareFile(firmwarePath, flash.Format);
  if (checked.Failed != FirmwareFileCheck::Failure::None) return Refuse(out, ExitStatus::Usage, checked.Error);
  TFileContents contents;
  contents.Load(PathBytes(firmwarePath));
  if (!contents.Loaded() || !contents.Complete())
    return Refuse(out, ExitStatus::Usage, QStringLiteral("%1: it cannot be read").arg(QuotedText(firmwarePath)));

  TManifest m;
  m.Product = ProductOfProfile(profile.Profile.SupportedDevice);
  const std::string name = PathBytes(firmwarePath);
  m.FirmwareName = name.substr(name.find_last_of('/') + 1);
  if (const std::string problem = EntryNameProblem(m.FirmwareName); !problem.empty())
    return Refuse(out, ExitStatus::Usage, QStringLiteral("%1: %2").arg(QuotedText(firmwarePath), Str(problem)));
  m.FirmwareFormat = PathBytes(FormatName(checked.Choice.Reader));
  m.FirmwareAddress = checked.Choice.Reader.Format == ifBin ? checked.Choice.Reader.Address : 0;
  m.FirmwareSize = contents.Text().size();
  m.FirmwareSha256 = Sha256Hex(contents.Text());
  m.Version = o.Version;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  m.Created = PathBytes(now.toString(Qt::ISODate));
  m.ToolVersion = PathBytes(QCoreApplication::applicationVersion());
  m.Notes = o.Notes;

  // The signer's fingerprint is part of what is signed: the key is read once to learn it, then signs.
  TPackageEntries entries;
  TPublicKey signer;
  std::string error;
  if (!SignWithKeyFile(o.Key, "", &entries.Signature, &signer, &error))
    return Refuse(out, ExitStatus::Usage, QStringLiteral("--key %1: %2").arg(QuotedText(PathText(o.Key)), Str(error)));
  m.SignerFingerprint = signer.Fingerprint;
  entries.Manifest = WriteManifest(m);
  if (!SignWithKeyFile(o.Key, entries.Manifest, &entries.Signature, &signer, &error))
    return Refuse(out, ExitStatus::Usage, QStringLiteral("--key %1: %2").arg(QuotedText(PathText(o.Key)), Str(error)));
  entries.FirmwareName = m.FirmwareName;
  entries.Firmware = std::string(contents.Text());
  entries.ModifiedTime = now.toSecsSinceEpoch();
  if (!WritePackageContainer(o.Output, entries, &error))
    return Refuse(out, ExitStatus::Usage,
                  QStringLiteral("-o %1: the package cannot be written: %2").arg(QuotedText(output), Str(error)));
  out.Result(QStringLiteral("%1: %2 version %3 for %4, signed by %5")
                 .arg(QuotedText(output), QuotedText(Str(m.FirmwareName)), QuotedText(Str(m.Version)),
                      ProductText(m.Product), Str(signer.Fingerprint)));
  if (out.Report())
    out.Report()->Merge({{QStringLiteral("package"), QJsonObject{{QStringLiteral("file"), output},
                                                                 {QStringLiteral("manifest"), ManifestJson(m)},
                                                                 {QStringLiteral("signer"), Str(signer.Fingerprint)},
                                                                 {QStringLiteral("trusted"), false}}}});
  return ToInt(ExitStatus::Ok);
}

int RunVerifyOrInspect(const CommonOptions& common, const PackageOptions& o, CliOutput& out) {
  const bool verify = o.Action == "verify";
  const QString path = PathText(AbsolutePathBytes(o.Firmware));
  const PackageFirmware p = OpenPackageFirmware(path, common, verify);
  if (!p.Warning.isEmpty()) out.Warning(p.Warning);
  QJsonObject report = p.Json(path);
  if (p.Opened.ManifestRead) report.insert(QStringLiteral("manifest"), ManifestJson(p.Opened.Manifest));
  if (p.Failed && (verify || p.FailedCheck != TPackageCheck::Firmware))
    return Refuse(out, ExitStatus::PackageRefused, p.Error, {{QStringLiteral("package"), report}});
  const TManifest& m = p.Opened.Manifest;
  if (!verify) ShowManifest(out, path, m);
  if (p.Opened.Signed)
    out.Result(QStringLiteral("signer: %1 (trusted: %2)").arg(p.Signer(), QuotedText(PathText(p.Opened.Signer->Source))));
  else
    out.Result(QStringLiteral("signer: %1 (not trusted: no trusted key made the signature)").arg(p.Signer()));
  // What a write run would make of the firmware, as inspect checks any file.
  const QString firmware = p.Failed ? p.FileCheck.Error
                                    : QStringLiteral("%1 reads whole as %2").arg(QuotedText(Str(m.FirmwareName)),
                                                                                FormatName(p.Format.Reader));
  out.Result(QStringLiteral("firmware check: %1").arg(firmware));
  report.insert(QStringLiteral("firmware_check"), p.Failed ? p.FileCheck.Error : QStringLiteral("ok"));
  if (verify && !p.Failed) out.Result(QStringLiteral("%1: signature, manifest and firmware hold").arg(QuotedText(path)));
  if (out.Report()) out.Report()->Merge({{QStringLiteral("package"), report}});
  if (p.Failed) return Refuse(out, ExitStatus::PackageRefused, p.Error);
  return ToInt(ExitStatus::Ok);
}

}  // namespace

int RunPackageCommand(const CommonOptions& common, const FlashOptions& flash, const PackageOptions& package,
                      CliOutput& out) {
  if (package.Action == "create") return RunCreate(flash, package, out);
  return RunVerifyOrInspect(common, package, out);
}

CliCommand PackageCommand() {
  CliCommand c;
  c.Register = [](CLI::App& program, CommandLine& line) {
    CLI::App* cmd = program.add_subcommand(
        "package", Described("Make, verify or inspect a release package",
                             "Make a signed release package (.qpkg) of a firmware file, or verify or inspect one"));
    cmd->require_subcommand(1);
    PackageOptions& o = line.Package;
    CLI::App* create = cmd->add_subcommand(
        "create", Described("Write a signed release package of FIRMWARE",
                            "Write FIRMWARE, its manifest and an Ed25519 signature over the manifest into a .qpkg"));
    create
        ->add_option(
            "FIRMWARE", o.Firmware,
            Described("The firmware file to package", "The firmware file: Intel HEX, S-record, ELF or raw binary"))
        ->required()
        ->type_name("");
    create
        ->add_option("--profile", o.Profile,
                     Described("The setup.ini that names the product",
                               "The setup.ini whose [Supported device] names the product"))
        ->required()
        ->type_name("FILE");
    create->add_option("--firmware-version", o.Version, "The firmware's release version")
        ->required()
        ->type_name("VERSION");
    create
        ->add_option("--key", o.Key,
                     Described("The Ed25519 private key that signs",
                               "The Ed25519 private key (PEM, mode 600) that signs the manifest"))
        ->required()
        ->type_name("PRIVATE.pem");
    create->add_option("--notes", o.Notes, "Release notes kept in the manifest")->type_name("TEXT");
    create->add_option("-o,--output", o.Output, "The package file to write")->required()->type_name("FILE.qpkg");
    create->callback([&o] { o.Action = "create"; });
    CLI::App* verify = cmd->add_subcommand(
        "verify", Described("Check a package's signature and firmware",
                            "Check the package's signature against the trusted keys, its manifest and its firmware"));
    verify->add_option("PACKAGE", o.Firmware, "The package file")->required()->type_name("");
    verify->callback([&o] { o.Action = "verify"; });
    CLI::App* inspect = cmd->add_subcommand(
        "inspect",
        Described("Show a package's manifest, signer and firmware",
                  "Show the package's manifest, its signer's key fingerprint and what the firmware check says"));
    inspect->add_option("PACKAGE", o.Firmware, "The package file")->required()->type_name("");
    inspect->callback([&o] { o.Action = "inspect"; });
    return cmd;
  };
  c.Needs = [](const CommandLine&) {
    CommandNeeds needs;
    needs.Profile = false;
    needs.Simulator = false;
    needs.Progress = false;
    return needs;
  };
  c.Run = [](const CommandLine& line, CliOutput& out) {
    return RunPackageCommand(line.Common, line.Flash, line.Package, out);
  };
  return c;
}
