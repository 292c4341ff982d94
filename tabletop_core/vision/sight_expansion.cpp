#include "tabletop_core/vision/sight_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tabletop {

namespace {

// Crossing edge `edge` of `triangle` with the window of directions from vertex `low` to vertex `high`
// (by increasing angle; their points relative to the eye beside them), `limited` limited walls passed.
struct ExpansionPass {
  std::uint32_t triangle;
  std::uint32_t edge;
  std::uint32_t low;
  std::uint32_t high;
  std::uint32_t limited;
  double lowX;
  double lowY;
  double highX;
  double highY;
};

// Storage that lives as long as the thread and only grows.
struct ExpansionScratch {
  std::vector<ExpansionPass> passes;
  std::vector<std::uint32_t> star;
  std::vector<ExpansionPass> starts;
  std::vector<double> walked;   // the walk's corners, x, y pairs relative to the eye; never shrinks
  std::vector<double> clipped;  // two buffers for the cut to the square
};

ExpansionScratch& expansionScratch() {
  thread_local ExpansionScratch instance;
  return instance;
}

// Whether direction a comes before direction b by atan2's angle over (−π, π] (y = −0 on the negative x
// axis is −π, as atan2 has it): the lower half first, then by turning, with no division.
bool angleBefore(double ax, double ay, double bx, double by) {
  const bool aLower = std::signbit(ay);
  if (aLower != std::signbit(by)) return aLower;
  const double cross = ax * by - ay * bx;
  if (cross != 0) return cross > 0;
  // On one line through the eye: opposite directions lie on the x axis, the half's edge, where x decides.
  return aLower ? ax < bx : ax > bx;
}

// A wall's ends relative to the eye.
struct WallFromEye {
  double ax;
  double ay;
  double bx;
  double by;
  // The cross product of the ends: 0 for a wall on a line through the eye, which is edge-on.
  double cross() const { return ax * by - ay * bx; }
};

bool onOneSquareSide(const double* a, const double* b, const double* c, double h);

class SightExpansion {
 public:
  // The `line` of windows that end on the square's border.
  static constexpr std::int64_t squareLine = -2;

  SightExpansion(WorldPoint eye, const WallTriangulation& mesh, const std::vector<Wall>& walls, double h,
                 ExpansionScratch& s)
      : _eye(eye), _ex(eye.x()), _ey(eye.y()), _mesh(mesh), _cells(&mesh.packed(0)), _walls(walls), _h(h), _s(s) {
    // Only an edge between two of the frame's corners can lie wholly outside a square that holds every
    // other vertex, and such an edge is the frame's border, where a walk ends first; far eyes skip the
    // test. The differences are those the test would take, and they grow with the vertex.
    const WallTriangulation::Box& box = mesh.innerBox();
    _edgesMayLeaveSquare =
        !(box.left - _ex >= -h && box.right - _ex <= h && box.top - _ey >= -h && box.bottom - _ey <= h);
  }

  bool run(std::vector<double>& corners);

 private:
  WallFromEye fromEye(const Wall& wall) const {
    return {wall.a().x() - _ex, wall.a().y() - _ey, wall.b().x() - _ex, wall.b().y() - _ey};
  }
  // Ends the window on the wall's line.
  void endOnWall(const ExpansionPass& p, const WallFromEye& w, std::int64_t position) {
    endWindow(p, w.ax, w.ay, w.bx, w.by, position);
  }
  double rx(std::uint32_t v) const { return _mesh.x(v) - _ex; }
  double ry(std::uint32_t v) const { return _mesh.y(v) - _ey; }
  ExpansionPass passOf(std::uint32_t triangle, std::uint32_t edge, std::uint32_t low, std::uint32_t high,
                       std::uint32_t limited) const {
    return {triangle, edge, low, high, limited, rx(low), ry(low), rx(high), ry(high)};
  }
  bool gatherStarts();
  void growWalked() {
    auto& walked = _s.walked;
    const auto used = static_cast<std::size_t>(_out - walked.data());
    walked.resize(2 * walked.size() + 64);
    _out = walked.data() + used;
    _outEnd = walked.data() + walked.size();
  }
  void growPasses() {
    auto& passes = _s.passes;
    const auto used = static_cast<std::size_t>(_passTop - passes.data());
    passes.resize(2 * passes.size());
    _passTop = passes.data() + used;
    _passEnd = passes.data() + passes.size();
  }
  int wallSide(std::uint32_t t, std::uint32_t e) const;
  // Crosses the pass's edge and makes `p` the pass beyond it (true), or ends its window there (false).
  // A window the triangle beyond splits goes on in its low part; the high part waits on the stack.
  bool advance(ExpansionPass& p);
  // Ends the window on the line from (x1, y1) to (x2, y2), relative to the eye: its corners are where the
  // window's sides meet the line. `line` tells runs on one wall apart: windows next to each other on one
  // wall make one straight edge.
  void endWindow(const ExpansionPass& p, double x1, double y1, double x2, double y2, std::int64_t line);
  // Ends the window on the square's border: nothing beyond its edge can be seen inside the square.
  void endOnSquare(const ExpansionPass& p);
  // Adds where the ray through (vx, vy) leaves the square, or the square's corner (x, y).
  void addBorderPoint(double x, double y);
  // Adds where the ray through (vx, vy) meets the line; false, adding nothing, when they are parallel.
  bool addCorner(double vx, double vy, double x1, double y1, double x2, double y2);
  void clipToSquare();
  // Along a side of the square only the ends of a run of corners are corners.
  void dropBorderRuns();

  WorldPoint _eye;
  double _ex;
  double _ey;
  const WallTriangulation& _mesh;
  const WallTriangulation::Packed* _cells;
  const std::vector<Wall>& _walls;
  double _h;
  ExpansionScratch& _s;
  ExpansionPass* _passTop = nullptr;  // the passes still to walk, last first
  ExpansionPass* _passEnd = nullptr;
  double* _out = nullptr;      // the walk's next free place
  double* _outline = nullptr;  // the corners cut to the square
  std::size_t _outlineSize = 0;
  double* _outEnd = nullptr;
  std::int64_t _lastLine = 0;
  std::uint32_t _lastHigh = 0;
  bool _highAdded = false;           // the last corner is the last window's high corner
  bool _pastSquare = false;          // a corner lies outside the square
  bool _onBorder = false;            // a corner lies on the square's border
  bool _edgesMayLeaveSquare = true;  // some edge may lie wholly outside the square
};

// An edge next to the eye may be a piece of a wall cut where walls cross, so its ends are rounded points
// off the wall's line, and an eye within rounding of the wall can lie on one side of the edge and the
// other side of the wall, or on the edge's line but not on the wall's. The walls decide: the side the
// eye is on as edge e of t runs, by each wall that takes part along it: 1 inside t, -1 beyond the edge, 0
// on the wall's line (or no such wall), 2 when the walls disagree.
int SightExpansion::wallSide(std::uint32_t t, std::uint32_t e) const {
  if (!_mesh.walled(t, static_cast<int>(e))) return 0;
  const std::uint32_t from = _mesh.corner(t, static_cast<int>(e));
  const std::uint32_t to = _mesh.corner(t, static_cast<int>((e + 1) % 3));
  const double dx = _mesh.x(to) - _mesh.x(from);
  const double dy = _mesh.y(to) - _mesh.y(from);
  int found = 0;
  for (const std::uint32_t position : _mesh.wallsAlong(t, static_cast<int>(e))) {
    const Wall& wall = _walls[position];
    if (wall.sightFrom(_eye) == WallSight::none) continue;
    const WallFromEye w = fromEye(wall);
    double cross = w.cross();
    if ((w.bx - w.ax) * dx + (w.by - w.ay) * dy < 0) cross = -cross;
    const int side = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (side != 0 && found != 0 && side != found) return 2;
    if (side != 0) found = side;
  }
  return found;
}

bool SightExpansion::gatherStarts() {
  _s.star.clear();
  _s.starts.clear();
  const std::int32_t located = _mesh.locate(_eye);
  if (located < 0) return false;
  auto t0 = static_cast<std::uint32_t>(located);
  // A wall along an edge of the eye's triangle that puts the eye beyond that edge moves it across; the
  // walk then starts there and never looks back through that wall, which hides all behind it.
  std::int64_t skipTriangle = -1;
  std::uint32_t skipEdge = 0;
  for (std::uint32_t e = 0; e < 3; ++e) {
    const int side = wallSide(t0, e);
    if (side == 2) return false;
    if (side >= 0) continue;
    const std::int32_t across = _mesh.neighbour(t0, static_cast<int>(e));
    if (across < 0 || skipTriangle >= 0) return false;
    skipEdge = static_cast<std::uint32_t>(_mesh.neighbourEdge(t0, static_cast<int>(e)));
    t0 = static_cast<std::uint32_t>(across);
    skipTriangle = across;
    break;  // the new triangle's other edges are checked below
  }
  _s.star.push_back(t0);
  // Every triangle whose closed area holds the eye: more than one when the eye is on an edge or a vertex.
  // Their edges facing the eye start the walk; edges through the eye are seen edge-on and hide nothing,
  // unless a wall along one puts the eye off its line: then it hides all beyond.
  for (std::size_t i = 0; i < _s.star.size(); ++i) {
    const std::uint32_t t = _s.star[i];
    for (std::uint32_t e = 0; e < 3; ++e) {
      if (static_cast<std::int64_t>(t) == skipTriangle && e == skipEdge) continue;
      const std::uint32_t a = _mesh.corner(t, static_cast<int>(e));
      const std::uint32_t b = _mesh.corner(t, static_cast<int>((e + 1) % 3));
      const double facing = rx(a) * ry(b) - ry(a) * rx(b);
      const int side = wallSide(t, e);
      if (side == 2 || side < 0) return false;
      if (facing < 0) return false;  // rounding puts the eye outside a triangle that holds it
      if (facing > 0) {
        _s.starts.push_back(passOf(t, e, a, b, 0));
        continue;
      }
      if (side > 0) continue;
      const std::int32_t across = _mesh.neighbour(t, static_cast<int>(e));
      if (across < 0) return false;
      const auto next = static_cast<std::uint32_t>(across);
      if (std::find(_s.star.begin(), _s.star.end(), next) != _s.star.end()) continue;
      if (_s.star.size() >= 64) return false;
      _s.star.push_back(next);
    }
  }
  if (_s.star.size() > 1) {
    std::sort(_s.starts.begin(), _s.starts.end(), [](const ExpansionPass& p, const ExpansionPass& q) {
      return angleBefore(p.lowX, p.lowY, q.lowX, q.lowY);
    });
  }
  return !_s.starts.empty();
}

bool SightExpansion::advance(ExpansionPass& p) {
  const WallTriangulation::Packed& cell = _cells[p.triangle];
  const std::uint32_t k = p.edge;
  const std::int32_t link = cell.links[k];
  std::int32_t across = link;
  std::uint32_t limited = p.limited;
  // -1 on the frame's border has every bit set, so one test finds both ends.
  if (link & WallTriangulation::linkWalled) {
    // Past the frame's border (which lies outside the square) nothing shows.
    if (link < 0) {
      endOnSquare(p);
      return false;
    }
    // On a line through the eye a wall is edge-on and hides nothing.
    if (link & WallTriangulation::linkPlainWall) {
      const std::int32_t position = link >> 4;
      const double* ends = _mesh.wallEnds(static_cast<std::size_t>(position));
      const WallFromEye w{ends[0] - _ex, ends[1] - _ey, ends[2] - _ex, ends[3] - _ey};
      if (w.cross() != 0) {
        endOnWall(p, w, position);
        return false;
      }
      // The link holds the wall; the triangle across comes from the mesh's own lists.
      across =
          16 * _mesh.neighbour(p.triangle, static_cast<int>(k)) + _mesh.neighbourEdge(p.triangle, static_cast<int>(k));
    } else {
      std::int64_t lastLimited = -1;
      for (const std::uint32_t position : _mesh.wallsAlong(p.triangle, static_cast<int>(k))) {
        const Wall& wall = _walls[position];
        const WallSight sight = wall.sightFrom(_eye);
        if (sight == WallSight::none || fromEye(wall).cross() == 0) continue;
        if (sight == WallSight::normal) {
          endOnWall(p, fromEye(wall), position);
          return false;
        }
        ++limited;
        lastLimited = position;
      }
      if (limited >= 2) {
        endOnWall(p, fromEye(_walls[static_cast<std::size_t>(lastLimited)]), lastLimited);
        return false;
      }
    }
  }
  // Beyond an edge wholly outside the square nothing can show: the window ends on the square's border.
  if (_edgesMayLeaveSquare) {
    const std::uint32_t to = k == 2 ? 0 : k + 1;
    const double fx = cell.points[2 * k] - _ex;
    const double fy = cell.points[2 * k + 1] - _ey;
    const double tx = cell.points[2 * to] - _ex;
    const double ty = cell.points[2 * to + 1] - _ey;
    const double h = _h;
    if ((fx > h && tx > h) || (fx < -h && tx < -h) || (fy > h && ty > h) || (fy < -h && ty < -h)) {
      endOnSquare(p);
      return false;
    }
  }
  // Into the triangle across: its edge `entry` runs from the window's high side to its low side, and its
  // third corner splits the window between the two edges beyond.
  const auto next = static_cast<std::uint32_t>(across >> 4);
  const auto entry = static_cast<std::uint32_t>(across & 3);
  const std::uint32_t lowEdge = entry == 2 ? 0 : entry + 1;
  const std::uint32_t highEdge = entry == 0 ? 2 : entry - 1;
  const WallTriangulation::Packed& beyond = _cells[next];
  const double ax = beyond.points[2 * highEdge] - _ex;
  const double ay = beyond.points[2 * highEdge + 1] - _ey;
  // Rounded products a and b give a − b > 0 exactly when a > b: the comparison alone is one step shorter.
  const bool pastLow = p.lowX * ay > p.lowY * ax;
  const bool beforeHigh = ax * p.highY > ay * p.highX;
  if (pastLow && beforeHigh) {
    // The low part is walked first, so the corners come out by increasing angle.
    const std::uint32_t apex = _mesh.corner(next, static_cast<int>(highEdge));
    if (_passTop == _passEnd) growPasses();
    *_passTop++ = {next, highEdge, apex, p.high, limited, ax, ay, p.highX, p.highY};
    p.edge = lowEdge;
    p.high = apex;
    p.highX = ax;
    p.highY = ay;
  } else {
    p.edge = pastLow ? lowEdge : highEdge;
  }
  p.triangle = next;
  p.limited = limited;
  return true;
}

bool SightExpansion::addCorner(double vx, double vy, double x1, double y1, double x2, double y2) {
  // A wall's own end is its corner exactly.
  if ((vx == x1 && vy == y1) || (vx == x2 && vy == y2)) {
    _out[0] = vx;
    _out[1] = vy;
    _out += 2;
    _pastSquare |= (std::abs(vx) > _h) | (std::abs(vy) > _h);
    return true;
  }
  const double sx = x2 - x1;
  const double sy = y2 - y1;
  const double denominator = vx * sy - vy * sx;
  if (denominator == 0) return false;
  const double along = (x1 * sy - y1 * sx) / denominator;
  const double x = along * vx;
  const double y = along * vy;
  _out[0] = x;
  _out[1] = y;
  _out += 2;
  _pastSquare |= (std::abs(x) > _h) | (std::abs(y) > _h);
  return true;
}

void SightExpansion::endWindow(const ExpansionPass& p, double x1, double y1, double x2, double y2, std::int64_t line) {
  if (_outEnd - _out < 8) growWalked();
  if (_highAdded && line >= 0 && line == _lastLine && p.low == _lastHigh) {
    _out -= 2;
  } else {
    addCorner(p.lowX, p.lowY, x1, y1, x2, y2);
  }
  _highAdded = addCorner(p.highX, p.highY, x1, y1, x2, y2);
  _lastLine = line;
  _lastHigh = p.high;
}

// Whether three points lie on one side of the square of half-size h.
bool onOneSquareSide(const double* a, const double* b, const double* c, double h) {
  return (std::abs(a[0]) == h && a[0] == b[0] && a[0] == c[0]) || (std::abs(a[1]) == h && a[1] == b[1] && a[1] == c[1]);
}

void SightExpansion::dropBorderRuns() {
  if (!_onBorder && !_pastSquare) return;
  double* const p = _outline;
  const std::size_t n = _outlineSize / 2;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Only a corner on the border can end a run along one side.
    const bool onBorder = std::abs(p[2 * i]) == _h || std::abs(p[2 * i + 1]) == _h;
    if (onBorder && kept >= 2 && onOneSquareSide(p + 2 * kept - 4, p + 2 * kept - 2, p + 2 * i, _h)) --kept;
    p[2 * kept] = p[2 * i];
    p[2 * kept + 1] = p[2 * i + 1];
    ++kept;
  }
  std::size_t first = 0;
  while (kept - first >= 3 && onOneSquareSide(p + 2 * kept - 2, p + 2 * first, p + 2 * first + 2, _h)) ++first;
  while (kept - first >= 3 && onOneSquareSide(p + 2 * kept - 4, p + 2 * kept - 2, p + 2 * first, _h)) --kept;
  _outline = p + 2 * first;
  _outlineSize = 2 * (kept - first);
}

void SightExpansion::addBorderPoint(double x, double y) {
  _onBorder = true;
  _out[0] = x;
  _out[1] = y;
  _out += 2;
}

void SightExpansion::endOnSquare(const ExpansionPass& p) {
  if (_outEnd - _out < 8) growWalked();
  const double h = _h;
  auto border = [&](double vx, double vy) {
    if (std::abs(vx) >= std::abs(vy)) {
      addBorderPoint(std::copysign(h, vx), vy * (h / std::abs(vx)));
    } else {
      addBorderPoint(vx * (h / std::abs(vy)), std::copysign(h, vy));
    }
  };
  if (!(_highAdded && _lastLine == squareLine && p.low == _lastHigh)) border(p.lowX, p.lowY);
  // The square's corners inside the window, by increasing angle.
  constexpr double cornerX[4] = {-1, 1, 1, -1};
  constexpr double cornerY[4] = {-1, -1, 1, 1};
  int inside[2];
  int count = 0;
  for (int c = 0; c < 4 && count < 2; ++c) {
    const double cx = cornerX[c] * h;
    const double cy = cornerY[c] * h;
    if (p.lowX * cy - p.lowY * cx > 0 && cx * p.highY - cy * p.highX > 0) inside[count++] = c;
  }
  if (count == 2) {
    const double ax = cornerX[inside[0]];
    const double ay = cornerY[inside[0]];
    const double bx = cornerX[inside[1]];
    const double by = cornerY[inside[1]];
    if (ax * by - ay * bx < 0) std::swap(inside[0], inside[1]);
  }
  for (int k = 0; k < count; ++k) addBorderPoint(cornerX[inside[k]] * h, cornerY[inside[k]] * h);
  border(p.highX, p.highY);
  _highAdded = true;
  _lastLine = squareLine;
  _lastHigh = p.high;
}

// Sutherland–Hodgman against the sides of the square the outline crosses. The outline is star-shaped
// round the eye, which lies inside the square, so the cut is one polygon.
void SightExpansion::clipToSquare() {
  if (!_pastSquare) return;
  const double h = _h;
  double* in = _outline;
  std::size_t n = _outlineSize / 2;
  double beyond[4] = {-h, -h, -h, -h};  // the largest x, y, −x and −y
  for (std::size_t i = 0; i < 2 * n; i += 2) {
    beyond[0] = std::max(beyond[0], in[i]);
    beyond[1] = std::max(beyond[1], in[i + 1]);
    beyond[2] = std::max(beyond[2], -in[i]);
    beyond[3] = std::max(beyond[3], -in[i + 1]);
  }
  if (!(beyond[0] > h || beyond[1] > h || beyond[2] > h || beyond[3] > h)) return;
  // A cut keeps some corners and adds one for each crossing, at most one per corner it drops, so it at
  // most doubles the count: four cuts fit in 16 times the corners.
  auto& buffers = _s.clipped;
  if (buffers.size() < 2 * (32 * n + 16)) buffers.resize(2 * (32 * n + 16));
  const std::size_t half = buffers.size() / 2;
  double* spare[2] = {buffers.data(), buffers.data() + half};
  int next = 0;
  for (int side = 0; side < 4; ++side) {
    if (!(beyond[side] > h) || n == 0) continue;
    const std::size_t axis = side & 1;  // 0: x, 1: y
    const double sign = side < 2 ? 1 : -1;
    double* to = spare[next];
    double* const start = to;
    std::size_t last = n - 1;
    double previous = sign * in[2 * last + axis];
    for (std::size_t i = 0; i < n; last = i++) {
      const double at = sign * in[2 * i + axis];
      if ((previous <= h) != (at <= h)) {
        const double f = (h - previous) / (at - previous);
        const double x = in[2 * last] + (in[2 * i] - in[2 * last]) * f;
        const double y = in[2 * last + 1] + (in[2 * i + 1] - in[2 * last + 1]) * f;
        to[0] = axis == 0 ? sign * h : x;
        to[1] = axis == 1 ? sign * h : y;
        to += 2;
      }
      if (at <= h) {
        to[0] = in[2 * i];
        to[1] = in[2 * i + 1];
        to += 2;
      }
      previous = at;
    }
    in = start;
    n = static_cast<std::size_t>(to - start) / 2;
    next = 1 - next;
  }
  _outline = in;
  _outlineSize = 2 * n;
}

bool SightExpansion::run(std::vector<double>& corners) {
  corners.clear();
  if (!gatherStarts()) return false;
  auto& passes = _s.passes;
  if (passes.size() < _s.starts.size() + 64) passes.resize(_s.starts.size() + 64);
  _passTop = passes.data();
  _passEnd = passes.data() + passes.size();
  auto& walked = _s.walked;
  if (walked.size() < 256) walked.resize(256);
  _out = walked.data();
  _outEnd = walked.data() + walked.size();
  for (std::size_t i = _s.starts.size(); i-- > 0;) *_passTop++ = _s.starts[i];
  // Sound meshes never come near this; it stops a walk that rounding sent round in circles.
  std::size_t budget = 16 * _mesh.triangleCount() + 1024;
  while (_passTop != passes.data()) {
    ExpansionPass p = *--_passTop;
    do {
      if (budget-- == 0) return false;
    } while (advance(p));
  }
  _outline = walked.data();
  _outlineSize = static_cast<std::size_t>(_out - walked.data());
  clipToSquare();
  dropBorderRuns();
  // World coordinates, without repeats, from the corner nearest −π.
  const double* const outline = _outline;
  const std::size_t n = _outlineSize / 2;
  std::size_t start = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (angleBefore(outline[2 * i], outline[2 * i + 1], outline[2 * start], outline[2 * start + 1])) start = i;
  }
  // Corners on one ray (a wall end in front of what lies behind it) come far first, then near; the sweep
  // starts past the ray nearest −π, so with the near one.
  if (n > 1) {
    const std::size_t next = (start + 1) % n;
    const double ax = outline[2 * start];
    const double ay = outline[2 * start + 1];
    const double bx = outline[2 * next];
    const double by = outline[2 * next + 1];
    const double cross = ax * by - ay * bx;
    if (ax * bx + ay * by > 0 && cross * cross <= 1e-22 * (ax * ax + ay * ay) * (bx * bx + by * by)) {
      start = next;
    }
  }
  // Written straight into the result: one buffer fewer for the processor's first cache to hold.
  corners.resize(2 * n);
  double* written = corners.data();
  double* const first = written;
  const auto copy = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const double x = outline[2 * i] + _ex;
      const double y = outline[2 * i + 1] + _ey;
      if (written != first && sameCornerCoordinate(written[-2], x) && sameCornerCoordinate(written[-1], y)) continue;
      written[0] = x;
      written[1] = y;
      written += 2;
    }
  };
  copy(start, n);
  copy(0, start);
  if (written - first >= 4 && sameCornerCoordinate(first[0], written[-2]) &&
      sameCornerCoordinate(first[1], written[-1])) {
    written -= 2;
  }
  corners.resize(static_cast<std::size_t>(written - first));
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
