#pragma once
// How many logical pixels of the table view docked panels cover on each side. The default, all sides 0,
// means no panel covers the view.
#include <cstddef>
#include <iosfwd>
#include <string>

#include "base/hash.h"
#include "tabletop_core/screen_point.h"

namespace tabletop {

class ViewInsets {
 public:
  static const ViewInsets zero;

  constexpr ViewInsets() = default;
  // Throws base::ArgumentError naming the first side (left, top, right, bottom) that is not finite and >= 0.
  ViewInsets(double left, double top, double right, double bottom);

  double left() const { return _left; }
  double top() const { return _top; }
  double right() const { return _right; }
  double bottom() const { return _bottom; }

  // The size of the part of `viewport` that no panel covers, never negative.
  ScreenSize uncovered(const ScreenSize& viewport) const;
  // The centre of the uncovered part.
  ScreenPoint centerIn(const ScreenSize& viewport) const;

  // "ViewInsets(left: 300.0, top: 0.0, right: 0.0, bottom: 0.0)"
  std::string toString() const;

  friend bool operator==(const ViewInsets&, const ViewInsets&) = default;

 private:
  double _left = 0;
  double _top = 0;
  double _right = 0;
  double _bottom = 0;
};

inline constexpr ViewInsets ViewInsets::zero{};

std::ostream& operator<<(std::ostream& out, const ViewInsets& insets);

}  // namespace tabletop

template <>
struct std::hash<tabletop::ViewInsets> {
  std::size_t operator()(const tabletop::ViewInsets& i) const noexcept {
    return base::hashValues(i.left(), i.top(), i.right(), i.bottom());
  }
};
