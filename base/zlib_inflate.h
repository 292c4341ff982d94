#pragma once
// Inflating a zlib stream (RFC 1950: deflate with the zlib header and Adler-32 checksum) from outside input.
// The output is streamed into a buffer that never grows past a caller's limit, so a few bytes that would
// inflate to gigabytes cost no more than the limit.
//
//   base::Inflated out = base::zlibInflate(compressed, 512);
//   if (out.exceeded) ...;   // more than 512 bytes: out.bytes holds the first 513
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace base {

struct Inflated {
  // The whole output, or its first `limit` + 1 bytes when `exceeded`.
  std::vector<std::uint8_t> bytes;
  // The stream holds more than `limit` bytes; it was not inflated further (nor its checksum checked).
  bool exceeded = false;
};

// Throws a FormatError "Bad zlib data: " and zlib's reason for a bad header, corrupt data, a wrong checksum,
// a stream that ends early or bytes after its end.
Inflated zlibInflate(std::span<const std::uint8_t> data, std::size_t limit);

}  // namespace base
