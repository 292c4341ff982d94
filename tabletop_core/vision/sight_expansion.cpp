#include "tabletop_core/vision/sight_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tabletop {

namespace {

// Crossing edge `edge` of `triangle` with the window of directions from vertex `low` to vertex `high`
// (by increasing angle), `limited` limited walls passed so far.
struct ExpansionPass {
  std::uint32_t triangle;
  std::uint32_t edge;
  std::uint32_t low;
  std::uint32_t high;
  std::uint32_t limited;
};

// Where one window ends: on a wall that stops it, or on an edge wholly outside the square (the cut to the
// square replaces that one). The line is relative to the eye; `line` tells runs on one wall apart.
struct ExpansionPiece {
  std::uint32_t low;
  std::uint32_t high;
  double x1;
  double y1;
  double x2;
  double y2;
  std::int64_t line;
};

struct ExpansionScratch {
  std::vector<ExpansionPass> passes;
  std::vector<ExpansionPiece> pieces;
  std::vector<std::uint32_t> star;
  std::vector<ExpansionPass> starts;
  std::vector<double> outline;  // x, y pairs relative to the eye
  std::vector<double> clipped;
};

ExpansionScratch& expansionScratch() {
  thread_local ExpansionScratch instance;
  return instance;
}

// A number that grows with atan2(y, x) over (−π, π], without trigonometry; y = −0 on the negative x
// axis is −π, as atan2 has it.
double pseudoAngle(double x, double y) {
  const double sum = std::abs(x) + std::abs(y);
  const double d = sum == 0 ? 0 : y / sum;
  if (x >= 0) return d;
  return std::signbit(y) ? -2 - d : 2 - d;
}

bool nearCoordinate(double first, double second) {
  return std::abs(first - second) <= (std::abs(first) + 1) * 1e-9;
}

class SightExpansion {
 public:
  SightExpansion(WorldPoint eye, const WallTriangulation& mesh, const std::vector<Wall>& walls, double h,
                 ExpansionScratch& s)
      : _eye(eye), _ex(eye.x()), _ey(eye.y()), _mesh(mesh), _walls(walls), _h(h), _s(s) {}

  bool run(std::vector<double>& corners);

 private:
  double rx(std::uint32_t v) const { return _mesh.x(v) - _ex; }
  double ry(std::uint32_t v) const { return _mesh.y(v) - _ey; }
  // Positive when w lies counter-clockwise in angle from v, seen from the eye.
  double turn(std::uint32_t v, std::uint32_t w) const { return rx(v) * ry(w) - ry(v) * rx(w); }
  bool gatherStarts();
  // Crosses the pass's edge, or ends its window there.
  void pass(const ExpansionPass& p);
  void addPiece(const ExpansionPass& p, double x1, double y1, double x2, double y2, std::int64_t line) {
    _s.pieces.push_back({p.low, p.high, x1, y1, x2, y2, line});
  }
  // Adds where the ray through vertex v meets the piece's line; false, adding nothing, when they are
  // parallel.
  bool addCorner(std::uint32_t v, const ExpansionPiece& piece);
  void buildOutline();
  void clipToSquare();

  WorldPoint _eye;
  double _ex;
  double _ey;
  const WallTriangulation& _mesh;
  const std::vector<Wall>& _walls;
  double _h;
  ExpansionScratch& _s;
};

bool SightExpansion::gatherStarts() {
  _s.star.clear();
  _s.starts.clear();
  const std::int32_t located = _mesh.locate(_eye);
  if (located < 0) return false;
  _s.star.push_back(static_cast<std::uint32_t>(located));
  // Every triangle whose closed area holds the eye: more than one when the eye is on an edge or a vertex.
  // Their edges facing the eye start the walk; edges through the eye are seen edge-on and hide nothing.
  for (std::size_t i = 0; i < _s.star.size(); ++i) {
    const std::uint32_t t = _s.star[i];
    for (std::uint32_t e = 0; e < 3; ++e) {
      const std::uint32_t a = _mesh.corner(t, static_cast<int>(e));
      const std::uint32_t b = _mesh.corner(t, static_cast<int>((e + 1) % 3));
      const double facing = turn(a, b);
      if (facing > 0) {
        _s.starts.push_back({t, e, a, b, 0});
        continue;
      }
      if (facing < 0) return false;  // rounding puts the eye outside a triangle that holds it
      const std::int32_t across = _mesh.neighbour(t, static_cast<int>(e));
      if (across < 0) return false;
      const auto next = static_cast<std::uint32_t>(across);
      if (std::find(_s.star.begin(), _s.star.end(), next) != _s.star.end()) continue;
      if (_s.star.size() >= 64) return false;
      _s.star.push_back(next);
    }
  }
  if (_s.star.size() > 1) {
    std::sort(_s.starts.begin(), _s.starts.end(), [&](const ExpansionPass& p, const ExpansionPass& q) {
      return pseudoAngle(rx(p.low), ry(p.low)) < pseudoAngle(rx(q.low), ry(q.low));
    });
  }
  return !_s.starts.empty();
}

void SightExpansion::pass(const ExpansionPass& p) {
  const auto t = p.triangle;
  const auto k = static_cast<int>(p.edge);
  std::uint32_t limited = p.limited;
  if (_mesh.walled(t, k)) {
    std::int64_t stop = -1;
    std::int64_t lastLimited = -1;
    for (const std::uint32_t position : _mesh.wallsAlong(t, k)) {
      const Wall& wall = _walls[position];
      const WallSight sight = wall.sightFrom(_eye);
      if (sight == WallSight::none) continue;
      const double ax = wall.a().x() - _ex;
      const double ay = wall.a().y() - _ey;
      const double bx = wall.b().x() - _ex;
      const double by = wall.b().y() - _ey;
      if (ax * by - ay * bx == 0) continue;  // on a line through the eye: edge-on
      if (sight == WallSight::normal) {
        stop = position;
        break;
      }
      ++limited;
      lastLimited = position;
    }
    if (stop < 0 && limited >= 2) stop = lastLimited;
    if (stop >= 0) {
      const Wall& wall = _walls[static_cast<std::size_t>(stop)];
      addPiece(p, wall.a().x() - _ex, wall.a().y() - _ey, wall.b().x() - _ex, wall.b().y() - _ey, stop);
      return;
    }
  }
  const std::uint32_t from = _mesh.corner(t, k);
  const std::uint32_t to = _mesh.corner(t, (k + 1) % 3);
  const double fx = rx(from);
  const double fy = ry(from);
  const double tx = rx(to);
  const double ty = ry(to);
  const std::int32_t across = _mesh.neighbour(t, k);
  const double h = _h;
  // Beyond an edge wholly outside the square nothing can show: the cut to the square ends the window.
  if (across < 0 || (fx > h && tx > h) || (fx < -h && tx < -h) || (fy > h && ty > h) || (fy < -h && ty < -h)) {
    addPiece(p, fx, fy, tx, ty, -1 - static_cast<std::int64_t>(3 * t + p.edge));
    return;
  }
  // Into the triangle across: its edge `entry` runs from the window's high side to its low side, and its
  // third corner splits the window between the two edges beyond.
  const auto next = static_cast<std::uint32_t>(across);
  const auto entry = static_cast<std::uint32_t>(_mesh.neighbourEdge(t, k));
  const std::uint32_t lowEdge = (entry + 1) % 3;
  const std::uint32_t highEdge = (entry + 2) % 3;
  const std::uint32_t apex = _mesh.corner(next, static_cast<int>(highEdge));
  const bool pastLow = turn(p.low, apex) > 0;
  const bool beforeHigh = turn(apex, p.high) > 0;
  if (pastLow && beforeHigh) {
    // The low part is walked first, so the pieces come out by increasing angle.
    _s.passes.push_back({next, highEdge, apex, p.high, limited});
    _s.passes.push_back({next, lowEdge, p.low, apex, limited});
  } else if (!pastLow) {
    _s.passes.push_back({next, highEdge, p.low, p.high, limited});
  } else {
    _s.passes.push_back({next, lowEdge, p.low, p.high, limited});
  }
}

bool SightExpansion::addCorner(std::uint32_t v, const ExpansionPiece& piece) {
  const double vx = rx(v);
  const double vy = ry(v);
  // A wall's own end is its corner exactly.
  if ((vx == piece.x1 && vy == piece.y1) || (vx == piece.x2 && vy == piece.y2)) {
    _s.outline.push_back(vx);
    _s.outline.push_back(vy);
    return true;
  }
  const double sx = piece.x2 - piece.x1;
  const double sy = piece.y2 - piece.y1;
  const double denominator = vx * sy - vy * sx;
  if (denominator == 0) return false;
  const double along = (piece.x1 * sy - piece.y1 * sx) / denominator;
  _s.outline.push_back(along * vx);
  _s.outline.push_back(along * vy);
  return true;
}

void SightExpansion::buildOutline() {
  auto& outline = _s.outline;
  outline.clear();
  const auto& pieces = _s.pieces;
  bool highAdded = false;  // the last corner is the previous piece's high corner
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const ExpansionPiece& piece = pieces[i];
    // Windows next to each other on one wall make one straight edge.
    const bool continues =
        highAdded && piece.line >= 0 && pieces[i - 1].line == piece.line && pieces[i - 1].high == piece.low;
    if (continues) {
      outline.resize(outline.size() - 2);
    } else {
      addCorner(piece.low, piece);
    }
    highAdded = addCorner(piece.high, piece);
  }
}

// Sutherland–Hodgman against the square's four sides. The outline is star-shaped round the eye, which
// lies inside the square, so the cut is one polygon.
void SightExpansion::clipToSquare() {
  auto& in = _s.outline;
  const double h = _h;
  const bool inside = std::all_of(in.begin(), in.end(), [h](double c) { return c >= -h && c <= h; });
  if (inside) return;
  auto& out = _s.clipped;
  for (int side = 0; side < 4; ++side) {
    const std::size_t n = in.size() / 2;
    out.clear();
    if (n == 0) break;
    const int axis = side & 1;  // 0: x, 1: y
    const double sign = side < 2 ? 1 : -1;
    auto keeps = [&](std::size_t i) { return sign * in[2 * i + static_cast<std::size_t>(axis)] <= h; };
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const bool keepI = keeps(i);
      const bool keepJ = keeps(j);
      if (keepI) {
        out.push_back(in[2 * i]);
        out.push_back(in[2 * i + 1]);
      }
      if (keepI != keepJ) {
        const double ci = in[2 * i + static_cast<std::size_t>(axis)];
        const double cj = in[2 * j + static_cast<std::size_t>(axis)];
        const double f = (sign * h - ci) / (cj - ci);
        const double x = in[2 * i] + (in[2 * j] - in[2 * i]) * f;
        const double y = in[2 * i + 1] + (in[2 * j + 1] - in[2 * i + 1]) * f;
        out.push_back(axis == 0 ? sign * h : x);
        out.push_back(axis == 1 ? sign * h : y);
      }
    }
    std::swap(in, out);
  }
}

bool SightExpansion::run(std::vector<double>& corners) {
  corners.clear();
  if (!gatherStarts()) return false;
  auto& passes = _s.passes;
  passes.clear();
  _s.pieces.clear();
  for (std::size_t i = _s.starts.size(); i-- > 0;) passes.push_back(_s.starts[i]);
  // Sound meshes never come near this; it stops a walk that rounding sent round in circles.
  std::size_t budget = 16 * _mesh.triangleCount() + 1024;
  while (!passes.empty()) {
    if (budget-- == 0) return false;
    const ExpansionPass p = passes.back();
    passes.pop_back();
    pass(p);
  }
  buildOutline();
  clipToSquare();
  // World coordinates, without repeats, from the corner nearest −π.
  const auto& outline = _s.outline;
  const std::size_t n = outline.size() / 2;
  std::size_t start = 0;
  double least = 5;
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = pseudoAngle(outline[2 * i], outline[2 * i + 1]);
    if (angle < least) {
      least = angle;
      start = i;
    }
  }
  // Corners on one ray (a wall end in front of what lies behind it) come far first, then near; the sweep
  // starts past the ray nearest −π, so with the near one.
  if (n > 1) {
    const std::size_t next = (start + 1) % n;
    const double ax = outline[2 * start];
    const double ay = outline[2 * start + 1];
    const double bx = outline[2 * next];
    const double by = outline[2 * next + 1];
    if (ax * bx + ay * by > 0 && std::abs(ax * by - ay * bx) <= 1e-11 * std::hypot(ax, ay) * std::hypot(bx, by)) {
      start = next;
    }
  }
  corners.reserve(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (start + k) % n;
    const double x = outline[2 * i] + _ex;
    const double y = outline[2 * i + 1] + _ey;
    const std::size_t size = corners.size();
    if (size >= 2 && nearCoordinate(corners[size - 2], x) && nearCoordinate(corners[size - 1], y)) continue;
    corners.push_back(x);
    corners.push_back(y);
  }
  const std::size_t size = corners.size();
  if (size >= 4 && nearCoordinate(corners[0], corners[size - 2]) && nearCoordinate(corners[1], corners[size - 1])) {
    corners.resize(size - 2);
  }
  return true;
}

}  // namespace

bool expandSight(WorldPoint eye, const WallTriangulation& mesh, const std::vector<Wall>& walls, double h,
                 std::vector<double>& corners) {
  const WorldRect& frame = mesh.frame();
  if (!(eye.x() - h > frame.left() && eye.x() + h < frame.right() && eye.y() - h > frame.top() &&
        eye.y() + h < frame.bottom())) {
    return false;
  }
  SightExpansion expansion(eye, mesh, walls, h, expansionScratch());
  return expansion.run(corners);
}

}  // namespace tabletop
