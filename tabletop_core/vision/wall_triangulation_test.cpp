#include "tabletop_core/vision/wall_triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/wall_index.h"

namespace tabletop {
namespace {

Wall wallOf(WorldPoint a, WorldPoint b, WallTraits traits = {}) { return Wall("w", a, b, traits); }

bool takingPart(const Wall& wall) { return wall.sight() != WallSight::none; }

double turn(WorldPoint a, WorldPoint b, WorldPoint c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

WorldPoint vertexAt(const WallTriangulation& mesh, std::uint32_t v) { return {mesh.x(v), mesh.y(v)}; }

// Checks a mesh from its public face alone: positive triangles, symmetric links, the frame covered once,
// each wall exactly covered by a path of edges that list it, and the vertices just the frame's corners,
// the walls' ends and points on two walls (or, for an edited mesh, `spare` vertices that walls taken away
// left anywhere). Returns what failed, empty when sound.
std::string unsoundness(const WallTriangulation& mesh, const std::vector<Wall>& walls, bool spare = false) {
  const WorldRect& frame = mesh.frame();
  const double scale = std::max(frame.width(), frame.height());
  std::set<std::pair<double, double>> ends;
  for (const Wall& wall : walls) {
    if (!takingPart(wall)) continue;
    ends.insert({wall.a().x(), wall.a().y()});
    ends.insert({wall.b().x(), wall.b().y()});
  }
  std::set<std::pair<double, double>> vertices;
  for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) {
    const WorldPoint p = vertexAt(mesh, v);
    if (!vertices.insert({p.x(), p.y()}).second) return "a repeated vertex at " + p.toString();
    const bool corner =
        (p.x() == frame.left() || p.x() == frame.right()) && (p.y() == frame.top() || p.y() == frame.bottom());
    if (corner || spare || ends.contains({p.x(), p.y()})) continue;
    int on = 0;
    for (const Wall& wall : walls) {
      if (takingPart(wall) && p.distanceToSegment(wall.a(), wall.b()) <= 1e-9 * scale) ++on;
    }
    if (on < 2) return "a vertex on fewer than two walls at " + p.toString();
  }
  for (const auto& end : ends) {
    if (!vertices.contains(end)) return "a wall end that is no vertex";
  }

  double area = 0;
  // Per wall: its edges as vertex pairs.
  std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> edgesOf;
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    const double twice =
        turn(vertexAt(mesh, mesh.corner(t, 0)), vertexAt(mesh, mesh.corner(t, 1)), vertexAt(mesh, mesh.corner(t, 2)));
    if (!(twice > 0)) return "triangle " + std::to_string(t) + " is not positive";
    area += twice / 2;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t from = mesh.corner(t, i);
      const std::uint32_t to = mesh.corner(t, (i + 1) % 3);
      const std::int32_t n = mesh.neighbour(t, i);
      const auto along = mesh.wallsAlong(t, i);
      if (mesh.walled(t, i) == along.empty()) return "walled() disagrees with wallsAlong()";
      if (!std::ranges::is_sorted(along) || std::ranges::adjacent_find(along) != along.end())
        return "walls along an edge not sorted or repeated";
      if (n == WallTriangulation::none) {
        const WorldPoint a = vertexAt(mesh, from);
        const WorldPoint b = vertexAt(mesh, to);
        const bool border = (a.x() == b.x() && (a.x() == frame.left() || a.x() == frame.right())) ||
                            (a.y() == b.y() && (a.y() == frame.top() || a.y() == frame.bottom()));
        if (!border) return "an unlinked edge inside the frame";
      } else {
        const auto u = static_cast<std::uint32_t>(n);
        const int j = mesh.neighbourEdge(t, i);
        if (mesh.neighbour(u, j) != static_cast<std::int32_t>(t) || mesh.neighbourEdge(u, j) != i)
          return "asymmetric link";
        if (mesh.corner(u, j) != to || mesh.corner(u, (j + 1) % 3) != from) return "a link between other edges";
        if (!std::ranges::equal(along, mesh.wallsAlong(u, j))) return "the sides of an edge list different walls";
        if (u < t) continue;
      }
      for (const std::uint32_t w : along) {
        if (w >= walls.size()) return "a wall position out of range";
        edgesOf[w].emplace_back(from, to);
      }
    }
  }
  if (std::abs(area - frame.width() * frame.height()) > 1e-9 * frame.width() * frame.height())
    return "the triangles do not cover the frame once";

  for (std::uint32_t w = 0; w < walls.size(); ++w) {
    const Wall& wall = walls[w];
    const auto found = edgesOf.find(w);
    if (!takingPart(wall)) {
      if (found != edgesOf.end()) return "a wall that takes no part is listed";
      continue;
    }
    if (found == edgesOf.end()) return "wall " + std::to_string(w) + " is listed nowhere";
    // The listed edges, ordered along the wall, must join end to end from a to b.
    const WorldOffset along = wall.b() - wall.a();
    std::vector<std::pair<double, double>> pieces;
    for (const auto& [p, q] : found->second) {
      for (const std::uint32_t v : {p, q}) {
        if (vertexAt(mesh, v).distanceToSegment(wall.a(), wall.b()) > 1e-9 * scale)
          return "wall " + std::to_string(w) + " lists an edge off its line";
      }
      double s = dot(vertexAt(mesh, p) - wall.a(), along);
      double e = dot(vertexAt(mesh, q) - wall.a(), along);
      if (s > e) std::swap(s, e);
      pieces.emplace_back(s, e);
    }
    std::ranges::sort(pieces);
    double reached = 0;
    for (const auto& [s, e] : pieces) {
      if (s != reached) return "wall " + std::to_string(w) + " has a gap or an overlap in its chain";
      reached = e;
    }
    if (reached != dot(along, along)) return "wall " + std::to_string(w) + " is not covered to its end";
  }
  return {};
}

// For walls on small integers, where the test below is exact: every wall end lying inside another wall
// must be a vertex of that wall's chain. The number of ends that are not.
int endsMissingFromChains(const WallTriangulation& mesh, const std::vector<Wall>& walls) {
  std::set<std::pair<std::uint32_t, std::pair<double, double>>> chainVertices;  // (wall, vertex)
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int i = 0; i < 3; ++i) {
      for (const std::uint32_t w : mesh.wallsAlong(t, i)) {
        for (const std::uint32_t v : {mesh.corner(t, i), mesh.corner(t, (i + 1) % 3)}) {
          chainVertices.insert({w, {mesh.x(v), mesh.y(v)}});
        }
      }
    }
  }
  int missing = 0;
  for (std::uint32_t w = 0; w < walls.size(); ++w) {
    const WorldOffset along = walls[w].b() - walls[w].a();
    for (const Wall& other : walls) {
      for (const WorldPoint end : {other.a(), other.b()}) {
        const double at = dot(end - walls[w].a(), along);
        if (cross(end - walls[w].a(), along) != 0 || at <= 0 || at >= dot(along, along)) continue;
        if (!chainVertices.contains({w, {end.x(), end.y()}})) ++missing;
      }
    }
  }
  return missing;
}

// Edges no wall covers whose far vertex lies clearly inside the circle of the triangle: the number of
// such edges, worked out in long double with a relative margin.
int nonDelaunayEdges(const WallTriangulation& mesh) {
  int bad = 0;
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int i = 0; i < 3; ++i) {
      const std::int32_t n = mesh.neighbour(t, i);
      if (n < 0 || mesh.walled(t, i)) continue;
      auto at = [&](std::uint32_t v) { return std::pair<long double, long double>(mesh.x(v), mesh.y(v)); };
      const auto [ax, ay] = at(mesh.corner(t, 0));
      const auto [bx, by] = at(mesh.corner(t, 1));
      const auto [cx, cy] = at(mesh.corner(t, 2));
      const auto [dx, dy] = at(mesh.corner(static_cast<std::uint32_t>(n), (mesh.neighbourEdge(t, i) + 2) % 3));
      const long double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
      const long double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
      const long double det =
          al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
      const long double size = (std::abs(al) + std::abs(bl) + std::abs(cl)) *
                               (std::abs(adx) + std::abs(bdx) + std::abs(cdx)) *
                               (std::abs(ady) + std::abs(bdy) + std::abs(cdy));
      if (det > 1e-9L * size) ++bad;
    }
  }
  return bad;
}

WorldRect frameAround(const std::vector<Wall>& walls) {
  double left = walls.front().a().x(), right = left, top = walls.front().a().y(), bottom = top;
  for (const Wall& wall : walls) {
    for (const WorldPoint p : {wall.a(), wall.b()}) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
  }
  const double grow = 4 * std::max(right - left, bottom - top) + 1000;
  return WorldRect::fromLTRB(left - grow, top - grow, right + grow, bottom + grow);
}

// Builds and checks; the mesh for further checks.
WallTriangulation soundMesh(const std::vector<Wall>& walls) {
  const auto mesh = WallTriangulation::build(walls, frameAround(walls));
  EXPECT_TRUE(mesh.has_value());
  if (!mesh) return *WallTriangulation::build({}, WorldRect::fromLTRB(0, 0, 1, 1));
  EXPECT_EQ(unsoundness(*mesh, walls), "");
  EXPECT_EQ(nonDelaunayEdges(*mesh), 0);
  return *mesh;
}

// The positions of the walls along the edge between the vertices at two points; {99} when there is no
// such edge.
std::vector<std::uint32_t> wallsBetween(const WallTriangulation& mesh, WorldPoint a, WorldPoint b) {
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int i = 0; i < 3; ++i) {
      const WorldPoint from = vertexAt(mesh, mesh.corner(t, i));
      const WorldPoint to = vertexAt(mesh, mesh.corner(t, (i + 1) % 3));
      if ((from == a && to == b) || (from == b && to == a)) {
        const auto walls = mesh.wallsAlong(t, i);
        return {walls.begin(), walls.end()};
      }
    }
  }
  return {99};
}

std::vector<Wall> lattice(int cells, double pitch, double offset, double share, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  std::vector<Wall> walls;
  for (int line = 0; line <= cells; ++line) {
    for (int step = 0; step < cells; ++step) {
      for (const bool across : {false, true}) {
        const bool outer = line == 0 || line == cells;
        if (!outer && chance(random) >= share) continue;
        const double u = offset + line * pitch;
        const double s0 = offset + step * pitch;
        const double s1 = offset + (step + 1) * pitch;
        walls.push_back(across ? wallOf({s0, u}, {s1, u}) : wallOf({u, s0}, {u, s1}));
      }
    }
  }
  return walls;
}

TEST(WallTriangulation, RoomWithInnerWall) {
  const std::vector<Wall> walls = {wallOf({0, 0}, {100, 0}), wallOf({100, 0}, {100, 80}), wallOf({100, 80}, {0, 80}),
                                   wallOf({0, 80}, {0, 0}), wallOf({30, 20}, {60, 50})};
  const WallTriangulation mesh = soundMesh(walls);
  EXPECT_EQ(mesh.vertexCount(), 4u + 6u);
  EXPECT_EQ(wallsBetween(mesh, {30, 20}, {60, 50}), std::vector<std::uint32_t>{4});
  EXPECT_EQ(wallsBetween(mesh, {100, 0}, {100, 80}), std::vector<std::uint32_t>{1});
}

TEST(WallTriangulation, EmptyWallsGiveTheFrameInTwo) {
  const auto mesh = WallTriangulation::build({}, WorldRect::fromLTRB(-5, -5, 5, 5));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertexCount(), 4u);
  EXPECT_EQ(mesh->triangleCount(), 2u);
  EXPECT_EQ(unsoundness(*mesh, {}), "");
}

TEST(WallTriangulation, LatticesStayDelaunayAmongCocircularPoints) {
  // A full grid is all cocircular squares; 60 % of one leaves many collinear chains; far from the origin
  // the coordinates need every bit.
  for (const auto& [share, offset] : {std::pair{1.0, 0.0}, {0.6, 0.0}, {0.6, 1e7}, {0.6, -3.7e6}}) {
    SCOPED_TRACE(testing::Message() << share << " at " << offset);
    const std::vector<Wall> walls = lattice(12, 256, offset, share, 7);
    soundMesh(walls);
  }
}

TEST(WallTriangulation, CrossingWalls) {
  std::vector<std::vector<Wall>> cases;
  cases.push_back({wallOf({0, 0}, {10, 10}), wallOf({0, 10}, {10, 0})});
  std::vector<Wall> star;
  for (int k = 1; k <= 12; ++k) star.push_back(wallOf({-7.0 * k, -3.0 * (13 - k)}, {7.0 * k, 3.0 * (13 - k)}));
  cases.push_back(star);
  std::vector<Wall> nearly;
  for (int k = 0; k < 6; ++k) {
    const double angle = 0.5 + k * 0.37;
    const double shift = 1e-9 * k;
    nearly.push_back(wallOf({-100 * std::cos(angle) + shift, -100 * std::sin(angle)},
                            {100 * std::cos(angle) + shift, 100 * std::sin(angle) - shift}));
  }
  cases.push_back(nearly);
  std::vector<Wall> hash;
  for (int k = 0; k < 8; ++k) {
    hash.push_back(wallOf({k * 10.0 + 0.3, -5}, {k * 10.0 - 0.3, 85}));
    hash.push_back(wallOf({-5, k * 10.0 + 0.1}, {85, k * 10.0 - 0.2}));
  }
  cases.push_back(hash);
  // Walls near 1e7 through points where, after rounding, the crossings and a wall end lie within
  // rounding of each other's walls.
  std::vector<Wall> far;
  for (const auto& [ax, ay, bx, by] : {std::array{2, 7, 3, 0},
                                       {3, 0, 4, 8},
                                       {2, 6, 6, 2},
                                       {0, 5, 4, 5},
                                       {3, 3, 4, 2},
                                       {6, 4, 3, 5},
                                       {5, 1, 8, 7},
                                       {6, 3, 8, 6}}) {
    far.push_back(wallOf({1e7 + 0.1 * ax, -1e7 + 0.1 * ay}, {1e7 + 0.1 * bx, -1e7 + 0.1 * by}));
  }
  cases.push_back(far);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    soundMesh(cases[i]);
  }
}

TEST(WallTriangulation, TJunctionsSplitTheWallTheyMeet) {
  const std::vector<Wall> walls = {wallOf({5, 0}, {5, 10}), wallOf({0, 4}, {5, 4}), wallOf({5, 7}, {9, 7})};
  const WallTriangulation mesh = soundMesh(walls);
  EXPECT_EQ(mesh.vertexCount(), 4u + 6u);
  EXPECT_EQ(wallsBetween(mesh, {5, 0}, {5, 4}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(wallsBetween(mesh, {5, 4}, {5, 7}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(wallsBetween(mesh, {5, 7}, {5, 10}), std::vector<std::uint32_t>{0});
}

TEST(WallTriangulation, OverlappingCollinearWallsShareEdges) {
  const std::vector<Wall> walls = {
      wallOf({0, 0}, {10, 0}),  // 0
      wallOf({10, 0}, {0, 0}),  // 1: the same, reversed
      wallOf({5, 0}, {15, 0}),  // 2: overlaps the second half and beyond
      wallOf({2, 0}, {4, 0}),   // 3: inside 0
      wallOf({0, 0}, {10, 0}),  // 4: a duplicate
  };
  const WallTriangulation mesh = soundMesh(walls);
  auto between = [&](double from, double to) { return wallsBetween(mesh, {from, 0}, {to, 0}); };
  EXPECT_EQ(between(0, 2), (std::vector<std::uint32_t>{0, 1, 4}));
  EXPECT_EQ(between(2, 4), (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(between(4, 5), (std::vector<std::uint32_t>{0, 1, 4}));
  EXPECT_EQ(between(5, 10), (std::vector<std::uint32_t>{0, 1, 2, 4}));
  EXPECT_EQ(between(10, 15), (std::vector<std::uint32_t>{2}));
}

TEST(WallTriangulation, WallsWithoutSightTakeNoPartAndDoorsTakePartOpenOrShut) {
  const std::vector<Wall> walls = {
      wallOf({0, 0}, {10, 0}),
      wallOf({3, -5}, {3, 5}, {.sight = WallSight::none}),
      wallOf({6, -5}, {6, 5}, {.door = DoorType::door, .doorState = DoorState::open}),
      wallOf({8, -5}, {8, 5}, {.door = DoorType::secret, .doorState = DoorState::closed}),
  };
  const WallTriangulation mesh = soundMesh(walls);
  // Both doors cross the wall, at (6, 0) and (8, 0); nothing is at 3.
  EXPECT_EQ(mesh.vertexCount(), 4u + 2u + 2u + 2u + 2u);
  EXPECT_EQ(wallsBetween(mesh, {0, 0}, {6, 0}), std::vector<std::uint32_t>{0});
  EXPECT_EQ(wallsBetween(mesh, {6, 0}, {6, 5}), std::vector<std::uint32_t>{2});
  EXPECT_EQ(wallsBetween(mesh, {8, 0}, {8, 5}), std::vector<std::uint32_t>{3});
}

// A mesh serves another list exactly when that list would build it: the same ends, the same walls taking
// part, the same plain walls. What a door is doing, and a wall's side when it is no plain wall anyway, do
// not count.
TEST(WallTriangulation, ServesTheListsThatWouldBuildIt) {
  const std::vector<Wall> walls = {
      wallOf({0, 0}, {10, 0}),
      wallOf({0, 5}, {10, 5}, {.door = DoorType::door}),
      wallOf({0, 9}, {10, 9}, {.sight = WallSight::limited}),
  };
  auto changed = [&](std::size_t at, const WallChanges& changes) {
    std::vector<Wall> copy = walls;
    copy[at] = copy[at].copyWith(changes);
    return copy;
  };
  for (const auto& [after, serves] : std::vector<std::pair<std::vector<Wall>, bool>>{
           {walls, true},
           {changed(1, {.doorState = DoorState::open}), true},
           {changed(1, {.doorState = DoorState::locked}), true},
           {changed(1, {.door = DoorType::secret}), true},
           {changed(1, {.move = WallMove::none}), true},
           {changed(2, {.direction = WallDirection::left}), true},
           {changed(1, {.door = DoorType::none}), false},  // now a plain wall
           {changed(0, {.direction = WallDirection::right}), false},
           {changed(0, {.sight = WallSight::limited}), false},
           {changed(2, {.sight = WallSight::none}), false},
           {changed(0, {.b = WorldPoint(10, 0.5)}), false},
           {std::vector<Wall>(walls.begin(), walls.end() - 1), false},
       }) {
    EXPECT_EQ(WallTriangulation::serves(walls, after), serves);
  }
}

// Random segments: many proper crossings in general position; segments between the points of a small
// integer grid, full of T-junctions, collinear overlaps and three or more walls through one point; and
// the same grid scaled by 0.1 and moved to 1e7, where none of it is exact any more and the rounded
// crossings and wall ends lie within rounding of each other's walls.
TEST(WallTriangulation, RandomSegmentsWithManyCrossings) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, 1000);
    std::uniform_real_distribution<double> reach(-150, 150);
    std::vector<Wall> walls;
    while (walls.size() < 300) {
      const WorldPoint a(place(random), place(random));
      const WorldPoint b(a.x() + reach(random), a.y() + reach(random));
      if (a != b) walls.push_back(wallOf(a, b));
    }
    soundMesh(walls);

    std::uniform_int_distribution<int> grid(0, 8);
    std::vector<Wall> gridWalls;
    std::vector<Wall> farWalls;
    while (gridWalls.size() < 60) {
      const WorldPoint a(grid(random), grid(random));
      const WorldPoint b(grid(random), grid(random));
      if (a == b) continue;
      gridWalls.push_back(wallOf(a, b));
      farWalls.push_back(wallOf({1e7 + 0.1 * a.x(), -1e7 + 0.1 * a.y()}, {1e7 + 0.1 * b.x(), -1e7 + 0.1 * b.y()}));
    }
    EXPECT_EQ(endsMissingFromChains(soundMesh(gridWalls), gridWalls), 0);
    soundMesh(farWalls);
  }
}

TEST(WallTriangulation, BenchmarkDungeon) {
  static const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  soundMesh(*dungeon.walls());
}

TEST(WallTriangulation, RefusesWallsOutsideTheFrameAndBadFrames) {
  const std::vector<Wall> walls = {wallOf({0, 0}, {10, 0}), wallOf({5, 5}, {5, 25})};
  EXPECT_FALSE(WallTriangulation::build(walls, WorldRect::fromLTRB(-20, -20, 20, 20)));
  EXPECT_TRUE(WallTriangulation::build(walls, WorldRect::fromLTRB(-20, -20, 20, 25)));
  EXPECT_FALSE(WallTriangulation::build(walls, WorldRect::fromLTRB(-20, 0, 20, 0)));
  EXPECT_FALSE(WallTriangulation::build(walls, WorldRect::fromLTRB(-1e200, -1e200, 1e200, 1e200)));
}

// Whether the closed triangle holds the point, by the header's formula.
bool holds(const WallTriangulation& mesh, std::int32_t t, WorldPoint p) {
  if (t < 0) return false;
  for (int i = 0; i < 3; ++i) {
    const WorldPoint a = vertexAt(mesh, mesh.corner(static_cast<std::uint32_t>(t), i));
    const WorldPoint b = vertexAt(mesh, mesh.corner(static_cast<std::uint32_t>(t), (i + 1) % 3));
    if ((a.x() - p.x()) * (b.y() - p.y()) - (a.y() - p.y()) * (b.x() - p.x()) < 0) return false;
  }
  return true;
}

TEST(WallTriangulation, LocateFindsTheClosedTriangle) {
  const std::vector<Wall> walls = lattice(8, 64, 0, 0.6, 3);
  const WallTriangulation mesh = soundMesh(walls);
  std::vector<WorldPoint> points;
  for (std::uint32_t v = 0; v < mesh.vertexCount(); ++v) points.push_back(vertexAt(mesh, v));
  for (std::uint32_t t = 0; t < mesh.triangleCount(); ++t) {
    const WorldPoint a = vertexAt(mesh, mesh.corner(t, 0));
    const WorldPoint b = vertexAt(mesh, mesh.corner(t, 1));
    points.emplace_back((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
  }
  std::mt19937 random(9);
  std::uniform_real_distribution<double> near(-100, 612);
  std::uniform_real_distribution<double> anywhere(mesh.frame().left(), mesh.frame().right());
  for (int i = 0; i < 500; ++i) {
    points.emplace_back(near(random), near(random));
    points.emplace_back(anywhere(random), anywhere(random));
  }
  points.emplace_back(mesh.frame().left(), mesh.frame().bottom());
  for (const WorldPoint p : points) EXPECT_TRUE(holds(mesh, mesh.locate(p), p)) << p;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const WorldPoint p : {WorldPoint(mesh.frame().right() + 1, 0), WorldPoint(0, mesh.frame().top() - 0.5),
                             WorldPoint(nan, 0), WorldPoint(0, nan), WorldPoint(inf, 0)}) {
    EXPECT_EQ(mesh.locate(p), WallTriangulation::none) << p;
  }
}

// One wall moved, added or taken away at a time, on the integer grid full of T-junctions and overlaps and
// among random crossing segments: each edited mesh is sound and constrained Delaunay, its chains split at
// every wall end they meet, and it lists each wall at its new position.
TEST(WallTriangulation, EditsOneWallAtATime) {
  for (const bool onGrid : {true, false}) {
    SCOPED_TRACE(onGrid);
    std::mt19937 random(onGrid ? 11 : 12);
    std::uniform_int_distribution<int> grid(0, 12);
    std::uniform_real_distribution<double> place(0, 1000);
    auto anyWall = [&] {
      for (;;) {
        const WorldPoint a = onGrid ? WorldPoint(grid(random), grid(random)) : WorldPoint(place(random), place(random));
        const WorldPoint b = onGrid ? WorldPoint(grid(random), grid(random)) : WorldPoint(place(random), place(random));
        if (a != b) return wallOf(a, b, random() % 5 == 0 ? WallTraits{.door = DoorType::door} : WallTraits{});
      }
    };
    std::vector<Wall> walls;
    for (int i = 0; i < 40; ++i) walls.push_back(anyWall());
    std::optional<WallTriangulation> mesh = WallTriangulation::build(walls, frameAround(walls));
    const WorldRect frame = mesh->frame();
    int edits = 0;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      std::vector<Wall> after = walls;
      const auto at = static_cast<std::ptrdiff_t>(random() % walls.size());
      switch (random() % 3) {
        case 0:
          after[static_cast<std::size_t>(at)] = anyWall();
          break;
        case 1:
          after.insert(after.begin() + at, anyWall());
          break;
        default:
          after.erase(after.begin() + at);
      }
      std::optional<WallTriangulation> edited = mesh->edited(walls, after);
      if (!edited) {
        // Spare vertices have piled up (walls here cross many others); a build starts afresh.
        edited = WallTriangulation::build(after, frame);
      } else {
        ++edits;
      }
      ASSERT_TRUE(edited);
      ASSERT_EQ(unsoundness(*edited, after, true), "");
      EXPECT_EQ(nonDelaunayEdges(*edited), 0);
      EXPECT_EQ(onGrid ? endsMissingFromChains(*edited, after) : 0, 0);
      walls = std::move(after);
      mesh = std::move(edited);
    }
    EXPECT_GT(edits, 40);
  }
}

// A wall dragged across a lattice, each index made from the one before: the vertices it leaves on the
// walls it crossed are spare, and once they pile up the mesh is built again, so it never grows far past
// what a build makes.
TEST(WallTriangulation, ADraggedWallLeavesNoPileOfVertices) {
  std::vector<Wall> walls = lattice(8, 64, 0, 0.6, 3);
  walls.push_back(wallOf({-10, 5}, {600, 37}));
  auto index = std::make_unique<WallIndex>(walls, 280);
  index->triangulation();
  int withSpares = 0;  // edited meshes
  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(step);
    const WorldOffset by(0, 2.5);
    walls.back() = walls.back().copyWith({.a = walls.back().a() + by, .b = walls.back().b() + by});
    auto next = std::make_unique<WallIndex>(walls, 280, *index);
    const WallTriangulation* mesh = next->triangulation();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(unsoundness(*mesh, walls, true), "");
    const std::size_t built = WallTriangulation::build(walls, mesh->frame())->vertexCount();
    withSpares += mesh->vertexCount() > built ? 1 : 0;
    EXPECT_LE(3 * mesh->vertexCount(), 4 * built + 8);
    index = std::move(next);
  }
  EXPECT_GT(withSpares, 100);
}

// An edit that is not one wall is left to a build, and so is a wall laid outside the frame.
TEST(WallTriangulation, LeavesOtherEditsToABuild) {
  const std::vector<Wall> walls = {wallOf({0, 0}, {10, 0}), wallOf({0, 5}, {10, 5}), wallOf({0, 9}, {10, 9})};
  const WallTriangulation mesh = soundMesh(walls);
  std::vector<Wall> two = walls;
  two[0] = wallOf({0, 1}, {10, 1});
  two[2] = wallOf({0, 8}, {10, 8});
  std::vector<Wall> outside = walls;
  outside[1] = wallOf({0, 5}, {1e9, 5});
  std::vector<Wall> plainer = walls;
  plainer[1] = plainer[1].copyWith({.sight = WallSight::limited});
  EXPECT_FALSE(mesh.edited(walls, two));
  EXPECT_FALSE(mesh.edited(walls, outside));
  EXPECT_FALSE(mesh.edited(walls, {walls.begin(), walls.begin() + 1}));
  const std::optional<WallTriangulation> limited = mesh.edited(walls, plainer);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->vertexCount(), mesh.vertexCount());
  EXPECT_EQ(unsoundness(*limited, plainer), "");
  // The walk reads the limited wall from the list now, no longer as a plain one.
  int plainEdges = 0;
  for (std::uint32_t t = 0; t < limited->triangleCount(); ++t) {
    for (int i = 0; i < 3; ++i) {
      const auto along = limited->wallsAlong(t, i);
      if (along.size() != 1 || along.front() != 1 || limited->neighbour(t, i) < 0) continue;
      EXPECT_NE(mesh.packed(t).links[i] & WallTriangulation::linkPlainWall, 0);
      EXPECT_EQ(limited->packed(t).links[i] & WallTriangulation::linkPlainWall, 0);
      ++plainEdges;
    }
  }
  EXPECT_EQ(plainEdges, 2);  // one edge, seen from both sides
}

TEST(WallTriangulation, WallIndexMakesItOnceAndOnlyWithWalls) {
  WallIndex empty({}, 280);
  EXPECT_EQ(empty.triangulation(), nullptr);
  const std::vector<Wall> walls = lattice(4, 100, 0, 0.6, 5);
  WallIndex index(walls, 280);
  const WallTriangulation* mesh = index.triangulation();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(index.triangulation(), mesh);
  EXPECT_EQ(unsoundness(*mesh, walls), "");
  // The frame: the extent (0..400) grown by max(4 × 400, 64 × 280) on every side.
  EXPECT_EQ(mesh->frame(), WorldRect::fromLTRB(-17920, -17920, 18320, 18320));
  // A copy holds the same walls and shares the mesh.
  WallIndex copy = index;
  EXPECT_EQ(copy.triangulation(), mesh);
}

}  // namespace
}  // namespace tabletop
