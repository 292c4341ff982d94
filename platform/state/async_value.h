#pragma once
// The state of a value that arrives later: loading, data, or an error with the exception. A reload keeps
// the last data, so a page can go on showing it while the new value loads or after the reload failed.
#include <exception>
#include <optional>
#include <utility>

#include "base/errors.h"

namespace platform {

template <class T>
class AsyncValue {
 public:
  using Value = T;

  static AsyncValue loading() { return AsyncValue(true, nullptr); }
  static AsyncValue data(T value) {
    AsyncValue result(false, nullptr);
    result._value.emplace(std::move(value));
    return result;
  }
  // Throws an ArgumentError for an empty exception pointer.
  static AsyncValue error(std::exception_ptr error) {
    if (!error) {
      throw base::ArgumentError("error", "must not be empty");
    }
    return AsyncValue(false, std::move(error));
  }

  bool isLoading() const { return _loading; }
  bool hasError() const { return _error != nullptr; }
  bool hasValue() const { return _value.has_value(); }
  // The data, or, while loading again or after a failure, the data from before (none when there was none).
  const std::optional<T>& value() const { return _value; }
  std::exception_ptr exception() const { return _error; }

  // The value when there is one (also the previous one while reloading or after a failure); otherwise
  // throws the error, or a StateError while loading.
  const T& requireValue() const {
    if (_value) {
      return *_value;
    }
    if (_error) {
      std::rethrow_exception(_error);
    }
    throw base::StateError("The value is still loading");
  }

  // This loading or error state carrying the data of `previous`; data is returned as it is.
  AsyncValue withPrevious(const AsyncValue& previous) const {
    AsyncValue result = *this;
    if ((_loading || _error) && !_value && previous._value) {
      result._value = previous._value;
    }
    return result;
  }

  friend bool operator==(const AsyncValue&, const AsyncValue&) = default;

 private:
  AsyncValue(bool loading, std::exception_ptr error) : _loading(loading), _error(std::move(error)) {}

  bool _loading = false;
  std::optional<T> _value;
  std::exception_ptr _error;
};

}  // namespace platform
