#pragma once
// A copy-with argument for a field that may hold none. Left out, it keeps the field; an explicit none
// (`std::nullopt`, or an empty optional) clears it; a value replaces it.
//
//   struct TokenChanges { base::NullableChange<std::int64_t> currentHp; ... };
//   token.copyWith({.currentHp = 12});            // set
//   token.copyWith({.currentHp = std::nullopt});  // clear
//   token.copyWith({});                           // keep
#include <concepts>
#include <optional>
#include <utility>

namespace base {

template <class T>
class NullableChange {
 public:
  NullableChange() = default;
  NullableChange(std::nullopt_t) : _given(true) {}
  NullableChange(std::optional<T> value) : _given(true), _value(std::move(value)) {}
  template <class U>
  requires std::convertible_to<U, T> NullableChange(U&& value) : _given(true), _value(T(std::forward<U>(value))) {}

  // Whether the argument was given at all.
  bool given() const { return _given; }
  // The field after the change.
  std::optional<T> applyTo(const std::optional<T>& current) const { return _given ? _value : current; }

 private:
  bool _given = false;
  std::optional<T> _value;
};

}  // namespace base
