/*
 * Works out where pointer drags and arrow keys take a token, returning new tokens or points and
 * leaving the given token as it was. Sizes are in cells and positions in world units, with the
 * cell size converting between them. Gesture results are built with copyWith, so they pass the
 * token's own checks and a non-finite result throws.
 */
#include "tabletop_core/token_transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "tabletop_core/token_geometry.h"
#include "tabletop_core/vision/movement.h"

namespace tabletop {

TokenModel TokenTransforms::applyGesture(TokenCommitKind kind, const TokenModel& token, const TokenModel& gestured) {
  switch (kind) {
    case TokenCommitKind::move:
      // Takes just the gestured fields, so changes made to the token during the drag, such as lost
      // hit points, are kept.
      return token.copyWith({.position = gestured.position()});
    case TokenCommitKind::resize:
      return token.copyWith({.position = gestured.position(), .width = gestured.width(), .height = gestured.height()});
    case TokenCommitKind::rotate:
      return token.copyWith({.rotation = gestured.rotation()});
    default:
      throw base::ArgumentError("kind", "is not a gesture", toString(kind));
  }
}

TokenModel TokenTransforms::rotate(const TokenModel& token, WorldPoint toward, double step) {
  const WorldOffset d = toward - token.position();
  // At the centre there is no direction to face.
  if (d.dx() == 0 && d.dy() == 0) return token;
  // atan2 gives 0 for a point to the right, while a token at rotation 0 faces up, hence the 90: a
  // pointer to the right gives 90.
  double angle = std::atan2(d.dy(), d.dx()) * 180 / std::numbers::pi + 90;
  if (step > 0) angle = std::round(angle / step) * step;
  return token.copyWith({.rotation = angle});
}

TokenModel TokenTransforms::resize(const TokenModel& token, WorldPoint corner, bool keepAspect, bool snap,
                                   double cellSize) {
  const TokenGeometry g(token, cellSize);
  const double w = token.width();
  const double h = token.height();
  const WorldOffset topLeft(-g.halfWidth(), -g.halfHeight());
  // Measured in the token's own frame, so dragging works alike at any rotation.
  const WorldOffset reach = g.toLocal(corner) - topLeft;
  double nw = reach.dx() / cellSize;
  double nh = reach.dy() / cellSize;
  if (keepAspect) {
    // The larger ratio wins: a 2x1 token dragged to 3x2 has ratios 1.5 and 2 and becomes 4x2.
    const double k = std::max(nw / w, nh / h);
    nw = w * k;
    nh = h * k;
  }
  nw = quantizeSize(snap, nw);
  nh = quantizeSize(snap, nh);
  const WorldPoint fixed = g.toWorld(topLeft);
  // Half the new size, turned into world space, leads from the fixed corner to the new centre.
  const WorldPoint center = fixed + (g.toWorld({nw * cellSize / 2, nh * cellSize / 2}) - token.position());
  return token.copyWith({.position = center, .width = nw, .height = nh});
}

double TokenTransforms::quantizeSize(bool snap, double cells) {
  if (snap) {
    // 0.75 is midway between half a cell and one: 0.7 gives 0.5, 0.8 gives 1.
    const double whole = cells >= 0.75 ? std::round(cells) : minSnappedCells;
    return std::clamp(whole, minSnappedCells, maxCells);
  }
  if (cells < minFreeCells) return minFreeCells;
  return std::min(cells, maxCells);
}

WorldPoint TokenTransforms::snapCenter(const TokenModel& token, WorldPoint point, const GridConfiguration& grid,
                                       bool snap) {
  if (!snap || !grid.snap()) return point;
  const TokenGeometry g(token, grid.cellSize());
  return grid.geometry().snapCenter(point, g.gridWidth(), g.gridHeight());
}

double TokenTransforms::cellsFor(std::optional<std::int64_t> pixels, double cellSize) {
  if (!pixels) return 1;
  return std::clamp(static_cast<double>(*pixels) / cellSize, 1.0, maxCells);
}

WorldPoint TokenSteps::target(const TokenModel& token, const GridConfiguration& grid, int dx, int dy) {
  const double c = grid.cellSize();
  const WorldPoint from = token.layer() == SceneLayer::token
                              ? TokenTransforms::snapCenter(token, token.position(), grid)
                              : token.position();
  return from + WorldOffset(dx * c, dy * c);
}

std::optional<std::vector<std::pair<std::string, WorldPoint>>> TokenSteps::step(std::span<const TokenModel> tokens,
                                                                                const GridConfiguration& grid, int dx,
                                                                                int dy, WallIndex* walls) {
  std::vector<std::pair<std::string, WorldPoint>> targets;
  targets.reserve(tokens.size());
  for (const TokenModel& token : tokens) {
    const WorldPoint to = target(token, grid, dx, dy);
    // The leg starts at the actual position, not the snapped centre. One blocked token cancels the
    // step for the whole group.
    if (walls && token.layer() == SceneLayer::token && Movement::legBlocked(token.position(), to, *walls)) {
      return std::nullopt;
    }
    targets.emplace_back(token.id(), to);
  }
  return targets;
}

}  // namespace tabletop
