#pragma once
// Numbers as the system's texts show them: the shortest decimal that reads back to the same double, whole
// numbers with ".0" ("3.0", "-5.0"), exponents outside [1e-6, 1e21) ("1e+21", "1.5e-7"), and "NaN",
// "Infinity", "-Infinity". Integers print as integers.
#include <cstdint>
#include <string>

namespace base {

std::string formatNumber(double value);
std::string formatInt(std::int64_t value);

// A finite value with exactly `decimals` (0 to 20) decimal places, rounded from its exact binary value with
// ties away from zero, as 2.25 → "2.3" and 15 → "15.0"; zero prints unsigned. "NaN" and "±Infinity" as in
// formatNumber.
std::string formatFixed(double value, int decimals);

}  // namespace base
