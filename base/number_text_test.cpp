#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace base {
namespace {

TEST(FormatNumber, WritesTheShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3, "3.0"},
      {-5, "-5.0"},
      {4.5, "4.5"},
      {0.1, "0.1"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {123456.789, "123456.789"},
      {1.0 / 3, "0.3333333333333333"},
      {1000000, "1000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, NamesTheSpecialValues) {
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(FormatNumber, ReadsBackToTheSameDouble) {
  for (double v : {0.1 + 0.2, 1e-300, 5e-324, 1.7976931348623157e308, -123.456e-5, 14.000000000000002}) {
    EXPECT_EQ(std::strtod(formatNumber(v).c_str(), nullptr), v) << formatNumber(v);
  }
}

TEST(FormatFixed, RoundsTheExactValueWithTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {2.5, 1, "2.5"},     {15, 1, "15.0"},        {0, 1, "0.0"},
      {-0.0, 1, "0.0"},    {2.25, 1, "2.3"},       {-2.25, 1, "-2.3"},
      {0.15, 1, "0.1"},    {0.35, 1, "0.3"},       {9.96, 1, "10.0"},
      {99.95, 1, "100.0"}, {2.5, 0, "3"},          {3.5, 0, "4"},
      {-0.04, 1, "0.0"},   {7.0710678, 2, "7.07"}, {1e22, 1, "10000000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 1), "Infinity");
}

TEST(FormatInt, PrintsIntegersPlainly) {
  EXPECT_EQ(formatInt(42), "42");
  EXPECT_EQ(formatInt(-7), "-7");
}

}  // namespace
}  // namespace base
