#pragma once
// Hash codes for value types: a record combines the hashes of the fields its equality compares, in order.
// Doubles that compare equal hash alike (0.0 and -0.0), so hashes agree with numeric equality.
//
//   std::size_t operator()(const Point& p) const { return base::hashValues(p.x(), p.y()); }
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

namespace base {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + static_cast<std::size_t>(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2));
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Absent optionals hash alike; present ones by their value.
template <class T>
std::size_t hashOf(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? hashCombine(1, hashOf(*value)) : 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::hash<T>{}(value == 0 ? T(0) : value);
  } else {
    return std::hash<T>{}(value);
  }
}

template <class... T>
std::size_t hashValues(const T&... values) {
  std::size_t seed = 0;
  ((seed = hashCombine(seed, hashOf(values))), ...);
  return seed;
}

// The hashes of a sequence's elements combined in order, after `seed`.
template <class Range>
std::size_t hashRange(std::size_t seed, const Range& range) {
  for (const auto& element : range) seed = hashCombine(seed, hashOf(element));
  return seed;
}

}  // namespace base
