#pragma once
// Checks of dice texts written by people (hand adjustments, class table cells). Small scanners, never
// patterns, over outside text.
#include <optional>
#include <string>
#include <string_view>

namespace rules {

// A die term followed by any number of "+" terms, each a die term or a whole number of one or two digits,
// spaces ignored ("2d6 + 1d4", "1d8+3"). A die term is a count of 1 to 99 without a leading zero, a
// lower-case "d" and a size of 4, 6, 8, 10, 12, 20 or 100.
bool isDice(std::string_view text);

// One die of a class table cell: white space and one leading "+" dropped, then zero or more digits, "d" or
// "D" and one or more digits, returned in lower case ("+1d10" → "1d10", "D6" → "d6"); none for anything
// else, a cell with a flat bonus ("1d6+1") included.
std::optional<std::string> singleDie(std::string_view text);

}  // namespace rules
