#include "tabletop_core/vision/wall_index.h"

#include <algorithm>
#include <unordered_set>

#include "base/errors.h"
#include "base/number_text.h"
#include "tabletop_core/vision/sight_culler.h"
#include "tabletop_core/vision/wall_triangulation.h"

namespace tabletop {

namespace {

WorldRect boxOf(const Wall& wall) { return WorldRect::fromPoints(wall.a(), wall.b()); }

bool meets(const WorldRect& a, const WorldRect& b) {
  return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

// The proper crossing of two walls: strictly inside both, at none of the four ends.
std::optional<WorldPoint> crossingOf(const Wall& first, const Wall& second) {
  const WorldOffset r = first.b() - first.a();
  const WorldOffset s = second.b() - second.a();
  const double d = cross(r, s);
  if (d == 0) return std::nullopt;
  const WorldOffset between = second.a() - first.a();
  const double t = cross(between, s) / d;
  const double u = cross(between, r) / d;
  if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
  if (t == 0 || t == 1 || u == 0 || u == 1) return std::nullopt;
  const WorldPoint point = first.a() + r * t;
  if (point == first.a() || point == first.b() || point == second.a() || point == second.b()) return std::nullopt;
  return point;
}

}  // namespace

WallIndex::WallIndex(std::span<const Wall> walls, double bucketSize)
    : _bucketSize(bucketSize), _walls(walls.begin(), walls.end()), _marks(walls.size(), 0) {
  if (!std::isfinite(bucketSize) || bucketSize <= 0) {
    throw base::ArgumentError("bucketSize", "must be > 0", base::formatNumber(bucketSize));
  }
  build();
}

WallIndex::WallIndex(std::span<const Wall> walls, double bucketSize, const WallIndex& previous)
    : _bucketSize(bucketSize), _walls(walls.begin(), walls.end()), _marks(walls.size(), 0) {
  if (!std::isfinite(bucketSize) || bucketSize <= 0) {
    throw base::ArgumentError("bucketSize", "must be > 0", base::formatNumber(bucketSize));
  }
  if (bucketSize != previous._bucketSize) {
    build();
    return;
  }
  if (!previous.sameGeometry(walls)) {
    build();
    editTriangulation(previous);
    return;
  }
  // Where walls lie is all the buckets and crossings depend on.
  _boxes = previous._boxes;
  _buckets = previous._buckets;
  _bucketWalls = previous._bucketWalls;
  _dense = previous._dense;
  _denseRows = previous._denseRows;
  _crossingBuckets = previous._crossingBuckets;
  _wide = previous._wide;
  _extent = previous._extent;
  _extentBuckets = previous._extentBuckets;
  _crossings = previous._crossings;
  if (WallTriangulation::serves(previous._walls, _walls)) {
    _triangulation = previous._triangulation;
  } else {
    editTriangulation(previous);
  }
}

void WallIndex::editTriangulation(const WallIndex& previous) {
  std::shared_ptr<const WallTriangulation> before;
  {
    const std::lock_guard lock(previous._triangulation->lock);
    before = previous._triangulation->mesh;
  }
  // An index whose walls were never triangulated leaves it to the first far eye.
  if (!before) return;
  std::optional<WallTriangulation> after = before->edited(previous._walls, _walls);
  if (!after) return;
  _triangulation->mesh = std::make_shared<const WallTriangulation>(std::move(*after));
  _triangulation->made = true;
}

bool WallIndex::sameGeometry(std::span<const Wall> walls) const {
  if (walls.size() != _walls.size()) return false;
  for (std::size_t i = 0; i < walls.size(); ++i) {
    if (walls[i].a() != _walls[i].a() || walls[i].b() != _walls[i].b()) return false;
  }
  return true;
}

void WallIndex::build() {
  _boxes.reserve(_walls.size());
  // The buckets (slots) of each wall, wall i's from slots[slotStart[i]] to slots[slotStart[i + 1]].
  std::vector<std::uint32_t> slotStart;
  std::vector<std::uint32_t> slots;
  slotStart.reserve(_walls.size() + 1);
  for (std::uint32_t i = 0; i < _walls.size(); ++i) {
    slotStart.push_back(static_cast<std::uint32_t>(slots.size()));
    const Wall& wall = _walls[i];
    const WorldRect box = boxOf(wall);
    _boxes.push_back(box);
    _extent = _extent ? WorldRect::fromLTRB(std::min(_extent->left(), box.left()), std::min(_extent->top(), box.top()),
                                            std::max(_extent->right(), box.right()),
                                            std::max(_extent->bottom(), box.bottom()))
                      : box;
    if (stepsBetween(bucketOf(wall.a()), bucketOf(wall.b())) > maxBucketSpan) {
      _wide.push_back(i);
      continue;
    }
    forEachBucket(wall.a(), wall.b(), [&](Bucket bucket) {
      const auto [found, added] =
          _buckets.try_emplace(bucketKey(bucket), static_cast<std::uint32_t>(_bucketWalls.size()));
      if (added) _bucketWalls.emplace_back();
      _bucketWalls[found->second].push_back(i);
      slots.push_back(found->second);
      return true;
    });
  }
  slotStart.push_back(static_cast<std::uint32_t>(slots.size()));
  if (_extent) {
    _extentBuckets.emplace(bucketOf(WorldPoint(_extent->left(), _extent->top())), bucketOf(_extent->bottomRight()));
    buildDenseSlots();
  }
  findCrossings(slotStart, slots);
}

SightCuller& WallIndex::culler() {
  if (!_culler.culler) _culler.culler = std::make_shared<SightCuller>(_walls, _crossings, _bucketSize);
  return *_culler.culler;
}

const WallTriangulation* WallIndex::triangulation() {
  if (!_meshKnown) {
    TriangulationSlot& slot = *_triangulation;
    const std::lock_guard lock(slot.lock);
    if (!slot.made) {
      slot.mesh = makeTriangulation();
      slot.made = true;
    }
    _mesh = slot.mesh.get();
    _meshKnown = true;
  }
  return _mesh;
}

std::shared_ptr<const WallTriangulation> WallIndex::makeTriangulation() const {
  if (!_extent) return nullptr;
  const double grow = std::max(4 * std::max(_extent->width(), _extent->height()), 64 * _bucketSize);
  const double left = _extent->left() - grow;
  const double top = _extent->top() - grow;
  const double right = _extent->right() + grow;
  const double bottom = _extent->bottom() + grow;
  // Walls near the largest doubles have no finite frame; the sweep serves them.
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return nullptr;
  auto mesh = WallTriangulation::build(_walls, WorldRect::fromLTRB(left, top, right, bottom));
  if (!mesh) return nullptr;
  return std::make_shared<const WallTriangulation>(std::move(*mesh));
}

void WallIndex::buildDenseSlots() {
  const auto& [low, high] = *_extentBuckets;
  const std::int64_t columns = high.x - low.x + 1;
  const std::int64_t rows = high.y - low.y + 1;
  // Both spans are at most 2^30, so the product fits; a sparse map of few walls over a huge area keeps
  // the hash map alone.
  const auto limit = std::min<std::int64_t>(
      std::int64_t{1} << 22, std::max<std::int64_t>(4096, 16 * static_cast<std::int64_t>(_buckets.size())));
  if (columns > limit || rows > limit || columns * rows > limit) return;
  _denseRows = rows;
  _dense.assign(static_cast<std::size_t>(columns * rows), -1);
  for (const auto& [key, slot] : _buckets) {
    const std::int64_t x = (key >> 31) - bucketRange;
    const std::int64_t y = (key & ((std::int64_t{1} << 31) - 1)) - bucketRange;
    _dense[static_cast<std::size_t>((x - low.x) * rows + (y - low.y))] = static_cast<std::int32_t>(slot);
  }
}

std::int64_t WallIndex::bucketOf(double v) const {
  const double bucket = std::floor(v / _bucketSize);
  // NaN compares false both ways and lands in bucket 0; callers pass finite values.
  if (!(bucket >= static_cast<double>(-bucketRange))) return bucket < 0 ? -bucketRange : 0;
  if (bucket > static_cast<double>(bucketRange - 1)) return bucketRange - 1;
  return static_cast<std::int64_t>(bucket);
}

std::vector<WallIndex::Bucket> WallIndex::bucketsAlong(WorldPoint p, WorldPoint q) const {
  std::vector<Bucket> buckets;
  forEachBucket(p, q, [&](Bucket bucket) {
    buckets.push_back(bucket);
    return true;
  });
  return buckets;
}

void WallIndex::addCrossing(std::uint32_t lo, std::uint32_t hi) {
  const std::optional<WorldPoint> point = crossingOf(_walls[lo], _walls[hi]);
  if (!point) return;
  _crossings.push_back(*point);
  _crossingBuckets[bucketKey(bucketOf(*point))].push_back(*point);
}

void WallIndex::findCrossings(const std::vector<std::uint32_t>& slotStart, const std::vector<std::uint32_t>& slots) {
  // Buckets in the order created, pairs in list order within each. A pair that shares several buckets is
  // intersected only in the first of them: no other bucket created before this one holds both walls.
  // Walls pass few buckets, so this check is a short scan rather than a set of seen pairs. Long walls
  // would make the scan quadratic in their length in every bucket they share (seconds for a handful of
  // walls across a huge map), so their pairs are remembered in a set instead.
  constexpr std::uint64_t scanLimit = 64;  // bucket count of one wall times the other's
  const std::uint64_t wallCount = _walls.size();
  std::unordered_set<std::uint64_t> seenPairs;
  auto sharesEarlierBucket = [&](std::uint32_t i, std::uint32_t j, std::uint32_t slot) {
    const std::uint64_t spanI = slotStart[i + 1] - slotStart[i];
    const std::uint64_t spanJ = slotStart[j + 1] - slotStart[j];
    if (spanI * spanJ > scanLimit) {
      // The first bucket that holds the pair adds it; later ones find it there.
      return !seenPairs.insert(std::max(i, j) + wallCount * std::min(i, j)).second;
    }
    for (std::uint32_t a = slotStart[i]; a < slotStart[i + 1]; ++a) {
      if (slots[a] >= slot) continue;
      for (std::uint32_t b = slotStart[j]; b < slotStart[j + 1]; ++b) {
        if (slots[b] == slots[a]) return true;
      }
    }
    return false;
  };
  for (std::uint32_t slot = 0; slot < _bucketWalls.size(); ++slot) {
    const std::vector<std::uint32_t>& positions = _bucketWalls[slot];
    for (std::size_t i = 0; i < positions.size(); ++i) {
      for (std::size_t j = i + 1; j < positions.size(); ++j) {
        if (!sharesEarlierBucket(positions[i], positions[j], slot)) addCrossing(positions[i], positions[j]);
      }
    }
  }
  // Walls kept aside meet every other wall once; two of them meet once, from the earlier one.
  std::vector<bool> wide(_walls.size(), false);
  for (std::uint32_t position : _wide) wide[position] = true;
  for (std::uint32_t position : _wide) {
    for (std::uint32_t other = 0; other < _walls.size(); ++other) {
      if (other == position || (wide[other] && other < position)) continue;
      addCrossing(std::min(position, other), std::max(position, other));
    }
  }
}

std::int32_t WallIndex::nextStamp() {
  if (_stamp >= maxStamp) {
    std::ranges::fill(_marks, 0);
    _stamp = 0;
  }
  return static_cast<std::int32_t>(++_stamp);
}

bool WallIndex::wideWallNear(std::uint32_t position, const WorldRect& rect) const {
  return meets(_boxes[position], rect);
}

std::vector<std::uint32_t> WallIndex::wallsNearSegment(WorldPoint a, WorldPoint b) const {
  const WorldRect box = WorldRect::fromPoints(a, b);
  std::vector<std::uint32_t> positions;
  for (std::uint32_t i = 0; i < _walls.size(); ++i) {
    if (meets(_boxes[i], box)) positions.push_back(i);
  }
  return positions;
}

namespace {

WallIndex::Bucket decodeKey(std::int64_t key) {
  return {(key >> 31) - WallIndex::bucketRange, (key & ((std::int64_t{1} << 31) - 1)) - WallIndex::bucketRange};
}

// Calls f with the stored value of every bucket from `low` to `high` that holds something, columns
// ascending and rows ascending within a column. A range of more buckets than are stored is answered by
// filtering the stored ones, so a huge rectangle never means a huge loop.
template <class Value, class F>
void forBucketsIn(const std::unordered_map<std::int64_t, Value>& stored, WallIndex::Bucket low, WallIndex::Bucket high,
                  F&& f) {
  const std::int64_t columns = high.x - low.x + 1;
  const std::int64_t rows = high.y - low.y + 1;
  if (columns <= static_cast<std::int64_t>(stored.size()) / rows) {
    for (std::int64_t x = low.x; x <= high.x; ++x) {
      for (std::int64_t y = low.y; y <= high.y; ++y) {
        const auto found = stored.find(WallIndex::bucketKey({x, y}));
        if (found != stored.end()) f(found->second);
      }
    }
    return;
  }
  std::vector<std::pair<std::int64_t, const Value*>> inRange;
  for (const auto& [key, value] : stored) {
    const WallIndex::Bucket b = decodeKey(key);
    if (b.x >= low.x && b.x <= high.x && b.y >= low.y && b.y <= high.y) inRange.emplace_back(key, &value);
  }
  // Keys order by column, then row.
  std::ranges::sort(inRange, {}, &std::pair<std::int64_t, const Value*>::first);
  for (const auto& entry : inRange) f(*entry.second);
}

}  // namespace

std::optional<std::pair<WallIndex::Bucket, WallIndex::Bucket>> WallIndex::bucketRangeOf(const WorldRect& rect) const {
  if (!_extent) return std::nullopt;
  const double left = std::max(rect.left(), _extent->left());
  const double top = std::max(rect.top(), _extent->top());
  const double right = std::min(rect.right(), _extent->right());
  const double bottom = std::min(rect.bottom(), _extent->bottom());
  if (left > right || top > bottom) return std::nullopt;
  return std::pair{bucketOf(WorldPoint(left, top)), bucketOf(WorldPoint(right, bottom))};
}

std::vector<const Wall*> WallIndex::query(const WorldRect& rect) {
  std::vector<const Wall*> result;
  queryInto(rect, result);
  return result;
}

void WallIndex::queryInto(const WorldRect& rect, std::vector<const Wall*>& result) {
  result.clear();
  const auto range = bucketRangeOf(rect);
  if (!range) return;
  const bool holdsExtent = rect.left() <= _extent->left() && rect.top() <= _extent->top() &&
                           rect.right() >= _extent->right() && rect.bottom() >= _extent->bottom();
  if (holdsExtent && _everythingMade) {
    nextStamp();  // stamps count queries; the marks need no update, as no later stamp equals them
    result.reserve(_everything.size());
    for (std::uint32_t position : _everything) result.push_back(&_walls[position]);
    return;
  }
  const std::int32_t stamp = nextStamp();
  auto handOut = [&](std::uint32_t position) {
    if (_marks[position] == stamp) return;
    _marks[position] = stamp;
    result.push_back(&_walls[position]);
  };
  if (!_dense.empty()) {
    // The range is cut to the extent, so every bucket of it has a dense slot.
    for (std::int64_t x = range->first.x; x <= range->second.x; ++x) {
      for (std::int64_t y = range->first.y; y <= range->second.y; ++y) {
        const std::int32_t slot = slotAt({x, y});
        if (slot < 0) continue;
        for (std::uint32_t position : _bucketWalls[static_cast<std::size_t>(slot)]) handOut(position);
      }
    }
  } else {
    forBucketsIn(_buckets, range->first, range->second, [&](std::uint32_t slot) {
      for (std::uint32_t position : _bucketWalls[slot]) handOut(position);
    });
  }
  for (std::uint32_t position : _wide) {
    if (wideWallNear(position, rect)) handOut(position);
  }
  if (holdsExtent) {
    _everything.reserve(result.size());
    for (const Wall* wall : result) _everything.push_back(static_cast<std::uint32_t>(wall - _walls.data()));
    _everythingMade = true;
  }
}

std::vector<WorldPoint> WallIndex::crossingsIn(const WorldRect& rect) const {
  std::vector<WorldPoint> result;
  const auto range = bucketRangeOf(rect);
  if (!range) return result;
  std::unordered_set<WorldPoint> seen;
  forBucketsIn(_crossingBuckets, range->first, range->second, [&](const std::vector<WorldPoint>& points) {
    for (const WorldPoint& point : points) {
      if (rect.contains(point) && seen.insert(point).second) result.push_back(point);
    }
  });
  return result;
}

}  // namespace tabletop
