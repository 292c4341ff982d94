#pragma once
// Combining hashes for records whose equality covers several fields: `hashOf(a, b, c)` mixes the standard
// hashes of its arguments in order, so equal field lists hash alike.
#include <cstddef>
#include <functional>

namespace base {

template <class T>
void hashCombine(std::size_t& seed, const T& value) {
  seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

template <class... T>
std::size_t hashOf(const T&... values) {
  std::size_t seed = 0;
  (hashCombine(seed, values), ...);
  return seed;
}

}  // namespace base
