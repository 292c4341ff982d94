/*
 * Turns the text of a Universal VTT map into walls, doors and lights placed in picture pixels.
 * Parsing refuses a file without a usable size or image, but skips malformed lines, doors and
 * lights, and keeps the geometry in grid squares. toScene then shifts and scales it to pixels,
 * thins the polylines, cuts the doors out of the segments and makes walls of what remains.
 * scaledTo fits a finished scene to another picture width. A stop token is polled between steps,
 * and a requested stop leaves by exception, with no partial result.
 */
#include "tabletop_core/vision/uvtt_import.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "base/ascii_space.h"
#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "base/number_checks.h"
#include "tabletop_core/vision/uvtt_wall_count.h"

namespace tabletop {

namespace {

using base::Json;

// Converted points farther out than this lie beyond any picture; dropping them keeps every later sum and
// product finite, so no wall or light is built from an overflowed number.
constexpr double maxCoordinate = 1e12;

// The noreturn mark matters to parse, which dereferences optionals and pointers right after the
// check that calls this.
[[noreturn]] void fail(std::string_view message) { throw UniversalVttException(std::string(message)); }

// Null for a missing key and for a value that is no object, so callers can look up first and let
// the readers reject null. The pointer refers into `object` and is good only while that lives.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<double> number(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// A non-finite number counts as absent. Otherwise infinity would pass checks such as "greater than
// 0" in parse.
std::optional<double> finiteNumber(const Json* value) {
  const std::optional<double> n = number(value);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// An object whose "x" and "y" are both finite numbers.
std::optional<WorldPoint> point(const Json* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const std::optional<double> x = finiteNumber(member(*value, "x"));
  const std::optional<double> y = finiteNumber(member(*value, "y"));
  if (!x || !y) return std::nullopt;
  return WorldPoint(*x, *y);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text of 6 or 8 hexadecimal digits after an optional "#"; the low 24 bits, so eight digits drop alpha.
std::optional<std::uint32_t> colour(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string_view text = value->get_ref<const std::string&>();
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    // Eight digits fill the 32 bits exactly, so no shift pushes one out: ff0a9329 becomes
    // 0xFF0A9329 and the mask leaves 0x0A9329.
    n = (n << 4) | static_cast<std::uint32_t>(digit);
  }
  return n & 0xFFFFFF;
}

std::vector<UvttPolyline> readPolylines(const Json* value) {
  std::vector<UvttPolyline> lines;
  if (!value || !value->is_array()) return lines;
  for (const Json& entry : *value) {
    if (!entry.is_array()) continue;
    UvttPolyline line;
    for (const Json& p : entry) {
      // An unreadable point is left out and its neighbours become adjacent: with the middle one of
      // three points bad, the line runs straight from the first to the third.
      if (const std::optional<WorldPoint> at = point(&p)) line.push_back(*at);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<UvttPortal> readPortals(const Json* value) {
  std::vector<UvttPortal> doors;
  if (!value || !value->is_array()) return doors;
  for (const Json& entry : *value) {
    const Json* bounds = member(entry, "bounds");
    // Only the first two bounds are used. A door without two readable ends is skipped and the rest
    // are still read.
    if (!bounds || !bounds->is_array() || bounds->size() < 2) continue;
    const std::optional<WorldPoint> a = point(&(*bounds)[0]);
    const std::optional<WorldPoint> b = point(&(*bounds)[1]);
    if (!a || !b) continue;
    const Json* closed = member(entry, "closed");
    const Json* freestanding = member(entry, "freestanding");
    // The two flags default in opposite ways: a door is closed unless "closed" is a literal false,
    // and set in a wall unless "freestanding" is a literal true. A missing or wrongly typed value
    // takes the default.
    doors.push_back({*a, *b, !(closed && closed->is_boolean() && !closed->get<bool>()),
                     freestanding && freestanding->is_boolean() && freestanding->get<bool>()});
  }
  return doors;
}

std::vector<UvttLight> readLights(const Json* value) {
  std::vector<UvttLight> found;
  if (!value || !value->is_array()) return found;
  for (const Json& entry : *value) {
    const std::optional<WorldPoint> at = point(member(entry, "position"));
    const std::optional<double> range = finiteNumber(member(entry, "range"));
    if (!at || !range) continue;
    found.push_back({*at, colour(member(entry, "color")).value_or(0xFFFFFF), *range});
  }
  return found;
}

// The picture size in pixels of a side in squares, rounded halves away from zero; none when it can't be held.
std::optional<std::int64_t> pixels(double squares, double pixelsPerGrid) {
  // The product of two finite numbers can still overflow to infinity. The comparison below turns
  // that away before the cast, which is undefined for a value the integer can't hold.
  const double rounded = std::round(squares * pixelsPerGrid);
  if (!(rounded <= static_cast<double>(UniversalVtt::maxPixels))) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// For example 12.3456 becomes 1234.56, then 1235, then 12.35.
double hundredths(double v) { return std::round(v * 100) / 100; }

struct ImportSegment {
  WorldPoint a;
  WorldPoint b;
  bool terrain;
};

// Douglas–Peucker with an explicit stack, after dropping repeats of the point kept just before. A hostile
// polyline can make every split peel off a single point, which is quadratic; past a budget of about n log n
// point visits the ranges still waiting keep all their points, which only leaves more walls than needed.
UvttPolyline simplify(const UvttPolyline& line, double tolerance) {
  UvttPolyline points;
  points.reserve(line.size());
  for (WorldPoint p : line) {
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
  // Below three points there is no inner point to drop, and an empty line must not reach front()
  // or size() - 1.
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = true;
  keep.back() = true;
  // For 100 points this is 8 × 100 × 7 + 65536 = 71136 visits, while the worst splitting needs 98
  // + 97 + … + 1 = 4851, so ordinary lines are simplified in full.
  std::size_t budget = 8 * points.size() * static_cast<std::size_t>(std::bit_width(points.size())) + 65536;
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, points.size() - 1}};
  while (!ranges.empty()) {
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    // Compared before the subtraction, because the unsigned budget would wrap round. The fill
    // stops short of `hi`, which is already kept, as both ends of a waiting range are.
    if (hi - lo - 1 > budget) {
      std::fill(keep.begin() + static_cast<std::ptrdiff_t>(lo), keep.begin() + static_cast<std::ptrdiff_t>(hi), true);
      continue;
    }
    budget -= hi - lo - 1;
    double farthest = 0;
    std::size_t at = 0;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const double d = points[i].distanceToSegment(points[lo], points[hi]);
      if (d > farthest) {
        farthest = d;
        at = i;
      }
    }
    // `at` stays 0 when no inner point lies off the segment, and 0 is never an inner index.
    // Splitting strictly inside makes both halves shorter, which is why the loop ends.
    if (at != 0 && farthest > tolerance) {
      keep[at] = true;
      ranges.emplace_back(lo, at);
      ranges.emplace_back(at, hi);
    }
  }
  UvttPolyline kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (keep[i]) kept.push_back(points[i]);
  }
  return kept;
}

struct UvttBox {
  double minX, minY, maxX, maxY;

  static UvttBox around(WorldPoint a, WorldPoint b, double margin) {
    return {std::min(a.x(), b.x()) - margin, std::min(a.y(), b.y()) - margin, std::max(a.x(), b.x()) + margin,
            std::max(a.y(), b.y()) + margin};
  }
  // Touching edges count as overlap. This is only the coarse filter, so it may let a segment
  // through needlessly; cutSlot takes the exact decision.
  bool overlaps(const UvttBox& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
  void add(const UvttBox& o) {
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
  }
};

// The wall segments while doors are cut into them. A door only cuts a segment it comes within the tolerance
// of, so the segments sit in a bounding-box tree and each door visits those near it. Pieces stay in the place
// of the segment they came from, so the walls keep the order a plain visit of every segment gives.
class UvttDoorCutter {
 public:
  UvttDoorCutter(const std::vector<ImportSegment>& segments, double tolerance, std::size_t doorCount)
      : _tolerance(tolerance),
        // Hostile files can lay every segment through every door; past this many piece visits, later doors
        // cut nothing, so the import stays bounded.
        _budget(64 * (segments.size() + doorCount) + (std::size_t{1} << 20)) {
    _pieces.reserve(segments.size());
    _boxes.reserve(segments.size());
    // Cut points are rounded to hundredths, so a piece can stray that far from its segment's line.
    const double margin = tolerance + 0.01;
    for (const ImportSegment& s : segments) {
      _pieces.push_back({s});
      _boxes.push_back(UvttBox::around(s.a, s.b, margin));
    }
    // Building the tree shuffles only these indices. Slots and boxes stay at their segment's
    // index, which is how remaining() can return the pieces in the original order.
    _order.resize(segments.size());
    for (std::size_t i = 0; i < _order.size(); ++i) _order[i] = i;
    // build reads the first entry of its range, so it can't be given an empty one; cut then finds
    // no nodes and returns.
    if (!_order.empty()) build(0, _order.size());
  }

  void cut(WorldPoint d1, WorldPoint d2) {
    if (_nodes.empty()) return;
    const UvttBox door = UvttBox::around(d1, d2, 0);
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
      // Holding a reference is fine here because the nodes no longer change once the constructor
      // is done.
      const Node& node = _nodes[pending.back()];
      pending.pop_back();
      if (!node.box.overlaps(door)) continue;
      if (node.left == 0) {
        for (std::size_t k = node.begin; k < node.end; ++k) {
          // The box is that of the whole segment and isn't shrunk after a cut. It still covers the
          // remaining pieces, so the cost is at most a wasted visit.
          if (_boxes[_order[k]].overlaps(door)) cutSlot(_pieces[_order[k]], d1, d2);
        }
      } else {
        pending.push_back(node.left);
        pending.push_back(node.right);
      }
    }
  }

  // A slot whose segment was wholly taken by doors is empty and adds nothing.
  std::vector<ImportSegment> remaining() const {
    std::vector<ImportSegment> out;
    for (const std::vector<ImportSegment>& slot : _pieces) out.insert(out.end(), slot.begin(), slot.end());
    return out;
  }

 private:
  struct Node {
    UvttBox box;
    // Half-open range of positions in `_order`, not of segment indices.
    std::size_t begin;
    std::size_t end;
    std::size_t left = 0;  // 0 for a leaf; the root is never a child
    std::size_t right = 0;
  };

  // The node is stored before its children are built, so the first call puts the root at index 0,
  // where cut starts.
  std::size_t build(std::size_t begin, std::size_t end) {
    UvttBox box = _boxes[_order[begin]];
    for (std::size_t k = begin + 1; k < end; ++k) box.add(_boxes[_order[k]]);
    const std::size_t index = _nodes.size();
    _nodes.push_back({box, begin, end});
    if (end - begin <= 8) return index;
    const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
    // The sum of both edges is twice the centre, which sorts the same way without halving.
    const auto centre = [&](std::size_t i) {
      const UvttBox& b = _boxes[i];
      return alongX ? b.minX + b.maxX : b.minY + b.maxY;
    };
    // Splitting by count rather than by position halves the range even when all centres coincide,
    // so the recursion stays shallow: 20 segments give 10 and 10, then leaves of 5.
    const std::size_t middle = begin + (end - begin) / 2;
    std::nth_element(_order.begin() + static_cast<std::ptrdiff_t>(begin),
                     _order.begin() + static_cast<std::ptrdiff_t>(middle),
                     _order.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](std::size_t a, std::size_t b) { return centre(a) < centre(b); });
    const std::size_t left = build(begin, middle);
    const std::size_t right = build(middle, end);
    // Written through the index because the recursive calls grow the vector and may move its
    // nodes.
    _nodes[index].left = left;
    _nodes[index].right = right;
    return index;
  }

  // Takes the door's span out of every piece it lies along, leaving the parts beside it.
  void cutSlot(std::vector<ImportSegment>& slot, WorldPoint d1, WorldPoint d2) {
    const double tolerance = _tolerance;
    // Runs from the back, since replacing piece k shifts only the pieces after it, which are
    // already done. Going forward would visit the new pieces again.
    for (std::size_t k = slot.size(); k-- > 0;) {
      if (_budget == 0) return;
      --_budget;
      // A copy, because the erase below would leave a reference pointing at another piece.
      const ImportSegment s = slot[k];
      const WorldOffset along = s.b - s.a;
      const double span = length(along);
      // The cross product over the length is a point's distance from the segment's line, and both
      // door ends must be close to it, so a door crossing at an angle cuts nothing. The length
      // isn't 0: toScene leaves out empty segments, and pieces made here are longer than the
      // tolerance.
      if (std::abs(cross(along, d1 - s.a)) / span > tolerance || std::abs(cross(along, d2 - s.a)) / span > tolerance) {
        continue;
      }
      const double squared = dot(along, along);
      // Places of the door's ends along the segment, 0 at its start and 1 at its end. On a segment
      // from (0, 0) to (100, 0), a door from x = 60 to x = 40 gives 0.6 and 0.4; sorted, they
      // leave 0 to 40 and 60 to 100.
      const double t1 = dot(d1 - s.a, along) / squared;
      const double t2 = dot(d2 - s.a, along) / squared;
      const double lo = std::min(t1, t2);
      const double hi = std::max(t1, t2);
      // The door lies beyond an end or merely touches it, so the piece stays whole.
      if (hi <= 0 || lo >= 1) continue;
      std::vector<ImportSegment> pieces;
      auto at = [&](double t) {
        const WorldPoint p = s.a + along * t;
        return WorldPoint(hundredths(p.x()), hundredths(p.y()));
      };
      if (lo > 0) {
        const WorldPoint cutPoint = at(lo);
        // A leftover no longer than the tolerance is dropped, so no sliver of wall stands beside
        // the door.
        if (cutPoint.distanceTo(s.a) > tolerance) pieces.push_back({s.a, cutPoint, s.terrain});
      }
      if (hi < 1) {
        const WorldPoint cutPoint = at(hi);
        if (cutPoint.distanceTo(s.b) > tolerance) pieces.push_back({cutPoint, s.b, s.terrain});
      }
      slot.erase(slot.begin() + static_cast<std::ptrdiff_t>(k));
      slot.insert(slot.begin() + static_cast<std::ptrdiff_t>(k), pieces.begin(), pieces.end());
    }
  }

  double _tolerance;
  std::size_t _budget;
  // One slot per original segment, holding what the doors have left of it.
  std::vector<std::vector<ImportSegment>> _pieces;
  std::vector<UvttBox> _boxes;
  std::vector<std::size_t> _order;
  std::vector<Node> _nodes;
};

// A default-constructed token never reports a stop, so callers that pass none are not affected.
void stopIfAsked(const std::stop_token& stop) {
  if (stop.stop_requested()) throw UvttImportCancelled();
}

SceneLight lightLevel(std::uint32_t rgb) {
  const double red = (rgb >> 16) & 0xFF;
  const double green = (rgb >> 8) & 0xFF;
  const double blue = rgb & 0xFF;
  // The weights add up to 1, so white gives 1. Pure green gives 0.7152 and is dim, mid grey
  // 0x808080 gives about 0.5 and is dim too, and pure red gives 0.2126 and is dark.
  const double luminance = (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255;
  if (luminance >= 0.75) return SceneLight::bright;
  if (luminance >= 0.3) return SceneLight::dim;
  return SceneLight::dark;
}

bool inRange(WorldPoint p) { return std::abs(p.x()) <= maxCoordinate && std::abs(p.y()) <= maxCoordinate; }

}  // namespace

std::string UniversalVtt::imageTooLarge(std::size_t maxBytes) {
  return "This map's image is over " + std::to_string(maxBytes / (1024 * 1024)) + " MB, too large to import.";
}

UniversalVtt UniversalVtt::parse(std::string_view text, std::size_t maxImageBytes, std::stop_token stop) {
  stopIfAsked(stop);
  // A counting pass keeps nothing, so a file of a million walls costs a fraction of its full parse.
  if (countUvttWalls(text, maxFileWalls) > maxFileWalls) fail(tooManyWalls);
  stopIfAsked(stop);
  // The parser works with an explicit stack and the values free themselves without recursion, so deep
  // nesting costs memory in proportion to the text and nothing more: no depth is refused.
  Json json;
  try {
    json = base::parseJson(text, std::numeric_limits<std::size_t>::max(), "The file");
  } catch (const base::FormatError&) {
    fail(notJson);
  }
  stopIfAsked(stop);
  if (!json.is_object()) fail(notAMap);
  const Json* resolution = member(json, "resolution");
  if (!resolution || !resolution->is_object()) fail(noResolution);
  const std::optional<double> pixelsPerGrid = finiteNumber(member(*resolution, "pixels_per_grid"));
  if (!pixelsPerGrid || !(*pixelsPerGrid > 0)) fail(noPixelsPerGrid);
  const std::optional<WorldPoint> size = point(member(*resolution, "map_size"));
  if (!size || !(size->x() > 0) || !(size->y() > 0)) fail(noSize);
  const std::optional<std::int64_t> width = pixels(size->x(), *pixelsPerGrid);
  const std::optional<std::int64_t> height = pixels(size->y(), *pixelsPerGrid);
  if (!width || !height) fail(tooLarge);

  const Json* image = member(json, "image");
  if (!image || !image->is_string() || image->get_ref<const std::string&>().empty()) fail(noImage);
  std::string_view encoded = image->get_ref<const std::string&>();
  // In a data URI the payload starts after the first comma. `encoded` is a view into `json`, which
  // therefore has to outlive the decoding.
  if (encoded.starts_with("data:")) {
    const std::size_t comma = encoded.find(',');
    if (comma != std::string_view::npos) encoded.remove_prefix(comma + 1);
  }
  // Trimmed before the size test, so blanks round the text don't count. The test takes 3 bytes for
  // each full group of 4 characters: 4000 characters weigh 3000 bytes.
  encoded = base::trimAsciiSpace(encoded);
  // Checked before decoding, so a huge picture never gets its second copy.
  if (encoded.size() / 4 * 3 > maxImageBytes) fail(imageTooLarge(maxImageBytes));
  UniversalVtt file;
  try {
    file._image = base::Shared(base::base64Decode(encoded));
  } catch (const base::FormatError&) {
    fail(unreadableImage);
  }

  stopIfAsked(stop);
  file._pixelsPerGrid = *pixelsPerGrid;
  file._mapWidth = size->x();
  file._mapHeight = size->y();
  file._width = *width;
  file._height = *height;
  // A missing or malformed origin is not an error; the map then starts at the world's origin.
  file._origin = point(member(*resolution, "map_origin")).value_or(WorldPoint::origin);
  file._lineOfSight = base::Shared(readPolylines(member(json, "line_of_sight")));
  file._objectsLineOfSight = base::Shared(readPolylines(member(json, "objects_line_of_sight")));
  file._portals = base::Shared(readPortals(member(json, "portals")));
  file._lights = base::Shared(readLights(member(json, "lights")));
  stopIfAsked(stop);
  const Json* environment = member(json, "environment");
  const Json* baked = environment ? member(*environment, "baked_lighting") : nullptr;
  file._bakedLighting = baked && baked->is_boolean() && baked->get<bool>();
  file._ambientLight = environment ? colour(member(*environment, "ambient_light")) : std::nullopt;
  return file;
}

std::size_t UniversalVtt::segmentCount() const {
  std::size_t count = 0;
  for (const auto* lines : {&*_lineOfSight, &*_objectsLineOfSight}) {
    // The empty case is handled apart because size() - 1 would wrap. This counts the lines as
    // read, before thinning and door cutting, so it can differ from the number of walls in the
    // scene.
    for (const UvttPolyline& line : *lines) count += line.empty() ? 0 : line.size() - 1;
  }
  return count;
}

UvttScene UniversalVtt::toScene(bool objectsAsTerrain, double distancePerCell,
                                const std::function<std::string()>& newId, std::stop_token stop) const {
  base::requireNonNegative("distancePerCell", distancePerCell);
  // A twentieth of a grid square, 5 pixels at 100 per square, serves both for thinning lines and
  // for matching doors to walls.
  const double tolerance = _pixelsPerGrid / 20;
  // From grid squares to pixels: with the origin at (2, 1) and 70 pixels per square, (7.5, 3)
  // becomes (385, 140). Lines, doors and lights all pass through here, so they stay aligned.
  auto convert = [&](WorldPoint p) -> std::optional<WorldPoint> {
    const WorldPoint c(hundredths((p.x() - _origin.x()) * _pixelsPerGrid),
                       hundredths((p.y() - _origin.y()) * _pixelsPerGrid));
    if (!inRange(c)) return std::nullopt;
    return c;
  };

  std::vector<ImportSegment> segments;
  auto addLines = [&](const std::vector<UvttPolyline>& lines, bool terrain) {
    for (const UvttPolyline& line : lines) {
      stopIfAsked(stop);
      UvttPolyline converted;
      converted.reserve(line.size());
      for (WorldPoint p : line) {
        if (const std::optional<WorldPoint> c = convert(p)) converted.push_back(*c);
      }
      const UvttPolyline simple = simplify(converted, tolerance);
      for (std::size_t i = 1; i < simple.size(); ++i) {
        // Thinning can leave equal neighbours: a line from A to B and back to A, with B within the
        // tolerance, keeps only A and A. A segment of no length would make the cutter divide by 0.
        if (!(simple[i - 1] == simple[i])) segments.push_back({simple[i - 1], simple[i], terrain});
      }
    }
  };
  addLines(*_lineOfSight, false);
  addLines(*_objectsLineOfSight, objectsAsTerrain);

  stopIfAsked(stop);
  UvttDoorCutter cutter(segments, tolerance, _portals->size());
  // The cutter holds its own copies, so the list can be emptied and filled again with what the
  // doors leave.
  segments.clear();
  std::vector<Wall> doors;
  for (const UvttPortal& portal : *_portals) {
    stopIfAsked(stop);
    const std::optional<WorldPoint> a = convert(portal.a);
    const std::optional<WorldPoint> b = convert(portal.b);
    // Skipped before the cut, so a door that can't be made doesn't leave a gap in the wall.
    if (!a || !b || *a == *b) continue;
    // A freestanding door leaves the walls untouched, even one it lies along.
    if (!portal.freestanding) cutter.cut(*a, *b);
    doors.emplace_back(
        newId(), *a, *b,
        WallTraits{.door = DoorType::door, .doorState = portal.closed ? DoorState::closed : DoorState::open});
  }

  stopIfAsked(stop);
  segments = cutter.remaining();
  std::vector<Wall> walls;
  walls.reserve(segments.size() + doors.size());
  for (const ImportSegment& s : segments) {
    walls.emplace_back(newId(), s.a, s.b,
                       s.terrain ? WallTraits{.sight = WallSight::limited, .move = WallMove::none} : WallTraits{});
  }
  const std::size_t doorCount = doors.size();
  // Doors end up behind all other walls, although their ids were drawn first. Code that relies on
  // the sequence of newId calls depends on this order.
  std::move(doors.begin(), doors.end(), std::back_inserter(walls));

  std::vector<PlacedLight> placed;
  for (const UvttLight& light : *_lights) {
    if (!(light.range > 0)) continue;
    const std::optional<WorldPoint> at = convert(light.at);
    // The range is in squares and is split evenly between the two radii: 8 squares at 5 per cell
    // reach 40, passed as 20 and 20. A huge range can overflow here, hence the finite check.
    const double radius = light.range * distancePerCell / 2;
    if (!at || !std::isfinite(radius)) continue;
    std::optional<std::uint32_t> tint;
    if (light.color != 0xFFFFFF) tint = 0xFF000000u | light.color;
    // With baked lighting the lights are still placed, but disabled.
    placed.emplace_back(newId(), *at, radius, radius, PlacedLightOptions{.enabled = !_bakedLighting, .color = tint});
  }

  std::optional<SceneLight> level;
  if (_ambientLight) level = lightLevel(*_ambientLight);
  return UvttScene(_width, _height, _pixelsPerGrid, std::move(walls), doorCount, segmentCount(), std::move(placed),
                   level);
}

UvttScene::UvttScene(std::int64_t width, std::int64_t height, double cellSize, std::vector<Wall> walls,
                     std::size_t doorCount, std::size_t segmentCount, std::vector<PlacedLight> lights,
                     std::optional<SceneLight> light)
    : _width(width),
      _height(height),
      _cellSize(cellSize),
      _walls(std::move(walls)),
      _doorCount(doorCount),
      _segmentCount(segmentCount),
      _lights(std::move(lights)),
      _light(light) {}

UvttScene UvttScene::scaledTo(std::int64_t newWidth) const {
  if (newWidth <= 0 || newWidth > UniversalVtt::maxPixels) {
    throw base::ArgumentError("newWidth", "must be > 0 and at most 2147483647", std::to_string(newWidth));
  }
  // A map narrower than half a pixel rounds to width 0, which can't be divided by, so such a scene
  // is returned unchanged.
  if (newWidth == _width || _width == 0) return *this;
  // One factor serves both axes and keeps the proportions: from width 2000 to 1000 it is 0.5, so a
  // height of 1501 becomes 751 and a cell of 100 becomes 50.
  const double f = static_cast<double>(newWidth) / static_cast<double>(_width);
  auto scaled = [f](WorldPoint p) { return WorldPoint(p.x() * f, p.y() * f); };
  std::vector<Wall> walls;
  walls.reserve(_walls->size());
  for (const Wall& wall : *_walls) walls.push_back(wall.copyWith({.a = scaled(wall.a()), .b = scaled(wall.b())}));
  std::vector<PlacedLight> lights;
  lights.reserve(_lights->size());
  // Only the position scales. The radii are in distance units, not pixels, and the cell size
  // scales along with the picture.
  for (const PlacedLight& light : *_lights) lights.push_back(light.copyWith({.position = scaled(light.position())}));
  return UvttScene(newWidth, static_cast<std::int64_t>(std::round(static_cast<double>(_height) * f)), _cellSize * f,
                   std::move(walls), _doorCount, _segmentCount, std::move(lights), _light);
}

bool UvttScene::isSameAs(const UvttScene& other) const {
  // Stricter than equality: both lists must also pass their own isSameAs.
  return *this == other && _walls.isSameAs(other._walls) && _lights.isSameAs(other._lights);
}

}  // namespace tabletop
