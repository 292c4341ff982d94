#include "tabletop_core/vision/visibility_polygon.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/number_text.h"
#include "tabletop_core/vision/sight_culler.h"
#include "tabletop_core/vision/sight_expansion.h"

namespace tabletop {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double twoPi = 2 * std::numbers::pi;
constexpr std::int64_t eventBits = 0xFFFF;

// One wall piece of a sweep, relative to the eye: from (x1, y1) along (sx, sy) to (x2, y2).
struct Segment {
  double x1;
  double y1;
  double x2;
  double y2;
  double sx;
  double sy;
  double distance;  // from the eye to the segment's nearest point
  bool limited;
  bool ccw;     // the angle grows from the first end to the second
  bool edgeOn;  // on a line through the eye: never active
  bool wraps;   // spans the angle ±π, where the sweep begins
};

// A segment in the active list, which is kept by ascending distance.
struct Active {
  double distance;
  std::uint32_t segment;
};

// One sweep's working storage. It lives as long as the thread and only grows, so a sweep allocates
// nothing once the largest square has been seen.
struct Scratch {
  std::vector<const Wall*> walls;
  // What the culler left of the square of the radius: the walls and crossings a culled sweep takes.
  std::vector<const Wall*> culledWalls;
  std::vector<WorldPoint> culledCrossings;
  std::vector<Segment> segments;
  std::vector<double> x;  // per event, relative to the eye
  std::vector<double> y;
  std::vector<double> angle;
  std::vector<std::int64_t> keys;
  std::vector<std::int64_t> sortBuffer;
  std::vector<std::uint32_t> slotOf;     // per key, its sort slot
  std::vector<std::uint32_t> slotStart;  // per sort slot, its first key; one more for the end
  std::vector<std::uint32_t> slotFill;
  std::vector<Active> active;
  std::vector<double> corners;  // x, y pairs in world coordinates
};

Scratch& scratch() {
  thread_local Scratch instance;
  return instance;
}

template <class T>
void fit(std::vector<T>& v, std::size_t size) {
  if (v.size() < size) v.resize(size);
}

// The angle's bits as an integer that sorts as the angle does, with the event number in the low 16 bits.
std::int64_t keyOf(double angle, std::size_t event) {
  auto bits = std::bit_cast<std::int64_t>(angle);
  if (bits < 0) bits ^= std::numeric_limits<std::int64_t>::max();
  return (bits & ~eventBits) | static_cast<std::int64_t>(event);
}

// Sorts the keys ascending (they are distinct) by spreading them over about one slot per key by angle
// and sorting each slot: the angles come from atan2, so they spread evenly over (−π, π] unless walls
// crowd one direction, and then a slot's own sort takes the strain. The slot of a key is a
// non-decreasing function of the key (of its angle with the event bits cleared), so slots in order hold
// the keys in order. Short lists go to the library sort.
void sortKeys(Scratch& s, std::size_t count, bool plain) {
  std::vector<std::int64_t>& keys = s.keys;
  if (count < 128 || plain) {
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    return;
  }
  const std::size_t slots = count;
  fit(s.sortBuffer, count);
  fit(s.slotOf, count);
  s.slotStart.assign(slots + 1, 0);
  const double scale = static_cast<double>(slots) / (twoPi + 1e-6);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t high = keys[i] & ~eventBits;
    const double angle = std::bit_cast<double>(high < 0 ? high ^ std::numeric_limits<std::int64_t>::max() : high);
    const double at = (angle + std::numbers::pi) * scale;
    std::uint32_t slot;
    if (at >= 0 && at < static_cast<double>(slots))
      slot = static_cast<std::uint32_t>(at);
    else if (at >= 0 || (at != at && high >= 0))
      slot = static_cast<std::uint32_t>(slots - 1);  // past π, or NaN
    else
      slot = 0;
    s.slotOf[i] = slot;
    ++s.slotStart[slot + 1];
  }
  for (std::size_t k = 0; k < slots; ++k) s.slotStart[k + 1] += s.slotStart[k];
  // Scatter, then sort each slot in place.
  s.slotFill.assign(s.slotStart.begin(), s.slotStart.end() - 1);
  for (std::size_t i = 0; i < count; ++i) s.sortBuffer[s.slotFill[s.slotOf[i]]++] = keys[i];
  std::int64_t* sorted = s.sortBuffer.data();
  for (std::size_t k = 0; k < slots; ++k) {
    std::int64_t* first = sorted + s.slotStart[k];
    std::int64_t* last = sorted + s.slotStart[k + 1];
    if (last - first < 2) continue;
    if (last - first > 16) {
      std::sort(first, last);
      continue;
    }
    for (std::int64_t* i = first + 1; i < last; ++i) {
      const std::int64_t key = *i;
      std::int64_t* j = i;
      for (; j > first && *(j - 1) > key; --j) *j = *(j - 1);
      *j = key;
    }
  }
  std::copy(sorted, sorted + count, keys.data());
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Coordinates as equal as corners need: within (|first| + 1) × 1e-9.
bool near(double first, double second) { return sameCornerCoordinate(first, second); }

class Sweep {
 public:
  Sweep(WorldPoint eye, WallIndex& index, Scratch& s, bool plain) : _eye(eye), _index(index), _s(s), _plain(plain) {}

  // Gathers the segments and events of the square of half-size h and sorts the events. With `culled`,
  // the walls and crossings are those the culler left rather than all the index has there.
  void prepare(double h, bool culled = false);
  // Moves the square's sides out to h when the walls, crossings and event order stay as they are: the
  // square already held every wall whole and the sides' corner angles are unchanged. False otherwise,
  // and the caller prepares the larger square afresh.
  bool regrow(double h);
  // Builds the corners into the scratch and tells whether the outline touched the square. With
  // `stopOnTouch`, stops at the first touch: the caller grows the square and drops these corners.
  bool scan(bool stopOnTouch);

 private:
  void addSegment(double x1, double y1, double x2, double y2, bool limited);
  void placeSides(double h);
  void describe(std::uint32_t segment);
  void insert(std::uint32_t segment);
  void remove(std::uint32_t segment);
  void processGroup(std::size_t from, std::size_t to);
  // Evaluates the interval between two representative events; false when the caller may stop.
  bool evaluate(std::uint32_t e1, std::uint32_t e2, double angle2, bool stopOnTouch);
  // Adds the corner where the ray through the event meets the visible segment's line; false when none
  // was added (parallel, or equal to the last corner).
  bool addCorner(std::uint32_t event, std::uint32_t visible);
  void flushFarCorner() {
    if (_farPending) addCorner(_farEvent, static_cast<std::uint32_t>(_lastVisible));
    _farPending = false;
  }
  // The unit direction of the event's point, (0, 0) at the eye.
  void direction(std::uint32_t event, double& dx, double& dy);
  void directionOf(std::uint32_t event, double& dx, double& dy) const;

  WorldPoint _eye;
  WallIndex& _index;
  Scratch& _s;
  bool _plain;  // without the shortcuts
  std::size_t _segmentCount = 0;
  std::size_t _sideStart = 0;
  std::size_t _events = 0;
  std::size_t _keyCount = 0;  // the events that bound intervals: all but those at the eye
  bool _holdsAll = false;     // every wall of the index, unclipped
  bool _touched = false;
  std::int64_t _lastVisible = -1;
  bool _farCornerAdded = false;  // the last interval's far corner is the last corner
  bool _farPending = false;      // the far corner of the run on `_lastVisible` is yet to be added
  std::uint32_t _farEvent = 0;
  std::uint32_t _directionEvent = std::numeric_limits<std::uint32_t>::max();
  double _directionX = 0;
  double _directionY = 0;
};

void Sweep::addSegment(double x1, double y1, double x2, double y2, bool limited) {
  Segment& g = _s.segments[_segmentCount++];
  g.x1 = x1;
  g.y1 = y1;
  g.x2 = x2;
  g.y2 = y2;
  g.sx = x2 - x1;
  g.sy = y2 - y1;
  g.limited = limited;
}

void Sweep::placeSides(double h) {
  _segmentCount = _sideStart;
  addSegment(-h, -h, h, -h, false);
  addSegment(h, -h, h, h, false);
  addSegment(h, h, -h, h, false);
  addSegment(-h, h, -h, -h, false);
}

// The segment's facts for the sweep, once its events' angles are known.
void Sweep::describe(std::uint32_t k) {
  Segment& g = _s.segments[k];
  const double m = g.x1 * g.y2 - g.y1 * g.x2;
  g.edgeOn = m == 0;
  g.wraps = false;
  if (g.edgeOn) return;
  const double lengthSquared = g.sx * g.sx + g.sy * g.sy;
  const double t = std::clamp((-g.x1 * g.sx + -g.y1 * g.sy) / lengthSquared, 0.0, 1.0);
  const double nx = g.x1 + g.sx * t;
  const double ny = g.y1 + g.sy * t;
  g.distance = std::sqrt(nx * nx + ny * ny);
  g.ccw = m > 0;
  const double a1 = _s.angle[2 * k];
  const double a2 = _s.angle[2 * k + 1];
  g.wraps = g.ccw ? a1 > a2 : a2 > a1;
}

void Sweep::prepare(double h, bool culled) {
  const double ex = _eye.x();
  const double ey = _eye.y();
  const WorldRect square = WorldRect::fromLTRB(ex - h, ey - h, ex + h, ey + h);
  if (!culled) _index.queryInto(square, _s.walls);
  const std::vector<const Wall*>& walls = culled ? _s.culledWalls : _s.walls;
  const std::optional<WorldRect>& extent = _index.extent();
  // Culled walls and crossings are those of the square of the radius: one outside this square, or a wall
  // clipped by it (below), means a larger square differs.
  _holdsAll = culled ? std::all_of(_s.culledCrossings.begin(), _s.culledCrossings.end(),
                                   [&](WorldPoint p) { return square.contains(p); })
                     : !extent || (square.left() <= extent->left() && square.top() <= extent->top() &&
                                   square.right() >= extent->right() && square.bottom() >= extent->bottom());
  fit(_s.segments, walls.size() + 4);
  _segmentCount = 0;
  for (const Wall* wall : walls) {
    const WallSight sight = wall->sightFrom(_eye);
    if (sight == WallSight::none) continue;
    // Liang–Barsky against the square's left, right, top and bottom sides.
    const double px = wall->a().x() - ex;
    const double py = wall->a().y() - ey;
    const double dx = wall->b().x() - wall->a().x();
    const double dy = wall->b().y() - wall->a().y();
    const double coefficients[4] = {-dx, dx, -dy, dy};
    const double bounds[4] = {px + h, h - px, py + h, h - py};
    // A wall within the square keeps both ends: every bound is at least 0, and at least its coefficient
    // where that is positive (for non-negative doubles, bound / c < 1 exactly when bound < c).
    bool inside = true;
    for (int side = 0; side < 4; ++side) {
      inside = inside && bounds[side] >= 0 && bounds[side] >= coefficients[side];
    }
    if (inside && !_plain) {
      addSegment(px, py, wall->b().x() - ex, wall->b().y() - ey, sight == WallSight::limited);
      continue;
    }
    double t0 = 0;
    double t1 = 1;
    bool kept = true;
    for (int side = 0; side < 4 && kept; ++side) {
      const double c = coefficients[side];
      const double bound = bounds[side];
      if (c == 0) {
        kept = bound >= 0;
        continue;
      }
      const double ratio = bound / c;
      if (c < 0) {
        if (ratio > t1)
          kept = false;
        else if (ratio > t0)
          t0 = ratio;
      } else {
        if (ratio < t0)
          kept = false;
        else if (ratio < t1)
          t1 = ratio;
      }
    }
    if (!kept || t1 <= t0) {
      _holdsAll = false;
      continue;
    }
    if (t0 != 0 || t1 != 1) _holdsAll = false;
    const double x1 = t0 == 0 ? px : px + t0 * dx;
    const double y1 = t0 == 0 ? py : py + t0 * dy;
    const double x2 = t1 == 1 ? wall->b().x() - ex : px + t1 * dx;
    const double y2 = t1 == 1 ? wall->b().y() - ey : py + t1 * dy;
    addSegment(x1, y1, x2, y2, sight == WallSight::limited);
  }
  _sideStart = _segmentCount;
  placeSides(h);

  std::vector<WorldPoint> crossings;
  if (!culled) {
    crossings = _index.crossingsIn(square);
  } else {
    for (const WorldPoint p : _s.culledCrossings) {
      if (square.contains(p)) crossings.push_back(p);
    }
  }
  const std::size_t segmentEvents = 2 * _segmentCount;
  _events = segmentEvents + crossings.size();
  if (_events > VisibilityPolygon::maxEvents) {
    throw base::StateError(std::to_string(_events) + " wall endpoints in view; at most 65,535");
  }
  fit(_s.x, _events);
  fit(_s.y, _events);
  fit(_s.angle, _events);
  fit(_s.keys, _events);
  double* xs = _s.x.data();
  double* ys = _s.y.data();
  for (std::size_t k = 0; k < _segmentCount; ++k) {
    const Segment& g = _s.segments[k];
    xs[2 * k] = g.x1;
    ys[2 * k] = g.y1;
    xs[2 * k + 1] = g.x2;
    ys[2 * k + 1] = g.y2;
  }
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    xs[segmentEvents + i] = crossings[i].x() - ex;
    ys[segmentEvents + i] = crossings[i].y() - ey;
  }
  double* angles = _s.angle.data();
  _keyCount = 0;
  for (std::size_t e = 0; e < _events; ++e) {
    // Walls that meet end to end come one after the other: a shared end has the angle just computed.
    double a = 0;
    bool known = false;
    for (std::size_t back = 1; back <= 4 && back <= e && !_plain; ++back) {
      if (sameBits(xs[e - back], xs[e]) && sameBits(ys[e - back], ys[e])) {
        a = angles[e - back];
        known = true;
        break;
      }
    }
    if (!known) a = std::atan2(ys[e], xs[e]);
    angles[e] = a;
    // A point at the eye has no direction, so it bounds no interval: as the bound of one, it would leave
    // the corner there out. Its wall is edge-on and never active, and a crossing only bounds intervals.
    if (xs[e] == 0 && ys[e] == 0) continue;
    _s.keys[_keyCount++] = keyOf(a, e);
  }
  for (std::uint32_t k = 0; k < _segmentCount; ++k) describe(k);
  sortKeys(_s, _keyCount, _plain);
}

bool Sweep::regrow(double h) {
  if (!_holdsAll) return false;
  placeSides(h);
  for (std::size_t k = _sideStart; k < _segmentCount; ++k) {
    const Segment& g = _s.segments[k];
    const double a1 = std::atan2(g.y1, g.x1);
    const double a2 = std::atan2(g.y2, g.x2);
    if (!sameBits(a1, _s.angle[2 * k]) || !sameBits(a2, _s.angle[2 * k + 1])) return false;
  }
  for (std::size_t k = _sideStart; k < _segmentCount; ++k) {
    const Segment& g = _s.segments[k];
    _s.x[2 * k] = g.x1;
    _s.y[2 * k] = g.y1;
    _s.x[2 * k + 1] = g.x2;
    _s.y[2 * k + 1] = g.y2;
    describe(static_cast<std::uint32_t>(k));
  }
  return true;
}

void Sweep::insert(std::uint32_t segment) {
  const double distance = _s.segments[segment].distance;
  auto& active = _s.active;
  const auto at = std::lower_bound(active.begin(), active.end(), distance,
                                   [](const Active& entry, double d) { return entry.distance < d; });
  active.insert(at, Active{distance, segment});
}

void Sweep::remove(std::uint32_t segment) {
  const double distance = _s.segments[segment].distance;
  auto& active = _s.active;
  auto at = std::lower_bound(active.begin(), active.end(), distance,
                             [](const Active& entry, double d) { return entry.distance < d; });
  for (; at != active.end() && at->distance == distance; ++at) {
    if (at->segment == segment) {
      active.erase(at);
      return;
    }
  }
  // A distance that is not equal to itself (NaN) is found only by looking at every entry.
  const auto found = std::find_if(active.begin(), active.end(), [&](const Active& e) { return e.segment == segment; });
  if (found != active.end()) active.erase(found);
}

void Sweep::processGroup(std::size_t from, std::size_t to) {
  const std::size_t segmentEvents = 2 * _segmentCount;
  for (std::size_t i = from; i < to; ++i) {
    const auto event = static_cast<std::uint32_t>(_s.keys[i] & eventBits);
    if (event >= segmentEvents) continue;  // a crossing only bounds intervals
    const std::uint32_t segment = event >> 1;
    const Segment& g = _s.segments[segment];
    if (g.edgeOn) continue;
    const bool firstEnd = (event & 1) == 0;
    if (firstEnd == g.ccw)
      insert(segment);
    else
      remove(segment);
  }
}

void Sweep::direction(std::uint32_t event, double& dx, double& dy) {
  // An interval's far end is the next one's near end.
  if (event == _directionEvent) {
    dx = _directionX;
    dy = _directionY;
    return;
  }
  directionOf(event, dx, dy);
  _directionEvent = event;
  _directionX = dx;
  _directionY = dy;
}

void Sweep::directionOf(std::uint32_t event, double& dx, double& dy) const {
  const double x = _s.x[event];
  const double y = _s.y[event];
  const double length = std::sqrt(x * x + y * y);
  if (length == 0) {
    dx = 0;
    dy = 0;
  } else {
    dx = x / length;
    dy = y / length;
  }
}

bool Sweep::addCorner(std::uint32_t event, std::uint32_t visible) {
  const Segment& g = _s.segments[visible];
  double x;
  double y;
  if (event == 2 * visible) {
    x = g.x1;
    y = g.y1;
  } else if (event == 2 * visible + 1) {
    x = g.x2;
    y = g.y2;
  } else {
    // Along the event's own point rather than its unit direction: the same ray, and a corner at the
    // event's point comes out exact.
    const double px = _s.x[event];
    const double py = _s.y[event];
    const double c = px * g.sy - py * g.sx;
    if (c == 0) return false;  // the ray runs along the segment's line
    const double t = (g.x1 * g.sy - g.y1 * g.sx) / c;
    x = t * px;
    y = t * py;
  }
  x += _eye.x();
  y += _eye.y();
  auto& corners = _s.corners;
  const std::size_t n = corners.size();
  if (n >= 2 && near(corners[n - 2], x) && near(corners[n - 1], y)) return false;
  corners.push_back(x);
  corners.push_back(y);
  return true;
}

bool Sweep::evaluate(std::uint32_t e1, std::uint32_t e2, double angle2, bool stopOnTouch) {
  if (angle2 - _s.angle[e1] < 1e-12) return true;
  double d1x;
  double d1y;
  double d2x;
  double d2y;
  direction(e1, d1x, d1y);
  direction(e2, d2x, d2y);
  const double bx = d1x + d2x;
  const double by = d1y + d2y;
  const double length = std::sqrt(bx * bx + by * by);
  if (!(length > 0)) return true;  // no direction: nothing can be hit
  const double vx = bx / length;
  const double vy = by / length;

  double normal = inf;
  std::int64_t normalSegment = -1;
  double limited = inf;
  std::int64_t limitedSegment = -1;
  double second = inf;
  std::int64_t secondSegment = -1;
  for (const Active& entry : _s.active) {
    if (!(entry.distance < std::min(normal, second))) break;
    const Segment& g = _s.segments[entry.segment];
    const double c = vx * g.sy - vy * g.sx;
    if (c == 0) continue;
    const double hit = (g.x1 * g.sy - g.y1 * g.sx) / c;
    if (!(hit >= 0)) continue;
    const double u = (g.x1 * vy - g.y1 * vx) / c;
    if (!(u >= -1e-9 && u <= 1.000000001)) continue;
    if (!g.limited) {
      if (hit < normal) {
        normal = hit;
        normalSegment = entry.segment;
      }
    } else if (hit < limited) {
      second = limited;
      secondSegment = limitedSegment;
      limited = hit;
      limitedSegment = entry.segment;
    } else if (hit < second) {
      second = hit;
      secondSegment = entry.segment;
    }
  }
  const std::int64_t visible = secondSegment >= 0 && second < normal ? secondSegment : normalSegment;
  if (visible < 0) return true;
  if (static_cast<std::size_t>(visible) >= _sideStart) {
    _touched = true;
    if (stopOnTouch) return false;
  }
  const auto segment = static_cast<std::uint32_t>(visible);
  if (!_plain) {
    // A run of intervals on one wall leaves only its first near corner and its last far corner, so the
    // far corner waits until the run ends.
    if (visible != _lastVisible) {
      flushFarCorner();
      addCorner(e1, segment);
      _lastVisible = visible;
    }
    _farEvent = e2;
    _farPending = true;
    return true;
  }
  if (visible == _lastVisible) {
    // The same wall as the interval before: one straight edge, so its far corner moves on. A far corner
    // that was dropped as equal to the corner before it moves nothing: that corner is a real one (where
    // the wall came into view, or another wall's end) and stays.
    if (_farCornerAdded) _s.corners.resize(_s.corners.size() - 2);
  } else {
    addCorner(e1, segment);
  }
  _farCornerAdded = addCorner(e2, segment);
  _lastVisible = visible;
  return true;
}

bool Sweep::scan(bool stopOnTouch) {
  _directionEvent = std::numeric_limits<std::uint32_t>::max();  // the sides may have moved
  _touched = false;
  _lastVisible = -1;
  _farCornerAdded = false;
  _farPending = false;
  _s.active.clear();
  _s.corners.clear();
  for (std::uint32_t k = 0; k < _segmentCount; ++k) {
    const Segment& g = _s.segments[k];
    if (!g.edgeOn && g.wraps) insert(k);
  }
  const std::int64_t* keys = _s.keys.data();
  const std::size_t events = _keyCount;
  auto groupEnd = [&](std::size_t from) {
    const std::int64_t angleBits = keys[from] & ~eventBits;
    std::size_t to = from + 1;
    while (to < events && (keys[to] & ~eventBits) == angleBits) ++to;
    return to;
  };
  std::size_t at = groupEnd(0);
  processGroup(0, at);
  const auto first = static_cast<std::uint32_t>(keys[0] & eventBits);
  std::uint32_t previous = first;
  while (at < events) {
    const std::size_t to = groupEnd(at);
    const auto representative = static_cast<std::uint32_t>(keys[at] & eventBits);
    if (!evaluate(previous, representative, _s.angle[representative], stopOnTouch)) return true;
    processGroup(at, to);
    previous = representative;
    at = to;
  }
  if (!evaluate(previous, first, _s.angle[first] + twoPi, stopOnTouch)) return true;
  flushFarCorner();
  auto& corners = _s.corners;
  const std::size_t n = corners.size();
  if (n >= 4 && near(corners[0], corners[n - 2]) && near(corners[1], corners[n - 1])) corners.resize(n - 2);
  return _touched;
}

// Whether a straight line from the eye along an axis to the square's border passes every wall that
// takes part by a clear margin. Then the sweep of that square must find its outline touching the border:
// the line lies well inside one interval of the sweep (away from every wall end, crossing and corner of
// the square), no wall piece spans that interval, so its nearest segment is a side. Limited walls count
// as stopping the line, which only makes the answer more cautious.
bool clearToBorder(WorldPoint eye, WallIndex& index, double h, std::vector<const Wall*>& walls) {
  const double margin = 1e-6 * h + 1e-9 * (std::abs(eye.x()) + std::abs(eye.y()));
  const double pad = 4 * margin;
  const WorldOffset ends[4] = {{h, 0}, {0, h}, {-h, 0}, {0, -h}};
  for (const WorldOffset end : ends) {
    const WorldPoint far = eye + end;
    const WorldRect box = WorldRect::fromLTRB(std::min(eye.x(), far.x()) - pad, std::min(eye.y(), far.y()) - pad,
                                              std::max(eye.x(), far.x()) + pad, std::max(eye.y(), far.y()) + pad);
    index.queryInto(box, walls);
    const bool clear = std::none_of(walls.begin(), walls.end(), [&](const Wall* wall) {
      if (wall->sightFrom(eye) == WallSight::none) return false;
      const WorldPoint a = wall->a();
      const WorldPoint b = wall->b();
      if (a.distanceToSegment(eye, far) <= margin || b.distanceToSegment(eye, far) <= margin ||
          eye.distanceToSegment(a, b) <= margin || far.distanceToSegment(a, b) <= margin) {
        return true;
      }
      const auto side = [](WorldPoint p, WorldPoint q, WorldPoint r) {
        return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x()) > 0;
      };
      return side(eye, far, a) != side(eye, far, b) && side(a, b, eye) != side(a, b, far);
    });
    if (clear) return true;
  }
  return false;
}

}  // namespace

VisibilityPolygon VisibilityPolygon::compute(WorldPoint origin, WallIndex& index, double radius) {
  return sweepWith(origin, index, radius, false);
}

VisibilityPolygon VisibilityPolygon::computePlain(WorldPoint origin, WallIndex& index, double radius) {
  return sweepWith(origin, index, radius, true);
}

VisibilityPolygon VisibilityPolygon::sweepWith(WorldPoint origin, WallIndex& index, double radius, bool plain) {
  if (!std::isfinite(radius) || radius <= 0) {
    throw base::ArgumentError("radius", "must be finite and > 0", base::formatNumber(radius));
  }
  // A square that sight is sure to cross is skipped unswept, and hidden walls are left out, which is sound
  // only when no square could hold too many events (a skipped square could not have failed).
  const bool maySkip = 2 * (index.walls().size() + 4) + index.crossings().size() <= maxEvents;
  // Where the walls' triangulation holds the eye's square, walking it costs what the eye sees, not what
  // the square holds; the square of the radius gives the polygon the growing squares end with. The walk
  // numbers nothing, so it also answers squares too dense to sweep.
  if (!plain) {
    std::vector<double> corners;
    const WallTriangulation* mesh = index.triangulation();
    if (mesh && expandSight(origin, *mesh, index.walls(), radius, corners)) {
      return VisibilityPolygon(origin, radius, std::move(corners));
    }
  }
  Scratch& s = scratch();
  Sweep sweep(origin, index, s, plain);
  // Beyond the first square, walls that nearer walls hide are left out first; the squares swept are the
  // same, so every wall is clipped as before.
  const bool culled = maySkip && !plain && radius > 2 * index.bucketSize();
  if (culled) index.culler().cull(origin, radius, s.culledWalls, s.culledCrossings);
  double half = std::min(radius, 2 * index.bucketSize());
  std::optional<double> prepared;  // the half-size of the square the sweep holds
  while (true) {
    const bool canGrow = half < radius;
    if (canGrow && maySkip && !plain && clearToBorder(origin, index, half, s.walls)) {
      half = std::min(4 * half, radius);
      continue;
    }
    // Once the square holds every wall whole, a larger one differs only in its sides.
    if (!prepared || plain || !sweep.regrow(half)) sweep.prepare(half, culled);
    prepared = half;
    const bool touched = sweep.scan(canGrow);
    if (!touched || !canGrow) break;
    half = std::min(4 * half, radius);
  }
  return VisibilityPolygon(origin, radius, std::vector<double>(s.corners.begin(), s.corners.end()));
}

bool VisibilityPolygon::contains(WorldPoint point) const {
  if (!(point.distanceTo(_origin) <= _radius)) return false;
  const std::vector<double>& p = *_points;
  const std::size_t n = p.size() / 2;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = p[2 * i];
    const double yi = p[2 * i + 1];
    const double xj = p[2 * j];
    const double yj = p[2 * j + 1];
    if ((yi > point.y()) != (yj > point.y()) && point.x() < (xj - xi) * (point.y() - yi) / (yj - yi) + xi) {
      inside = !inside;
    }
  }
  return inside;
}

std::vector<double> VisibilityPolygon::withinRadius() const {
  const std::vector<double>& p = *_points;
  const std::size_t n = p.size() / 2;
  if (n < 3) return p;
  const double ox = _origin.x();
  const double oy = _origin.y();
  const double step = _radius / 32;
  auto distance = [&](double x, double y) { return std::sqrt((x - ox) * (x - ox) + (y - oy) * (y - oy)); };
  auto beyond = [&](double x, double y) { return distance(x, y) > _radius; };
  std::vector<double> result;
  result.reserve(p.size());
  auto add = [&](double x, double y) {
    const double d = distance(x, y);
    if (d > _radius) {
      x = ox + (x - ox) / d * _radius;
      y = oy + (y - oy) / d * _radius;
    }
    result.push_back(x);
    result.push_back(y);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double x = p[2 * i];
    const double y = p[2 * i + 1];
    const std::size_t next = (i + 1) % n;
    const double nx = p[2 * next];
    const double ny = p[2 * next + 1];
    add(x, y);
    if (beyond(x, y) || beyond(nx, ny)) {
      const double pieces = std::ceil(std::hypot(nx - x, ny - y) / step);
      const auto count = static_cast<std::size_t>(pieces);
      for (std::size_t k = 1; k < count; ++k) {
        const double f = static_cast<double>(k) / pieces;
        add(x + (nx - x) * f, y + (ny - y) * f);
      }
    }
  }
  return result;
}

bool canSee(WorldPoint eye, WorldPoint target, WallIndex& index) {
  const WorldOffset d = target - eye;
  bool seen = true;
  int limited = 0;
  index.walk(eye, target, [&](const Wall& wall) {
    const WallSight sight = wall.sightFrom(eye);
    if (sight == WallSight::none) return true;
    const WorldOffset s = wall.b() - wall.a();
    const double denominator = d.dx() * s.dy() - d.dy() * s.dx();
    if (denominator == 0) return true;
    const WorldOffset toWall = wall.a() - eye;
    const double t = (toWall.dx() * s.dy() - toWall.dy() * s.dx()) / denominator;
    const double u = (toWall.dx() * d.dy() - toWall.dy() * d.dx()) / denominator;
    if (!(t > 0 && t < 1 && u >= 0 && u <= 1)) return true;
    if (sight == WallSight::limited && ++limited < 2) return true;
    seen = false;
    return false;
  });
  return seen;
}

}  // namespace tabletop
