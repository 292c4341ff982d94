#pragma once
// Outside JSON that a record keeps as it came (chat cards, book block bodies, table rules). Copying, comparing
// and writing JSON recurse once per level, so such a value is refused past a fixed depth before it is kept.
#include <cstddef>
#include <string_view>

#include "base/json.h"
#include "base/json_read.h"

namespace protocol {

inline constexpr std::size_t maxKeptJsonDepth = 64;

// `value` itself when it is nested at most `maxKeptJsonDepth` levels deep, else a FormatError naming `what`.
inline const base::Json& keptJson(const base::Json& value, std::string_view what) {
  base::requireDepthAtMost(value, maxKeptJsonDepth, what);
  return value;
}

}  // namespace protocol
