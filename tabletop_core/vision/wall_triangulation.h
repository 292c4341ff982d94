#pragma once
// A constrained triangulation of the walls that can stop sight, made once per walls list, so that a far
// eye can find what it sees by walking from triangle to triangle through the edges no wall covers rather
// than sweeping every wall end in its square.
//
// Its vertices are the walls' ends, the points where walls cross or touch, and the four corners of a
// frame round them; every wall is covered from end to end by a chain of edges, and each edge knows the
// walls that lie along it. Walls without sight take no part; doors take part whatever their state, so
// that opening or closing one changes only what the walk reads from the walls list, never the mesh.
//
//   const WallTriangulation* mesh = index.triangulation();
//   std::int32_t t = mesh ? mesh->locate(eye) : WallTriangulation::none;
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class WallTriangulation {
 public:
  static constexpr std::int32_t none = -1;

  // The walls that take part (`takesPart`) inside `frame`. None when a
  // wall end lies outside the frame, or when the result fails its own soundness checks (rounding on
  // nearly degenerate walls): callers then keep to the sweep. None too for an empty frame, one beyond
  // ±1e100, or walls that would take far more work than any map (a bound on every loop).
  static std::optional<WallTriangulation> build(std::span<const Wall> walls, const WorldRect& frame);

  // A wall with sight, a door in any state included.
  static bool takesPart(const Wall& wall);
  // A wall that stops sight from both sides whatever the eye: normal sight, both directions, not a door.
  static bool plainWall(const Wall& wall);
  // Whether a mesh built from `before` is the one `after` builds, so that it serves `after` as it is: the
  // same walls in the same places, the same ones taking part and the same ones plain. Doors opened,
  // closed or locked and limited walls made one-sided keep the mesh.
  static bool serves(std::span<const Wall> before, std::span<const Wall> after);

  // The mesh `after` needs, made from this mesh of `before` without a new build, when `after` is `before`
  // with one wall moved, changed in whether it takes part or is plain, added or taken away (the others
  // keeping their order): the wall's old edges are freed, its new ones laid, and the free edges flipped
  // until the whole is constrained Delaunay again. The vertices of walls taken away stay. None when the
  // lists differ otherwise, the new wall leaves the frame, spare vertices have grown to a quarter of
  // all, or the result fails the checks a build makes; callers then build.
  std::optional<WallTriangulation> edited(std::span<const Wall> before, std::span<const Wall> after) const;

  const WorldRect& frame() const { return _frame; }
  std::size_t vertexCount() const { return _x.size(); }
  double x(std::uint32_t v) const { return _x[v]; }
  double y(std::uint32_t v) const { return _y[v]; }
  std::size_t triangleCount() const { return _corners.size() / 3; }
  // Corner i (0..2) of triangle t, counter-clockwise in angle: for corners a, b, c,
  // (b.x − a.x)(c.y − a.y) − (b.y − a.y)(c.x − a.x) > 0 (with y growing downward this is clockwise on
  // screen, the direction atan2 grows).
  std::uint32_t corner(std::uint32_t t, int i) const { return _corners[3 * t + i]; }
  // Edge i of triangle t runs from corner i to corner (i + 1) % 3. The triangle across it, none on the
  // frame's border, and the number of the same edge in that triangle.
  std::int32_t neighbour(std::uint32_t t, int i) const { return _neighbours[3 * t + i]; }
  int neighbourEdge(std::uint32_t t, int i) const { return _neighbourEdges[3 * t + i]; }
  // Whether any wall lies along edge i of triangle t.
  bool walled(std::uint32_t t, int i) const { return _edgeWalls[3 * t + i] >= 0; }
  // The walls along edge i of triangle t, as positions in the list given to `build`; empty when none.
  // Both sides of an edge give the same walls.
  std::span<const std::uint32_t> wallsAlong(std::uint32_t t, int i) const;
  // The walk's view of triangle t in one cache line, so that a step waits on one load: the corners'
  // points (corner i's x and y at 2i and 2i + 1) and, per edge, `links`: -1 on the frame's border;
  // 16 × the wall + 8 + 4 along one plain wall (`plainWall`), which the walk crosses only edge-on, when
  // it reads the triangle across from `neighbour`; otherwise 16 × the triangle across + 8 when walls lie
  // along the edge + the number of the same edge in the triangle across.
  struct alignas(64) Packed {
    double points[6];
    std::int32_t links[3];
  };
  static constexpr std::int32_t linkWalled = 8;
  static constexpr std::int32_t linkPlainWall = 4;
  const Packed& packed(std::uint32_t t) const { return _packed[t]; }
  // The ends of the wall at `position` in the list the mesh was made from (and in every list it serves),
  // a's x and y then b's, packed tight for the walk; 0 for walls that take no part.
  const double* wallEnds(std::size_t position) const { return _wallEnds.data() + 4 * position; }
  // The box of every vertex but the frame's corners; left > right when there is none.
  struct Box {
    double left;
    double top;
    double right;
    double bottom;
  };
  const Box& innerBox() const { return _innerBox; }
  // A triangle whose closed area holds the point: for each of its edges from a to b,
  // (a.x − p.x)(b.y − p.y) − (a.y − p.y)(b.x − p.x) ≥ 0. None outside the frame or for a point that is
  // not finite.
  std::int32_t locate(WorldPoint p) const;

 private:
  WorldRect _frame = WorldRect::fromLTRB(0, 0, 0, 0);
  std::vector<double> _x;
  std::vector<double> _y;
  std::vector<std::uint32_t> _corners;
  std::vector<std::int32_t> _neighbours;
  std::vector<std::int8_t> _neighbourEdges;
  // Per edge of a triangle, -1 or the start of its run in `_wallRuns` (the run's length first, then the
  // wall positions).
  std::vector<std::int32_t> _edgeWalls;
  std::vector<std::uint32_t> _wallRuns;
  // A grid over the box of the walls' vertices, each cell with a triangle near its centre, where the walks
  // of `locate` start; points beyond the box start from the nearest cell.
  double _gridLeft = 0;
  double _gridTop = 0;
  double _cellsPerUnitX = 0;
  double _cellsPerUnitY = 0;
  std::int32_t _gridColumns = 0;
  std::int32_t _gridRows = 0;
  std::vector<std::int32_t> _cellTriangles;

  std::vector<Packed> _packed;
  std::vector<double> _wallEnds;
  Box _innerBox{0, 0, -1, -1};
  // Vertices left by walls taken away in edits: none after a build.
  std::size_t _spareVertices = 0;
  // The vertices of each wall's ends, 0 for a wall that takes no part.
  std::vector<std::uint32_t> _endA;
  std::vector<std::uint32_t> _endB;

  struct Builder;
  // Fills `_packed`, `_wallEnds` and `_innerBox` from the rest.
  void pack(std::span<const Wall> walls);
  // The triangle holding the point, walking from `start` and scanning every triangle if the walk fails.
  std::int32_t locateFrom(std::int32_t start, double px, double py) const;
  // The walk alone: none when it leaves the frame or takes more than `maxSteps` steps.
  std::int32_t walkTo(std::int32_t start, double px, double py, std::int64_t maxSteps) const;
};

}  // namespace tabletop
