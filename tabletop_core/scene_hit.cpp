#include "tabletop_core/scene_hit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "tabletop_core/shape_outline.h"
#include "tabletop_core/token_geometry.h"

namespace tabletop {

namespace {

constexpr double edgeSlack = 1e-9;

std::optional<PickKind> pickKindOf(const TokenModel& token) {
  switch (token.layer()) {
    case SceneLayer::token:
      return PickKind::tokens;
    case SceneLayer::map:
    case SceneLayer::overhead:
      return PickKind::props;
    default:
      return std::nullopt;
  }
}

// The first sort key: token-layer tokens, overhead tokens, drawings, map-layer tokens.
int hitClass(const TokenModel& token) {
  switch (token.layer()) {
    case SceneLayer::token:
      return 0;
    case SceneLayer::overhead:
      return 1;
    default:
      return 3;
  }
}
constexpr int drawingClass = 2;

bool accepts(const DrawingFilter& filter, const Drawing& drawing) { return !filter || filter(drawing); }

bool layerShown(const std::optional<std::set<SceneLayer>>& layers, SceneLayer layer) {
  return !layers || layers->contains(layer);
}

struct Ranked {
  int hitClass;
  std::int64_t z;
  std::ptrdiff_t recency;
  std::size_t index;
  std::size_t slot;  // in the unsorted hits
};

bool tokenHit(const TokenModel& token, WorldPoint point, double cellSize) {
  const WorldOffset local = turnedOffset(token.position(), token.rotation(), point);
  return std::abs(local.dx()) <= token.width() * cellSize / 2 + edgeSlack &&
         std::abs(local.dy()) <= token.height() * cellSize / 2 + edgeSlack;
}

bool inGrownBounds(const Drawing& drawing, WorldPoint point, double tolerance) {
  const WorldRect& b = drawing.bounds();
  return point.x() >= b.left() - tolerance && point.x() <= b.right() + tolerance && point.y() >= b.top() - tolerance &&
         point.y() <= b.bottom() + tolerance;
}

bool meets(const WorldRect& a, const WorldRect& b) {
  return !(a.left() > b.right() || a.right() < b.left() || a.top() > b.bottom() || a.bottom() < b.top());
}

bool reachesInto(const Drawing& drawing, const WorldRect& box) {
  if (!meets(drawing.bounds(), box)) return false;
  if (drawing.kind() == DrawingKind::text) return true;
  if (drawing.solid()) {
    const std::optional<Polyline>& region = drawing.region();
    if (!region) return true;
    if (std::ranges::any_of(*region, [&](WorldPoint p) { return box.contains(p); })) return true;
    const std::array<WorldPoint, 4> corners{WorldPoint(box.left(), box.top()), WorldPoint(box.right(), box.top()),
                                            WorldPoint(box.right(), box.bottom()),
                                            WorldPoint(box.left(), box.bottom())};
    if (std::ranges::any_of(corners, [&](WorldPoint c) { return insidePolygon(*region, c); })) return true;
  }
  for (const Polyline& stroke : drawing.strokes()) {
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      if (box.contains(stroke[i])) return true;
      if (i > 0 && segmentCrossesRect(stroke[i - 1], stroke[i], box)) return true;
    }
  }
  return false;
}

}  // namespace

std::string name(PickKind kind) {
  switch (kind) {
    case PickKind::tokens:
      return "tokens";
    case PickKind::props:
      return "props";
    case PickKind::drawings:
      return "drawings";
  }
  return "";
}
std::string toString(PickKind kind) { return "PickKind." + name(kind); }
std::ostream& operator<<(std::ostream& out, PickKind kind) { return out << toString(kind); }

const std::string& hitId(const SceneHit& hit) {
  return std::visit([](const auto& h) -> const std::string& { return h.id(); }, hit);
}

std::string toString(const SceneHit& hit) {
  return std::visit([](const auto& h) { return h.toString(); }, hit);
}

std::ostream& operator<<(std::ostream& out, const TokenHit& hit) { return out << hit.toString(); }
std::ostream& operator<<(std::ostream& out, const DrawingHit& hit) { return out << hit.toString(); }

std::vector<SceneHit> hitTestScene(const SceneModel& scene, WorldPoint point, const DrawingFilter& filter,
                                   const std::set<PickKind>& kinds, double tolerance, const HitOptions& options) {
  const double cellSize = scene.grid().cellSize();
  std::vector<Ranked> ranked;
  std::vector<SceneHit> found;
  std::size_t index = 0;
  for (const TokenModel& token : scene.tokens()) {
    const std::size_t at = index++;
    const std::optional<PickKind> kind = pickKindOf(token);
    if (!kind || !kinds.contains(*kind) || !layerShown(options.visibleLayers, token.layer())) continue;
    if (!tokenHit(token, point, cellSize)) continue;
    ranked.push_back({hitClass(token), token.z(), options.selection.recency(token.id()), at, found.size()});
    found.emplace_back(TokenHit(token));
  }
  if (kinds.contains(PickKind::drawings) && layerShown(options.visibleLayers, SceneLayer::drawing)) {
    const std::vector<Drawing>& drawings = *scene.drawings();
    for (std::size_t i = 0; i < drawings.size(); ++i) {
      const Drawing& drawing = drawings[i];
      // The cached bounds reject almost everything before the filter or the drawing's own pick test runs.
      if (!inGrownBounds(drawing, point, tolerance) || !accepts(filter, drawing)) continue;
      if (!drawing.hit(point, tolerance)) continue;
      ranked.push_back({drawingClass, 0, options.selection.recency(drawing.id()), i, found.size()});
      found.emplace_back(DrawingHit(drawing));
    }
  }
  std::ranges::sort(ranked, [](const Ranked& a, const Ranked& b) {
    if (a.hitClass != b.hitClass) return a.hitClass < b.hitClass;
    if (a.hitClass != drawingClass && a.z != b.z) return a.z > b.z;
    if (a.recency != b.recency) return a.recency > b.recency;
    return a.index > b.index;
  });
  std::vector<SceneHit> hits;
  hits.reserve(ranked.size());
  for (const Ranked& r : ranked) hits.push_back(std::move(found[r.slot]));
  return hits;
}

std::vector<SceneHit> sceneInBox(const SceneModel& scene, WorldPoint a, WorldPoint b, const DrawingFilter& filter,
                                 const std::set<PickKind>& kinds, const std::set<SceneLayer>& layers) {
  const WorldRect box = WorldRect::fromPoints(a, b);
  std::vector<SceneHit> hits;
  for (const TokenModel& token : scene.tokens()) {
    const std::optional<PickKind> kind = pickKindOf(token);
    if (kind && kinds.contains(*kind) && layers.contains(token.layer()) && box.contains(token.position())) {
      hits.emplace_back(TokenHit(token));
    }
  }
  if (kinds.contains(PickKind::drawings) && layers.contains(SceneLayer::drawing)) {
    for (const Drawing& drawing : *scene.drawings()) {
      if (accepts(filter, drawing) && reachesInto(drawing, box)) hits.emplace_back(DrawingHit(drawing));
    }
  }
  return hits;
}

bool segmentCrossesRect(WorldPoint p0, WorldPoint p1, const WorldRect& rect) {
  const WorldOffset d = p1 - p0;
  const std::array<std::pair<double, double>, 4> sides{{
      {-d.dx(), p0.x() - rect.left()},
      {d.dx(), rect.right() - p0.x()},
      {-d.dy(), p0.y() - rect.top()},
      {d.dy(), rect.bottom() - p0.y()},
  }};
  double t0 = 0;
  double t1 = 1;
  for (const auto& [p, q] : sides) {
    if (p == 0) {
      if (q < 0) return false;
      continue;
    }
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  return true;
}

}  // namespace tabletop
