#include "base/uuid.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace base {

namespace {

// Random bytes drawn from the system a batch at a time: an import that names a quarter of a million walls
// would otherwise make a system call for each id.
struct UuidRandomPool {
  std::array<std::uint8_t, 16 * 64> bytes{};
  std::size_t used = bytes.size();

  std::array<std::uint8_t, 16> next() {
    if (used == bytes.size()) {
      randombytes_buf(bytes.data(), bytes.size());
      used = 0;
    }
    std::array<std::uint8_t, 16> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(used), out.size(), out.begin());
    used += out.size();
    return out;
  }
};

}  // namespace

std::string newUuid() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();  // no secure random source: nothing sane to return

  thread_local UuidRandomPool pool;
  return uuidFromBytes(pool.next(), 4);
}

std::string uuidFromBytes(std::array<std::uint8_t, 16> bytes, int version) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | ((version & 0x0F) << 4));
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace base
