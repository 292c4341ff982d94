#include "tabletop_core/drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string_view>

#include "base/errors.h"
#include "base/id_list.h"
#include "base/list_text.h"
#include "base/number_checks.h"
#include "base/number_text.h"
#include "base/utf8.h"

namespace tabletop {

namespace {

// An arrow head is three stroke widths wide.
constexpr double headSizePerWidth = 3;
// A note's text is six stroke widths high; a character takes 0.6 of that across and a line 1.25 down.
constexpr double textSizePerWidth = 6;
constexpr double characterWidth = 0.6;
constexpr double lineHeight = 1.25;

WorldRect noteBox(WorldPoint corner, std::string_view text, double width) {
  std::size_t lines = 1;
  std::size_t longest = 1;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
    longest = std::max(longest, base::utf16Length(line));
    if (end == std::string_view::npos) break;
    ++lines;
    start = end + 1;
  }
  const double size = width * textSizePerWidth;
  return WorldRect::fromLTWH(corner.x(), corner.y(), static_cast<double>(longest) * size * characterWidth,
                             static_cast<double>(lines) * size * lineHeight);
}

WorldRect strokeBounds(const std::vector<Polyline>& strokes, double width) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double left = inf;
  double top = inf;
  double right = -inf;
  double bottom = -inf;
  for (const Polyline& stroke : strokes) {
    for (const WorldPoint& p : stroke) {
      left = std::min(left, p.x());
      top = std::min(top, p.y());
      right = std::max(right, p.x());
      bottom = std::max(bottom, p.y());
    }
  }
  const double half = width / 2;
  return WorldRect::fromLTRB(left - half, top - half, right + half, bottom + half);
}

void validate(DrawingKind kind, const std::vector<WorldPoint>& points, double width, const DrawingOptions& options) {
  if (!acceptsPointCount(kind, points.size())) {
    throw base::ArgumentError("points", "wrong count for " + toString(kind), base::listText(points));
  }
  if ((kind == DrawingKind::text) != options.text.has_value()) {
    throw base::ArgumentError("text", "only a note has text", options.text);
  }
  if (options.fill && !fills(kind)) {
    throw base::ArgumentError("fill", "a " + toString(kind) + " can't be filled", "true");
  }
  const auto& areaWidth = options.areaWidth;
  if ((kind == DrawingKind::lineArea) != areaWidth.has_value() ||
      (areaWidth && !(std::isfinite(*areaWidth) && *areaWidth > 0))) {
    throw base::ArgumentError("areaWidth", "a Line area and only a Line area has a width above 0",
                              areaWidth ? std::optional(base::formatNumber(*areaWidth)) : std::nullopt);
  }
  for (const WorldPoint& p : points) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
      throw base::ArgumentError("points", "must be finite", p.toString());
  }
  base::requirePositive("width", width);
}

// Edges included. The four tests are combined without branching: over a long list of drawings scattered
// round the pointer, their outcomes are too irregular to predict.
bool withinGrown(const WorldRect& rect, WorldPoint p, double by) {
  const int inside = int(p.x() >= rect.left() - by) & int(p.x() <= rect.right() + by) & int(p.y() >= rect.top() - by) &
                     int(p.y() <= rect.bottom() + by);
  return inside != 0;
}

}  // namespace

Drawing::Drawing(std::string id, DrawingKind kind, std::vector<WorldPoint> points, std::uint32_t color, double width,
                 std::optional<std::string> authorId, DrawingVisibility visibility, DrawingOptions options) {
  validate(kind, points, width, options);
  const bool note = kind == DrawingKind::text;
  const WorldRect box =
      note ? noteBox(points.front(), *options.text, width) : WorldRect::fromPoints(points.front(), points.back());
  std::optional<Polyline> region = note ? std::nullopt : shapeOutline(kind, points, options.areaWidth);
  std::vector<Polyline> strokes =
      shapeStrokes(kind, points, options.areaWidth, note ? std::optional(box) : std::nullopt, width * headSizePerWidth);
  const WorldRect bounds = note ? box : strokeBounds(strokes, width);
  _data = std::make_shared<const Data>(Data{
      .bounds = bounds,
      .id = std::move(id),
      .kind = kind,
      .points = std::move(points),
      .color = color,
      .width = width,
      .authorId = std::move(authorId),
      .visibility = visibility,
      .fill = options.fill,
      .text = std::move(options.text),
      .areaWidth = options.areaWidth,
      .box = box,
      .region = std::move(region),
      .strokes = std::move(strokes),
  });
}

Drawing Drawing::copyWith(const DrawingChanges& changes) const {
  return Drawing(
      id(), kind(), changes.points.value_or(points()), changes.color.value_or(color()), changes.width.value_or(width()),
      authorId(), changes.visibility.value_or(visibility()),
      {.fill = changes.fill.value_or(fill()), .text = changes.text ? changes.text : text(), .areaWidth = areaWidth()});
}

std::string Drawing::nextId(std::span<const Drawing> drawings) { return base::nextNumberedId("drawing-", drawings); }

double Drawing::distanceTo(WorldPoint point) const {
  double nearest = std::numeric_limits<double>::infinity();
  for (const Polyline& stroke : strokes()) {
    if (stroke.empty()) continue;
    nearest = std::min(nearest, point.distanceTo(stroke.front()));
    for (std::size_t i = 1; i < stroke.size(); ++i) {
      nearest = std::min(nearest, point.distanceToSegment(stroke[i - 1], stroke[i]));
    }
  }
  return nearest;
}

bool Drawing::touches(WorldPoint point, double tolerance) const {
  if (kind() == DrawingKind::text) return withinGrown(box(), point, tolerance);
  return distanceTo(point) <= tolerance + width() / 2;
}

bool Drawing::hit(WorldPoint point, double tolerance) const {
  if (touches(point, tolerance)) return true;
  if (!solid()) return false;
  const WorldRect& b = box();
  switch (kind()) {
    case DrawingKind::rect:
      return b.contains(point);
    case DrawingKind::ellipse: {
      const double rx = b.width() / 2;
      const double ry = b.height() / 2;
      if (rx == 0 || ry == 0) return false;
      const WorldPoint c = b.center();
      const double x = (point.x() - c.x()) / rx;
      const double y = (point.y() - c.y()) / ry;
      return x * x + y * y <= 1;
    }
    default:
      return region() && insidePolygon(*region(), point);
  }
}

std::string Drawing::toString() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (int i = 0; i < 8; ++i) hex[static_cast<std::size_t>(7 - i)] = digits[(color() >> (4 * i)) & 0xF];
  return "Drawing(" + id() + ", " + name(kind()) + ", " + std::to_string(points().size()) + " points, #" + hex + ", " +
         base::formatNumber(width()) + (visibility() == DrawingVisibility::gms ? ", GMs)" : ")");
}

bool operator==(const Drawing& a, const Drawing& b) {
  if (a._data == b._data) return true;
  const Drawing::Data& x = *a._data;
  const Drawing::Data& y = *b._data;
  return x.id == y.id && x.kind == y.kind && x.points == y.points && x.color == y.color && x.width == y.width &&
         x.authorId == y.authorId && x.visibility == y.visibility && x.fill == y.fill && x.text == y.text &&
         x.areaWidth == y.areaWidth;
}

std::ostream& operator<<(std::ostream& out, const Drawing& drawing) { return out << drawing.toString(); }

std::vector<Drawing> drawingsAt(std::span<const Drawing> drawings, WorldPoint point, double tolerance,
                                const std::function<bool(const Drawing&)>& test) {
  std::vector<Drawing> found;
  for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
    const Drawing& drawing = *it;
    // The cached bounds first: most drawings are far from the pointer.
    if (!withinGrown(drawing.bounds(), point, tolerance)) continue;
    if (test && !test(drawing)) continue;
    if (drawing.touches(point, tolerance)) found.push_back(drawing);
  }
  return found;
}

}  // namespace tabletop
