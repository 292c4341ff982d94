#pragma once
// Text lengths as the rest of the system counts them: in UTF-16 code units, the way a Qt string (and the
// service) does, so a character outside the Basic Multilingual Plane counts as two.
#include <cstddef>
#include <string_view>

namespace base {

// The UTF-16 length of UTF-8 text. A byte that does not start a valid UTF-8 sequence counts as one unit,
// as the replacement character it decodes to.
std::size_t utf16Length(std::string_view utf8);

}  // namespace base
