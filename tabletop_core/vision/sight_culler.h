#pragma once
// Leaves out, for one eye, the walls and crossing points that nearer walls hide in every direction, so that
// the visibility sweep of a far eye handles what it can see rather than every wall end in its square.
//
// The walls are kept once per walls list in a grid of cells with a quadtree of counts over it. An eye visits
// the nodes nearest first and keeps the directions closed so far: the angular span of every wall it kept
// that stops sight (a normal wall, not limited, not an open door, not one-sided from its open side, not
// nearly edge-on), counted only once every node still to come lies farther than the whole wall. A node, or
// a wall's piece in a cell, whose span is closed is hidden behind walls strictly nearer than it and is left
// out; once the whole turn is closed nothing more is visited. Only a direction a closing wall truly spans
// counts as closed, with margins far above rounding, so rounding can keep a hidden wall but never drop a
// visible one.
//
// Owned by the wall index, made on first use; like the index's queries, `cull` writes per-eye marks: one
// thread at a time.
#include <cstdint>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

class SightCuller {
 public:
  // Walls and crossing points of one index; `walls` must outlive the culler.
  SightCuller(const std::vector<Wall>& walls, const std::vector<WorldPoint>& crossings, double cellSize);

  // The walls that take part from the eye (`sightFrom` not none) and may be seen inside the square of
  // half-size `reach` round it, as pointers into the walls given, and the distinct crossing points in
  // that square that may be seen. Both lists are cleared first.
  void cull(WorldPoint eye, double reach, std::vector<const Wall*>& walls, std::vector<WorldPoint>& crossings);

 private:
  struct Node {
    double distance;  // from the eye to the node's box
    std::uint32_t level;
    std::uint32_t x;
    std::uint32_t y;
  };
  struct Closing {
    double after;  // counts once nodes lie farther than this
    double from;   // its span in pseudo-angle, from ≤ to, to < from + 4
    double to;
  };
  struct Arc {
    double from;
    double to;
  };

  struct Box {
    double left, top, right, bottom;
  };
  // A node's box relative to the eye.
  Box boxOf(std::uint32_t level, std::uint32_t x, std::uint32_t y) const;
  std::uint32_t countAt(std::uint32_t level, std::uint32_t x, std::uint32_t y) const;
  // Pushes the node when it holds something and meets the reach square.
  void offer(std::uint32_t level, std::uint32_t x, std::uint32_t y);
  // Hands out the cell's walls and crossings; with `mayHide`, leaves out the pieces whose span is closed.
  void visitCell(std::uint32_t x, std::uint32_t y, bool mayHide);
  void close(double from, double to);
  // Whether the span (pseudo-angles, from ≤ to) lies inside the closed directions.
  bool closed(double from, double to) const;
  bool closedWithin(double from, double to) const;
  // Whether the span meets any closed direction.
  bool touches(double from, double to) const;

  const std::vector<Wall>& _walls;
  double _cell;
  double _left = 0;
  double _top = 0;
  std::uint32_t _columns = 0;
  std::uint32_t _rows = 0;
  // Each cell's walls and crossing points, cell (x, y) at x * rows + y.
  std::vector<std::uint32_t> _cellWallStart;
  std::vector<std::uint32_t> _cellWalls;
  std::vector<std::uint32_t> _cellCrossingStart;
  std::vector<WorldPoint> _cellCrossings;
  // Walls too long to put in cells: always handed out.
  std::vector<std::uint32_t> _wide;
  // Per level (0: cells), the number of walls and crossings under each node, and the level's size.
  std::vector<std::vector<std::uint32_t>> _counts;
  std::vector<std::uint32_t> _levelColumns;
  std::vector<std::uint32_t> _levelRows;

  // One eye's state.
  double _eyeX = 0;
  double _eyeY = 0;
  double _reach = 0;
  std::vector<std::int32_t> _marks;  // a wall already decided for this eye
  std::int32_t _stamp = 0;
  std::vector<Node> _front;       // a min-heap by distance
  std::vector<Closing> _pending;  // by `after`, those before the head already counted
  std::size_t _pendingHead = 0;
  std::vector<Arc> _closedArcs;  // sorted, disjoint
  bool _allClosed = false;
  std::vector<const Wall*>* _outWalls = nullptr;
  std::vector<WorldPoint>* _outCrossings = nullptr;
};

}  // namespace tabletop
