#pragma once
// Argument checks for numbers, in the system's own words. Each returns the value so constructors can
// check in their member initialisers, and throws an ArgumentError naming the parameter with the value.
//
//   ScreenSize(double width, double height) : _width(requireNonNegative("width", width)), ...
#include <string>

namespace base {

double requireFinite(const std::string& name, double value);       // "must be finite"
double requireNonNegative(const std::string& name, double value);  // "must be finite and >= 0"
double requirePositive(const std::string& name, double value);     // "must be finite and > 0"

}  // namespace base
