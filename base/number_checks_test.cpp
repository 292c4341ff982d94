/*
 * Checks accepted values and the full error text of the three number checks, including zero, where
 * they differ.
 */
#include "base/number_checks.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"

namespace base {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Takes the check as a function pointer, so one helper serves all three; "accepted" shows up in
// the comparison when a check that should throw does not.
std::string failure(double (*check)(const std::string&, double), double value) {
  try {
    check("size", value);
  } catch (const ArgumentError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(NumberChecks, NameTheParameterTheReasonAndTheValue) {
  EXPECT_EQ(requireFinite("size", -3), -3);
  EXPECT_EQ(failure(requireFinite, nan), "size: must be finite: NaN");
  EXPECT_EQ(requireNonNegative("size", 0), 0);
  EXPECT_EQ(failure(requireNonNegative, -1), "size: must be finite and >= 0: -1.0");
  EXPECT_EQ(failure(requireNonNegative, inf), "size: must be finite and >= 0: Infinity");
  EXPECT_EQ(requirePositive("size", 0.5), 0.5);
  // Zero is the boundary: requireNonNegative accepts it above, requirePositive must not.
  EXPECT_EQ(failure(requirePositive, 0), "size: must be finite and > 0: 0.0");
  EXPECT_EQ(failure(requirePositive, -inf), "size: must be finite and > 0: -Infinity");
}

}  // namespace
}  // namespace base
