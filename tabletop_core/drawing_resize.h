#pragma once
// Resizing a drawing by dragging a corner of its box.
#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_geometry.h"
#include "tabletop_core/rect_edit.h"

namespace tabletop {

class DrawingResize {
 public:
  DrawingResize() = delete;

  // The box the resize handles sit on: a note's text box, else the bounding box of all the points.
  static WorldRect resizeBox(const Drawing& drawing);
  // The drawing after `corner` of its resize box is dragged to `target`, snapped to `geometry` when one is
  // given, never smaller than `minSize` world units. A note keeps its proportions (its text scales with the
  // box) and never snaps. Another drawing keeps them when `keepAspect` is set and neither side is thinner
  // than `minSize`; a thin side (a straight horizontal or vertical line) keeps its extent.
  static Drawing resized(const Drawing& drawing, RectCorner corner, WorldPoint target, const GridGeometry* geometry,
                         bool keepAspect, double minSize);
};

}  // namespace tabletop
