#include "Signing.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Digest.h"
#include "Filecontents.h"

namespace {

// A PEM key file is small.
constexpr std::size_t kMaxKeyFileBytes = 64 * 1024;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;

bool ReadKeyFile(const std::string& path, std::string* text, std::string* error) {
  TFileContents contents;
  if (!contents.Load(path, kMaxKeyFileBytes) || !contents.Complete()) {
    *error = contents.TooLarge() ? "it is larger than a key file"
             : contents.Failure() != TOpenFailure::None ? OpenFailureText(contents.Failure())
                                                        : "it cannot be read";
    return false;
  }
  *text = std::string(contents.Text());
  return true;
}

bool PublicOf(EVP_PKEY* key, TPublicKey* out) {
  unsigned char* der = nullptr;
  const int length = i2d_PUBKEY(key, &der);
  if (length <= 0) return false;
  out->Der.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  out->Fingerprint = Sha256Hex(out->Der);
  return true;
}

}  // namespace

bool ReadPublicKey(const std::string& path, TPublicKey* key, std::string* error) {
  std::string text;
  if (!ReadKeyFile(path, &text, error)) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                &BIO_free);
  KeyPtr pkey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!pkey) {
    *error = "it holds no PEM public key (make one with: openssl pkey -in PRIVATE.pem -pubout)";
    return false;
  }
  if (EVP_PKEY_id(pkey.get()) != EVP_PKEY_ED25519) {
    *error = "it is not an Ed25519 key";
    return false;
  }
  key->Source = path;
  return PublicOf(pkey.get(), key) || (*error = "its key cannot be encoded", false);
}

bool SignWithKeyFile(const std::string& keyPath, std::string_view message, std::string* signature,
                     TPublicKey* signer, std::string* error) {
  struct stat st {};
  if (stat(keyPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *error = std::string("it is open to its group or others (mode ") + mode +
             "); a private key must be its owner's alone: chmod 600 it";
    return false;
  }
  std::string text;
  if (!ReadKeyFile(keyPath, &text, error)) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                &BIO_free);
  // No passphrase prompt: an encrypted key is refused as unreadable.
  KeyPtr pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr)
                  : nullptr);
  OPENSSL_cleanse(text.data(), text.size());
  if (!pkey) {
    *error = "it holds no unencrypted PEM private key (make one with: openssl genpkey -algorithm ed25519)";
    return false;
  }
  if (EVP_PKEY_id(pkey.get()) != EVP_PKEY_ED25519) {
    *error = "it is not an Ed25519 key (make one with: openssl genpkey -algorithm ed25519)";
    return false;
  }
  ContextPtr ctx(EVP_MD_CTX_new());
  std::size_t length = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    *error = "the signature could not be made";
    return false;
  }
  signature->assign(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature->data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    *error = "the signature could not be made";
    return false;
  }
  signature->resize(length);
  signer->Source = keyPath;
  return PublicOf(pkey.get(), signer) || (*error = "its public key cannot be encoded", false);
}

bool SignatureHolds(const TPublicKey& key, std::string_view message, std::string_view signature) {
  const auto* der = reinterpret_cast<const unsigned char*>(key.Der.data());
  KeyPtr pkey(d2i_PUBKEY(nullptr, &der, static_cast<long>(key.Der.size())));
  ContextPtr ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}
