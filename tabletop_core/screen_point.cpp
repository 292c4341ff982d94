#include "tabletop_core/screen_point.h"

#include <cmath>
#include <ostream>

#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

std::string pair(const char* type, double a, double b) {
  return std::string(type) + "(" + base::formatNumber(a) + ", " + base::formatNumber(b) + ")";
}

}  // namespace

std::string ScreenOffset::toString() const { return pair("ScreenOffset", _dx, _dy); }

double ScreenPoint::distanceTo(ScreenPoint other) const {
  const double dx = _x - other._x;
  const double dy = _y - other._y;
  return std::sqrt(dx * dx + dy * dy);
}

std::string ScreenPoint::toString() const { return pair("ScreenPoint", _x, _y); }

ScreenSize::ScreenSize(double width, double height)
    : _width(base::requireNonNegative("width", width)), _height(base::requireNonNegative("height", height)) {}

std::string ScreenSize::toString() const { return pair("ScreenSize", _width, _height); }

std::ostream& operator<<(std::ostream& out, const ScreenOffset& offset) { return out << offset.toString(); }
std::ostream& operator<<(std::ostream& out, const ScreenPoint& point) { return out << point.toString(); }
std::ostream& operator<<(std::ostream& out, const ScreenSize& size) { return out << size.toString(); }

}  // namespace tabletop
