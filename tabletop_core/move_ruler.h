#pragma once
// The arrow of a token move and the place of a ruler's end label, for the ruler painter.
#include <optional>
#include <span>
#include <vector>

#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

struct MoveArrow {
  std::vector<WorldPoint> path;  // the line to draw, pulled back from the tip by the head's length
  WorldPoint tip;                // where the path meets the target rectangle
  WorldPoint firstCorner;        // the two outer corners of the head
  WorldPoint secondCorner;
  friend bool operator==(const MoveArrow&, const MoveArrow&) = default;
};

class MoveRuler {
 public:
  MoveRuler() = delete;

  // The arrow that ends where the path last enters `arrowTo`, with a head 12 screen pixels long and 10
  // wide; none when the path never leaves the target or ends outside it.
  static std::optional<MoveArrow> arrow(std::span<const WorldPoint> path, const WorldRect& arrowTo, double zoom);
  // Where the segment from `a` toward `b` enters `rect`; `b` itself when `a` lies inside.
  static WorldPoint clipEnd(WorldPoint a, WorldPoint b, const WorldRect& rect);
  // The top-left corner of an end label of labelWidth × labelHeight screen pixels beside `rect`: to its
  // right, or to its left when it would pass `rightLimit`; level with its top when `beside`, else one
  // label height above it.
  static WorldPoint endLabelAt(const WorldRect& rect, bool beside, double labelHeight, double labelWidth,
                               double rightLimit, double zoom);
};

}  // namespace tabletop
