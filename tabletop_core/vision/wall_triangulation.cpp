#include "tabletop_core/vision/wall_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace tabletop {

namespace {

// Orientation and in-circle tests after Shewchuk: a floating-point value with a bound on its rounding
// error, and for orientation an exact sum of the products when the value lies within that bound.
constexpr double meshEpsilon = 1.1102230246251565e-16;  // 2^-53
constexpr double meshOrientBound = (3.0 + 16.0 * meshEpsilon) * meshEpsilon;
constexpr double meshInCircleBound = (10.0 + 96.0 * meshEpsilon) * meshEpsilon;
constexpr double meshSplitter = 134217729.0;  // 2^27 + 1
// Larger coordinates could overflow the products of the in-circle test; such frames are refused.
constexpr double meshLargestCoordinate = 1e100;

inline void meshTwoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

inline void meshSplit(double a, double& high, double& low) {
  const double c = meshSplitter * a;
  const double big = c - a;
  high = c - big;
  low = a - high;
}

inline void meshTwoProduct(double a, double b, double& product, double& error) {
  product = a * b;
  double aHigh = 0;
  double aLow = 0;
  double bHigh = 0;
  double bLow = 0;
  meshSplit(a, aHigh, aLow);
  meshSplit(b, bHigh, bLow);
  const double e1 = product - aHigh * bHigh;
  const double e2 = e1 - aLow * bHigh;
  const double e3 = e2 - aHigh * bLow;
  error = aLow * bLow - e3;
}

// The exact sign of (ax − cx)(by − cy) − (ay − cy)(bx − cx), expanded into six products whose exact
// sum is grown as a non-overlapping expansion; its largest part has the sum's sign.
int meshOrientExact(double ax, double ay, double bx, double by, double cx, double cy) {
  double terms[12];
  int count = 0;
  auto add = [&](double u, double v, bool negative) {
    double product = 0;
    double error = 0;
    meshTwoProduct(u, v, product, error);
    terms[count++] = negative ? -product : product;
    terms[count++] = negative ? -error : error;
  };
  add(ax, by, false);
  add(ax, cy, true);
  add(cx, by, true);
  add(ay, bx, true);
  add(ay, cx, false);
  add(cy, bx, false);
  double expansion[12];
  int size = 0;
  for (double term : terms) {
    double carry = term;
    for (int j = 0; j < size; ++j) {
      double sum = 0;
      double error = 0;
      meshTwoSum(carry, expansion[j], sum, error);
      expansion[j] = error;
      carry = sum;
    }
    expansion[size++] = carry;
  }
  for (int j = size - 1; j >= 0; --j) {
    if (expansion[j] != 0) return expansion[j] > 0 ? 1 : -1;
  }
  return 0;
}

// The sign of the triangle a, b, c: positive counter-clockwise in angle (y down: clockwise on screen).
inline int meshOrient(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  const double bound = meshOrientBound * (std::abs(left) + std::abs(right));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return meshOrientExact(ax, ay, bx, by, cx, cy);
}

// Whether d lies clearly inside the circle through the counter-clockwise a, b, c: the value beyond its
// rounding bound. Cocircular points (grids are full of them) never count, so flipping ends.
bool meshInCircleClearly(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const double adx = ax - dx;
  const double ady = ay - dy;
  const double bdx = bx - dx;
  const double bdy = by - dy;
  const double cdx = cx - dx;
  const double cdy = cy - dy;
  const double bc1 = bdx * cdy;
  const double bc2 = cdx * bdy;
  const double ca1 = cdx * ady;
  const double ca2 = adx * cdy;
  const double ab1 = adx * bdy;
  const double ab2 = bdx * ady;
  const double aLift = adx * adx + ady * ady;
  const double bLift = bdx * bdx + bdy * bdy;
  const double cLift = cdx * cdx + cdy * cdy;
  const double det = aLift * (bc1 - bc2) + bLift * (ca1 - ca2) + cLift * (ab1 - ab2);
  const double permanent = (std::abs(bc1) + std::abs(bc2)) * aLift + (std::abs(ca1) + std::abs(ca2)) * bLift +
                           (std::abs(ab1) + std::abs(ab2)) * cLift;
  return det > meshInCircleBound * permanent;
}

inline int meshNext(int i) { return i == 2 ? 0 : i + 1; }
inline int meshPrevious(int i) { return i == 0 ? 2 : i - 1; }

// The index along a Hilbert curve over a 2^16 grid: inserting points in this order keeps each walk short.
std::uint64_t meshHilbertKey(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t n = 1u << 16;
  std::uint64_t d = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (x & s) != 0 ? 1 : 0;
    const std::uint32_t ry = (y & s) != 0 ? 1 : 0;
    d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

}  // namespace

bool WallTriangulation::takesPart(const Wall& wall) { return wall.sight() != WallSight::none; }

bool WallTriangulation::plainWall(const Wall& wall) {
  return wall.sight() == WallSight::normal && wall.direction() == WallDirection::both && wall.door() == DoorType::none;
}

bool WallTriangulation::serves(std::span<const Wall> before, std::span<const Wall> after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Wall& was = before[i];
    const Wall& now = after[i];
    if (was.a() != now.a() || was.b() != now.b() || takesPart(was) != takesPart(now) ||
        plainWall(was) != plainWall(now)) {
      return false;
    }
  }
  return true;
}

// Builds the triangulation in place: the frame's two triangles, then every wall end by incremental
// Delaunay insertion, then every wall as a chain of edges (splitting walled edges where walls cross),
// then Lawson flips of every unwalled edge until the whole is constrained Delaunay. Every loop draws on
// one budget; running out, or meeting anything inconsistent, fails the build.
struct WallTriangulation::Builder {
  WallTriangulation& mesh;
  std::span<const Wall> walls;
  std::vector<std::int32_t> vertexTriangle;
  // During the build `_edgeWalls` holds a list number per edge; each list is a chain of nodes.
  std::vector<std::int32_t> listHead;
  std::vector<std::uint32_t> nodeWall;
  std::vector<std::int32_t> nodeNext;
  std::vector<std::uint32_t> flips;  // edges to test, as 3 × triangle + edge
  // Pieces of walls still to cover: from, to, wall.
  struct Piece {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t wall;
  };
  std::vector<Piece> pending;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> crossed;
  std::int64_t budget = 0;
  std::int32_t lastTriangle = 0;
  // How far from a wall's line a vertex may be for the wall to pass through it where walls cross
  // (nearly) at one point: far above rounding, far below anything a map draws.
  double snapDistance = 0;

  Builder(WallTriangulation& m, std::span<const Wall> w) : mesh(m), walls(w) {}

  std::uint32_t corner(std::uint32_t t, int i) const { return mesh._corners[3 * t + i]; }
  double x(std::uint32_t v) const { return mesh._x[v]; }
  double y(std::uint32_t v) const { return mesh._y[v]; }
  int orient(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    return meshOrient(x(a), y(a), x(b), y(b), x(c), y(c));
  }

  std::uint32_t addVertex(double px, double py) {
    mesh._x.push_back(px);
    mesh._y.push_back(py);
    vertexTriangle.push_back(-1);
    return static_cast<std::uint32_t>(mesh._x.size() - 1);
  }

  void setCorners(std::uint32_t t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh._corners[3 * t] = a;
    mesh._corners[3 * t + 1] = b;
    mesh._corners[3 * t + 2] = c;
    vertexTriangle[a] = static_cast<std::int32_t>(t);
    vertexTriangle[b] = static_cast<std::int32_t>(t);
    vertexTriangle[c] = static_cast<std::int32_t>(t);
  }

  std::uint32_t addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto t = static_cast<std::uint32_t>(mesh._corners.size() / 3);
    for (int i = 0; i < 3; ++i) {
      mesh._corners.push_back(a);
      mesh._neighbours.push_back(none);
      mesh._neighbourEdges.push_back(0);
      mesh._edgeWalls.push_back(-1);
    }
    setCorners(t, a, b, c);
    return t;
  }

  // Edge i of t and edge j of u (none for the border) face each other; `walls` is their list.
  void link(std::uint32_t t, int i, std::int32_t u, int j, std::int32_t walls) {
    mesh._neighbours[3 * t + i] = u;
    mesh._neighbourEdges[3 * t + i] = static_cast<std::int8_t>(j);
    mesh._edgeWalls[3 * t + i] = walls;
    if (u >= 0) {
      mesh._neighbours[3 * static_cast<std::size_t>(u) + j] = static_cast<std::int32_t>(t);
      mesh._neighbourEdges[3 * static_cast<std::size_t>(u) + j] = static_cast<std::int8_t>(i);
      mesh._edgeWalls[3 * static_cast<std::size_t>(u) + j] = walls;
    }
  }

  struct Side {
    std::int32_t neighbour;
    int edge;
    std::int32_t walls;
  };
  Side sideOf(std::uint32_t t, int i) const {
    return {mesh._neighbours[3 * t + i], mesh._neighbourEdges[3 * t + i], mesh._edgeWalls[3 * t + i]};
  }
  void link(std::uint32_t t, int i, const Side& side) { link(t, i, side.neighbour, side.edge, side.walls); }

  // Replaces the diagonal a–b (edge e of t) of the quadrilateral a, d, b, c by c–d: t becomes (c, a, d)
  // and its neighbour (d, b, c), the new diagonal their edge 2.
  void flip(std::uint32_t t, int e) {
    const auto u = static_cast<std::uint32_t>(mesh._neighbours[3 * t + e]);
    const int f = mesh._neighbourEdges[3 * t + e];
    const std::uint32_t a = corner(t, e);
    const std::uint32_t b = corner(t, meshNext(e));
    const std::uint32_t c = corner(t, meshPrevious(e));
    const std::uint32_t d = corner(u, meshPrevious(f));
    const Side bc = sideOf(t, meshNext(e));
    const Side ca = sideOf(t, meshPrevious(e));
    const Side ad = sideOf(u, meshNext(f));
    const Side db = sideOf(u, meshPrevious(f));
    setCorners(t, c, a, d);
    setCorners(u, d, b, c);
    link(t, 0, ca);
    link(t, 1, ad);
    link(u, 0, db);
    link(u, 1, bc);
    link(t, 2, static_cast<std::int32_t>(u), 2, -1);
  }

  std::int32_t newList() {
    listHead.push_back(-1);
    return static_cast<std::int32_t>(listHead.size() - 1);
  }
  std::int32_t copyList(std::int32_t list) {
    if (list < 0) return -1;
    const std::int32_t copy = newList();
    for (std::int32_t node = listHead[static_cast<std::size_t>(list)]; node >= 0;
         node = nodeNext[static_cast<std::size_t>(node)]) {
      appendWall(copy, nodeWall[static_cast<std::size_t>(node)]);
    }
    return copy;
  }
  void appendWall(std::int32_t list, std::uint32_t wall) {
    for (std::int32_t node = listHead[static_cast<std::size_t>(list)]; node >= 0;
         node = nodeNext[static_cast<std::size_t>(node)]) {
      if (nodeWall[static_cast<std::size_t>(node)] == wall) return;
    }
    nodeWall.push_back(wall);
    nodeNext.push_back(listHead[static_cast<std::size_t>(list)]);
    listHead[static_cast<std::size_t>(list)] = static_cast<std::int32_t>(nodeWall.size() - 1);
  }
  void addWall(std::uint32_t code, std::uint32_t wall) {
    std::int32_t list = mesh._edgeWalls[code];
    if (list < 0) {
      list = newList();
      mesh._edgeWalls[code] = list;
      const std::int32_t twin = mesh._neighbours[code];
      if (twin >= 0) mesh._edgeWalls[3 * static_cast<std::size_t>(twin) + mesh._neighbourEdges[code]] = list;
    }
    appendWall(list, wall);
  }

  // Calls visit(t, k) for the triangles round vertex v, v being corner k of t, until it returns true.
  template <class Visit>
  bool aroundVertex(std::uint32_t v, Visit&& visit) {
    const std::int32_t first = vertexTriangle[v];
    if (first < 0) return false;
    auto cornerIndex = [&](std::uint32_t t) {
      for (int k = 0; k < 3; ++k) {
        if (corner(t, k) == v) return k;
      }
      return -1;
    };
    auto t = static_cast<std::uint32_t>(first);
    int k = cornerIndex(t);
    if (k < 0) return false;
    const int firstK = k;
    // One way round across edge k + 2, then, from a border, the other way across edge k.
    for (;;) {
      if (--budget < 0) return false;
      if (visit(t, k)) return true;
      const std::uint32_t code = 3 * t + meshPrevious(k);
      const std::int32_t n = mesh._neighbours[code];
      if (n < 0) break;
      if (n == first) return false;
      k = mesh._neighbourEdges[code];
      t = static_cast<std::uint32_t>(n);
    }
    t = static_cast<std::uint32_t>(first);
    k = firstK;
    for (;;) {
      if (--budget < 0) return false;
      const std::uint32_t code = 3 * t + k;
      const std::int32_t n = mesh._neighbours[code];
      if (n < 0) return false;
      k = meshNext(mesh._neighbourEdges[code]);
      t = static_cast<std::uint32_t>(n);
      if (visit(t, k)) return true;
    }
  }

  // An edge joining a and b, as 3 × triangle + edge; -1 when there is none.
  std::int64_t findEdge(std::uint32_t a, std::uint32_t b) {
    std::int64_t found = -1;
    aroundVertex(a, [&](std::uint32_t t, int k) {
      if (corner(t, meshNext(k)) == b) found = 3 * t + k;
      if (corner(t, meshPrevious(k)) == b) found = 3 * t + meshPrevious(k);
      return found >= 0;
    });
    return found;
  }

  // Lawson flips of the queued edges; after a point insertion only the edges facing the new point can
  // turn bad, otherwise all four round a flip can.
  void legalize(bool facingNewPoint) {
    while (!flips.empty()) {
      if (--budget < 0) {
        flips.clear();
        return;
      }
      const std::uint32_t code = flips.back();
      flips.pop_back();
      const std::int32_t n = mesh._neighbours[code];
      if (n < 0 || mesh._edgeWalls[code] >= 0) continue;
      const std::uint32_t t = code / 3;
      const int e = static_cast<int>(code % 3);
      const int f = mesh._neighbourEdges[code];
      const std::uint32_t a = corner(t, e);
      const std::uint32_t b = corner(t, meshNext(e));
      const std::uint32_t c = corner(t, meshPrevious(e));
      const std::uint32_t d = corner(static_cast<std::uint32_t>(n), meshPrevious(f));
      if (!meshInCircleClearly(x(a), y(a), x(b), y(b), x(c), y(c), x(d), y(d))) continue;
      if (orient(c, a, d) <= 0 || orient(d, b, c) <= 0) continue;
      flip(t, e);
      const auto u = static_cast<std::uint32_t>(n);
      if (facingNewPoint) {
        flips.push_back(3 * t + 1);
        flips.push_back(3 * u);
      } else {
        flips.push_back(3 * t);
        flips.push_back(3 * t + 1);
        flips.push_back(3 * u);
        flips.push_back(3 * u + 1);
      }
    }
  }

  void splitTriangle(std::uint32_t t, std::uint32_t p) {
    const std::uint32_t a = corner(t, 0);
    const std::uint32_t b = corner(t, 1);
    const std::uint32_t c = corner(t, 2);
    const Side bc = sideOf(t, 1);
    const Side ca = sideOf(t, 2);
    const std::uint32_t n1 = addTriangle(b, c, p);
    const std::uint32_t n2 = addTriangle(c, a, p);
    setCorners(t, a, b, p);
    link(n1, 0, bc);
    link(n2, 0, ca);
    link(t, 1, static_cast<std::int32_t>(n1), 2, -1);
    link(n1, 1, static_cast<std::int32_t>(n2), 2, -1);
    link(n2, 1, static_cast<std::int32_t>(t), 2, -1);
    flips.push_back(3 * t);
    flips.push_back(3 * n1);
    flips.push_back(3 * n2);
  }

  // Splits edge e of t (and the triangle across it) at p, which lies on the edge or, for a point where
  // walls cross, within rounding of it: a fan of four triangles round p, or two on the frame's border.
  // False, changing nothing, when a triangle of the fan would not be strictly positive.
  bool splitEdge(std::uint32_t t, int e, std::uint32_t p) {
    const std::int32_t n = mesh._neighbours[3 * t + e];
    const int f = mesh._neighbourEdges[3 * t + e];
    const std::uint32_t a = corner(t, e);
    const std::uint32_t b = corner(t, meshNext(e));
    const std::uint32_t c = corner(t, meshPrevious(e));
    if (orient(c, a, p) <= 0 || orient(b, c, p) <= 0) return false;
    std::uint32_t d = 0;
    if (n >= 0) {
      d = corner(static_cast<std::uint32_t>(n), meshPrevious(f));
      if (orient(a, d, p) <= 0 || orient(d, b, p) <= 0) return false;
    }
    const std::int32_t walls = mesh._edgeWalls[3 * t + e];
    const std::int32_t secondWalls = copyList(walls);
    const Side bc = sideOf(t, meshNext(e));
    const Side ca = sideOf(t, meshPrevious(e));
    const std::uint32_t t2 = addTriangle(b, c, p);
    setCorners(t, c, a, p);
    link(t, 0, ca);
    link(t2, 0, bc);
    link(t, 2, static_cast<std::int32_t>(t2), 1, -1);
    flips.push_back(3 * t);
    flips.push_back(3 * t2);
    if (n < 0) {
      link(t, 1, none, 0, walls);
      link(t2, 2, none, 0, secondWalls);
      return true;
    }
    const auto u = static_cast<std::uint32_t>(n);
    const Side ad = sideOf(u, meshNext(f));
    const Side db = sideOf(u, meshPrevious(f));
    const std::uint32_t u2 = addTriangle(d, b, p);
    setCorners(u, a, d, p);
    link(u, 0, ad);
    link(u2, 0, db);
    link(u, 1, static_cast<std::int32_t>(u2), 2, -1);
    link(t, 1, static_cast<std::int32_t>(u), 2, walls);
    link(t2, 2, static_cast<std::int32_t>(u2), 1, secondWalls);
    flips.push_back(3 * u);
    flips.push_back(3 * u2);
    return true;
  }

  // The vertex at the point, inserted when new; -1 when it cannot be placed.
  std::int64_t insertPoint(double px, double py) {
    const std::int32_t found = mesh.locateFrom(lastTriangle, px, py);
    if (found < 0) return -1;
    const auto t = static_cast<std::uint32_t>(found);
    int zeros = 0;
    int onEdge = -1;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t v = corner(t, i);
      if (x(v) == px && y(v) == py) return v;
      const std::uint32_t w = corner(t, meshNext(i));
      if (meshOrient(x(v), y(v), x(w), y(w), px, py) == 0) {
        ++zeros;
        onEdge = i;
      }
    }
    if (zeros > 1) return -1;
    const std::uint32_t p = addVertex(px, py);
    if (zeros == 0) {
      splitTriangle(t, p);
    } else if (!splitEdge(t, onEdge, p)) {
      return -1;
    }
    lastTriangle = static_cast<std::int32_t>(t);
    legalize(true);
    return p;
  }

  // Where the segment u–v of `wall` crosses the walled edge `code`: the edge is split at the rounded
  // crossing point and the segment goes on in two pieces through it. Where walls cross (nearly) at one
  // point, or a vertex lies within rounding of the edge, the crossing can fall on or beyond a vertex
  // already there: both walls then pass through a vertex near both, laid again piece by piece.
  bool splitCrossing(std::uint32_t code, std::uint32_t u, std::uint32_t v, std::uint32_t wall) {
    const std::uint32_t t = code / 3;
    const int e = static_cast<int>(code % 3);
    const std::uint32_t a = corner(t, e);
    const std::uint32_t b = corner(t, meshNext(e));
    const double rx = x(v) - x(u);
    const double ry = y(v) - y(u);
    const double sx = x(b) - x(a);
    const double sy = y(b) - y(a);
    const double den = rx * sy - ry * sx;
    if (den == 0 || !std::isfinite(den)) return false;
    const double s = std::clamp(((x(a) - x(u)) * sy - (y(a) - y(u)) * sx) / den, 0.0, 1.0);
    const double px = x(u) + rx * s;
    const double py = y(u) + ry * s;
    const std::int32_t n = mesh._neighbours[code];
    const std::uint32_t c = corner(t, meshPrevious(e));
    const std::uint32_t d =
        n >= 0 ? corner(static_cast<std::uint32_t>(n), meshPrevious(mesh._neighbourEdges[code])) : c;
    const WorldPoint point(px, py);
    auto place = [&](std::uint32_t vertex) { return WorldPoint(x(vertex), y(vertex)); };
    auto near = [&](std::uint32_t vertex, std::uint32_t from, std::uint32_t to) {
      return vertex == from || vertex == to || place(vertex).distanceToSegment(place(from), place(to)) <= snapDistance;
    };
    // A vertex already there within rounding of both: the walls cross (nearly) at one point, and both
    // pass through it.
    std::int64_t through = -1;
    for (const std::uint32_t candidate : {a, b, c, d, u, v}) {
      if (!near(candidate, a, b) || !near(candidate, u, v)) continue;
      if (through < 0 ||
          point.distanceTo(place(candidate)) < point.distanceTo(place(static_cast<std::uint32_t>(through)))) {
        through = candidate;
      }
    }
    if (through < 0) {
      const std::uint32_t crossing = addVertex(px, py);
      if (splitEdge(t, e, crossing)) {
        legalize(true);
        pending.push_back({crossing, v, wall});
        pending.push_back({u, crossing, wall});
        return true;
      }
      mesh._x.pop_back();
      mesh._y.pop_back();
      vertexTriangle.pop_back();
    }
    // Otherwise the walled edge's walls are taken off it and laid again through that vertex, or through
    // the crossing placed as any other point (a vertex lies within rounding of the edge).
    const std::int32_t list = mesh._edgeWalls[code];
    mesh._edgeWalls[code] = -1;
    if (n >= 0) mesh._edgeWalls[3 * static_cast<std::size_t>(n) + mesh._neighbourEdges[code]] = -1;
    if (through < 0) {
      through = insertPoint(px, py);
      if (through < 0) return false;
    }
    const auto via = static_cast<std::uint32_t>(through);
    if (via == u || via == v) {
      pending.push_back({u, v, wall});
    } else {
      pending.push_back({via, v, wall});
      pending.push_back({u, via, wall});
    }
    for (std::int32_t node = listHead[static_cast<std::size_t>(list)]; node >= 0;
         node = nodeNext[static_cast<std::size_t>(node)]) {
      pending.push_back({via, b, nodeWall[static_cast<std::size_t>(node)]});
      pending.push_back({a, via, nodeWall[static_cast<std::size_t>(node)]});
    }
    return true;
  }

  // Flips the edges the segment u–w crosses until it is an edge (Sloan): some crossed edge always has a
  // convex quadrilateral; a flipped edge that still crosses goes back in the queue.
  bool clearCrossed(std::uint32_t u, std::uint32_t w) {
    std::size_t head = 0;
    while (head < crossed.size()) {
      if (--budget < 0) return false;
      const std::uint32_t a = crossed[head].first;
      const std::uint32_t b = crossed[head].second;
      ++head;
      if (head > 1024 && 2 * head > crossed.size()) {
        crossed.erase(crossed.begin(), crossed.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
      }
      const std::int64_t found = findEdge(a, b);
      if (found < 0) return false;
      const auto code = static_cast<std::uint32_t>(found);
      const std::int32_t n = mesh._neighbours[code];
      if (n < 0) return false;
      const std::uint32_t t = code / 3;
      const int e = static_cast<int>(code % 3);
      const std::uint32_t c = corner(t, meshPrevious(e));
      const std::uint32_t d = corner(static_cast<std::uint32_t>(n), meshPrevious(mesh._neighbourEdges[code]));
      const std::uint32_t ea = corner(t, e);
      const std::uint32_t eb = corner(t, meshNext(e));
      if (orient(c, ea, d) > 0 && orient(d, eb, c) > 0) {
        flip(t, e);
        if (c != u && c != w && d != u && d != w && orient(u, w, c) * orient(u, w, d) < 0) crossed.emplace_back(c, d);
      } else {
        crossed.emplace_back(a, b);
      }
    }
    crossed.clear();
    return true;
  }

  // Covers the wall at `wall` from vertex `from` to vertex `to` with a chain of walled edges (and any
  // other wall's pieces laid again on the way).
  bool insertWall(std::uint32_t wallAt, std::uint32_t from, std::uint32_t to) {
    pending.clear();
    pending.push_back({from, to, wallAt});
    return layPending();
  }

  // Lays the pieces in `pending`.
  bool layPending() {
    while (!pending.empty()) {
      if (--budget < 0) return false;
      const std::uint32_t u = pending.back().from;
      const std::uint32_t v = pending.back().to;
      const std::uint32_t wall = pending.back().wall;
      pending.pop_back();
      if (u == v) continue;
      // Whether p lies strictly between u and v along u→v.
      const double reach = (x(v) - x(u)) * (x(v) - x(u)) + (y(v) - y(u)) * (y(v) - y(u));
      auto ahead = [&](std::uint32_t p) {
        const double along = (x(p) - x(u)) * (x(v) - x(u)) + (y(p) - y(u)) * (y(v) - y(u));
        return along > 0 && along < reach;
      };
      // A piece that starts or ends at a rounded crossing is not exactly on its wall's line; a vertex
      // that is (a wall end meeting this wall) still splits it.
      const WorldPoint lineA = walls[wall].a();
      const WorldPoint lineB = walls[wall].b();
      auto onLine = [&](std::uint32_t p) {
        if (meshOrient(lineA.x(), lineA.y(), lineB.x(), lineB.y(), x(p), y(p)) != 0) return false;
        const double along =
            (x(p) - lineA.x()) * (lineB.x() - lineA.x()) + (y(p) - lineA.y()) * (lineB.y() - lineA.y());
        return along > 0 && along < dot(lineB - lineA, lineB - lineA);
      };
      std::int64_t start = -1;
      bool done = false;
      aroundVertex(u, [&](std::uint32_t t, int k) {
        const std::uint32_t p = corner(t, meshNext(k));
        const std::uint32_t q = corner(t, meshPrevious(k));
        if (p == v || q == v) {
          addWall(3 * t + (p == v ? k : meshPrevious(k)), wall);
          done = true;
          return true;
        }
        const int op = orient(u, p, v);
        const int oq = orient(u, q, v);
        if ((op == 0 || onLine(p)) && ahead(p)) {
          addWall(3 * t + k, wall);
          pending.push_back({p, v, wall});
          done = true;
          return true;
        }
        if ((oq == 0 || onLine(q)) && ahead(q)) {
          addWall(3 * t + meshPrevious(k), wall);
          pending.push_back({q, v, wall});
          done = true;
          return true;
        }
        if (op > 0 && oq < 0) {
          start = 3 * t + meshNext(k);
          return true;
        }
        return false;
      });
      if (done) continue;
      if (start < 0) return false;
      // Walk across the edges the segment crosses, each from its vertex right of u→v to the left one.
      crossed.clear();
      auto code = static_cast<std::uint32_t>(start);
      std::uint32_t target = v;
      bool split = false;
      for (;;) {
        if (--budget < 0) return false;
        if (mesh._edgeWalls[code] >= 0) {
          if (!splitCrossing(code, u, v, wall)) return false;
          split = true;
          break;
        }
        crossed.emplace_back(mesh._corners[code], mesh._corners[3 * (code / 3) + meshNext(static_cast<int>(code % 3))]);
        const std::int32_t n = mesh._neighbours[code];
        if (n < 0) return false;
        const int f = mesh._neighbourEdges[code];
        const std::uint32_t r = corner(static_cast<std::uint32_t>(n), meshPrevious(f));
        if (r == v) break;
        const int o = orient(u, v, r);
        if (o == 0) {
          target = r;
          pending.push_back({r, v, wall});
          break;
        }
        if (onLine(r) && ahead(r)) {
          pending.push_back({r, v, wall});
          pending.push_back({u, r, wall});
          split = true;
          break;
        }
        code = 3 * static_cast<std::uint32_t>(n) + (o > 0 ? meshNext(f) : meshPrevious(f));
      }
      if (split) continue;
      if (!clearCrossed(u, target)) return false;
      const std::int64_t edge = findEdge(u, target);
      if (edge < 0) return false;
      addWall(static_cast<std::uint32_t>(edge), wall);
    }
    return true;
  }

  // Turns a built mesh's runs back into lists, each wall through `moved` (its new position, or -1 for the
  // wall taken away); an edge left with no wall is free again. The vertices of the wall taken away go
  // into `left`.
  template <class Moved>
  void loadRuns(Moved&& moved, std::vector<std::uint32_t>& left) {
    std::vector<std::int32_t> listOf(mesh._wallRuns.size(), -2);
    for (std::uint32_t code = 0; code < mesh._edgeWalls.size(); ++code) {
      std::int32_t& entry = mesh._edgeWalls[code];
      if (entry < 0) continue;
      const auto run = static_cast<std::size_t>(entry);
      if (listOf[run] == -2) {
        std::int32_t list = -1;
        for (std::uint32_t k = 0; k < mesh._wallRuns[run]; ++k) {
          const std::int64_t position = moved(mesh._wallRuns[run + 1 + k]);
          if (position < 0) {
            left.push_back(mesh._corners[code]);
            left.push_back(mesh._corners[3 * (code / 3) + meshNext(static_cast<int>(code % 3))]);
            continue;
          }
          if (list < 0) list = newList();
          appendWall(list, static_cast<std::uint32_t>(position));
        }
        listOf[run] = list;
      }
      entry = listOf[run];
    }
  }

  // Takes the wall off the list of edge `code` (both sides); an edge left with no wall is free.
  void removeWall(std::uint32_t code, std::uint32_t wall) {
    const std::int32_t list = mesh._edgeWalls[code];
    if (list < 0) return;
    std::int32_t* link = &listHead[static_cast<std::size_t>(list)];
    while (*link >= 0) {
      if (nodeWall[static_cast<std::size_t>(*link)] == wall) {
        *link = nodeNext[static_cast<std::size_t>(*link)];
      } else {
        link = &nodeNext[static_cast<std::size_t>(*link)];
      }
    }
    if (listHead[static_cast<std::size_t>(list)] >= 0) return;
    mesh._edgeWalls[code] = -1;
    const std::int32_t twin = mesh._neighbours[code];
    if (twin >= 0) mesh._edgeWalls[3 * static_cast<std::size_t>(twin) + mesh._neighbourEdges[code]] = -1;
  }

  // A new vertex exactly on the line of a wall already laid, strictly between its ends, must split that
  // wall's chain, as a build that inserts every point first would: the piece beside it (an edge facing
  // the vertex, off the line only by rounding) is laid again through it. False when no such piece faces
  // it.
  bool splitChainsAt(std::uint32_t p) {
    for (std::uint32_t w = 0; w < walls.size(); ++w) {
      if (!takesPart(walls[w])) continue;
      const WorldPoint a = walls[w].a();
      const WorldPoint b = walls[w].b();
      if (x(p) < std::min(a.x(), b.x()) || x(p) > std::max(a.x(), b.x()) || y(p) < std::min(a.y(), b.y()) ||
          y(p) > std::max(a.y(), b.y())) {
        continue;
      }
      if (meshOrient(a.x(), a.y(), b.x(), b.y(), x(p), y(p)) != 0) continue;
      const double along = (x(p) - a.x()) * (b.x() - a.x()) + (y(p) - a.y()) * (b.y() - a.y());
      if (!(along > 0 && along < dot(b - a, b - a))) continue;
      auto lists = [&](std::uint32_t code) {
        for (std::int32_t node = mesh._edgeWalls[code] < 0 ? -1
                                                           : listHead[static_cast<std::size_t>(mesh._edgeWalls[code])];
             node >= 0; node = nodeNext[static_cast<std::size_t>(node)]) {
          if (nodeWall[static_cast<std::size_t>(node)] == w) return true;
        }
        return false;
      };
      std::int64_t facing = -1;
      const bool onChain = aroundVertex(p, [&](std::uint32_t t, int k) {
        if (lists(3 * t + k) || lists(3 * t + meshPrevious(k))) return true;
        if (lists(3 * t + meshNext(k))) facing = 3 * t + meshNext(k);
        return false;
      });
      if (onChain) continue;
      if (facing < 0) return false;
      const auto code = static_cast<std::uint32_t>(facing);
      const std::uint32_t from = mesh._corners[code];
      const std::uint32_t to = mesh._corners[3 * (code / 3) + meshNext(static_cast<int>(code % 3))];
      removeWall(code, w);
      pending.clear();
      pending.push_back({p, to, w});
      pending.push_back({from, p, w});
      if (!layPending()) return false;
    }
    return true;
  }

  // Whether fewer than two walls pass through vertex v: not a point where walls cross or touch (nor,
  // when the caller has ruled that out, a wall's end).
  bool onFewerThanTwoWalls(std::uint32_t v) {
    std::int64_t seen = -1;
    return !aroundVertex(v, [&](std::uint32_t t, int k) {
      for (const std::uint32_t code : {3 * t + k, 3 * t + meshPrevious(k)}) {
        const std::int32_t list = mesh._edgeWalls[code];
        if (list < 0) continue;
        for (std::int32_t node = listHead[static_cast<std::size_t>(list)]; node >= 0;
             node = nodeNext[static_cast<std::size_t>(node)]) {
          const std::uint32_t wall = nodeWall[static_cast<std::size_t>(node)];
          if (seen >= 0 && seen != wall) return true;
          seen = wall;
        }
      }
      return false;
    });
  }

  // Turns the build's lists into the runs the mesh keeps: both sides of an edge share one run.
  void storeRuns() {
    mesh._wallRuns.clear();
    std::vector<std::int32_t> runOf(listHead.size(), -1);
    std::vector<std::uint32_t> walls;
    for (std::int32_t& entry : mesh._edgeWalls) {
      if (entry < 0) continue;
      const auto list = static_cast<std::size_t>(entry);
      if (runOf[list] < 0) {
        walls.clear();
        for (std::int32_t node = listHead[list]; node >= 0; node = nodeNext[static_cast<std::size_t>(node)]) {
          walls.push_back(nodeWall[static_cast<std::size_t>(node)]);
        }
        std::ranges::sort(walls);
        runOf[list] = static_cast<std::int32_t>(mesh._wallRuns.size());
        mesh._wallRuns.push_back(static_cast<std::uint32_t>(walls.size()));
        mesh._wallRuns.insert(mesh._wallRuns.end(), walls.begin(), walls.end());
      }
      entry = runOf[list];
    }
  }

  // The cells `locate` starts from: about four per triangle over the box of the walls' vertices, so that
  // most walks end in the triangle they start from.
  void buildGrid() {
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (std::size_t v = 4; v < mesh._x.size(); ++v) {
      left = std::min(left, mesh._x[v]);
      right = std::max(right, mesh._x[v]);
      top = std::min(top, mesh._y[v]);
      bottom = std::max(bottom, mesh._y[v]);
    }
    if (!(right > left)) {
      left = mesh._frame.left();
      right = mesh._frame.right();
    }
    if (!(bottom > top)) {
      top = mesh._frame.top();
      bottom = mesh._frame.bottom();
    }
    const double width = right - left;
    const double height = bottom - top;
    const double cells = 4.0 * static_cast<double>(std::max<std::size_t>(1, mesh.triangleCount()));
    const double columns = std::clamp(std::round(std::sqrt(cells * width / height)), 1.0, 2048.0);
    const double rows = std::clamp(std::round(cells / columns), 1.0, 2048.0);
    mesh._gridLeft = left;
    mesh._gridTop = top;
    mesh._gridColumns = static_cast<std::int32_t>(columns);
    mesh._gridRows = static_cast<std::int32_t>(rows);
    mesh._cellsPerUnitX = columns / width;
    mesh._cellsPerUnitY = rows / height;
    mesh._cellTriangles.assign(static_cast<std::size_t>(mesh._gridColumns) * static_cast<std::size_t>(mesh._gridRows),
                               0);
    std::int32_t at = 0;
    for (std::int32_t row = 0; row < mesh._gridRows; ++row) {
      for (std::int32_t step = 0; step < mesh._gridColumns; ++step) {
        const std::int32_t column = row % 2 == 0 ? step : mesh._gridColumns - 1 - step;
        const double cx = left + (column + 0.5) / mesh._cellsPerUnitX;
        const double cy = top + (row + 0.5) / mesh._cellsPerUnitY;
        const std::int32_t found = mesh.locateFrom(at, cx, cy);
        if (found >= 0) at = found;
        mesh._cellTriangles[static_cast<std::size_t>(row) * static_cast<std::size_t>(mesh._gridColumns) +
                            static_cast<std::size_t>(column)] = at;
      }
    }
  }

  // The mesh's own checks, each O(n): every triangle strictly positive, links symmetric, only the frame's
  // border unlinked, the areas summing to the frame's, and every wall covered end to end by a chain of
  // edges that list it, running forward along the wall and close to its line, with no edge listing a
  // wall it is not part of.
  bool sound(const std::vector<std::uint32_t>& endA, const std::vector<std::uint32_t>& endB) {
    const WorldRect& frame = mesh._frame;
    const std::size_t count = mesh.triangleCount();
    const std::size_t vertices = mesh._x.size();
    double area = 0;
    std::size_t listed = 0;
    for (std::uint32_t t = 0; t < count; ++t) {
      for (int i = 0; i < 3; ++i) {
        if (corner(t, i) >= vertices) return false;
      }
      const std::uint32_t a = corner(t, 0);
      const std::uint32_t b = corner(t, 1);
      const std::uint32_t c = corner(t, 2);
      const double twice = (x(b) - x(a)) * (y(c) - y(a)) - (y(b) - y(a)) * (x(c) - x(a));
      if (!(twice > 0) || orient(a, b, c) <= 0) return false;
      area += twice / 2;
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t code = 3 * t + i;
        const std::uint32_t from = corner(t, i);
        const std::uint32_t to = corner(t, meshNext(i));
        const std::int32_t n = mesh._neighbours[code];
        const int f = mesh._neighbourEdges[code];
        if (n < 0) {
          const bool onBorder = (x(from) == frame.left() && x(to) == frame.left()) ||
                                (x(from) == frame.right() && x(to) == frame.right()) ||
                                (y(from) == frame.top() && y(to) == frame.top()) ||
                                (y(from) == frame.bottom() && y(to) == frame.bottom());
          if (!onBorder) return false;
        } else {
          if (static_cast<std::size_t>(n) >= count || f < 0 || f > 2) return false;
          const std::uint32_t twin = 3 * static_cast<std::uint32_t>(n) + f;
          if (mesh._neighbours[twin] != static_cast<std::int32_t>(t) || mesh._neighbourEdges[twin] != i ||
              mesh._corners[twin] != to || corner(static_cast<std::uint32_t>(n), meshNext(f)) != from ||
              mesh._edgeWalls[twin] != mesh._edgeWalls[code]) {
            return false;
          }
        }
        const std::int32_t run = mesh._edgeWalls[code];
        if (run >= 0 && (n < 0 || code < 3 * static_cast<std::uint32_t>(n) + f)) {
          if (static_cast<std::size_t>(run) >= mesh._wallRuns.size()) return false;
          listed += mesh._wallRuns[static_cast<std::size_t>(run)];
        }
      }
    }
    const double frameArea = frame.width() * frame.height();
    if (!(std::abs(area - frameArea) <= 1e-9 * frameArea)) return false;

    for (std::uint32_t t = 0; t < count; ++t) {
      for (int k = 0; k < 3; ++k) vertexTriangle[corner(t, k)] = static_cast<std::int32_t>(t);
    }
    const double tolerance = 1e-9 * std::max(frame.width(), frame.height());
    std::size_t chained = 0;
    for (std::uint32_t w = 0; w < walls.size(); ++w) {
      if (!takesPart(walls[w])) continue;
      const Wall& wall = walls[w];
      const double dx = wall.b().x() - wall.a().x();
      const double dy = wall.b().y() - wall.a().y();
      const double length = std::hypot(dx, dy);
      std::uint32_t at = endA[w];
      for (std::size_t steps = 0; at != endB[w]; ++steps) {
        if (steps > vertices) return false;
        std::int64_t next = -1;
        aroundVertex(at, [&](std::uint32_t t, int k) {
          for (const int i : {k, meshPrevious(k)}) {
            const std::uint32_t other = corner(t, i == k ? meshNext(k) : meshPrevious(k));
            const std::span<const std::uint32_t> along = mesh.wallsAlong(t, i);
            if (std::ranges::find(along, w) == along.end()) continue;
            if ((x(other) - x(at)) * dx + (y(other) - y(at)) * dy <= 0) continue;
            next = other;
            return true;
          }
          return false;
        });
        if (next < 0) return false;
        at = static_cast<std::uint32_t>(next);
        const double off = std::abs((x(at) - wall.a().x()) * dy - (y(at) - wall.a().y()) * dx) / length;
        if (!(off <= tolerance)) return false;
        ++chained;
      }
    }
    return chained == listed;
  }
};

std::optional<WallTriangulation> WallTriangulation::build(std::span<const Wall> walls, const WorldRect& frame) {
  if (!(frame.width() > 0) || !(frame.height() > 0) || walls.size() > (std::size_t{1} << 26)) return std::nullopt;
  for (const double edge : {frame.left(), frame.top(), frame.right(), frame.bottom()}) {
    if (!(std::abs(edge) <= meshLargestCoordinate)) return std::nullopt;
  }
  // The ends of the walls that take part, sorted so that equal points become one vertex.
  struct End {
    double x;
    double y;
    std::uint32_t slot;  // 2 × wall + (0 for a, 1 for b)
  };
  std::vector<End> ends;
  for (std::uint32_t w = 0; w < walls.size(); ++w) {
    if (!takesPart(walls[w])) continue;
    for (const WorldPoint p : {walls[w].a(), walls[w].b()}) {
      if (!frame.contains(p)) return std::nullopt;
      ends.push_back({p.x(), p.y(), 2 * w + (p == walls[w].a() ? 0u : 1u)});
    }
  }
  std::ranges::sort(ends, [](const End& l, const End& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });

  WallTriangulation mesh;
  mesh._frame = frame;
  // Room for the wall ends and as many crossings again; more grows the arrays.
  const std::size_t expectedVertices = 4 + ends.size();
  mesh._x.reserve(expectedVertices);
  mesh._y.reserve(expectedVertices);
  for (auto* perEdge : {&mesh._neighbours, &mesh._edgeWalls}) perEdge->reserve(6 * expectedVertices);
  mesh._corners.reserve(6 * expectedVertices);
  mesh._neighbourEdges.reserve(6 * expectedVertices);
  Builder builder(mesh, walls);
  builder.vertexTriangle.reserve(expectedVertices);
  builder.flips.reserve(64);
  // Ordinary maps use some twenty steps per vertex; a map that needs fifty times that is refused.
  builder.budget = 1'000'000 + 1'000 * static_cast<std::int64_t>(walls.size());
  builder.snapDistance = 1e-10 * std::max(frame.width(), frame.height());
  const std::uint32_t topLeft = builder.addVertex(frame.left(), frame.top());
  const std::uint32_t topRight = builder.addVertex(frame.right(), frame.top());
  const std::uint32_t bottomRight = builder.addVertex(frame.right(), frame.bottom());
  const std::uint32_t bottomLeft = builder.addVertex(frame.left(), frame.bottom());
  const std::uint32_t first = builder.addTriangle(topLeft, topRight, bottomRight);
  const std::uint32_t second = builder.addTriangle(topLeft, bottomRight, bottomLeft);
  builder.link(first, 2, static_cast<std::int32_t>(second), 0, -1);

  // Distinct points in Hilbert order, each with the first of its ends.
  struct Point {
    std::uint64_t key;
    std::size_t end;
  };
  std::vector<Point> points;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i > 0 && ends[i].x == ends[i - 1].x && ends[i].y == ends[i - 1].y) continue;
    auto cell = [](double v, double low, double size) {
      return static_cast<std::uint32_t>(std::clamp((v - low) / size * 65535.0, 0.0, 65535.0));
    };
    points.push_back(
        {meshHilbertKey(cell(ends[i].x, frame.left(), frame.width()), cell(ends[i].y, frame.top(), frame.height())),
         i});
  }
  std::ranges::sort(points, {}, &Point::key);
  std::vector<std::uint32_t> vertexOfEnd(ends.size(), 0);
  for (const Point& point : points) {
    const std::int64_t v = builder.insertPoint(ends[point.end].x, ends[point.end].y);
    if (v < 0 || builder.budget < 0) return std::nullopt;
    vertexOfEnd[point.end] = static_cast<std::uint32_t>(v);
  }
  std::vector<std::uint32_t> endA(walls.size(), 0);
  std::vector<std::uint32_t> endB(walls.size(), 0);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i > 0 && ends[i].x == ends[i - 1].x && ends[i].y == ends[i - 1].y) vertexOfEnd[i] = vertexOfEnd[i - 1];
    (ends[i].slot % 2 == 0 ? endA : endB)[ends[i].slot / 2] = vertexOfEnd[i];
  }

  for (std::uint32_t w = 0; w < walls.size(); ++w) {
    if (!takesPart(walls[w])) continue;
    if (!builder.insertWall(w, endA[w], endB[w]) || builder.budget < 0) return std::nullopt;
  }
  for (std::uint32_t code = 0; code < mesh._neighbours.size(); ++code) {
    if (mesh._neighbours[code] >= 0 && mesh._edgeWalls[code] < 0) builder.flips.push_back(code);
  }
  builder.legalize(false);
  if (builder.budget < 0) return std::nullopt;

  builder.storeRuns();
  builder.buildGrid();
  builder.budget = 1'000'000 + 64 * static_cast<std::int64_t>(mesh._corners.size());
  if (!builder.sound(endA, endB)) return std::nullopt;
  if (mesh.triangleCount() >= (std::size_t{1} << 27)) return std::nullopt;  // links hold 16 × a triangle
  mesh._endA = std::move(endA);
  mesh._endB = std::move(endB);
  mesh.pack(walls);
  return std::optional<WallTriangulation>(std::move(mesh));
}

std::optional<WallTriangulation> WallTriangulation::edited(std::span<const Wall> before,
                                                           std::span<const Wall> after) const {
  auto same = [](const Wall& l, const Wall& r) {
    return l.a() == r.a() && l.b() == r.b() && takesPart(l) == takesPart(r) && plainWall(l) == plainWall(r);
  };
  // The one wall that differs: at `at` in both lists, added at `at`, or taken away from `at`.
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t at = 0;
  while (at < common && same(before[at], after[at])) ++at;
  const bool added = after.size() == before.size() + 1;
  const bool removed = before.size() == after.size() + 1;
  if (!added && !removed && before.size() != after.size()) return std::nullopt;
  const std::size_t skipBefore = added ? 0 : 1;
  const std::size_t skipAfter = removed ? 0 : 1;
  for (std::size_t i = at; i + skipBefore < before.size() && i + skipAfter < after.size(); ++i) {
    if (!same(before[i + skipBefore], after[i + skipAfter])) return std::nullopt;
  }
  WallTriangulation mesh = *this;
  if (!added && !removed &&
      (at == common || (before[at].a() == after[at].a() && before[at].b() == after[at].b() &&
                        takesPart(before[at]) == takesPart(after[at])))) {
    mesh.pack(after);  // only which walls are plain changed
    return std::optional<WallTriangulation>(std::move(mesh));
  }
  const std::optional<Wall> gone = added ? std::nullopt : std::optional<Wall>(before[at]);
  const std::optional<Wall> laid = removed ? std::nullopt : std::optional<Wall>(after[at]);
  if (laid && takesPart(*laid) && (!_frame.contains(laid->a()) || !_frame.contains(laid->b()))) return std::nullopt;
  if (after.size() > (std::size_t{1} << 26)) return std::nullopt;

  Builder builder(mesh, after);
  builder.vertexTriangle.assign(mesh._x.size(), -1);
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int k = 0; k < 3; ++k) builder.vertexTriangle[mesh.corner(t, k)] = static_cast<std::int32_t>(t);
  }
  const auto edge = static_cast<std::int64_t>(at);
  // Vertices never move or go, so the walls that stay keep their ends.
  std::vector<std::uint32_t> endA(after.size(), 0);
  std::vector<std::uint32_t> endB(after.size(), 0);
  for (std::size_t w = 0; w < after.size(); ++w) {
    if (w == at && !removed) continue;
    const std::size_t was = w < at || (!added && !removed) ? w : added ? w - 1 : w + 1;
    endA[w] = _endA[was];
    endB[w] = _endB[was];
  }
  std::vector<std::uint32_t> left;
  builder.loadRuns(
      [&](std::uint32_t position) -> std::int64_t {
        const auto p = static_cast<std::int64_t>(position);
        if (p < edge) return p;
        if (added) return p + 1;
        if (p == edge) return -1;
        return removed ? p - 1 : p;
      },
      left);
  builder.budget = 1'000'000 + 1'000 * static_cast<std::int64_t>(after.size());
  // The vertices of a wall taken away stay. Those that are no other wall's end and where no two walls
  // meet are spare (a build would not make them), and a mesh that has gathered many is built again
  // instead: a wall dragged across others leaves a vertex on them every time.
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  std::vector<bool> isEnd(mesh._x.size(), false);
  for (std::size_t w = 0; w < after.size(); ++w) {
    if (!takesPart(after[w]) || (w == at && !removed)) continue;
    isEnd[endA[w]] = true;
    isEnd[endB[w]] = true;
  }
  for (const std::uint32_t v : left) mesh._spareVertices += !isEnd[v] && builder.onFewerThanTwoWalls(v) ? 1 : 0;
  if (4 * mesh._spareVertices > mesh._x.size()) return std::nullopt;
  builder.snapDistance = 1e-10 * std::max(_frame.width(), _frame.height());
  if (laid && takesPart(*laid)) {
    const std::int32_t start = mesh.locate(laid->a());
    builder.lastTriangle = start >= 0 ? start : 0;
    const std::int64_t from = builder.insertPoint(laid->a().x(), laid->a().y());
    const std::int64_t to = from < 0 ? -1 : builder.insertPoint(laid->b().x(), laid->b().y());
    if (to < 0 || builder.budget < 0) return std::nullopt;
    for (const std::int64_t v : {from, to}) {
      if (!builder.splitChainsAt(static_cast<std::uint32_t>(v))) return std::nullopt;
    }
    endA[at] = static_cast<std::uint32_t>(from);
    endB[at] = static_cast<std::uint32_t>(to);
    if (!builder.insertWall(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(from),
                            static_cast<std::uint32_t>(to)) ||
        builder.budget < 0) {
      return std::nullopt;
    }
  }
  for (std::uint32_t code = 0; code < mesh._neighbours.size(); ++code) {
    if (mesh._neighbours[code] >= 0 && mesh._edgeWalls[code] < 0) builder.flips.push_back(code);
  }
  builder.legalize(false);
  if (builder.budget < 0) return std::nullopt;
  builder.storeRuns();
  // Triangles are never taken away, so the grid's cells still start their walks in the mesh, a few
  // steps longer near the edit.
  builder.budget = 1'000'000 + 64 * static_cast<std::int64_t>(mesh._corners.size());
  if (!builder.sound(endA, endB)) return std::nullopt;
  if (mesh.triangleCount() >= (std::size_t{1} << 27)) return std::nullopt;
  mesh._endA = std::move(endA);
  mesh._endB = std::move(endB);
  mesh.pack(after);
  return std::optional<WallTriangulation>(std::move(mesh));
}

void WallTriangulation::pack(std::span<const Wall> walls) {
  const std::size_t count = triangleCount();
  _packed.resize(count);
  for (std::uint32_t t = 0; t < count; ++t) {
    Packed& cell = _packed[t];
    for (int i = 0; i < 3; ++i) {
      cell.points[2 * i] = _x[corner(t, i)];
      cell.points[2 * i + 1] = _y[corner(t, i)];
      const std::int32_t across = neighbour(t, i);
      const std::span<const std::uint32_t> along = wallsAlong(t, i);
      if (across < 0) {
        cell.links[i] = -1;
      } else if (along.size() == 1 && plainWall(walls[along.front()])) {
        cell.links[i] = 16 * static_cast<std::int32_t>(along.front()) + linkWalled + linkPlainWall;
      } else {
        cell.links[i] = 16 * across + neighbourEdge(t, i) + (along.empty() ? 0 : linkWalled);
      }
    }
  }
  _wallEnds.assign(4 * walls.size(), 0);
  for (std::size_t w = 0; w < walls.size(); ++w) {
    if (!takesPart(walls[w])) continue;
    _wallEnds[4 * w] = walls[w].a().x();
    _wallEnds[4 * w + 1] = walls[w].a().y();
    _wallEnds[4 * w + 2] = walls[w].b().x();
    _wallEnds[4 * w + 3] = walls[w].b().y();
  }
  const double infinity = std::numeric_limits<double>::infinity();
  _innerBox = {infinity, infinity, -infinity, -infinity};
  for (std::size_t v = 4; v < _x.size(); ++v) {
    _innerBox.left = std::min(_innerBox.left, _x[v]);
    _innerBox.top = std::min(_innerBox.top, _y[v]);
    _innerBox.right = std::max(_innerBox.right, _x[v]);
    _innerBox.bottom = std::max(_innerBox.bottom, _y[v]);
  }
}

std::span<const std::uint32_t> WallTriangulation::wallsAlong(std::uint32_t t, int i) const {
  const std::int32_t run = _edgeWalls[3 * t + i];
  if (run < 0) return {};
  const auto start = static_cast<std::size_t>(run);
  return {_wallRuns.data() + start + 1, _wallRuns[start]};
}

std::int32_t WallTriangulation::walkTo(std::int32_t start, double px, double py, std::int64_t maxSteps) const {
  std::int32_t t = start;
  int came = -1;  // the edge walked in through, which the point lies beyond
  int offset = 0;
  for (std::int64_t step = 0; step < maxSteps; ++step) {
    const std::size_t base = 3 * static_cast<std::size_t>(t);
    int leave = -1;
    // Starting from a different edge each step keeps the walk from circling.
    for (int k = 0; k < 3; ++k) {
      const int i = offset + k < 3 ? offset + k : offset + k - 3;
      if (i == came) continue;
      const std::uint32_t a = _corners[base + i];
      const std::uint32_t b = _corners[base + meshNext(i)];
      if (meshOrient(_x[a], _y[a], _x[b], _y[b], px, py) < 0) {
        leave = i;
        break;
      }
    }
    if (leave < 0) return t;
    offset = meshNext(offset);
    came = _neighbourEdges[base + leave];
    t = _neighbours[base + leave];
    if (t < 0) return none;
  }
  return none;
}

std::int32_t WallTriangulation::locateFrom(std::int32_t start, double px, double py) const {
  const std::int32_t walked = walkTo(start, px, py, static_cast<std::int64_t>(triangleCount()) + 16);
  if (walked >= 0) return walked;
  for (std::uint32_t t = 0; t < triangleCount(); ++t) {
    bool inside = true;
    for (int i = 0; i < 3 && inside; ++i) {
      const std::uint32_t a = corner(t, i);
      const std::uint32_t b = corner(t, meshNext(i));
      inside = meshOrient(_x[a], _y[a], _x[b], _y[b], px, py) >= 0;
    }
    if (inside) return static_cast<std::int32_t>(t);
  }
  return none;
}

std::int32_t WallTriangulation::locate(WorldPoint p) const {
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !_frame.contains(p) || _cellTriangles.empty()) return none;
  const double column = std::clamp((p.x() - _gridLeft) * _cellsPerUnitX, 0.0, static_cast<double>(_gridColumns - 1));
  const double row = std::clamp((p.y() - _gridTop) * _cellsPerUnitY, 0.0, static_cast<double>(_gridRows - 1));
  const std::int32_t start = _cellTriangles[static_cast<std::size_t>(row) * static_cast<std::size_t>(_gridColumns) +
                                            static_cast<std::size_t>(column)];
  return locateFrom(start, p.x(), p.y());
}

}  // namespace tabletop
