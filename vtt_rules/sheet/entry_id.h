#pragma once
// Ids of sheet rows (carried items, known spells, granted feats): version-4 UUIDs in lower-case 8-4-4-4-12
// form, from the secure random source. Tests put predictable bytes in its place for as long as a
// ScopedEntryIdBytes lives.
//
//   const std::string id = newEntryId();   // "3f2b…-…"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rules {

std::string newEntryId();

// An id worked out from `name` instead of drawn: the same name always gives the same id (a UUID of the
// application-defined version 8, so it never passes for a random one).
std::string entryIdFromName(std::string_view name);

// The 16 bytes of the next id.
using EntryIdBytes = std::function<std::array<std::uint8_t, 16>()>;

class ScopedEntryIdBytes {
 public:
  explicit ScopedEntryIdBytes(EntryIdBytes bytes);
  // Puts back the source that was in place before.
  ~ScopedEntryIdBytes();
  ScopedEntryIdBytes(const ScopedEntryIdBytes&) = delete;
  ScopedEntryIdBytes& operator=(const ScopedEntryIdBytes&) = delete;

 private:
  EntryIdBytes _previous;
};

}  // namespace rules
