#pragma once
// Parsing JSON text from outside. Copying, comparing and writing JSON recurse once per level, so the depth
// is capped while parsing, before any deep value exists; malformed text, text that is not valid UTF-8 and
// a value nested too deep all fail with a FormatError and nothing else.
//
//   const base::Json frame = base::parseJson(text, 128, "A frame");
#include <cstddef>
#include <string_view>

#include "base/json.h"

namespace base {

// The one JSON value of `text` (surrounding whitespace allowed). A value nested more than `maxDepth`
// arrays and objects deep (a scalar has depth 0, [] and {} depth 1) fails with "<what> is nested more
// than <maxDepth> levels deep"; malformed text with "<what> is not valid JSON: " and the parser's reason.
Json parseJson(std::string_view text, std::size_t maxDepth, std::string_view what);

}  // namespace base
