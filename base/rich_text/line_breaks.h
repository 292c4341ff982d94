#pragma once
// Plain text whose single line breaks must survive being read as markdown, where a single break joins two
// lines with a space.
#include <string>
#include <string_view>

namespace base {

// "\r\n" becomes "\n", and every lone "\n" becomes "\n\n"; runs of two or more breaks stay as they are.
std::string keepLineBreaks(std::string_view text);

}  // namespace base
