#pragma once
// Positions, displacements and sizes in the table view, in logical screen pixels with (0, 0) at the view's
// top-left corner. Points and offsets accept any number; a size is finite and never negative.
#include <cstddef>
#include <iosfwd>
#include <string>

#include "base/hash.h"

namespace tabletop {

class ScreenOffset {
 public:
  static const ScreenOffset zero;

  constexpr ScreenOffset(double dx, double dy) : _dx(dx), _dy(dy) {}

  constexpr double dx() const { return _dx; }
  constexpr double dy() const { return _dy; }

  // "ScreenOffset(3.0, 4.5)"
  std::string toString() const;

  friend constexpr ScreenOffset operator+(ScreenOffset a, ScreenOffset b) { return {a._dx + b._dx, a._dy + b._dy}; }
  friend constexpr ScreenOffset operator-(ScreenOffset a, ScreenOffset b) { return {a._dx - b._dx, a._dy - b._dy}; }
  friend constexpr ScreenOffset operator*(ScreenOffset a, double factor) { return {a._dx * factor, a._dy * factor}; }
  friend constexpr bool operator==(ScreenOffset, ScreenOffset) = default;

 private:
  double _dx;
  double _dy;
};

inline constexpr ScreenOffset ScreenOffset::zero{0, 0};

class ScreenPoint {
 public:
  static const ScreenPoint origin;

  constexpr ScreenPoint(double x, double y) : _x(x), _y(y) {}

  constexpr double x() const { return _x; }
  constexpr double y() const { return _y; }

  double distanceTo(ScreenPoint other) const;

  // "ScreenPoint(3.0, 4.5)"
  std::string toString() const;

  friend constexpr ScreenPoint operator+(ScreenPoint p, ScreenOffset d) { return {p._x + d.dx(), p._y + d.dy()}; }
  // The offset from `b` to `a`.
  friend constexpr ScreenOffset operator-(ScreenPoint a, ScreenPoint b) { return {a._x - b._x, a._y - b._y}; }
  friend constexpr bool operator==(ScreenPoint, ScreenPoint) = default;

 private:
  double _x;
  double _y;
};

inline constexpr ScreenPoint ScreenPoint::origin{0, 0};

class ScreenSize {
 public:
  static const ScreenSize zero;

  // Throws base::ArgumentError naming "width" or "height" unless each is finite and >= 0.
  ScreenSize(double width, double height);

  double width() const { return _width; }
  double height() const { return _height; }
  ScreenPoint center() const { return {_width / 2, _height / 2}; }

  // "ScreenSize(1280.0, 800.0)"
  std::string toString() const;

  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;

 private:
  struct Unchecked {};
  constexpr ScreenSize(Unchecked, double width, double height) : _width(width), _height(height) {}
  double _width;
  double _height;
};

inline constexpr ScreenSize ScreenSize::zero{ScreenSize::Unchecked{}, 0, 0};

std::ostream& operator<<(std::ostream& out, const ScreenOffset& offset);
std::ostream& operator<<(std::ostream& out, const ScreenPoint& point);
std::ostream& operator<<(std::ostream& out, const ScreenSize& size);

}  // namespace tabletop

template <>
struct std::hash<tabletop::ScreenOffset> {
  std::size_t operator()(const tabletop::ScreenOffset& o) const noexcept { return base::hashValues(o.dx(), o.dy()); }
};

template <>
struct std::hash<tabletop::ScreenPoint> {
  std::size_t operator()(const tabletop::ScreenPoint& p) const noexcept { return base::hashValues(p.x(), p.y()); }
};

template <>
struct std::hash<tabletop::ScreenSize> {
  std::size_t operator()(const tabletop::ScreenSize& s) const noexcept {
    return base::hashValues(s.width(), s.height());
  }
};
