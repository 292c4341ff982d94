#pragma once
// gmock matchers for the shared error types, header-only so the pure libraries' tests can use them:
//
//   EXPECT_THAT([] { ScreenSize(-1, 0); }, throwsArgumentError("width", "must be finite and >= 0", "-1.0"));
//   EXPECT_THAT([] { CellRange({3, 0}, {1, 2}); }, throwsArgumentError("CellRange is inverted: ..."));
#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "base/errors.h"

namespace testing_support {

// An ArgumentError naming `name` with `message` (and, when given, the offending `value`).
inline auto throwsArgumentError(const std::string& name, const std::string& message,
                                const std::optional<std::string>& value = std::nullopt) {
  using ::testing::Property;
  return ::testing::Throws<base::ArgumentError>(::testing::AllOf(
      Property("name", &base::ArgumentError::name, name), Property("message", &base::ArgumentError::message, message),
      ::testing::ResultOf(
          "value", [value](const base::ArgumentError& e) { return !value || e.value() == value; }, true)));
}

// An ArgumentError that names no parameter and whose whole text is `message`.
inline auto throwsArgumentError(const std::string& message) { return throwsArgumentError("", message); }

}  // namespace testing_support
