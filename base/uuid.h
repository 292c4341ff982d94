#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace base {

// A random version-4 UUID in lower-case hex ("8-4-4-4-12"), from the operating system's secure random
// source. It never fails.
std::string newUuid();

// The same text form for 16 given bytes, with the version nibble of byte 6 set to `version` (0 to 15) and
// the variant bits of byte 8 to 10: `newUuid` is this over random bytes with version 4; an id worked out
// from a name rather than drawn uses version 8, the one RFC 9562 leaves to applications.
std::string uuidFromBytes(std::array<std::uint8_t, 16> bytes, int version = 4);

}  // namespace base
