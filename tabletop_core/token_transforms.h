#pragma once
// Pure functions from a pointer gesture or an arrow key to new tokens. The gesture controller calls them on
// every pointer event and keeps the results as previews until the gesture ends in a commit.
//
//   TokenModel turned = TokenTransforms::rotate(token, pointer, snapping ? 15 : 0);
//   TokenModel sized = TokenTransforms::resize(token, pointer, shift, snapping, grid.cellSize());
//   auto targets = TokenSteps::step(selected, grid, 1, 0, &index);  // none when a wall blocks the step
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

struct TokenTransforms {
  TokenTransforms() = delete;

  // Sizes in cells a token may have.
  static constexpr double maxCells = 20;
  static constexpr double minSnappedCells = 0.5;
  static constexpr double minFreeCells = 0.25;

  // A gesture's result carried over to `token` (the newest version of the gestured one): the position for
  // a move, the position and size for a resize, the rotation for a rotate. Throws base::ArgumentError
  // "kind" "is not a gesture" for any other kind.
  static TokenModel applyGesture(TokenCommitKind kind, const TokenModel& token, const TokenModel& gestured);
  // Turned so that its top faces `toward`, in multiples of `step` degrees when step > 0; the very same
  // token when `toward` is its centre.
  static TokenModel rotate(const TokenModel& token, WorldPoint toward, double step);
  // Resized by dragging the resize handle to `corner`, its top-left corner staying put in its own frame.
  static TokenModel resize(const TokenModel& token, WorldPoint corner, bool keepAspect, bool snap, double cellSize);
  // A legal size in cells: with snapping whole cells or half a cell, else at least a quarter cell; never
  // above 20.
  static double quantizeSize(bool snap, double cells);
  // Where the token's centre goes when dropped at `point`: snapped to the grid for its footprint as it lies
  // there, unless `snap` is false or the grid does not snap.
  static WorldPoint snapCenter(const TokenModel& token, WorldPoint point, const GridConfiguration& grid,
                               bool snap = true);
  // The size in cells of a prop placed from a picture side of `pixels` (none: 1), clamped to 1 ... 20.
  static double cellsFor(std::optional<std::int64_t> pixels, double cellSize);
};

struct TokenSteps {
  TokenSteps() = delete;

  // Where one arrow-key step of dx, dy cells takes a token: from its snapped centre on the token layer,
  // from its own position on the map and overhead layers.
  static WorldPoint target(const TokenModel& token, const GridConfiguration& grid, int dx, int dy);
  // The targets of a step of several tokens, by id in the tokens' order; none when a wall blocks the leg of
  // any token on the token layer. Without a wall index nothing is blocked.
  static std::optional<std::vector<std::pair<std::string, WorldPoint>>> step(std::span<const TokenModel> tokens,
                                                                             const GridConfiguration& grid, int dx,
                                                                             int dy, WallIndex* walls);
};

}  // namespace tabletop
