#pragma once
// A wider integer held within `int`: sums and products of content numbers (levels, amounts, multipliers, token
// depths) stop at the bound instead of wrapping.
//
//   base::saturatedInt(std::int64_t{multiplier} * level)   // INT_MAX past the top
#include <concepts>
#include <limits>
#include <utility>

namespace base {

template <std::integral T>
constexpr int saturatedInt(T value) {
  if (std::cmp_less(value, std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (std::cmp_greater(value, std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace base
