#include "tabletop_core/vision/visibility_polygon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/sight_culler.h"
#include "tabletop_core/vision/sight_expansion.h"
#include "tabletop_core/vision/wall_triangulation.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_support::throwsArgumentError;

Wall polygonWall(WorldPoint a, WorldPoint b, WallTraits traits = {}) { return Wall("w", a, b, traits); }

// A closed square room of half-size r round the origin, walls listed clockwise from the top.
std::vector<Wall> room(double r, WallTraits traits = {}) {
  return {polygonWall({-r, -r}, {r, -r}, traits), polygonWall({r, -r}, {r, r}, traits),
          polygonWall({r, r}, {-r, r}, traits), polygonWall({-r, r}, {-r, -r}, traits)};
}

VisibilityPolygon sweep(const std::vector<Wall>& walls, WorldPoint eye, double radius) {
  WallIndex index(walls, 280);
  return VisibilityPolygon::compute(eye, index, radius);
}

// The polygon's area, summed relative to the eye for precision.
double polygonArea(const VisibilityPolygon& sight) {
  const std::vector<double>& p = sight.points();
  const std::size_t n = p.size() / 2;
  long double twice = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const long double xi = p[2 * i] - sight.origin().x();
    const long double yi = p[2 * i + 1] - sight.origin().y();
    const long double xj = p[2 * j] - sight.origin().x();
    const long double yj = p[2 * j + 1] - sight.origin().y();
    twice += xi * yj - xj * yi;
  }
  return static_cast<double>(std::abs(twice) / 2);
}

// What the eye sees inside the square of half-size h round it, worked out without the sweep and without
// corners: the directions to every wall end, crossing and square corner cut the turn into wedges; in each
// wedge the wall that stops sight along its middle ray is found among all walls (the nearest normal one,
// or the second limited one when nearer), and the wedge's triangle under that wall's line is summed.
double areaByWedges(const std::vector<Wall>& walls, WorldPoint eye, double h) {
  using Real = long double;
  struct Piece {
    Real x1, y1, x2, y2;
    bool limited;
  };
  std::vector<Piece> pieces;
  for (const Wall& w : walls) {
    const WallSight sight = w.sightFrom(eye);
    if (sight == WallSight::none) continue;
    const Real px = w.a().x() - eye.x();
    const Real py = w.a().y() - eye.y();
    const Real dx = Real(w.b().x() - eye.x()) - px;
    const Real dy = Real(w.b().y() - eye.y()) - py;
    Real t0 = 0;
    Real t1 = 1;
    bool kept = true;
    for (const auto& [c, bound] : {std::pair{-dx, px + h}, {dx, h - px}, {-dy, py + h}, {dy, h - py}}) {
      if (c == 0) {
        kept = kept && bound >= 0;
      } else if (c < 0) {
        t0 = std::max(t0, bound / c);
      } else {
        t1 = std::min(t1, bound / c);
      }
    }
    if (!kept || t1 <= t0) continue;
    pieces.push_back({px + t0 * dx, py + t0 * dy, px + t1 * dx, py + t1 * dy, sight == WallSight::limited});
  }
  const Real r = h;
  for (const auto& [x1, y1, x2, y2] :
       {std::array<Real, 4>{-r, -r, r, -r}, {r, -r, r, r}, {r, r, -r, r}, {-r, r, -r, -r}})
    pieces.push_back({x1, y1, x2, y2, false});
  // A piece on a line through the eye stops nothing.
  std::erase_if(pieces, [](const Piece& g) { return g.x1 * g.y2 - g.y1 * g.x2 == 0; });

  std::vector<Real> angles;
  auto addAngle = [&](Real x, Real y) {
    if (x != 0 || y != 0) angles.push_back(std::atan2(y, x));
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& g = pieces[i];
    addAngle(g.x1, g.y1);
    addAngle(g.x2, g.y2);
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      const Piece& k = pieces[j];
      const Real rx = g.x2 - g.x1, ry = g.y2 - g.y1, sx = k.x2 - k.x1, sy = k.y2 - k.y1;
      const Real d = rx * sy - ry * sx;
      if (d == 0) continue;
      const Real t = ((k.x1 - g.x1) * sy - (k.y1 - g.y1) * sx) / d;
      const Real u = ((k.x1 - g.x1) * ry - (k.y1 - g.y1) * rx) / d;
      if (t > 0 && t < 1 && u > 0 && u < 1) addAngle(g.x1 + t * rx, g.y1 + t * ry);
    }
  }
  std::sort(angles.begin(), angles.end());
  const Real inf = std::numeric_limits<Real>::infinity();
  Real area = 0;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const Real a = angles[i];
    const Real b = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * std::numbers::pi_v<Real>;
    if (b - a < 1e-15L) continue;
    const Real vx = std::cos((a + b) / 2);
    const Real vy = std::sin((a + b) / 2);
    Real normal = inf, limited = inf, second = inf;
    const Piece* normalPiece = nullptr;
    const Piece* limitedPiece = nullptr;
    const Piece* secondPiece = nullptr;
    for (const Piece& g : pieces) {
      const Real sx = g.x2 - g.x1, sy = g.y2 - g.y1;
      const Real c = vx * sy - vy * sx;
      if (c == 0) continue;
      const Real hit = (g.x1 * sy - g.y1 * sx) / c;
      const Real u = (g.x1 * vy - g.y1 * vx) / c;
      if (hit < 0 || u < 0 || u > 1) continue;
      if (!g.limited) {
        if (hit < normal) normal = hit, normalPiece = &g;
      } else if (hit < limited) {
        second = limited, secondPiece = limitedPiece;
        limited = hit, limitedPiece = &g;
      } else if (hit < second) {
        second = hit, secondPiece = &g;
      }
    }
    const Piece* visible = secondPiece && second < normal ? secondPiece : normalPiece;
    if (!visible) continue;
    const Real sx = visible->x2 - visible->x1, sy = visible->y2 - visible->y1;
    const Real along = visible->x1 * sy - visible->y1 * sx;
    const Real ra = along / (std::cos(a) * sy - std::sin(a) * sx);
    const Real rb = along / (std::cos(b) * sy - std::sin(b) * sx);
    area += ra * rb * std::sin(b - a) / 2;
  }
  return static_cast<double>(area);
}

// How far apart two corners may be and still be one: the sweep's own tolerance for equal corners, 1e-9 of
// the world coordinates' size.
double cornerTolerance(const VisibilityPolygon& sight) {
  return 1e-9 * (1 + std::max(std::abs(sight.origin().x()), std::abs(sight.origin().y())) + sight.radius());
}

// The corners relative to the eye without the ones that repeat the one before or lie on the line
// through their neighbours: those that only split a straight edge, which a hidden wall end can add, and
// the tips of spikes of no width, which are how the sweep shows a line of sight that grazes wall ends
// (through a gap of no width, between walls that meet, or along a wall seen edge-on) and whose length
// depends on events near the line's direction.
std::vector<std::pair<double, double>> outline(const VisibilityPolygon& sight) {
  std::vector<std::pair<double, double>> p;
  for (std::size_t i = 0; i < sight.points().size(); i += 2)
    p.emplace_back(sight.points()[i] - sight.origin().x(), sight.points()[i + 1] - sight.origin().y());
  const double tolerance = cornerTolerance(sight);
  for (bool removed = true; removed && p.size() > 2;) {
    removed = false;
    for (std::size_t i = 0; i < p.size() && p.size() > 2; ++i) {
      const auto [ax, ay] = p[(i + p.size() - 1) % p.size()];
      const auto [bx, by] = p[i];
      const auto [cx, cy] = p[(i + 1) % p.size()];
      // The corner and its neighbours make a triangle thinner than the tolerance: its height over its
      // longest side.
      const double longest =
          std::max({std::hypot(cx - ax, cy - ay), std::hypot(bx - ax, by - ay), std::hypot(cx - bx, cy - by)});
      if (std::abs((cx - ax) * (by - ay) - (cy - ay) * (bx - ax)) <= tolerance * longest) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
        --i;
      }
    }
  }
  return p;
}

double perimeter(const VisibilityPolygon& sight) {
  const std::vector<double>& p = sight.points();
  double length = 0;
  for (std::size_t i = 0; i < p.size(); i += 2) {
    const std::size_t j = (i + 2) % p.size();
    length += std::hypot(p[j] - p[i], p[j + 1] - p[i + 1]);
  }
  return length;
}

// How far a point lies from the closed outline's edges.
double distanceToOutline(std::pair<double, double> point, const std::vector<std::pair<double, double>>& outline,
                         std::size_t from = 0, std::size_t count = std::numeric_limits<std::size_t>::max()) {
  const std::size_t n = outline.size();
  if (n == 1) return std::hypot(point.first - outline[0].first, point.second - outline[0].second);
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < std::min(count, n); ++k) {
    const auto [ax, ay] = outline[(from + k) % n];
    const auto [bx, by] = outline[(from + k + 1) % n];
    const WorldPoint p(point.first, point.second);
    nearest = std::min(nearest, p.distanceToSegment(WorldPoint(ax, ay), WorldPoint(bx, by)));
  }
  return nearest;
}

// The fast polygon against the plain sweep's over all walls: the same area, to 1e-9 of it plus the
// slivers that corners moved within their tolerance can make along the outline; every corner of either
// outline on the other's, within the corner tolerance (so no corner is missing, added or misplaced, and
// as both go round the eye by angle, they go in the same order); and both starting at the corner nearest
// −π: each one's first corner lies on the other's edges next to its first. That last check allows one
// corner of slack, since where corners share a ray, or lie within the tolerance of the eye, which of
// them comes first is rounding.
::testing::AssertionResult samePolygon(const VisibilityPolygon& quick, const VisibilityPolygon& plain) {
  const double quickArea = polygonArea(quick);
  const double plainArea = polygonArea(plain);
  if (std::abs(quickArea - plainArea) > 1e-9 * plainArea + cornerTolerance(plain) * perimeter(plain))
    return ::testing::AssertionFailure() << "area " << quickArea << " against " << plainArea;
  const auto a = outline(quick);
  const auto b = outline(plain);
  if (a.empty() || b.empty()) {
    if (a.empty() == b.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.size() << " corners against " << b.size();
  }
  const double tolerance = cornerTolerance(plain);
  for (const auto& [corners, other, name] : {std::tuple{&a, &b, "fast"}, {&b, &a, "plain"}}) {
    for (const auto& corner : *corners) {
      const double off = distanceToOutline(corner, *other);
      if (off > tolerance) {
        return ::testing::AssertionFailure() << "the " << name << " corner " << corner.first << ", " << corner.second
                                             << " lies " << off << " off the other outline";
      }
    }
    const double startOff = distanceToOutline(corners->front(), *other, other->size() - 1, 2);
    if (startOff > tolerance) {
      return ::testing::AssertionFailure() << "the " << name << " outline starts at " << corners->front().first << ", "
                                           << corners->front().second << ", " << startOff << " off the other's start";
    }
  }
  return ::testing::AssertionSuccess();
}

// A lattice of cells × cells rooms of the given pitch from (0, 0), one wall per room side, its outer ring
// closed. With a generator, inner walls are left out, opened, made limited or one-sided at random.
std::vector<Wall> roomLattice(int cells, double pitch, std::mt19937* random = nullptr) {
  std::vector<Wall> walls;
  std::uniform_int_distribution<int> pick(0, 9);
  for (int line = 0; line <= cells; ++line) {
    for (int step = 0; step < cells; ++step) {
      for (const bool across : {false, true}) {
        const WorldPoint a = across ? WorldPoint(step * pitch, line * pitch) : WorldPoint(line * pitch, step * pitch);
        const WorldPoint b = across ? a + WorldOffset(pitch, 0) : a + WorldOffset(0, pitch);
        WallTraits traits;
        if (random && line > 0 && line < cells) {
          const int kind = pick(*random);
          if (kind < 3) continue;
          if (kind == 3) traits = {.door = DoorType::door, .doorState = DoorState::open};
          if (kind == 4) traits = {.door = DoorType::door, .doorState = DoorState::closed};
          if (kind == 5) traits.sight = WallSight::limited;
          if (kind == 6) traits.direction = WallDirection::left;
        }
        walls.push_back(Wall("l" + std::to_string(walls.size()), a, b, traits));
      }
    }
  }
  return walls;
}

// Eyes a hair (1e-6) off lines through wall ends, on both sides, and a few right on them: beside walls,
// next to and on wall ends, and off lines through two random wall ends.
std::vector<WorldPoint> eyesOffLinesThroughWallEnds(const std::vector<Wall>& walls, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pickWall(0, walls.size() - 1);
  std::uniform_int_distribution<int> pickCase(0, 3);
  std::uniform_real_distribution<double> along(0.05, 0.95);
  const double hairs[] = {1e-6, -1e-6, 0};
  std::vector<WorldPoint> eyes;
  while (eyes.size() < count) {
    const Wall& first = walls[pickWall(random)];
    const Wall& second = walls[pickWall(random)];
    const WorldPoint p = random() % 2 ? first.a() : first.b();
    const WorldPoint q = random() % 2 ? second.a() : second.b();
    const double hair = hairs[random() % 3];
    switch (pickCase(random)) {
      case 0:  // beside the wall's own line
        eyes.push_back(first.a() + (first.b() - first.a()) * along(random) + WorldOffset(hair, hair));
        break;
      case 1:  // next to a wall end or on it
        eyes.push_back(p + WorldOffset(hairs[random() % 3], hairs[random() % 3]));
        break;
      default: {  // off the line through two wall ends, between or beyond them
        if (p == q) break;
        const WorldOffset d = q - p;
        const WorldOffset normal = WorldOffset(-d.dy(), d.dx()) * (1 / std::hypot(d.dx(), d.dy()));
        eyes.push_back(p + d * (along(random) * 2 - 0.5) + normal * hair);
      }
    }
  }
  return eyes;
}

TEST(VisibilityPolygon, WithoutWallsIsTheSquareOfTheRadius) {
  WallIndex empty({}, 280);
  const VisibilityPolygon small = VisibilityPolygon::compute({0, 0}, empty, 100);
  EXPECT_THAT(small.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  EXPECT_EQ(small.origin(), WorldPoint(0, 0));
  EXPECT_EQ(small.radius(), 100);
  // The square grows from 2 buckets fourfold and stops at the radius.
  const VisibilityPolygon large = VisibilityPolygon::compute({10, 20}, empty, 10000);
  EXPECT_THAT(large.points(), ElementsAre(-9990, -9980, 10010, -9980, 10010, 10020, -9990, 10020));
}

TEST(VisibilityPolygon, RefusesABadRadius) {
  WallIndex empty({}, 280);
  for (double radius : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_THAT(
        [&] {
          VisibilityPolygon::compute({0, 0}, empty, radius);
        },
        throwsArgumentError("radius", "must be finite and > 0"))
        << radius;
  }
}

TEST(VisibilityPolygon, AClosedRoomIsItsFourCorners) {
  const VisibilityPolygon inside = sweep(room(100), {0, 0}, 5000);
  EXPECT_THAT(inside.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  // Off centre, with the walls split into pieces that meet end to end: each piece is its own edge.
  std::vector<Wall> pieces;
  for (const Wall& side : room(100)) {
    const WorldPoint middle = side.midpoint();
    pieces.push_back(polygonWall(side.a(), middle));
    pieces.push_back(polygonWall(middle, side.b()));
  }
  EXPECT_THAT(sweep(pieces, {30, -40}, 5000).points(),
              ElementsAre(-100, -100, 0, -100, 100, -100, 100, 0, 100, 100, 0, 100, -100, 100, -100, 0));
}

TEST(VisibilityPolygon, SeesThroughOpenDoorsOnly) {
  // A room whose right side has a door from (100, -20) to (100, 20).
  for (DoorState state : {DoorState::open, DoorState::closed, DoorState::locked}) {
    std::vector<Wall> walls = room(100);
    walls[1] = polygonWall({100, -100}, {100, -20});
    walls.push_back(polygonWall({100, -20}, {100, 20}, {.door = DoorType::door, .doorState = state}));
    walls.push_back(polygonWall({100, 20}, {100, 100}));
    WallIndex index(walls, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    const bool open = state == DoorState::open;
    EXPECT_EQ(sight.contains({300, 0}), open);
    EXPECT_FALSE(sight.contains({300, 150}));  // behind the wall beside the door
    EXPECT_EQ(canSee({0, 0}, {300, 0}, index), open);
    EXPECT_TRUE(sight.contains({90, 0}));
  }
}

TEST(VisibilityPolygon, SightPassesOneLimitedWallButNotTwo) {
  const Wall brush = polygonWall({50, -100}, {50, 100}, {.sight = WallSight::limited, .move = WallMove::none});
  const Wall thicket = polygonWall({80, -100}, {80, 100}, {.sight = WallSight::limited, .move = WallMove::none});
  const Wall stone = polygonWall({200, -100}, {200, 100});
  {
    WallIndex index(std::vector<Wall>{brush, stone}, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    EXPECT_TRUE(sight.contains({150, 0}));
    EXPECT_FALSE(sight.contains({250, 0}));
    EXPECT_TRUE(canSee({0, 0}, {150, 0}, index));
    EXPECT_FALSE(canSee({0, 0}, {250, 0}, index));
  }
  {
    WallIndex index(std::vector<Wall>{brush, thicket, stone}, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    EXPECT_TRUE(sight.contains({65, 0}));  // into the second layer of brush
    EXPECT_FALSE(sight.contains({150, 0}));
    EXPECT_TRUE(canSee({0, 0}, {65, 0}, index));
    EXPECT_FALSE(canSee({0, 0}, {150, 0}, index));
  }
}

TEST(VisibilityPolygon, OneSidedWallsStopSightFromOneSideOnly) {
  // A left wall stops viewers with a negative cross product: above it, at smaller y.
  const Wall oneSided = polygonWall({-100, 0}, {100, 0}, {.direction = WallDirection::left});
  WallIndex index(std::vector<Wall>{oneSided}, 280);
  EXPECT_FALSE(VisibilityPolygon::compute({0, -50}, index, 500).contains({0, 50}));
  EXPECT_FALSE(canSee({0, -50}, {0, 50}, index));
  EXPECT_TRUE(VisibilityPolygon::compute({0, 50}, index, 500).contains({0, -50}));
  EXPECT_TRUE(canSee({0, 50}, {0, -50}, index));
}

TEST(VisibilityPolygon, AWallThroughTheEyeHidesNothing) {
  const VisibilityPolygon sight = sweep({polygonWall({-100, 0}, {100, 0})}, {0, 0}, 100);
  EXPECT_THAT(sight.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  EXPECT_TRUE(sight.contains({0, 50}));
  EXPECT_TRUE(sight.contains({0, -50}));
}

TEST(VisibilityPolygon, ContainsOnlyWithinTheRadius) {
  WallIndex empty({}, 280);
  const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, empty, 100);
  EXPECT_TRUE(sight.contains({70, 70}));   // 98.99 from the eye
  EXPECT_FALSE(sight.contains({80, 80}));  // inside the square, beyond the circle
  EXPECT_TRUE(sight.contains({99.5, 0}));
  EXPECT_FALSE(sight.contains({150, 0}));
}

TEST(VisibilityPolygon, WithinRadiusRoundsTheEdgesThatLeaveTheCircle) {
  EXPECT_THAT(sweep(room(50), {0, 0}, 100).withinRadius(), ElementsAre(-50, -50, 50, -50, 50, 50, -50, 50));

  WallIndex empty({}, 280);
  const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, empty, 100);
  const std::vector<double> round = sight.withinRadius();
  // Each side of 200 gains ceil(200 / (100 / 32)) - 1 = 63 points.
  ASSERT_EQ(round.size(), 2u * 4 * 64);
  for (std::size_t i = 0; i < round.size(); i += 2) {
    EXPECT_LE(std::hypot(round[i], round[i + 1]), 100 + 1e-9) << i;
  }
  // A corner beyond the radius lands on the circle along its ray; a side's middle stays inside.
  EXPECT_NEAR(round[0], -100 / std::sqrt(2), 1e-9);
  EXPECT_NEAR(round[1], -100 / std::sqrt(2), 1e-9);
  EXPECT_NEAR(std::hypot(round[2 * 32], round[2 * 32 + 1]), 100, 1e-9);
  EXPECT_DOUBLE_EQ(round[2 * 32], 0);
}

// 40,000 walls in one square, behind a wall with a gap: far more events than a sweep can number. The walk
// answers with the polygon the plain sweep finds over the walls the gap can show; an eye whose square
// reaches past the triangulation's frame is swept, and that alone still fails.
TEST(VisibilityPolygon, WalksSquaresTooDenseToSweep) {
  std::vector<Wall> walls = {polygonWall({-600, 100}, {-10, 100}), polygonWall({10, 100}, {600, 100})};
  std::vector<Wall> throughTheGap = walls;
  for (int i = 0; i < 40000; ++i) {
    const double x = -500 + (i % 400) * 2.5;
    const double y = 120 + (i / 400) * 4.4;
    walls.push_back(Wall("w" + std::to_string(i), {x, y}, {x + 1, y + 0.5}));
    // Seen from the origin, the gap shows |x| < y / 10 at most.
    if (std::abs(x) < 80) throughTheGap.push_back(walls.back());
  }
  WallIndex index(walls, 280);
  WallIndex gap(throughTheGap, 280);
  const WorldPoint eye(0.25, 0.5);
  const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 560);
  EXPECT_TRUE(samePolygon(sight, VisibilityPolygon::computePlain(eye, gap, 560)));
  EXPECT_GT(sight.cornerCount(), 20u);
  EXPECT_THAT(
      [&] {
        VisibilityPolygon::computePlain(eye, index, 560);
      },
      ::testing::Throws<base::StateError>(
          ::testing::Property(&base::StateError::message, "80012 wall endpoints in view; at most 65,535")));
  EXPECT_THAT(
      [&] {
        VisibilityPolygon::compute(eye, index, 1e6);
      },
      ::testing::Throws<base::StateError>(
          ::testing::Property(&base::StateError::message, "80012 wall endpoints in view; at most 65,535")));
}

// The exact corners a door leaves from inside a room, for every state and kind of door: only an open
// door lets sight out, into the square of the radius. The index made from the first one shares its
// triangulation and finds the same corners.
TEST(VisibilityPolygon, DoorStatesGiveTheirExactCorners) {
  auto roomWithDoor = [](WallTraits door) {
    std::vector<Wall> walls = room(100);
    walls[1] = polygonWall({100, -100}, {100, -20});
    walls.push_back(polygonWall({100, -20}, {100, 20}, door));
    walls.push_back(polygonWall({100, 20}, {100, 100}));
    return walls;
  };
  const std::vector<double> shut = {-100, -100, 100, -100, 100, -20, 100, 20, 100, 100, -100, 100};
  const std::vector<double> open = {-100, -100, 100, -100, 100, -20, 1000, -200, 1000, 200, 100, 20, 100, 100, -100, 100};
  WallIndex first(roomWithDoor({.door = DoorType::door}), 280);
  ASSERT_NE(first.triangulation(), nullptr);
  for (const auto& [door, state, corners] : std::vector<std::tuple<DoorType, DoorState, std::vector<double>>>{
           {DoorType::door, DoorState::closed, shut},
           {DoorType::door, DoorState::open, open},
           {DoorType::door, DoorState::locked, shut},
           {DoorType::secret, DoorState::closed, shut},
           {DoorType::secret, DoorState::open, open},
           {DoorType::secret, DoorState::locked, shut},
       }) {
    SCOPED_TRACE(name(door) + " " + name(state));
    const std::vector<Wall> walls = roomWithDoor({.door = door, .doorState = state});
    WallIndex fresh(walls, 280);
    WallIndex derived(walls, 280, first);
    EXPECT_EQ(derived.triangulation(), first.triangulation());
    for (WallIndex* index : {&fresh, &derived}) {
      EXPECT_THAT(VisibilityPolygon::compute({0, 0}, *index, 1000).points(), ElementsAreArray(corners));
      EXPECT_THAT(VisibilityPolygon::computePlain({0, 0}, *index, 1000).points(), ElementsAreArray(corners));
    }
  }
}

// Random edits of the dungeon, each index made from the one before it: doors opened, shut, locked and
// made secret, walls made limited or one-sided, and one wall moved, added or taken away. Where the walls
// stay put the index keeps the triangulation unless the edit changed which walls it holds or which are
// plain, and gives bit for bit the polygons of an index built afresh; where one wall moved, came or went
// the triangulation is edited, and gives the same polygons as a build.
TEST(VisibilityPolygon, IndexesMadeFromTheOneBeforeGiveAFreshIndexsPolygons) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  std::vector<Wall> walls = *dungeon.walls();
  std::vector<std::string> doors;
  for (const Wall& w : walls) {
    if (w.door() != DoorType::none) doors.push_back(w.id());
  }
  ASSERT_FALSE(doors.empty());
  std::mt19937 random(59);
  std::uniform_real_distribution<double> place(0, 8192);
  std::uniform_real_distribution<double> shift(-150, 150);
  std::vector<WorldPoint> eyes;
  for (const BenchmarkViewer& viewer : dungeon.viewers()) eyes.push_back(viewer.position);
  for (int i = 0; i < 16; ++i) eyes.emplace_back(place(random), place(random));
  auto index = std::make_unique<WallIndex>(walls, 280);
  index->triangulation();
  int kept = 0;
  int edited = 0;
  for (int edit = 0; edit < 60; ++edit) {
    SCOPED_TRACE(edit);
    const int kind = static_cast<int>(random() % 12);
    auto pick = [&] { return static_cast<std::size_t>(random() % walls.size()); };
    const auto door = std::ranges::find(walls, doors[random() % doors.size()], &Wall::id);
    const DoorState states[] = {DoorState::open, DoorState::closed, DoorState::locked};
    if (kind < 4 && door != walls.end()) *door = door->copyWith({.doorState = states[random() % 3]});
    if (kind == 4 && door != walls.end()) {
      *door = door->copyWith({.door = door->door() == DoorType::door ? DoorType::secret : DoorType::door});
    }
    if (kind == 5) {
      Wall& other = walls[pick()];
      other = other.copyWith({.sight = random() % 2 ? WallSight::limited : WallSight::normal,
                              .direction = random() % 2 ? WallDirection::left : WallDirection::both});
    }
    if (kind == 6 || kind == 7) {  // a wall dragged by one end or whole
      Wall& other = walls[pick()];
      const WorldOffset by(shift(random), shift(random));
      const WorldPoint a = kind == 7 ? other.a() + by : other.a();
      if (a != other.b() + by) other = other.copyWith({.a = a, .b = other.b() + by});
    }
    if (kind == 8 || kind == 9) {
      const WorldPoint a(place(random), place(random));
      walls.insert(walls.begin() + static_cast<std::ptrdiff_t>(pick()),
                   Wall("new" + std::to_string(edit), a, a + WorldOffset(shift(random), shift(random) + 400)));
    }
    if (kind >= 10) walls.erase(walls.begin() + static_cast<std::ptrdiff_t>(pick()));
    const bool serves = WallTriangulation::serves(index->walls(), walls);
    const bool stayed = index->sameGeometry(walls);
    const bool editable = index->triangulation()->edited(index->walls(), walls).has_value();
    auto next = std::make_unique<WallIndex>(walls, 280, *index);
    WallIndex fresh(walls, 280);
    EXPECT_EQ(next->crossings(), fresh.crossings());
    EXPECT_EQ(next->query(*fresh.extent()).size(), fresh.query(*fresh.extent()).size());
    EXPECT_EQ(next->triangulation() == index->triangulation(), serves);
    kept += serves ? 1 : 0;
    edited += !stayed && editable ? 1 : 0;
    EXPECT_TRUE(stayed || editable);
    for (const WorldPoint eye : eyes) {
      for (const double radius : {560.0, 12000.0}) {
        const VisibilityPolygon sight = VisibilityPolygon::compute(eye, *next, radius);
        const VisibilityPolygon built = VisibilityPolygon::compute(eye, fresh, radius);
        if (stayed) {
          ASSERT_EQ(sight.points(), built.points()) << eye << " radius " << radius;
        } else {
          ASSERT_TRUE(samePolygon(sight, built)) << eye << " radius " << radius;
        }
      }
    }
    index = std::move(next);
  }
  EXPECT_GT(kept, 15);
  EXPECT_GT(edited, 15);
}

// An eye a hair off a lattice line, next to a wall corner: the walls meeting there come into view at
// angles too close for their corners to differ, and the room must keep every corner.
TEST(VisibilityPolygon, KeepsTheCornersOfWallsSeenEdgeOnNextToTheEye) {
  const std::vector<Wall> walls = roomLattice(16, 256);
  WallIndex index(walls, 280);
  const WorldPoint eye(3071.999999, 1024.000001);
  for (const double radius : {10000.0, 700.0}) {
    const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, radius);
    EXPECT_NEAR(polygonArea(sight), 256 * 256, 1e-3) << radius;
    EXPECT_TRUE(sight.contains({2900, 1200}));
    EXPECT_FALSE(sight.contains({3100, 1200}));
  }
}

// Eyes a hair off every kind of line through wall ends, over a random lattice with doors, limited and
// one-sided walls, and over the dungeon with crossing walls added, at radii that cull hidden walls: the
// sweep and its plain form give the same polygon, and its area is the one worked out wedge by wedge.
// At a far radius over large maps (a denser lattice, the whole dungeon) only the plain sweep is asked:
// the wedges would take too long there.
TEST(VisibilityPolygon, LosesAndLeaksNoAreaNextToLinesThroughWallEnds) {
  std::mt19937 random(50);
  const std::vector<Wall> lattice = roomLattice(12, 256, &random);
  const std::vector<Wall> largeLattice = roomLattice(30, 256, &random);
  std::vector<Wall> dungeon = *BenchmarkDungeon::generate().walls();
  std::uniform_real_distribution<double> place(200, 3800);
  for (int i = 0; i < 40; ++i) {
    const WorldPoint a(place(random), place(random));
    dungeon.emplace_back("x" + std::to_string(i), a, WorldPoint(place(random), place(random)));
  }
  struct Case {
    const std::vector<Wall>* walls;
    std::vector<WorldPoint> eyes;
    double radius;
    bool wedges;
  };
  const std::vector<WorldPoint> dungeonEyes =
      eyesOffLinesThroughWallEnds(std::vector<Wall>(dungeon.begin(), dungeon.begin() + 756), 120, 4);
  const Case cases[] = {
      {&lattice, eyesOffLinesThroughWallEnds(lattice, 200, 1), 10000, true},
      {&lattice, eyesOffLinesThroughWallEnds(lattice, 60, 2), 600, true},
      {&dungeon, dungeonEyes, 700, true},
      {&largeLattice, eyesOffLinesThroughWallEnds(largeLattice, 150, 5), 12000, false},
      {&dungeon, eyesOffLinesThroughWallEnds(dungeon, 150, 6), 12000, false},
  };
  for (const Case& c : cases) {
    WallIndex index(*c.walls, 280);
    for (const WorldPoint eye : c.eyes) {
      const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, c.radius);
      const VisibilityPolygon plain = VisibilityPolygon::computePlain(eye, index, c.radius);
      ASSERT_TRUE(samePolygon(sight, plain)) << eye << " radius " << c.radius;
      if (!c.wedges) continue;
      const double expected = areaByWedges(*c.walls, eye, c.radius);
      EXPECT_NEAR(polygonArea(sight), expected, 1e-6 * expected + 1e-2) << eye << " radius " << c.radius;
    }
  }
}

// Where the walls' triangulation holds the eye's square, the polygon is the walk through it; beyond its
// frame the sweep answers. Either way it is the plain sweep's polygon.
TEST(VisibilityPolygon, WalksTheTriangulationWhereItHoldsTheSquare) {
  std::mt19937 random(8);
  const std::vector<Wall> walls = roomLattice(12, 256, &random);
  WallIndex index(walls, 280);
  const WallTriangulation* mesh = index.triangulation();
  ASSERT_NE(mesh, nullptr);
  std::vector<double> corners;
  for (const auto& [eye, radius, walked] : {std::tuple{WorldPoint(300, 300), 560.0, true},
                                            {WorldPoint(1000, 1700), 12000.0, true},
                                            {WorldPoint(1e6, 1e6), 12000.0, false}}) {
    EXPECT_EQ(expandSight(eye, *mesh, index.walls(), radius, corners), walked) << eye;
    const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, radius);
    if (walked) {
      EXPECT_EQ(sight.points(), corners) << eye;
    }
    EXPECT_TRUE(samePolygon(sight, VisibilityPolygon::computePlain(eye, index, radius))) << eye;
  }
}

// A far eye's walk skips the test for edges outside the square when the square holds every wall end; the
// square's side on a wall's end, just inside and just outside it, with a gap that lets windows run on to
// the frame's border, all give the plain sweep's polygon.
TEST(VisibilityPolygon, WalksTheSameWhetherOrNotTheSquareHoldsEveryWallEnd) {
  const std::vector<Wall> walls = {polygonWall({-100, -100}, {100, -100}), polygonWall({-100, -100}, {-100, 100}),
                                   polygonWall({-100, 100}, {100, 100}),   polygonWall({100, -100}, {100, -20}),
                                   polygonWall({100, 20}, {100, 100}),     polygonWall({300, -50}, {300, 50})};
  WallIndex index(walls, 280);
  const WallTriangulation* mesh = index.triangulation();
  ASSERT_NE(mesh, nullptr);
  std::vector<double> corners;
  for (const WorldPoint eye : {WorldPoint(0, 0), WorldPoint(-37.5, 12.25)}) {
    for (const double radius : {99.0, 100.0, 101.0, 299.0, 300.0, 300.0 - eye.x(), 301.0, 5000.0}) {
      ASSERT_TRUE(expandSight(eye, *mesh, index.walls(), radius, corners)) << eye << " radius " << radius;
      const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, radius);
      EXPECT_EQ(sight.points(), corners);
      EXPECT_TRUE(samePolygon(sight, VisibilityPolygon::computePlain(eye, index, radius)))
          << eye << " radius " << radius;
    }
  }
}

// An eye within rounding of a slanted wall that crossing walls cut into pieces: the wall's own cross
// product from the eye decides, whichever side of the cut pieces rounding puts the eye on. When it is 0
// the wall is edge-on and hides nothing, as if it were not there; otherwise the eye sees what it would see
// a hair off the wall on that side. (The plain sweep reads the wall cut to its square, whose cross
// product can round either way, so it is asked about the eye moved off the wall.)
TEST(VisibilityPolygon, AnEyeOnACutSlantedWallSeesFromTheWallsOwnSide) {
  std::vector<Wall> walls = room(400);
  const WorldPoint a(-390, -250.3);
  const WorldPoint b(380.7, 310.9);
  for (int i = 0; i < 7; ++i) walls.push_back(polygonWall({-300 + 101.3 * i, -390}, {-250 + 93.7 * i, 390}));
  WallIndex without(walls, 280);
  walls.push_back(polygonWall(a, b));
  WallIndex index(walls, 280);
  const WorldOffset d = b - a;
  const WorldOffset normal = WorldOffset(-d.dy(), d.dx()) * (1e-9 / std::hypot(d.dx(), d.dy()));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> along(0.02, 0.98);
  int edgeOn = 0;
  for (int i = 0; i < 400; ++i) {
    const WorldPoint eye = a + d * along(random);
    const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 1000);
    const double m = (a.x() - eye.x()) * (b.y() - eye.y()) - (a.y() - eye.y()) * (b.x() - eye.x());
    if (m == 0) ++edgeOn;
    const VisibilityPolygon expected =
        m == 0 ? VisibilityPolygon::computePlain(eye, without, 1000)
               : VisibilityPolygon::computePlain(eye + normal * (m > 0 ? 1 : -1), index, 1000);
    ASSERT_TRUE(samePolygon(sight, expected)) << eye << " m " << m;
  }
  EXPECT_GT(edgeOn, 0);
}

TEST(CanSee, StopsAtWallsStrictlyBetweenEyeAndTarget) {
  WallIndex index(std::vector<Wall>{polygonWall({50, -10}, {50, 10})}, 280);
  EXPECT_FALSE(canSee({0, 0}, {100, 0}, index));
  EXPECT_TRUE(canSee({0, 0}, {50, 0}, index));    // the target on the wall
  EXPECT_TRUE(canSee({50, 0}, {100, 0}, index));  // the eye on the wall
  EXPECT_TRUE(canSee({0, 0}, {0, 0}, index));
  EXPECT_FALSE(canSee({0, 0}, {100, 20}, index));  // through the wall's end
  EXPECT_TRUE(canSee({0, 0}, {100, 21}, index));
  WallIndex glass(std::vector<Wall>{polygonWall({50, -10}, {50, 10}, {.sight = WallSight::none})}, 280);
  EXPECT_TRUE(canSee({0, 0}, {100, 0}, glass));
}

// The sweep and the line test are two independent answers to one question: away from walls they agree.
TEST(VisibilityPolygon, AgreesWithLinesOfSightAcrossTheDungeon) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  WallIndex index(*dungeon.walls(), 280);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(0, 8192);
  std::uniform_real_distribution<double> offset(-2400, 2400);
  auto nearWall = [&](WorldPoint p) {
    for (const Wall* w : index.query(WorldRect::fromCenter(p, 4, 4))) {
      if (p.distanceToSegment(w->a(), w->b()) < 0.5) return true;
    }
    return false;
  };
  std::vector<WorldPoint> eyes;
  for (const BenchmarkViewer& viewer : dungeon.viewers()) eyes.push_back(viewer.position);
  for (const BenchmarkLight& light : dungeon.lights()) eyes.push_back(light.position);
  while (eyes.size() < 120) eyes.emplace_back(place(random), place(random));
  int seen = 0;
  int hidden = 0;
  for (const WorldPoint eye : eyes) {
    const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 2500);
    for (int i = 0; i < 60; ++i) {
      const WorldPoint target(eye.x() + offset(random), eye.y() + offset(random));
      if (target.distanceTo(eye) > 2400 || nearWall(target)) continue;
      const bool line = canSee(eye, target, index);
      EXPECT_EQ(sight.contains(target), line) << eye << " to " << target;
      (line ? seen : hidden) += 1;
    }
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(seen, 500);
  EXPECT_GT(hidden, 500);
}

// The sweep's shortcuts, culling hidden walls among them, must give the plain sweep's polygon: over the
// dungeon with limited, one-sided and crossing walls added, from eyes everywhere, with radii that start,
// grow and cap squares.
TEST(VisibilityPolygon, ShortcutsKeepThePolygon) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  std::vector<Wall> walls = *dungeon.walls();
  std::mt19937 random(99);
  std::uniform_real_distribution<double> place(0, 8192);
  std::uniform_real_distribution<double> offset(-400, 400);
  for (int i = 0; i < 300; ++i) {
    const WorldPoint a(place(random), place(random));
    WallTraits traits;
    if (i % 3 == 0) traits.sight = WallSight::limited;
    if (i % 5 == 1) traits.direction = WallDirection::left;
    walls.emplace_back("x" + std::to_string(i), a, a + WorldOffset(offset(random), offset(random)), traits);
  }
  WallIndex index(walls, 280);
  ASSERT_FALSE(index.crossings().empty());
  std::vector<std::pair<WorldPoint, double>> eyes;
  for (const BenchmarkViewer& viewer : dungeon.viewers()) eyes.emplace_back(viewer.position, 12000);
  for (const BenchmarkLight& light : dungeon.lights()) eyes.emplace_back(light.position, light.bright + light.dim);
  const double radii[] = {300, 560, 2500, 12000};
  for (int i = 0; i < 200; ++i) eyes.emplace_back(WorldPoint(place(random), place(random)), radii[i % 4]);
  for (const auto& [eye, radius] : eyes) {
    const VisibilityPolygon quick = VisibilityPolygon::compute(eye, index, radius);
    const VisibilityPolygon plain = VisibilityPolygon::computePlain(eye, index, radius);
    ASSERT_TRUE(samePolygon(quick, plain)) << eye << " radius " << radius;
  }
}

}  // namespace
}  // namespace tabletop
