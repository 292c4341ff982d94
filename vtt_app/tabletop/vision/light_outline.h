#pragma once
// A light's lit outline: its sight polygon cut to the light's circle, or to a cone of it, with round edges
// drawn as true arcs. The sight polygon is star-shaped round the light (its corners go round it by angle),
// and so are the circle and the cone about the same centre, so the cut is a walk round the corners rather
// than a general path intersection.
//
//   QPainterPath lit = lightOutline(polygon, glow.rotation() - glow.angle() / 2, glow.angle());
#include <QPainterPath>

#include "tabletop_core/vision/visibility_polygon.h"

namespace app {

// `polygon` within its own radius of its origin and, for a `sweep` under 360, within the cone that starts
// `from` degrees and sweeps `sweep` degrees, both from +x towards +y. Empty for fewer than three corners or
// a sweep of 0 or less.
QPainterPath lightOutline(const tabletop::VisibilityPolygon& polygon, double from = 0, double sweep = 360);

}  // namespace app
