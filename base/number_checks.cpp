/*
 * Range checks that pass a good value through and otherwise throw an ArgumentError.
 */
#include "base/number_checks.h"

#include <cmath>

#include "base/errors.h"
#include "base/number_text.h"

namespace base {

double requireFinite(const std::string& name, double value) {
  if (!std::isfinite(value)) throw ArgumentError(name, "must be finite", formatNumber(value));
  return value;
}

double requireNonNegative(const std::string& name, double value) {
  // NaN compares false with 0, so only the isfinite test stops it; -0.0 is not below 0 and passes.
  if (!std::isfinite(value) || value < 0) throw ArgumentError(name, "must be finite and >= 0", formatNumber(value));
  return value;
}

double requirePositive(const std::string& name, double value) {
  if (!std::isfinite(value) || value <= 0) throw ArgumentError(name, "must be finite and > 0", formatNumber(value));
  return value;
}

}  // namespace base
