/*
 * Hashes object keys with libsodium's keyed short hash, under a secret drawn on first use and kept
 * for the life of the process.
 */
#include "base/json_object.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace base::json_object_detail {

namespace {

using SipKey = std::array<unsigned char, crypto_shorthash_KEYBYTES>;

SipKey makeSipKey() {
  // `sodium_init` returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) std::abort();  // no secure random source: nothing sane to hash with
  SipKey key{};
  crypto_shorthash_keygen(key.data());
  return key;
}

}  // namespace

std::uint64_t keyHash(std::string_view key) noexcept {
  // A local static is initialized once even when several threads arrive together, so all hashes
  // share one key.
  static const SipKey sipKey = makeSipKey();
  std::array<unsigned char, crypto_shorthash_BYTES> out{};
  crypto_shorthash(out.data(), reinterpret_cast<const unsigned char*>(key.data()), key.size(), sipKey.data());
  std::uint64_t hash = 0;
  for (unsigned char byte : out) hash = (hash << 8) | byte;
  return hash;
}

}  // namespace base::json_object_detail
