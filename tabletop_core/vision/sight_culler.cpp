#include "tabletop_core/vision/sight_culler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

// A span is widened by this much (in pseudo-angle, at most an angle's radians) before it is tested: far
// above the rounding of directions and of where a wall is cut at cell edges, far below any real gap.
constexpr double spanMargin = 1e-10;
// A closing wall counts once nodes lie farther than its farthest point by this share: the sweep's hits on
// a well-conditioned wall are off by far less.
constexpr double distanceMargin = 1e-9;
// A wall is well-conditioned when its cross product is at least this share of its farthest end's squared
// distance: then the sweep's probes along any direction it spans hit it, and at the right distance, within
// a tiny fraction of the sweep's own tolerance. Walls seen nearly edge-on are neither closing nor left out.
constexpr double conditionShare = 1e-5;
// A wider span than this (three eighths of a turn, in pseudo-angle) is never tested: near half a turn the
// side a span lies on could be mistaken.
constexpr double widestTestedSpan = 1.5;
// A wall whose box covers more cells than this is kept out of the cells and always handed out.
constexpr std::uint64_t widestWallCells = 4096;

// A direction's place round the turn as a number in [0, 4), rising with atan2(y, x): cheaper than the
// angle, and opposite directions lie 2 apart.
double pseudoAngle(double x, double y) {
  if (y >= 0) return x >= 0 ? y / (x + y) : 1 + -x / (-x + y);
  return x < 0 ? 2 + -y / (-x - y) : 3 + x / (x - y);
}

// The span of the segment from p to q (relative to the eye), swept in the direction its cross product m
// gives: from ≤ to, and to < from + 4.
void spanOf(double px, double py, double qx, double qy, double m, double& from, double& to) {
  const double a = pseudoAngle(px, py);
  const double b = pseudoAngle(qx, qy);
  from = m > 0 ? a : b;
  to = m > 0 ? b : a;
  if (to < from) to += 4;
}

// Liang–Barsky: the part of p + t·d, t in [0, 1], inside the box; false when there is none.
bool clipToBox(double px, double py, double dx, double dy, double left, double top, double right, double bottom,
               double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double coefficients[4] = {-dx, dx, -dy, dy};
  const double bounds[4] = {px - left, right - px, py - top, bottom - py};
  for (int side = 0; side < 4; ++side) {
    const double c = coefficients[side];
    const double bound = bounds[side];
    if (c == 0) {
      if (bound < 0) return false;
      continue;
    }
    const double ratio = bound / c;
    if (c < 0) {
      t0 = std::max(t0, ratio);
    } else {
      t1 = std::min(t1, ratio);
    }
  }
  return t0 <= t1;
}

// The span of a box that does not hold the eye (relative to it): between the two corners that bound it
// as seen from the eye.
void boxSpan(double left, double top, double right, double bottom, double& from, double& to) {
  struct Corners {
    double ax, ay, bx, by;
  };
  Corners c;
  if (left > 0) {
    c = top > 0      ? Corners{right, top, left, bottom}
        : bottom < 0 ? Corners{left, top, right, bottom}
                     : Corners{left, top, left, bottom};
  } else if (right < 0) {
    c = top > 0      ? Corners{left, top, right, bottom}
        : bottom < 0 ? Corners{left, bottom, right, top}
                     : Corners{right, top, right, bottom};
  } else {
    c = top > 0 ? Corners{left, top, right, top} : Corners{left, bottom, right, bottom};
  }
  spanOf(c.ax, c.ay, c.bx, c.by, c.ax * c.by - c.ay * c.bx, from, to);
}

// Asks `test(a, b)` of the pieces of a span shorter than the turn that lie in [0, 4]: the span itself, or
// both sides of the turn's start where it wraps, joined by and (`all`) or by or.
template <class Test>
bool forPieces(double from, double to, bool all, Test&& test) {
  if (from < 0) {
    from += 4;
    to += 4;
  } else if (from >= 4) {
    from -= 4;
    to -= 4;
  }
  if (to <= 4) return test(from, to);
  return all ? test(from, 4) && test(0, to - 4) : test(from, 4) || test(0, to - 4);
}

std::uint32_t cellIndex(double v, double origin, double cell, std::uint32_t count) {
  const double at = std::floor((v - origin) / cell);
  if (!(at >= 0)) return 0;
  if (at >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::uint32_t>(at);
}

}  // namespace

SightCuller::SightCuller(const std::vector<Wall>& walls, const std::vector<WorldPoint>& crossings, double cellSize)
    : _walls(walls), _cell(cellSize), _marks(walls.size(), 0) {
  if (!std::isfinite(cellSize) || cellSize <= 0) {
    throw base::ArgumentError("cellSize", "must be > 0", base::formatNumber(cellSize));
  }
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  auto extend = [&](WorldPoint p) {
    left = std::min(left, p.x());
    top = std::min(top, p.y());
    right = std::max(right, p.x());
    bottom = std::max(bottom, p.y());
  };
  for (const Wall& wall : walls) {
    extend(wall.a());
    extend(wall.b());
  }
  for (const WorldPoint p : crossings) extend(p);
  std::vector<WorldPoint> distinct = crossings;
  std::sort(distinct.begin(), distinct.end(),
            [](WorldPoint a, WorldPoint b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (!(left <= right) || !std::isfinite(right - left) || !std::isfinite(bottom - top)) {
    // No walls, or coordinates beyond any grid: every wall is handed out whole.
    for (std::uint32_t i = 0; i < walls.size(); ++i) _wide.push_back(i);
    _cellCrossings = std::move(distinct);
    return;
  }
  _left = left;
  _top = top;
  // A grid no larger than the walls call for: sparse maps over huge areas get larger cells.
  const double limit = std::max(4096.0, 16.0 * static_cast<double>(walls.size() + crossings.size()));
  auto cellsAcross = [&](double span) { return std::floor(span / _cell) + 1; };
  while (cellsAcross(right - left) * cellsAcross(bottom - top) > limit) _cell *= 2;
  _columns = static_cast<std::uint32_t>(cellsAcross(right - left));
  _rows = static_cast<std::uint32_t>(cellsAcross(bottom - top));
  const std::size_t cellCount = static_cast<std::size_t>(_columns) * _rows;

  // Every cell whose box, widened a little, the wall meets: the pieces cut from the boxes themselves then
  // cover the whole wall.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // cell, wall
  for (std::uint32_t i = 0; i < walls.size(); ++i) {
    const Wall& wall = walls[i];
    const double x0 = std::min(wall.a().x(), wall.b().x());
    const double x1 = std::max(wall.a().x(), wall.b().x());
    const double y0 = std::min(wall.a().y(), wall.b().y());
    const double y1 = std::max(wall.a().y(), wall.b().y());
    const std::uint32_t cx0 = cellIndex(x0, _left, _cell, _columns) - (cellIndex(x0, _left, _cell, _columns) > 0);
    const std::uint32_t cx1 = std::min(cellIndex(x1, _left, _cell, _columns) + 1, _columns - 1);
    const std::uint32_t cy0 = cellIndex(y0, _top, _cell, _rows) - (cellIndex(y0, _top, _cell, _rows) > 0);
    const std::uint32_t cy1 = std::min(cellIndex(y1, _top, _cell, _rows) + 1, _rows - 1);
    if (static_cast<std::uint64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1) > widestWallCells) {
      _wide.push_back(i);
      continue;
    }
    const double px = wall.a().x();
    const double py = wall.a().y();
    const double dx = wall.b().x() - px;
    const double dy = wall.b().y() - py;
    const double pad = 1e-7 * _cell;
    for (std::uint32_t cx = cx0; cx <= cx1; ++cx) {
      for (std::uint32_t cy = cy0; cy <= cy1; ++cy) {
        const double boxLeft = _left + static_cast<double>(cx) * _cell;
        const double boxTop = _top + static_cast<double>(cy) * _cell;
        double t0;
        double t1;
        if (clipToBox(px, py, dx, dy, boxLeft - pad, boxTop - pad, boxLeft + _cell + pad, boxTop + _cell + pad, t0,
                      t1)) {
          pairs.emplace_back(cx * _rows + cy, i);
        }
      }
    }
  }
  _cellWallStart.assign(cellCount + 1, 0);
  for (const auto& [cell, wall] : pairs) ++_cellWallStart[cell + 1];
  for (std::size_t c = 0; c < cellCount; ++c) _cellWallStart[c + 1] += _cellWallStart[c];
  _cellWalls.resize(pairs.size());
  {
    std::vector<std::uint32_t> fill(_cellWallStart.begin(), _cellWallStart.end() - 1);
    for (const auto& [cell, wall] : pairs) _cellWalls[fill[cell]++] = wall;
  }

  std::vector<std::uint32_t> crossingCell;
  crossingCell.reserve(distinct.size());
  _cellCrossingStart.assign(cellCount + 1, 0);
  for (const WorldPoint p : distinct) {
    const std::uint32_t cell = cellIndex(p.x(), _left, _cell, _columns) * _rows + cellIndex(p.y(), _top, _cell, _rows);
    crossingCell.push_back(cell);
    ++_cellCrossingStart[cell + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) _cellCrossingStart[c + 1] += _cellCrossingStart[c];
  _cellCrossings.assign(distinct.size(), WorldPoint(0, 0));
  {
    std::vector<std::uint32_t> fill(_cellCrossingStart.begin(), _cellCrossingStart.end() - 1);
    for (std::size_t k = 0; k < distinct.size(); ++k) _cellCrossings[fill[crossingCell[k]]++] = distinct[k];
  }

  // The quadtree of counts: level 0 the cells, each level above halves both sizes, up to one node.
  std::vector<std::uint32_t> counts(cellCount);
  for (std::size_t c = 0; c < cellCount; ++c) {
    counts[c] = (_cellWallStart[c + 1] - _cellWallStart[c]) + (_cellCrossingStart[c + 1] - _cellCrossingStart[c]);
  }
  _counts.push_back(std::move(counts));
  _levelColumns.push_back(_columns);
  _levelRows.push_back(_rows);
  while (_levelColumns.back() > 1 || _levelRows.back() > 1) {
    const std::uint32_t columns = _levelColumns.back();
    const std::uint32_t rows = _levelRows.back();
    const std::uint32_t upColumns = (columns + 1) / 2;
    const std::uint32_t upRows = (rows + 1) / 2;
    std::vector<std::uint32_t> up(static_cast<std::size_t>(upColumns) * upRows, 0);
    const std::vector<std::uint32_t>& below = _counts.back();
    for (std::uint32_t x = 0; x < columns; ++x) {
      for (std::uint32_t y = 0; y < rows; ++y) up[(x / 2) * upRows + y / 2] += below[x * rows + y];
    }
    _counts.push_back(std::move(up));
    _levelColumns.push_back(upColumns);
    _levelRows.push_back(upRows);
  }
}

SightCuller::Box SightCuller::boxOf(std::uint32_t level, std::uint32_t x, std::uint32_t y) const {
  // Edges from whole cell counts, so that neighbouring boxes share them to the bit.
  const auto edge = [&](double origin, std::uint64_t cells, double eye) {
    return origin + static_cast<double>(cells << level) * _cell - eye;
  };
  return {edge(_left, x, _eyeX), edge(_top, y, _eyeY), edge(_left, std::uint64_t{x} + 1, _eyeX),
          edge(_top, std::uint64_t{y} + 1, _eyeY)};
}

std::uint32_t SightCuller::countAt(std::uint32_t level, std::uint32_t x, std::uint32_t y) const {
  return _counts[level][static_cast<std::size_t>(x) * _levelRows[level] + y];
}

void SightCuller::offer(std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  if (x >= _levelColumns[level] || y >= _levelRows[level] || countAt(level, x, y) == 0) return;
  const auto [left, top, right, bottom] = boxOf(level, x, y);
  if (left > _reach || right < -_reach || top > _reach || bottom < -_reach) return;
  const double dx = left > 0 ? left : right < 0 ? -right : 0;
  const double dy = top > 0 ? top : bottom < 0 ? -bottom : 0;
  _front.push_back(Node{std::sqrt(dx * dx + dy * dy), level, x, y});
  std::push_heap(_front.begin(), _front.end(), [](const Node& a, const Node& b) { return a.distance > b.distance; });
}

void SightCuller::close(double from, double to) {
  auto insert = [&](double a, double b) {
    // The arcs that overlap or touch [a, b] merge with it.
    auto first = std::lower_bound(_closedArcs.begin(), _closedArcs.end(), a,
                                  [](const Arc& arc, double value) { return arc.to < value; });
    auto last = first;
    while (last != _closedArcs.end() && last->from <= b) {
      a = std::min(a, last->from);
      b = std::max(b, last->to);
      ++last;
    }
    if (first == last) {
      _closedArcs.insert(first, Arc{a, b});
      return;
    }
    // Most closing walls extend an arc: it grows in place.
    *first = Arc{a, b};
    _closedArcs.erase(first + 1, last);
  };
  if (to - from >= 4) {
    insert(0, 4);
  } else if (to > 4) {
    insert(from, 4);
    insert(0, to - 4);
  } else {
    insert(from, to);
  }
  _allClosed = _closedArcs.size() == 1 && _closedArcs[0].from <= 0 && _closedArcs[0].to >= 4;
}

bool SightCuller::closedWithin(double from, double to) const {
  auto after = std::upper_bound(_closedArcs.begin(), _closedArcs.end(), from,
                                [](double value, const Arc& arc) { return value < arc.from; });
  if (after == _closedArcs.begin()) return false;
  return std::prev(after)->to >= to;
}

bool SightCuller::closed(double from, double to) const {
  if (_closedArcs.empty()) return false;
  if (to - from >= 4) return _allClosed;
  return forPieces(from, to, true, [&](double a, double b) { return closedWithin(a, b); });
}

bool SightCuller::touches(double from, double to) const {
  if (_closedArcs.empty()) return false;
  if (to - from >= 4) return true;
  return forPieces(from, to, false, [&](double a, double b) {
    const auto arc = std::lower_bound(_closedArcs.begin(), _closedArcs.end(), a,
                                      [](const Arc& arc, double value) { return arc.to < value; });
    return arc != _closedArcs.end() && arc->from <= b;
  });
}

void SightCuller::visitCell(std::uint32_t x, std::uint32_t y, bool mayHide) {
  const std::size_t cell = static_cast<std::size_t>(x) * _rows + y;
  const auto [left, top, right, bottom] = boxOf(0, x, y);
  const WorldPoint eye(_eyeX, _eyeY);
  for (std::uint32_t k = _cellWallStart[cell]; k < _cellWallStart[cell + 1]; ++k) {
    const std::uint32_t position = _cellWalls[k];
    if (_marks[position] == _stamp) continue;
    const Wall& wall = _walls[position];
    const WallSight sight = wall.sightFrom(eye);
    if (sight == WallSight::none) {
      _marks[position] = _stamp;
      continue;
    }
    const double px = wall.a().x() - _eyeX;
    const double py = wall.a().y() - _eyeY;
    const double qx = wall.b().x() - _eyeX;
    const double qy = wall.b().y() - _eyeY;
    const double m = px * qy - py * qx;
    const double farthestSquared = std::max(px * px + py * py, qx * qx + qy * qy);
    const bool conditioned = std::abs(m) >= conditionShare * farthestSquared && m != 0;
    // The wall's own span, when its piece in this cell is the whole wall.
    double wallFrom = 0;
    double wallTo = -1;
    if (conditioned && mayHide) {
      // Only this cell's piece is judged here; the wall's other pieces are judged in their own cells.
      double ax = px;
      double ay = py;
      double bx = qx;
      double by = qy;
      const bool whole = std::min(px, qx) >= left && std::max(px, qx) <= right && std::min(py, qy) >= top &&
                         std::max(py, qy) <= bottom;
      if (!whole) {
        const double dx = qx - px;
        const double dy = qy - py;
        double t0;
        double t1;
        if (!clipToBox(px, py, dx, dy, left, top, right, bottom, t0, t1)) continue;
        ax = px + t0 * dx;
        ay = py + t0 * dy;
        bx = px + t1 * dx;
        by = py + t1 * dy;
      }
      if ((ax != 0 || ay != 0) && (bx != 0 || by != 0)) {
        double from;
        double to;
        spanOf(ax, ay, bx, by, m, from, to);
        if (to - from <= widestTestedSpan && closed(from - spanMargin, to + spanMargin)) continue;
        if (whole) {
          wallFrom = from;
          wallTo = to;
        }
      }
    }
    _marks[position] = _stamp;
    _outWalls->push_back(&wall);
    if (conditioned && sight == WallSight::normal) {
      if (wallTo < wallFrom) spanOf(px, py, qx, qy, m, wallFrom, wallTo);
      // Closings mostly come in the order they count in, so each goes in near the end of the queue.
      const Closing closing{std::sqrt(farthestSquared) * (1 + distanceMargin), wallFrom, wallTo};
      _pending.push_back(closing);
      std::size_t at = _pending.size() - 1;
      for (; at > _pendingHead && _pending[at - 1].after > closing.after; --at) _pending[at] = _pending[at - 1];
      _pending[at] = closing;
    }
  }
  for (std::uint32_t k = _cellCrossingStart[cell]; k < _cellCrossingStart[cell + 1]; ++k) {
    const WorldPoint p = _cellCrossings[k];
    const double rx = p.x() - _eyeX;
    const double ry = p.y() - _eyeY;
    if (std::abs(rx) > _reach || std::abs(ry) > _reach) continue;
    if (mayHide && (rx != 0 || ry != 0)) {
      const double at = pseudoAngle(rx, ry);
      if (closed(at - spanMargin, at + spanMargin)) continue;
    }
    _outCrossings->push_back(p);
  }
}

void SightCuller::cull(WorldPoint eye, double reach, std::vector<const Wall*>& walls,
                       std::vector<WorldPoint>& crossings) {
  walls.clear();
  crossings.clear();
  _eyeX = eye.x();
  _eyeY = eye.y();
  _reach = reach;
  _outWalls = &walls;
  _outCrossings = &crossings;
  if (_stamp >= std::numeric_limits<std::int32_t>::max()) {
    std::ranges::fill(_marks, 0);
    _stamp = 0;
  }
  ++_stamp;
  for (const std::uint32_t position : _wide) {
    const Wall& wall = _walls[position];
    if (wall.sightFrom(eye) != WallSight::none) walls.push_back(&wall);
  }
  if (_columns == 0) {
    for (const WorldPoint p : _cellCrossings) {
      if (std::abs(p.x() - _eyeX) <= reach && std::abs(p.y() - _eyeY) <= reach) crossings.push_back(p);
    }
    return;
  }
  _front.clear();
  _pending.clear();
  _pendingHead = 0;
  _closedArcs.clear();
  _allClosed = false;
  offer(static_cast<std::uint32_t>(_counts.size() - 1), 0, 0);
  const auto nearer = [](const Node& a, const Node& b) { return a.distance > b.distance; };
  while (!_front.empty()) {
    std::pop_heap(_front.begin(), _front.end(), nearer);
    const Node node = _front.back();
    _front.pop_back();
    for (; _pendingHead < _pending.size() && _pending[_pendingHead].after < node.distance; ++_pendingHead) {
      close(_pending[_pendingHead].from, _pending[_pendingHead].to);
    }
    // Everything still to come lies behind the closed turn.
    if (_allClosed) break;
    bool mayHide = false;
    if (node.distance > 0) {
      const auto [left, top, right, bottom] = boxOf(node.level, node.x, node.y);
      double from;
      double to;
      boxSpan(left, top, right, bottom, from, to);
      const bool tested = to - from <= widestTestedSpan;
      if (tested && closed(from - spanMargin, to + spanMargin)) continue;
      // A cell whose span meets no closed direction hides nothing in it.
      mayHide = !tested || touches(from - spanMargin, to + spanMargin);
    }
    if (node.level == 0) {
      visitCell(node.x, node.y, mayHide);
      continue;
    }
    const std::uint32_t level = node.level - 1;
    for (std::uint32_t i = 0; i < 2; ++i) {
      for (std::uint32_t j = 0; j < 2; ++j) offer(level, 2 * node.x + i, 2 * node.y + j);
    }
  }
}

}  // namespace tabletop
