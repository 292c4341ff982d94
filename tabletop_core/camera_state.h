#pragma once
// What the table view shows: the world point at the centre of the viewport, the zoom (screen pixels per
// world unit) and the viewport's size. Every operation returns a new camera, or this very value when it
// changes nothing.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"
#include "tabletop_core/screen_point.h"
#include "tabletop_core/view_insets.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class ZoomLimits {
 public:
  // 0.1 to 8, the only limits the table uses.
  static const ZoomLimits standard;

  // Throws base::ArgumentError "Invalid zoom limits: min ..., max ..." unless 0 < min <= max.
  ZoomLimits(double min, double max);

  double min() const { return _min; }
  double max() const { return _max; }
  double clamp(double zoom) const;

  // "ZoomLimits(0.1, 8.0)"
  std::string toString() const;

  friend bool operator==(const ZoomLimits&, const ZoomLimits&) = default;

 private:
  struct Unchecked {};
  constexpr ZoomLimits(Unchecked, double min, double max) : _min(min), _max(max) {}
  double _min;
  double _max;
};

inline constexpr ZoomLimits ZoomLimits::standard{ZoomLimits::Unchecked{}, 0.1, 8};

class CameraState {
 public:
  // Throws base::ArgumentError naming "position" unless it is finite, then "zoom" when it lies outside
  // the limits (or is NaN).
  CameraState(WorldPoint position, double zoom, ScreenSize viewportSize, ZoomLimits zoomLimits = ZoomLimits::standard);

  WorldPoint position() const { return _position; }
  double zoom() const { return _zoom; }
  const ScreenSize& viewportSize() const { return _viewportSize; }
  const ZoomLimits& zoomLimits() const { return _zoomLimits; }

  ScreenPoint worldToScreen(WorldPoint point) const;
  WorldPoint screenToWorld(ScreenPoint point) const;
  // The world rectangle the whole viewport shows.
  WorldRect visibleWorldBounds() const;
  // The world rectangle shown in the part of the viewport that `insets` leave uncovered.
  WorldRect visibleWorldBoundsIn(const ViewInsets& insets) const;

  // The same position and zoom in a resized view.
  CameraState withViewportSize(const ScreenSize& size) const;
  // The picture follows a screen drag of `offset`.
  CameraState panBy(ScreenOffset offset) const;
  // The zoom clamped to the limits, about `anchor` (the world point under it stays put) or else about the
  // view's centre; this camera when the clamped zoom is the current one. Throws base::ArgumentError
  // naming "newZoom" for NaN.
  CameraState zoomTo(double newZoom, std::optional<ScreenPoint> anchor = std::nullopt) const;
  // zoomTo(zoom × factor, anchor); throws base::ArgumentError naming "factor" unless it is finite and > 0.
  CameraState zoomAt(ScreenPoint anchor, double factor) const;
  // `point` at the centre of the part of the view the insets leave uncovered.
  CameraState centerOn(WorldPoint point, const ViewInsets& insets = ViewInsets::zero) const;
  // `bounds` as large as fits in the uncovered view less `padding` on each side, centred. The zoom stays
  // when there is no room or the rectangle has no width or no height. Throws base::ArgumentError naming
  // "padding" unless it is finite and >= 0.
  CameraState fitBounds(const WorldRect& bounds, const ViewInsets& insets, double padding) const;
  // The position clamped into `rect`; this camera when it already lies inside.
  CameraState constrainedTo(const WorldRect& rect) const;
  // The pan that brings `point` at least 10 % of the viewport inside each edge (zero when it is already).
  ScreenOffset panToKeep(WorldPoint point) const;
  // The screen point toward `point`, pulled onto a border 28 pixels inside the uncovered view when it
  // lies beyond it: where the marker of an off-screen ping goes.
  ScreenPoint towardEdge(WorldPoint point, const ViewInsets& insets = ViewInsets::zero) const;

  // "CameraState(position: WorldPoint(0.0, 0.0), zoom: 1.0, viewportSize: ScreenSize(0.0, 0.0),
  // zoomLimits: ZoomLimits(0.1, 8.0))"
  std::string toString() const;

  friend bool operator==(const CameraState&, const CameraState&) = default;

 private:
  WorldPoint _position;
  double _zoom;
  ScreenSize _viewportSize;
  ZoomLimits _zoomLimits;
};

std::ostream& operator<<(std::ostream& out, const ZoomLimits& limits);
std::ostream& operator<<(std::ostream& out, const CameraState& camera);

}  // namespace tabletop

template <>
struct std::hash<tabletop::ZoomLimits> {
  std::size_t operator()(const tabletop::ZoomLimits& l) const noexcept { return base::hashValues(l.min(), l.max()); }
};

template <>
struct std::hash<tabletop::CameraState> {
  std::size_t operator()(const tabletop::CameraState& c) const noexcept {
    return base::hashValues(c.position(), c.zoom(), c.viewportSize(), c.zoomLimits());
  }
};
