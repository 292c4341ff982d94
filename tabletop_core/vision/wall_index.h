#pragma once
// A uniform-grid index over one walls list. It sorts the walls once into square buckets and finds the
// points where walls cross, then answers the sight and movement questions cheaply: the walls near a
// rectangle (`query`), the crossing points in a rectangle (`crossingsIn`) and the walls along a segment,
// bucket by bucket (`walk`). The index only narrows the search: callers do their own exact geometry.
//
// Queries stamp the walls they hand out so that a wall stored in many buckets is handed out once without
// a visited set; every `query` and `walk` is therefore a write. Use one index from one thread, and never
// start a query from inside a `walk` visitor on the same index.
//
//   WallIndex& index = *SceneWalls::indexFor(scene);
//   for (const Wall* wall : index.query(square)) ...
//   index.walk(eye, target, [&](const Wall& wall) { return !blocks(wall); });  // false stops the walk
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class SightCuller;
class WallTriangulation;

class WallIndex {
 public:
  // One bucket: its column and row.
  struct Bucket {
    std::int64_t x;
    std::int64_t y;
    friend bool operator==(const Bucket&, const Bucket&) = default;
  };

  // The largest stamp a mark holds; past it the marks are cleared and stamps start again at 1.
  static constexpr std::int64_t maxStamp = 2147483647;
  // Bucket coordinates are kept within ±2^29 so that keys stay distinct; farther points share the edge
  // buckets.
  static constexpr std::int64_t bucketRange = std::int64_t{1} << 29;
  // A wall or walked segment that would pass more buckets than this (millions of world units on any real
  // map) is not traversed bucket by bucket: such a wall is kept aside and handed out by every query and
  // walk near it, and such a walk hands out every wall whose box meets the segment's. Outside input can
  // thus never make the index walk billions of buckets.
  static constexpr std::int64_t maxBucketSpan = std::int64_t{1} << 14;

  // Throws base::ArgumentError "bucketSize" "must be > 0" for a size that is not finite or not above 0.
  WallIndex(std::span<const Wall> walls, double bucketSize);
  // The index of `walls` made from `previous`, an index of an earlier version of the list with the same
  // bucket size (otherwise this is `WallIndex(walls, bucketSize)`). When the walls lie where they lay
  // (`sameGeometry`), the buckets and crossings are copied rather than found again, and the triangulation
  // is shared while it serves the new walls (`WallTriangulation::serves`): opening or closing a door
  // rebuilds nothing. When one wall moved, came or went, the previous triangulation, if it was made, is
  // edited (`WallTriangulation::edited`) instead of built again, within its frame. `previous` may be in
  // use on another thread: only what it never changes after construction is read.
  WallIndex(std::span<const Wall> walls, double bucketSize, const WallIndex& previous);

  // Whether the list holds as many walls as this index, each with the same ends in the same place.
  bool sameGeometry(std::span<const Wall> walls) const;

  double bucketSize() const { return _bucketSize; }
  // A copy of the walls given; a wall is known by its position in it.
  const std::vector<Wall>& walls() const { return _walls; }
  // The smallest rectangle holding every wall's ends; none without walls.
  const std::optional<WorldRect>& extent() const { return _extent; }
  // Every proper crossing of two walls, in the order found.
  const std::vector<WorldPoint>& crossings() const { return _crossings; }

  // The walls in the buckets the rectangle, cut to the extent, covers: each wall once, bucket by bucket
  // (columns ascending, rows ascending within a column), within a bucket in list order. The pointers
  // point into `walls()`.
  std::vector<const Wall*> query(const WorldRect& rect);
  // `query` into a caller's list, which is cleared first; hot loops keep one list and reuse its storage.
  void queryInto(const WorldRect& rect, std::vector<const Wall*>& result);
  // The distinct crossing points inside the rectangle, edges included.
  std::vector<WorldPoint> crossingsIn(const WorldRect& rect) const;
  // Calls `visitor(const Wall&)` with each wall in the buckets the segment from `a` to `b` passes, each
  // wall once, bucket by bucket from `a`; the visitor returns false to stop the walk.
  template <class Visitor>
  void walk(WorldPoint a, WorldPoint b, Visitor&& visitor);

  // What hides what from an eye, over these walls and crossings with cells of the bucket size; made on
  // first use and written by every use, like the query stamps.
  SightCuller& culler();
  // The constrained triangulation of the walls that can stop sight, over a frame round the extent; made
  // on first use, or shared with or edited from that of the index this one was made from. Null without
  // walls or when the walls could not be triangulated soundly.
  const WallTriangulation* triangulation();

  // floor(v / bucketSize), kept within the bucket range.
  std::int64_t bucketOf(double v) const;
  Bucket bucketOf(WorldPoint p) const { return {bucketOf(p.x()), bucketOf(p.y())}; }
  static std::int64_t bucketKey(Bucket bucket) { return ((bucket.x + bucketRange) << 31) | (bucket.y + bucketRange); }
  // The buckets the segment from `p` to `q` passes, in walk order; through a bucket corner, the bucket one
  // step in x comes before the one step in y and then the diagonal one.
  std::vector<Bucket> bucketsAlong(WorldPoint p, WorldPoint q) const;

 private:
  friend struct WallIndexTestAccess;

  // Calls onBucket(Bucket) for the buckets from p to q in order until it returns false; false if stopped.
  template <class OnBucket>
  bool forEachBucket(WorldPoint p, WorldPoint q, OnBucket&& onBucket) const {
    return forEachBucket(p, q, bucketOf(p), bucketOf(q), onBucket);
  }
  // The same with the buckets of p and q known.
  template <class OnBucket>
  bool forEachBucket(WorldPoint p, WorldPoint q, Bucket start, Bucket end, OnBucket&& onBucket) const;
  std::int64_t stepsBetween(Bucket from, Bucket to) const {
    return std::llabs(to.x - from.x) + std::llabs(to.y - from.y);
  }
  // The buckets of the rectangle cut to the extent, none when the cut is empty.
  std::optional<std::pair<Bucket, Bucket>> bucketRangeOf(const WorldRect& rect) const;
  // A new query stamp, clearing the marks first when they are full.
  std::int32_t nextStamp();
  // The positions of the walls a long walk hands out: every wall whose box meets the segment's box.
  std::vector<std::uint32_t> wallsNearSegment(WorldPoint a, WorldPoint b) const;
  // Whether a kept-aside wall's box meets the rectangle.
  bool wideWallNear(std::uint32_t position, const WorldRect& rect) const;
  void addCrossing(std::uint32_t lo, std::uint32_t hi);
  // The slot of a bucket's walls, -1 for a bucket that holds none.
  std::int32_t slotAt(Bucket bucket) const {
    if (!_dense.empty()) {
      const auto& [low, high] = *_extentBuckets;
      if (bucket.x < low.x || bucket.x > high.x || bucket.y < low.y || bucket.y > high.y) return -1;
      return _dense[static_cast<std::size_t>((bucket.x - low.x) * _denseRows + (bucket.y - low.y))];
    }
    const auto found = _buckets.find(bucketKey(bucket));
    return found == _buckets.end() ? -1 : static_cast<std::int32_t>(found->second);
  }
  void build();
  void buildDenseSlots();
  std::shared_ptr<const WallTriangulation> makeTriangulation() const;
  // Takes the previous index's triangulation, when made, edited for these walls.
  void editTriangulation(const WallIndex& previous);
  void findCrossings(const std::vector<std::uint32_t>& slotStart, const std::vector<std::uint32_t>& slots);

  double _bucketSize;
  std::vector<Wall> _walls;
  std::vector<WorldRect> _boxes;  // each wall's bounding box
  // Bucket key to its slot in `_bucketWalls`; slots are in the order the buckets were created.
  std::unordered_map<std::int64_t, std::uint32_t> _buckets;
  std::vector<std::vector<std::uint32_t>> _bucketWalls;
  // The slots of every bucket of the extent's range, column by column, when that range is small next to
  // the number of buckets in use: a look-up without hashing for walks and queries. Empty otherwise.
  std::vector<std::int32_t> _dense;
  std::int64_t _denseRows = 0;
  // What `query` hands out for any rectangle that holds the whole extent, made on first use: squares
  // round distant eyes ask for it again and again.
  std::vector<std::uint32_t> _everything;  // wall positions
  bool _everythingMade = false;
  std::unordered_map<std::int64_t, std::vector<WorldPoint>> _crossingBuckets;
  std::vector<std::uint32_t> _wide;  // walls too long to bucket, in list order
  std::vector<std::int32_t> _marks;
  std::optional<WorldRect> _extent;
  std::optional<std::pair<Bucket, Bucket>> _extentBuckets;  // the buckets of the extent's corners
  std::int64_t _stamp = 0;
  std::vector<WorldPoint> _crossings;
  // The culler refers to its own index's walls, so a copy or a moved-to index makes its own.
  struct CullerSlot {
    std::shared_ptr<SightCuller> culler;
    CullerSlot() = default;
    CullerSlot(const CullerSlot&) {}
    CullerSlot& operator=(const CullerSlot&) {
      culler.reset();
      return *this;
    }
  };
  CullerSlot _culler;
  // Made once, null or not, by the first of the indexes that share it (copies and the indexes made from
  // this one while it serves their walls), which may live on different threads; each index keeps the
  // answer once it has it, so the lock is taken once per index.
  struct TriangulationSlot {
    std::mutex lock;
    std::shared_ptr<const WallTriangulation> mesh;
    bool made = false;
  };
  std::shared_ptr<TriangulationSlot> _triangulation = std::make_shared<TriangulationSlot>();
  const WallTriangulation* _mesh = nullptr;
  bool _meshKnown = false;
};

template <class OnBucket>
bool WallIndex::forEachBucket(WorldPoint p, WorldPoint q, Bucket start, Bucket end, OnBucket&& onBucket) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double dx = q.x() - p.x();
  const double dy = q.y() - p.y();
  const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
  const int stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  const double deltaX = stepX != 0 ? _bucketSize / std::abs(dx) : inf;
  const double deltaY = stepY != 0 ? _bucketSize / std::abs(dy) : inf;
  double nextX = stepX > 0   ? (static_cast<double>(start.x + 1) * _bucketSize - p.x()) / dx
                 : stepX < 0 ? (static_cast<double>(start.x) * _bucketSize - p.x()) / dx
                             : inf;
  double nextY = stepY > 0   ? (static_cast<double>(start.y + 1) * _bucketSize - p.y()) / dy
                 : stepY < 0 ? (static_cast<double>(start.y) * _bucketSize - p.y()) / dy
                             : inf;
  Bucket at = start;
  if (!onBucket(at)) return false;
  for (std::int64_t steps = stepsBetween(start, end) + 2; !(at == end) && steps > 0; --steps) {
    if (nextX < nextY) {
      at.x += stepX;
      nextX += deltaX;
    } else if (nextY < nextX) {
      at.y += stepY;
      nextY += deltaY;
    } else {
      if (!onBucket(Bucket{at.x + stepX, at.y})) return false;
      if (!onBucket(Bucket{at.x, at.y + stepY})) return false;
      at.x += stepX;
      at.y += stepY;
      nextX += deltaX;
      nextY += deltaY;
    }
    if (!onBucket(at)) return false;
  }
  return true;
}

template <class Visitor>
void WallIndex::walk(WorldPoint a, WorldPoint b, Visitor&& visitor) {
  if (!_extentBuckets || !std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y())) {
    return;
  }
  const std::int32_t stamp = nextStamp();
  auto handOut = [&](std::uint32_t position) {
    if (_marks[position] == stamp) return true;
    _marks[position] = stamp;
    return static_cast<bool>(visitor(static_cast<const Wall&>(_walls[position])));
  };
  const Bucket from = bucketOf(a);
  const Bucket to = bucketOf(b);
  if (stepsBetween(from, to) > maxBucketSpan) {
    for (std::uint32_t position : wallsNearSegment(a, b)) {
      if (!handOut(position)) return;
    }
    return;
  }
  if (!_wide.empty()) {
    const WorldRect box = WorldRect::fromPoints(a, b);
    for (std::uint32_t position : _wide) {
      if (wideWallNear(position, box) && !handOut(position)) return;
    }
  }
  // Buckets outside the extent's hold nothing; a segment that misses them all has nothing to hand out.
  const auto& [low, high] = *_extentBuckets;
  if (std::max(from.x, to.x) < low.x || std::min(from.x, to.x) > high.x || std::max(from.y, to.y) < low.y ||
      std::min(from.y, to.y) > high.y) {
    return;
  }
  forEachBucket(a, b, from, to, [&](Bucket bucket) {
    const std::int32_t slot = slotAt(bucket);
    if (slot < 0) return true;
    for (std::uint32_t position : _bucketWalls[static_cast<std::size_t>(slot)]) {
      if (!handOut(position)) return false;
    }
    return true;
  });
}

}  // namespace tabletop
