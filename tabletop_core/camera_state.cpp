#include "tabletop_core/camera_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

// How far inside each edge panToKeep keeps a point, as a share of the viewport.
constexpr double keepMargin = 0.1;
// How far inside the uncovered view towardEdge places its point, in pixels.
constexpr double edgeInset = 28;

WorldPoint requireFinitePosition(WorldPoint position) {
  if (!std::isfinite(position.x()) || !std::isfinite(position.y())) {
    throw base::ArgumentError("position", "must be finite", position.toString());
  }
  return position;
}

double keepOnAxis(double s, double length) {
  const double m = keepMargin * length;
  if (s < m) return m - s;
  if (s > length - m) return (length - m) - s;
  return 0;
}

}  // namespace

ZoomLimits::ZoomLimits(double min, double max) : _min(min), _max(max) {
  if (!(min > 0 && min <= max)) {
    throw base::ArgumentError("Invalid zoom limits: min " + base::formatNumber(min) + ", max " +
                              base::formatNumber(max));
  }
}

double ZoomLimits::clamp(double zoom) const { return std::clamp(zoom, _min, _max); }

std::string ZoomLimits::toString() const {
  return "ZoomLimits(" + base::formatNumber(_min) + ", " + base::formatNumber(_max) + ")";
}

CameraState::CameraState(WorldPoint position, double zoom, ScreenSize viewportSize, ZoomLimits zoomLimits)
    : _position(requireFinitePosition(position)), _zoom(zoom), _viewportSize(viewportSize), _zoomLimits(zoomLimits) {
  if (!(zoom >= zoomLimits.min() && zoom <= zoomLimits.max())) {
    throw base::ArgumentError("zoom", "outside " + zoomLimits.toString(), base::formatNumber(zoom));
  }
}

ScreenPoint CameraState::worldToScreen(WorldPoint point) const {
  return {_viewportSize.width() / 2 + (point.x() - _position.x()) * _zoom,
          _viewportSize.height() / 2 + (point.y() - _position.y()) * _zoom};
}

WorldPoint CameraState::screenToWorld(ScreenPoint point) const {
  return {_position.x() + (point.x() - _viewportSize.width() / 2) / _zoom,
          _position.y() + (point.y() - _viewportSize.height() / 2) / _zoom};
}

WorldRect CameraState::visibleWorldBounds() const {
  return WorldRect::fromCenter(_position, _viewportSize.width() / _zoom, _viewportSize.height() / _zoom);
}

WorldRect CameraState::visibleWorldBoundsIn(const ViewInsets& insets) const {
  const ScreenSize free = insets.uncovered(_viewportSize);
  return WorldRect::fromCenter(screenToWorld(insets.centerIn(_viewportSize)), free.width() / _zoom,
                               free.height() / _zoom);
}

CameraState CameraState::withViewportSize(const ScreenSize& size) const {
  return CameraState(_position, _zoom, size, _zoomLimits);
}

CameraState CameraState::panBy(ScreenOffset offset) const {
  return CameraState({_position.x() - offset.dx() / _zoom, _position.y() - offset.dy() / _zoom}, _zoom, _viewportSize,
                     _zoomLimits);
}

CameraState CameraState::zoomTo(double newZoom, std::optional<ScreenPoint> anchor) const {
  if (std::isnan(newZoom)) throw base::ArgumentError("newZoom", "must not be NaN", base::formatNumber(newZoom));
  const double z = _zoomLimits.clamp(newZoom);
  if (z == _zoom) return *this;
  if (!anchor) return CameraState(_position, z, _viewportSize, _zoomLimits);
  const WorldPoint under = screenToWorld(*anchor);
  const ScreenOffset fromCentre = *anchor - _viewportSize.center();
  return CameraState({under.x() - fromCentre.dx() / z, under.y() - fromCentre.dy() / z}, z, _viewportSize, _zoomLimits);
}

CameraState CameraState::zoomAt(ScreenPoint anchor, double factor) const {
  base::requirePositive("factor", factor);
  return zoomTo(_zoom * factor, anchor);
}

CameraState CameraState::centerOn(WorldPoint point, const ViewInsets& insets) const {
  const ScreenOffset d = insets.centerIn(_viewportSize) - _viewportSize.center();
  return CameraState({point.x() - d.dx() / _zoom, point.y() - d.dy() / _zoom}, _zoom, _viewportSize, _zoomLimits);
}

CameraState CameraState::fitBounds(const WorldRect& bounds, const ViewInsets& insets, double padding) const {
  base::requireNonNegative("padding", padding);
  const ScreenSize free = insets.uncovered(_viewportSize);
  const double availableWidth = free.width() - 2 * padding;
  const double availableHeight = free.height() - 2 * padding;
  double zoom = _zoom;
  if (availableWidth > 0 && availableHeight > 0 && bounds.width() != 0 && bounds.height() != 0) {
    zoom = _zoomLimits.clamp(std::min(availableWidth / bounds.width(), availableHeight / bounds.height()));
  }
  return CameraState(_position, zoom, _viewportSize, _zoomLimits).centerOn(bounds.center(), insets);
}

CameraState CameraState::constrainedTo(const WorldRect& rect) const {
  const double x = std::clamp(_position.x(), rect.left(), rect.right());
  const double y = std::clamp(_position.y(), rect.top(), rect.bottom());
  if (x == _position.x() && y == _position.y()) return *this;
  return CameraState({x, y}, _zoom, _viewportSize, _zoomLimits);
}

ScreenOffset CameraState::panToKeep(WorldPoint point) const {
  const ScreenPoint s = worldToScreen(point);
  return {keepOnAxis(s.x(), _viewportSize.width()), keepOnAxis(s.y(), _viewportSize.height())};
}

ScreenPoint CameraState::towardEdge(WorldPoint point, const ViewInsets& insets) const {
  const ScreenPoint c = insets.centerIn(_viewportSize);
  const ScreenSize free = insets.uncovered(_viewportSize);
  const ScreenPoint s = worldToScreen(point);
  const double hx = std::max(0.0, free.width() / 2 - edgeInset);
  const double hy = std::max(0.0, free.height() / 2 - edgeInset);
  const double dx = s.x() - c.x();
  const double dy = s.y() - c.y();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double tx = dx != 0 ? hx / std::fabs(dx) : inf;
  const double ty = dy != 0 ? hy / std::fabs(dy) : inf;
  const double t = std::min({tx, ty, 1.0});
  return {c.x() + dx * t, c.y() + dy * t};
}

std::string CameraState::toString() const {
  return "CameraState(position: " + _position.toString() + ", zoom: " + base::formatNumber(_zoom) +
         ", viewportSize: " + _viewportSize.toString() + ", zoomLimits: " + _zoomLimits.toString() + ")";
}

std::ostream& operator<<(std::ostream& out, const ZoomLimits& limits) { return out << limits.toString(); }
std::ostream& operator<<(std::ostream& out, const CameraState& camera) { return out << camera.toString(); }

}  // namespace tabletop
