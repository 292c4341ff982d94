#pragma once
// The one rule that turns a stored upper-case word into a label: lower-case it, turn "_" into spaces and
// upper-case the first character ("TWO_HANDED" → "Two handed", "" → "").
#include <string>
#include <string_view>

namespace rules {

std::string enumLabel(std::string_view text);

}  // namespace rules
