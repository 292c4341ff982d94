#pragma once
// The grid cells a spell-area template covers, for shading them on a square grid.
#include <span>
#include <vector>

#include "tabletop_core/grid_cell.h"
#include "tabletop_core/grid_geometry.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// The cells of `geometry` that the closed `outline` covers by at least half (a cell cut exactly in half
// counts), row by row from the top. An outline of fewer than 4 points covers nothing.
std::vector<GridCell> coveredCells(std::span<const WorldPoint> outline, const GridGeometry& geometry);

}  // namespace tabletop
