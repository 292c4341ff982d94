#include "tabletop_core/vision/uvtt_import.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/base64.h"
#include "base/number_checks.h"

namespace tabletop {

namespace {

// The file is read with std::map objects rather than the ordered map of base::Json: key order does not
// matter here, and the ordered map's linear key search makes an object with millions of keys quadratic.
using FileJson = nlohmann::json;

// Converted points farther out than this lie beyond any picture; dropping them keeps every later sum and
// product finite, so no wall or light is built from an overflowed number.
constexpr double maxCoordinate = 1e12;

[[noreturn]] void fail(std::string_view message) { throw UniversalVttException(std::string(message)); }

const FileJson* member(const FileJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<double> number(const FileJson* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<double> finiteNumber(const FileJson* value) {
  const std::optional<double> n = number(value);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// An object whose "x" and "y" are both finite numbers.
std::optional<WorldPoint> point(const FileJson* value) {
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
std::optional<std::uint32_t> colour(const FileJson* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string_view text = value->get_ref<const std::string&>();
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    const int digit = hexDigit(c);
    if (digit < 0) return std::nullopt;
    n = (n << 4) | static_cast<std::uint32_t>(digit);
  }
  return n & 0xFFFFFF;
}

std::vector<UvttPolyline> readPolylines(const FileJson* value) {
  std::vector<UvttPolyline> lines;
  if (!value || !value->is_array()) return lines;
  for (const FileJson& entry : *value) {
    if (!entry.is_array()) continue;
    UvttPolyline line;
    for (const FileJson& p : entry) {
      if (const std::optional<WorldPoint> at = point(&p)) line.push_back(*at);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<UvttPortal> readPortals(const FileJson* value) {
  std::vector<UvttPortal> doors;
  if (!value || !value->is_array()) return doors;
  for (const FileJson& entry : *value) {
    const FileJson* bounds = member(entry, "bounds");
    if (!bounds || !bounds->is_array() || bounds->size() < 2) continue;
    const std::optional<WorldPoint> a = point(&(*bounds)[0]);
    const std::optional<WorldPoint> b = point(&(*bounds)[1]);
    if (!a || !b) continue;
    const FileJson* closed = member(entry, "closed");
    const FileJson* freestanding = member(entry, "freestanding");
    doors.push_back({*a, *b, !(closed && closed->is_boolean() && !closed->get<bool>()),
                     freestanding && freestanding->is_boolean() && freestanding->get<bool>()});
  }
  return doors;
}

std::vector<UvttLight> readLights(const FileJson* value) {
  std::vector<UvttLight> found;
  if (!value || !value->is_array()) return found;
  for (const FileJson& entry : *value) {
    const std::optional<WorldPoint> at = point(member(entry, "position"));
    const std::optional<double> range = finiteNumber(member(entry, "range"));
    if (!at || !range) continue;
    found.push_back({*at, colour(member(entry, "color")).value_or(0xFFFFFF), *range});
  }
  return found;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The picture size in pixels of a side in squares, rounded halves away from zero; none when it can't be held.
std::optional<std::int64_t> pixels(double squares, double pixelsPerGrid) {
  const double rounded = std::round(squares * pixelsPerGrid);
  if (!(rounded <= static_cast<double>(UniversalVtt::maxPixels))) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

double hundredths(double v) { return std::round(v * 100) / 100; }

struct ImportSegment {
  WorldPoint a;
  WorldPoint b;
  bool terrain;
};

double dot(WorldOffset u, WorldOffset v) { return u.dx() * v.dx() + u.dy() * v.dy(); }
double length(WorldOffset v) { return std::hypot(v.dx(), v.dy()); }

// Douglas–Peucker with an explicit stack, after dropping repeats of the point kept just before.
UvttPolyline simplify(const UvttPolyline& line, double tolerance) {
  UvttPolyline points;
  points.reserve(line.size());
  for (WorldPoint p : line) {
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = true;
  keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, points.size() - 1}};
  while (!ranges.empty()) {
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    double farthest = 0;
    std::size_t at = 0;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      const double d = points[i].distanceToSegment(points[lo], points[hi]);
      if (d > farthest) {
        farthest = d;
        at = i;
      }
    }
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

// Takes the door's span out of every segment it lies along, leaving the pieces beside it.
void cutAtDoor(std::vector<ImportSegment>& segments, WorldPoint d1, WorldPoint d2, double tolerance) {
  for (std::size_t k = segments.size(); k-- > 0;) {
    const ImportSegment s = segments[k];
    const WorldOffset along = s.b - s.a;
    const double span = length(along);
    if (std::abs(cross(along, d1 - s.a)) / span > tolerance || std::abs(cross(along, d2 - s.a)) / span > tolerance) {
      continue;
    }
    const double squared = dot(along, along);
    const double t1 = dot(d1 - s.a, along) / squared;
    const double t2 = dot(d2 - s.a, along) / squared;
    const double lo = std::min(t1, t2);
    const double hi = std::max(t1, t2);
    if (hi <= 0 || lo >= 1) continue;
    std::vector<ImportSegment> pieces;
    auto at = [&](double t) {
      const WorldPoint p = s.a + along * t;
      return WorldPoint(hundredths(p.x()), hundredths(p.y()));
    };
    if (lo > 0) {
      const WorldPoint cut = at(lo);
      if (cut.distanceTo(s.a) > tolerance) pieces.push_back({s.a, cut, s.terrain});
    }
    if (hi < 1) {
      const WorldPoint cut = at(hi);
      if (cut.distanceTo(s.b) > tolerance) pieces.push_back({cut, s.b, s.terrain});
    }
    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(k));
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(k), pieces.begin(), pieces.end());
  }
}

SceneLight lightLevel(std::uint32_t rgb) {
  const double red = (rgb >> 16) & 0xFF;
  const double green = (rgb >> 8) & 0xFF;
  const double blue = rgb & 0xFF;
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

UniversalVtt UniversalVtt::parse(std::string_view text, std::size_t maxImageBytes) {
  // The parser works with an explicit stack and the values free themselves without recursion, so deep
  // nesting costs memory in proportion to the text and nothing more.
  FileJson json = FileJson::parse(text, nullptr, false);
  if (json.is_discarded()) fail(notJson);
  if (!json.is_object()) fail(notAMap);
  const FileJson* resolution = member(json, "resolution");
  if (!resolution || !resolution->is_object()) fail(noResolution);
  const std::optional<double> pixelsPerGrid = finiteNumber(member(*resolution, "pixels_per_grid"));
  if (!pixelsPerGrid || !(*pixelsPerGrid > 0)) fail(noPixelsPerGrid);
  const std::optional<WorldPoint> size = point(member(*resolution, "map_size"));
  if (!size || !(size->x() > 0) || !(size->y() > 0)) fail(noSize);
  const std::optional<std::int64_t> width = pixels(size->x(), *pixelsPerGrid);
  const std::optional<std::int64_t> height = pixels(size->y(), *pixelsPerGrid);
  if (!width || !height) fail(tooLarge);

  const FileJson* image = member(json, "image");
  if (!image || !image->is_string() || image->get_ref<const std::string&>().empty()) fail(noImage);
  std::string_view encoded = image->get_ref<const std::string&>();
  if (encoded.starts_with("data:")) {
    const std::size_t comma = encoded.find(',');
    if (comma != std::string_view::npos) encoded.remove_prefix(comma + 1);
  }
  encoded = trimmed(encoded);
  // Checked before decoding, so a huge picture never gets its second copy.
  if (encoded.size() / 4 * 3 > maxImageBytes) fail(imageTooLarge(maxImageBytes));
  UniversalVtt file;
  try {
    file._image = base::Shared(base::base64Decode(encoded));
  } catch (const base::FormatError&) {
    fail(unreadableImage);
  }

  file._pixelsPerGrid = *pixelsPerGrid;
  file._mapWidth = size->x();
  file._mapHeight = size->y();
  file._width = *width;
  file._height = *height;
  file._origin = point(member(*resolution, "map_origin")).value_or(WorldPoint::origin);
  file._lineOfSight = base::Shared(readPolylines(member(json, "line_of_sight")));
  file._objectsLineOfSight = base::Shared(readPolylines(member(json, "objects_line_of_sight")));
  file._portals = base::Shared(readPortals(member(json, "portals")));
  file._lights = base::Shared(readLights(member(json, "lights")));
  const FileJson* environment = member(json, "environment");
  const FileJson* baked = environment ? member(*environment, "baked_lighting") : nullptr;
  file._bakedLighting = baked && baked->is_boolean() && baked->get<bool>();
  file._ambientLight = environment ? colour(member(*environment, "ambient_light")) : std::nullopt;
  return file;
}

std::size_t UniversalVtt::segmentCount() const {
  std::size_t count = 0;
  for (const auto* lines : {&*_lineOfSight, &*_objectsLineOfSight}) {
    for (const UvttPolyline& line : *lines) count += line.empty() ? 0 : line.size() - 1;
  }
  return count;
}

UvttScene UniversalVtt::toScene(bool objectsAsTerrain, double distancePerCell,
                                const std::function<std::string()>& newId) const {
  base::requireNonNegative("distancePerCell", distancePerCell);
  const double tolerance = _pixelsPerGrid / 20;
  auto convert = [&](WorldPoint p) -> std::optional<WorldPoint> {
    const WorldPoint c(hundredths((p.x() - _origin.x()) * _pixelsPerGrid),
                       hundredths((p.y() - _origin.y()) * _pixelsPerGrid));
    if (!inRange(c)) return std::nullopt;
    return c;
  };

  std::vector<ImportSegment> segments;
  auto addLines = [&](const std::vector<UvttPolyline>& lines, bool terrain) {
    for (const UvttPolyline& line : lines) {
      UvttPolyline converted;
      converted.reserve(line.size());
      for (WorldPoint p : line) {
        if (const std::optional<WorldPoint> c = convert(p)) converted.push_back(*c);
      }
      const UvttPolyline simple = simplify(converted, tolerance);
      for (std::size_t i = 1; i < simple.size(); ++i) {
        if (!(simple[i - 1] == simple[i])) segments.push_back({simple[i - 1], simple[i], terrain});
      }
    }
  };
  addLines(*_lineOfSight, false);
  addLines(*_objectsLineOfSight, objectsAsTerrain);

  std::vector<Wall> doors;
  for (const UvttPortal& portal : *_portals) {
    const std::optional<WorldPoint> a = convert(portal.a);
    const std::optional<WorldPoint> b = convert(portal.b);
    if (!a || !b || *a == *b) continue;
    if (!portal.freestanding) cutAtDoor(segments, *a, *b, tolerance);
    doors.emplace_back(
        newId(), *a, *b,
        WallTraits{.door = DoorType::door, .doorState = portal.closed ? DoorState::closed : DoorState::open});
  }

  std::vector<Wall> walls;
  walls.reserve(segments.size() + doors.size());
  for (const ImportSegment& s : segments) {
    walls.emplace_back(newId(), s.a, s.b,
                       s.terrain ? WallTraits{.sight = WallSight::limited, .move = WallMove::none} : WallTraits{});
  }
  const std::size_t doorCount = doors.size();
  std::move(doors.begin(), doors.end(), std::back_inserter(walls));

  std::vector<PlacedLight> placed;
  for (const UvttLight& light : *_lights) {
    if (!(light.range > 0)) continue;
    const std::optional<WorldPoint> at = convert(light.at);
    const double radius = light.range * distancePerCell / 2;
    if (!at || !std::isfinite(radius)) continue;
    std::optional<std::uint32_t> tint;
    if (light.color != 0xFFFFFF) tint = 0xFF000000u | light.color;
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
  if (newWidth == _width || _width == 0) return *this;
  const double f = static_cast<double>(newWidth) / static_cast<double>(_width);
  auto scaled = [f](WorldPoint p) { return WorldPoint(p.x() * f, p.y() * f); };
  std::vector<Wall> walls;
  walls.reserve(_walls->size());
  for (const Wall& wall : *_walls) walls.push_back(wall.copyWith({.a = scaled(wall.a()), .b = scaled(wall.b())}));
  std::vector<PlacedLight> lights;
  lights.reserve(_lights->size());
  for (const PlacedLight& light : *_lights) lights.push_back(light.copyWith({.position = scaled(light.position())}));
  return UvttScene(newWidth, static_cast<std::int64_t>(std::round(static_cast<double>(_height) * f)), _cellSize * f,
                   std::move(walls), _doorCount, _segmentCount, std::move(lights), _light);
}

bool UvttScene::isSameAs(const UvttScene& other) const {
  return *this == other && _walls.isSameAs(other._walls) && _lights.isSameAs(other._lights);
}

}  // namespace tabletop
