#include "tabletop_core/covered_cells.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tabletop {

namespace {

// Half a cell less a relative 1e-9, so that rounding cannot drop a cell that is cut exactly in half.
constexpr double halfCellShare = 0.5 * 0.999999999;

enum class Edge { left, right, top, bottom };

bool insideOf(Edge edge, double e, WorldPoint p) {
  switch (edge) {
    case Edge::left:
      return p.x() >= e;
    case Edge::right:
      return p.x() <= e;
    case Edge::top:
      return p.y() >= e;
    case Edge::bottom:
      return p.y() <= e;
  }
  return false;
}

WorldPoint crossing(Edge edge, double e, WorldPoint a, WorldPoint b) {
  if (edge == Edge::left || edge == Edge::right) return {e, a.y() + (b.y() - a.y()) * (e - a.x()) / (b.x() - a.x())};
  return {a.x() + (b.x() - a.x()) * (e - a.y()) / (b.y() - a.y()), e};
}

// One Sutherland–Hodgman pass against one edge of the clip rectangle.
void clipPass(Edge edge, double e, const std::vector<WorldPoint>& in, std::vector<WorldPoint>& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const WorldPoint current = in[i];
    const WorldPoint previous = in[i == 0 ? in.size() - 1 : i - 1];
    const bool currentInside = insideOf(edge, e, current);
    const bool previousInside = insideOf(edge, e, previous);
    if (currentInside) {
      if (!previousInside) out.push_back(crossing(edge, e, previous, current));
      out.push_back(current);
    } else if (previousInside) {
      out.push_back(crossing(edge, e, previous, current));
    }
  }
}

// Clips `polygon` to the rectangle in place, left, right, top and bottom edge in turn; false once a pass
// leaves nothing.
bool clipTo(const WorldRect& rect, std::vector<WorldPoint>& polygon, std::vector<WorldPoint>& scratch) {
  const std::pair<Edge, double> passes[] = {
      {Edge::left, rect.left()}, {Edge::right, rect.right()}, {Edge::top, rect.top()}, {Edge::bottom, rect.bottom()}};
  for (const auto& [edge, e] : passes) {
    clipPass(edge, e, polygon, scratch);
    polygon.swap(scratch);
    if (polygon.empty()) return false;
  }
  return true;
}

double area(const std::vector<WorldPoint>& polygon) {
  double twice = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const WorldPoint a = polygon[i];
    const WorldPoint b = polygon[(i + 1) % polygon.size()];
    twice += a.x() * b.y() - b.x() * a.y();
  }
  return std::fabs(twice / 2);
}

}  // namespace

std::vector<GridCell> coveredCells(std::span<const WorldPoint> outline, const GridGeometry& geometry) {
  if (outline.size() < 4) return {};
  const WorldRect box = *WorldRect::around(outline);
  const std::vector<WorldPoint> ring(outline.begin(), outline.end() - 1);
  const double threshold = geometry.cellSize() * geometry.cellSize() * halfCellShare;

  std::vector<GridCell> covered;
  std::vector<WorldPoint> clipped;
  std::vector<WorldPoint> scratch;
  for (const GridCell cell : geometry.cellsInRect(box)) {
    clipped = ring;
    if (clipTo(geometry.cellBounds(cell), clipped, scratch) && area(clipped) >= threshold) covered.push_back(cell);
  }
  return covered;
}

}  // namespace tabletop
