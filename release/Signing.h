#pragma once
// Ed25519 signatures over the manifest's bytes, with keys in the PEM files
// `openssl genpkey -algorithm ed25519` writes (and `openssl pkey -pubout`
// for the public half). The signature is the raw 64 bytes
// `openssl pkeyutl -sign -rawin` makes of the same bytes.

#include <string>
#include <string_view>

struct TPublicKey {
  std::string Der;          // SubjectPublicKeyInfo, the bytes the fingerprint is taken of
  std::string Fingerprint;  // SHA-256 of Der, lowercase hexadecimal
  std::string Source;       // the file it was read from
};

// Reads an Ed25519 public key from a PEM file; false with `error` set.
bool ReadPublicKey(const std::string& path, TPublicKey* key, std::string* error);

// Signs `message` with the Ed25519 private key in the PEM file at `keyPath`.
// A key file that its group or others may read or change is refused before
// it is read: a release key must be its owner's alone. `signer` is the
// public half of the key.
bool SignWithKeyFile(const std::string& keyPath, std::string_view message, std::string* signature,
                     TPublicKey* signer, std::string* error);

// Whether `signature` is `key`'s over `message`.
bool SignatureHolds(const TPublicKey& key, std::string_view message, std::string_view signature);
