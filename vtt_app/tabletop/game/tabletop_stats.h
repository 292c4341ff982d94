#pragma once
// The table's frame statistics, published a few times a second: components below the world at any depth,
// entries the texture cache holds, held entries still loading, and the decoded bytes of held pictures.
#include <cstddef>
#include <cstdint>

#include "base/hash.h"

namespace app {

struct TabletopStats {
  std::int64_t components = 0;
  std::int64_t textures = 0;
  std::int64_t loading = 0;
  std::int64_t bytes = 0;

  friend bool operator==(const TabletopStats&, const TabletopStats&) = default;
};

}  // namespace app

template <>
struct std::hash<app::TabletopStats> {
  std::size_t operator()(const app::TabletopStats& s) const noexcept {
    return base::hashValues(s.components, s.textures, s.loading, s.bytes);
  }
};
