/*
 * Makes the verifier and challenge texts with libsodium, both through one base64url helper.
 */
#include "vtt_app/auth/pkce.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace app {

namespace {

void ensureSodium() {
  // Runs once per process; sodium_init() gives 1 when the library was already initialised, which
  // counts as ready.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

QString base64Url(const unsigned char* bytes, std::size_t size) {
  // The length includes the terminating NUL: 32 bytes give 44, so 43 characters remain after the
  // resize.
  const std::size_t length = sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string text(length, '\0');
  sodium_bin2base64(text.data(), length, bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(length - 1);  // the terminating NUL
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString newCodeVerifier() {
  ensureSodium();
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  QString verifier = base64Url(bytes.data(), bytes.size());
  // Wipes the raw bytes from the stack; the returned text still holds the secret.
  sodium_memzero(bytes.data(), bytes.size());
  return verifier;
}

QString codeChallenge(const QString& verifier) {
  ensureSodium();
  const QByteArray ascii = verifier.toLatin1();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(ascii.constData()),
                     static_cast<unsigned long long>(ascii.size()));
  return base64Url(digest.data(), digest.size());
}

}  // namespace app
