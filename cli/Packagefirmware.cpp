#include "Packagefirmware.h"

#include "Quotedtext.h"

bool IsPackageFile(const QString& path, const FirmwareFormat& format) {
  return !format.Forced && IsPackagePath(path);
}

PackageFirmware OpenPackageFirmware(const QString& path, const CommonOptions& common, bool requireTrust) {
  PackageFirmware p;
  static_cast<TReleaseFirmware&>(p) = OpenReleaseFirmware(path, common.TrustedKeys, requireTrust);
  if (p.Failed) return p;
  p.Format.Forced = true;
  p.Format.Reader = p.Reader;
  p.FileCheck = CheckFirmwareFile(p.FirmwarePath, p.Format);
  if (p.FileCheck.Failed != FirmwareFileCheck::Failure::None) {
    p.Failed = true;
    p.FailedCheck = TPackageCheck::Firmware;
    p.Error = QStringLiteral("%1: its firmware is refused: %2").arg(QuotedText(path), p.FileCheck.Error);
  }
  return p;
}
