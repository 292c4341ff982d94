#include "tabletop_core/token_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace tabletop {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

WorldOffset unturned(WorldOffset d, double cos, double sin) {
  return {d.dx() * cos + d.dy() * sin, -d.dx() * sin + d.dy() * cos};
}

}  // namespace

WorldOffset turnedOffset(WorldPoint center, double rotation, WorldPoint point) {
  const double theta = radians(rotation);
  return unturned(point - center, std::cos(theta), std::sin(theta));
}

TokenGeometry::TokenGeometry(TokenModel token, double cellSize)
    : _token(std::move(token)),
      _cellSize(cellSize),
      _halfWidth(_token.width() * cellSize / 2),
      _halfHeight(_token.height() * cellSize / 2),
      _cos(std::cos(radians(_token.rotation()))),
      _sin(std::sin(radians(_token.rotation()))) {}

WorldPoint TokenGeometry::toWorld(WorldOffset o) const {
  return _token.position() + WorldOffset(o.dx() * _cos - o.dy() * _sin, o.dx() * _sin + o.dy() * _cos);
}

WorldOffset TokenGeometry::toLocal(WorldPoint point) const { return unturned(point - _token.position(), _cos, _sin); }

std::array<WorldPoint, 4> TokenGeometry::corners() const {
  return {toWorld({-_halfWidth, -_halfHeight}), toWorld({_halfWidth, -_halfHeight}), toWorld({_halfWidth, _halfHeight}),
          toWorld({-_halfWidth, _halfHeight})};
}

WorldRect TokenGeometry::bounds() const {
  const std::array<WorldPoint, 4> c = corners();
  return *WorldRect::around(c);
}

bool TokenGeometry::isQuarterTurned() const {
  double half = std::fmod(_token.rotation(), 180.0);
  if (half < 0) half += 180;
  return std::abs(half - 90) < 1e-6;
}

double TokenGeometry::gridWidth() const { return isQuarterTurned() ? _token.height() : _token.width(); }
double TokenGeometry::gridHeight() const { return isQuarterTurned() ? _token.width() : _token.height(); }

std::string name(TokenHandle handle) { return handle == TokenHandle::resize ? "resize" : "rotate"; }
std::string toString(TokenHandle handle) { return "TokenHandle." + name(handle); }
std::ostream& operator<<(std::ostream& out, TokenHandle handle) { return out << toString(handle); }

WorldPoint TokenHandles::resize() const { return _geometry.toWorld({_geometry.halfWidth(), _geometry.halfHeight()}); }

WorldPoint TokenHandles::rotateStem() const { return _geometry.toWorld({0, -_geometry.halfHeight()}); }

WorldPoint TokenHandles::rotate() const {
  return _geometry.toWorld({0, -_geometry.halfHeight() - rotateReach / _zoom});
}

bool TokenHandles::usable() const {
  const TokenModel& token = _geometry.token();
  const double c = _geometry.cellSize();
  return std::min(token.width() * c, token.height() * c) * _zoom >= minimumSide;
}

std::optional<TokenHandle> TokenHandles::handleAt(WorldPoint point) const {
  if (!usable()) return std::nullopt;
  const double reach = pickRadius / _zoom;
  if (point.distanceTo(rotate()) <= reach) return TokenHandle::rotate;
  if (point.distanceTo(resize()) <= reach) return TokenHandle::resize;
  return std::nullopt;
}

}  // namespace tabletop
