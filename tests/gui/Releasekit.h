#pragma once
// Release keys and packages for the windows' tests: an Ed25519 release key
// and a stranger's, made by `openssl genpkey -algorithm ed25519` as a
// release engineer makes them, the release key's public half alone in a
// trusted-keys folder (QUARNEL_TRUSTED_KEYS, for as long as the kit lives),
// and packages of a firmware file for a product, whole or spoilt.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace quarnel_gui_test {

// How a package is spoilt.
enum class PackageFault {
  None,
  Untrusted,     // signed by the stranger's key
  FirmwareByte,  // a byte of the firmware changed after signing
  Truncated,     // the zip cut off in the middle
};

class ReleaseKit {
 public:
  // Makes the keys and the trusted-keys folder under `folder`.
  explicit ReleaseKit(const QString& folder);
  ~ReleaseKit();
  ReleaseKit(const ReleaseKit&) = delete;
  ReleaseKit& operator=(const ReleaseKit&) = delete;

  // Empty when the keys and the folder were made; else what failed.
  const QString& Error() const { return FError; }
  // The release key's fingerprint (SHA-256 of its public key, hexadecimal).
  const QString& Fingerprint() const { return FFingerprint; }

  // Writes `out`, a package of `firmware` (its bytes, named `name`, Intel
  // HEX) version `version` for the product whose VendorId is `vendorId`.
  // Empty when written; else why not.
  QString MakePackage(const QString& out, const QString& name, const QByteArray& firmware, uint16_t vendorId,
                      const QString& version, PackageFault fault = PackageFault::None) const;

 private:
  QString FFolder;
  QString FReleaseKey;
  QString FStrangerKey;
  QString FFingerprint;
  QString FError;
  QByteArray FOldTrustedKeys;
  bool FHadTrustedKeys = false;
};

}  // namespace quarnel_gui_test
