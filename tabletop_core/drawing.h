#pragma once
// One mark on a scene's drawing layer: a line, a shape, an arrow, a note or a spell-area template. A
// drawing is an immutable value; copies share one block that also holds its geometry (box, region,
// strokes, bounds), worked out once when the drawing is made, so picking on every pointer move measures
// cached strokes only.
//
//   Drawing cone("drawing-4", DrawingKind::cone, {{0, 0}, {100, 0}}, 0xffcc3300, 2, "u1",
//                DrawingVisibility::everyone);
//   Drawing filled = rect.copyWith({.fill = true});
//   auto under = drawingsAt(*scene.drawings(), pointer, 4 / zoom);   // topmost first
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/drawing_kind.h"
#include "tabletop_core/shape_outline.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// The constructor's optional arguments.
struct DrawingOptions {
  bool fill = false;                               // only kinds that fill
  std::optional<std::string> text = std::nullopt;  // exactly for a note
  std::optional<double> areaWidth = std::nullopt;  // exactly for a line area, in world units
};

// The arguments of copyWith: each set field replaces the drawing's own.
struct DrawingChanges {
  std::optional<std::uint32_t> color = std::nullopt;
  std::optional<bool> fill = std::nullopt;
  std::optional<std::vector<WorldPoint>> points = std::nullopt;
  std::optional<std::string> text = std::nullopt;
  std::optional<DrawingVisibility> visibility = std::nullopt;
  std::optional<double> width = std::nullopt;
};

class Drawing {
 public:
  // Throws base::ArgumentError on the first rule broken, in this order: "points" "wrong count for
  // DrawingKind.<kind>"; "text" "only a note has text"; "fill" "a DrawingKind.<kind> can't be filled";
  // "areaWidth" "a Line area and only a Line area has a width above 0"; "points" "must be finite";
  // "width" "must be finite and > 0". Geometry too large to hold in finite numbers fails like a
  // WorldRect with non-finite edges.
  Drawing(std::string id, DrawingKind kind, std::vector<WorldPoint> points, std::uint32_t color, double width,
          std::optional<std::string> authorId, DrawingVisibility visibility, DrawingOptions options = {});

  const std::string& id() const { return _data->id; }
  DrawingKind kind() const { return _data->kind; }
  const std::vector<WorldPoint>& points() const { return _data->points; }
  // ARGB: alpha in the top byte, then red, green, blue.
  std::uint32_t color() const { return _data->color; }
  // The stroke width in world units; a note's text size follows it.
  double width() const { return _data->width; }
  const std::optional<std::string>& authorId() const { return _data->authorId; }
  DrawingVisibility visibility() const { return _data->visibility; }
  bool fill() const { return _data->fill; }
  const std::optional<std::string>& text() const { return _data->text; }
  const std::optional<double>& areaWidth() const { return _data->areaWidth; }

  // A note's text box; for every other kind the box of the first and the last point (for a freehand line,
  // of its two ends only).
  const WorldRect& box() const { return _data->box; }
  // The closed outline of the drawing's area; none for a note and for kinds without an area.
  const std::optional<Polyline>& region() const { return _data->region; }
  // The polylines the drawing is painted and measured with.
  const std::vector<Polyline>& strokes() const { return _data->strokes; }
  // Everything painted: a note's box, or the strokes grown by half the stroke width.
  const WorldRect& bounds() const { return _data->bounds; }
  // Filled, or a spell-area template: a pick anywhere inside selects it.
  bool solid() const { return _data->fill || isSpellArea(_data->kind); }

  // The storage every copy of this drawing shares: caches keyed by "this very drawing" key on it and keep
  // `weak()` beside it, since a freed drawing's address can come back as another's.
  const void* identity() const { return _data.get(); }
  std::weak_ptr<const void> weak() const { return _data; }
  bool isSameAs(const Drawing& other) const { return _data == other._data; }

  // A new drawing (validated, with its own geometry); id, kind, author and area width are kept.
  Drawing copyWith(const DrawingChanges& changes) const;

  // "drawing-<n>", one past the largest n among the ids of that form.
  static std::string nextId(std::span<const Drawing> drawings);

  // The distance to the nearest stroke; infinity when there is none.
  double distanceTo(WorldPoint point) const;
  // On the drawn lines within reach (a note: in its box grown by the tolerance).
  bool touches(WorldPoint point, double tolerance) const;
  // `touches`, or inside the area of a solid drawing.
  bool hit(WorldPoint point, double tolerance) const;

  // "Drawing(drawing-1, rect, 2 points, #ff00aa33, 3.0)", with ", GMs" before the parenthesis when only the
  // game masters see it.
  std::string toString() const;

  // Over the ten fields; the geometry follows from them.
  friend bool operator==(const Drawing& a, const Drawing& b);

 private:
  // The bounds come first: a pick that rejects a drawing by them reads nothing else.
  struct Data {
    WorldRect bounds;
    std::string id;
    DrawingKind kind;
    std::vector<WorldPoint> points;
    std::uint32_t color;
    double width;
    std::optional<std::string> authorId;
    DrawingVisibility visibility;
    bool fill;
    std::optional<std::string> text;
    std::optional<double> areaWidth;
    WorldRect box;
    std::optional<Polyline> region;
    std::vector<Polyline> strokes;
  };

  std::shared_ptr<const Data> _data;
};

std::ostream& operator<<(std::ostream& out, const Drawing& drawing);

// A scene's drawings in painting order, the last on top.
using DrawingList = base::Shared<std::vector<Drawing>>;

// The drawings whose lines pass within `tolerance` of `point`, topmost first, skipping those `test`
// rejects. Filled interiors do not count (the eraser works this way; the scene pick uses `hit`).
std::vector<Drawing> drawingsAt(std::span<const Drawing> drawings, WorldPoint point, double tolerance,
                                const std::function<bool(const Drawing&)>& test = {});

}  // namespace tabletop

template <>
struct std::hash<tabletop::Drawing> {
  std::size_t operator()(const tabletop::Drawing& d) const noexcept {
    const std::size_t fields = base::hashValues(d.id(), d.kind(), d.color(), d.width(), d.authorId(), d.visibility(),
                                                d.fill(), d.text(), d.areaWidth());
    return base::hashRange(fields, d.points());
  }
};
