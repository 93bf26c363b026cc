#include "Packagecheck.h"

#include "Digest.h"
#include "Filecontents.h"

const char* PackageCheckName(TPackageCheck check) {
  switch (check) {
    case TPackageCheck::None: return "none";
    case TPackageCheck::File: return "file";
    case TPackageCheck::Container: return "container";
    case TPackageCheck::Manifest: return "manifest";
    case TPackageCheck::Signature: return "signature";
    case TPackageCheck::Firmware: return "firmware";
  }
  return "none";
}

TOpenedPackage OpenPackage(const std::string& path, const std::vector<TPublicKey>& trusted, bool requireTrust) {
  TOpenedPackage p;
  auto fail = [&p](TPackageCheck check, const std::string& error) {
    p.Failed = check;
    p.Error = error;
    return p;
  };
  TFileContents contents;
  if (!contents.Load(path, kMaxPackageBytes) || !contents.Complete())
    return fail(TPackageCheck::File, contents.TooLarge() ? "the package is larger than "
                                                               + std::to_string(kMaxPackageBytes >> 20) + " MiB"
                                     : contents.Failure() != TOpenFailure::None
                                         ? std::string("the package cannot be opened: ") +
                                               OpenFailureText(contents.Failure())
                                         : std::string("the package cannot be read"));
  std::string error;
  if (!ReadPackageContainer(std::string(contents.Text()), &p.Entries, &error))
    return fail(TPackageCheck::Container, error);

  // The signature over the manifest's bytes as they are, before anything is read of them.
  for (const TPublicKey& key : trusted)
    if (SignatureHolds(key, p.Entries.Manifest, p.Entries.Signature)) {
      p.Signed = true;
      p.Signer = &key;
      break;
    }
  // A signature no trusted key made ends a check that needs one, whatever the manifest holds.
  p.ManifestRead = ReadManifest(p.Entries.Manifest, &p.Manifest, &error);
  if (!p.Signed && requireTrust) {
    if (trusted.empty())
      return fail(TPackageCheck::Signature,
                  "no key is trusted: give the release key with --trusted-key PUBLIC.pem, or put it in the "
                  "trusted-keys folder");
    return fail(TPackageCheck::Signature,
                "the signature over manifest.json is by no trusted key" +
                    (p.ManifestRead ? " (the manifest names signer " + p.Manifest.SignerFingerprint + ")"
                                    : std::string()) +
                    ", or the manifest was changed after it was signed");
  }
  if (!p.ManifestRead) return fail(TPackageCheck::Manifest, "manifest.json: " + error);
  if (p.Signed && p.Signer->Fingerprint != p.Manifest.SignerFingerprint)
    return fail(TPackageCheck::Manifest, "the manifest names signer " + p.Manifest.SignerFingerprint +
                                             ", but the key that signed it is " + p.Signer->Fingerprint);

  const TManifest& m = p.Manifest;
  if (p.Entries.FirmwareName != m.FirmwareName)
    return fail(TPackageCheck::Firmware, "the package holds \"" + p.Entries.FirmwareName +
                                             "\", but the manifest names \"" + m.FirmwareName + "\"");
  if (p.Entries.Firmware.size() != m.FirmwareSize)
    return fail(TPackageCheck::Firmware, "\"" + m.FirmwareName + "\" holds " +
                                             std::to_string(p.Entries.Firmware.size()) + " bytes, the manifest says " +
                                             std::to_string(m.FirmwareSize));
  if (Sha256Hex(p.Entries.Firmware) != m.FirmwareSha256)
    return fail(TPackageCheck::Firmware,
                "the SHA-256 of \"" + m.FirmwareName + "\" is not the manifest's: the firmware was changed");
  return p;
}
