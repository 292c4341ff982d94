#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace base {

std::string formatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  // Shortest round-trip digits in scientific form: d[.ddd]e±x.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string sci(buffer, result.ptr);
  const bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  const auto ePos = sci.find('e');
  std::string digits = sci.substr(0, ePos);
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point

  std::string out;
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e21 || magnitude < 1e-6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
  } else if (exponent >= 0) {
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out = digits + std::string(intDigits - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  } else {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return negative ? "-" + out : out;
}

std::string formatInt(std::int64_t value) { return std::to_string(value); }

namespace {

// Adds one unit in the last place to a decimal text of the magnitude (digits and at most one point).
void incrementLastDigit(std::string& digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Whether the exact decimal expansion of `magnitude` ends in a 5 right after `decimals` places, the one
// case where std::to_chars (ties to even) and the system's texts (ties away from zero) differ.
bool isExactTie(double magnitude, int decimals, std::string& truncated) {
  // A tie shows as a 5 one place further, which rules out nearly every value cheaply.
  char shortBuffer[400];
  auto shortResult =
      std::to_chars(shortBuffer, shortBuffer + sizeof shortBuffer, magnitude, std::chars_format::fixed, decimals + 1);
  if (shortResult.ptr[-1] != '5') return false;
  // Every double has a finite decimal expansion of at most 1074 fractional digits.
  static constexpr int exactDigits = 1074;
  std::string exact(400 + exactDigits, '\0');
  auto result =
      std::to_chars(exact.data(), exact.data() + exact.size(), magnitude, std::chars_format::fixed, exactDigits);
  exact.resize(static_cast<std::size_t>(result.ptr - exact.data()));
  const auto point = exact.find('.');
  const auto tieDigit = point + 1 + static_cast<std::size_t>(decimals);
  if (exact[tieDigit] != '5') return false;
  if (exact.find_first_not_of('0', tieDigit + 1) != std::string::npos) return false;
  truncated = exact.substr(0, decimals == 0 ? point : tieDigit);
  return true;
}

}  // namespace

std::string formatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return formatNumber(value);
  decimals = std::clamp(decimals, 0, 20);
  const double magnitude = std::fabs(value);
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
  std::string digits(buffer, result.ptr);
  std::string truncated;
  if (isExactTie(magnitude, decimals, truncated)) {
    digits = truncated;
    incrementLastDigit(digits);
  }
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return value < 0 && !zero ? "-" + digits : digits;
}

}  // namespace base
