#pragma once
// Standard base64 (RFC 4648, the "+/" alphabet with "=" padding), as the wire carries binary data in texts.
//
//   std::string text = base::base64Encode(bytes);             // "AAEC"
//   std::vector<std::uint8_t> back = base::base64Decode(text);
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of 4, only alphabet characters before the padding, at most two "="
// and only at the end; no whitespace. Anything else throws a FormatError "Not base64: " with a preview of
// the text.
std::vector<std::uint8_t> base64Decode(std::string_view text);

}  // namespace base
