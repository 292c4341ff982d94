#pragma once
// Where a floating panel kind was last put, relative to the free space of the view (view size − panel
// size), so a panel keeps its relative position when the window changes size. Stored as JSON in the
// per-device table settings.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "tabletop_core/floating_rect.h"

namespace tabletop {

class FloatingPlace {
 public:
  // The placement of a kind never placed: docked, with no position, not compact.
  FloatingPlace() = default;
  // `expandedWidth` is kept only when compact.
  FloatingPlace(bool docked, std::optional<double> x, std::optional<double> y, std::optional<double> w,
                std::optional<double> h, bool compact = false, std::optional<double> expandedWidth = std::nullopt);

  // The placement that records `rect` in `view`.
  static FloatingPlace of(const FloatingRect& rect, const ScreenSize& view, bool docked = false, bool compact = false,
                          std::optional<double> expandedWidth = std::nullopt);

  bool docked() const { return _docked; }
  // Fractions of the free width and height: 0 at the left or top edge, 1 at the right or bottom.
  const std::optional<double>& x() const { return _x; }
  const std::optional<double>& y() const { return _y; }
  // The panel's size in pixels.
  const std::optional<double>& w() const { return _w; }
  const std::optional<double>& h() const { return _h; }
  bool compact() const { return _compact; }
  // The width to return to when the compact panel is expanded.
  const std::optional<double>& expandedWidth() const { return _expandedWidth; }
  // Position and size are all set.
  bool isComplete() const { return _x && _y && _w && _h; }

  // The panel's rectangle in `view`: the recorded one when complete, else `fallback`, fitted to the view.
  FloatingRect rectIn(const ScreenSize& view, const FloatingRect& fallback, const ScreenSize& minimum) const;
  // Records `rect`, keeping the docked and compact state.
  FloatingPlace movedTo(const FloatingRect& rect, const ScreenSize& view) const;
  FloatingPlace withDocked(bool docked) const;
  // The switch to the 340-pixel compact form, from the top-right corner, remembering the width.
  FloatingPlace compactIn(const ScreenSize& view, const FloatingRect& fallback, const ScreenSize& minimum) const;
  // Back to the remembered width (or the fallback's), from the top-right corner.
  FloatingPlace expandIn(const ScreenSize& view, const FloatingRect& fallback, const ScreenSize& minimum) const;

  // {"docked", "x", "y", "w", "h", "compact", "ew"}, each optional key only when set.
  base::Json toJson() const;
  // Never fails: values of another type read as not set, anything but "docked": false reads as docked.
  static FloatingPlace fromJson(const base::Json& json);

  // "FloatingPlace(docked: false, x: 0.5, y: 0.0, 300.0 × 200.0, compact from 500.0 wide)"
  std::string toString() const;

  friend bool operator==(const FloatingPlace&, const FloatingPlace&) = default;

 private:
  bool _docked = true;
  std::optional<double> _x;
  std::optional<double> _y;
  std::optional<double> _w;
  std::optional<double> _h;
  bool _compact = false;
  std::optional<double> _expandedWidth;
};

std::ostream& operator<<(std::ostream& out, const FloatingPlace& place);

}  // namespace tabletop

template <>
struct std::hash<tabletop::FloatingPlace> {
  std::size_t operator()(const tabletop::FloatingPlace& p) const noexcept {
    return base::hashValues(p.docked(), p.x(), p.y(), p.w(), p.h(), p.compact(), p.expandedWidth());
  }
};
