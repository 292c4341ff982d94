#include "vtt_rules/sheet/entry_id.h"

#include <utility>

#include "base/uuid.h"

namespace rules {

namespace {

// Empty while the secure source serves. Rules code runs on one thread, so a plain variable will do.
EntryIdBytes& entryIdBytesOverride() {
  static EntryIdBytes bytes;
  return bytes;
}

// FNV-1a over the text, from a given start value.
std::uint64_t entryIdNameHash(std::string_view text, std::uint64_t hash) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::string newEntryId() {
  if (const EntryIdBytes& bytes = entryIdBytesOverride()) return base::uuidFromBytes(bytes(), 4);
  return base::newUuid();
}

std::string entryIdFromName(std::string_view name) {
  // Two independent 64-bit halves: a collision among the few rows of one build is out of reach.
  const std::uint64_t high = entryIdNameHash(name, 0xcbf29ce484222325ULL);
  const std::uint64_t low = entryIdNameHash(name, high ^ 0x9e3779b97f4a7c15ULL);
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
  return base::uuidFromBytes(bytes, 8);
}

ScopedEntryIdBytes::ScopedEntryIdBytes(EntryIdBytes bytes)
    : _previous(std::exchange(entryIdBytesOverride(), std::move(bytes))) {}

ScopedEntryIdBytes::~ScopedEntryIdBytes() { entryIdBytesOverride() = std::move(_previous); }

}  // namespace rules
