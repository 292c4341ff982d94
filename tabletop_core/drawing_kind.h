#pragma once
// The kinds of mark a scene's drawing layer holds, and who sees a drawing. The order of DrawingKind is
// part of the contract: every kind after `hexagon` is a spell-area template, always solid when picked.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tabletop {

enum class DrawingKind {
  freehand,  // a polyline through 1 or more points
  line,      // a segment between 2 points
  rect,      // the axis-aligned rectangle spanned by 2 points
  ellipse,   // the ellipse inscribed in the box of 2 points
  text,      // a note; its 1 point is the top-left corner of its box
  arrow,     // a segment from the first point with a head at the second
  polygon,   // a closed polygon through 3 to 200 points
  triangle,  // apex at the middle of the box's top edge
  star,      // five points in the box, one straight up
  cross,     // the two diagonals of the box
  hexagon,   // flat top and bottom in the box
  cone,      // spell cone: apex first, then the middle of its far edge
  sphere,    // spell circle: centre, then a point on the rim
  cube,      // spell square: the middles of two opposite sides
  lineArea,  // spell line: a strip from the first to the second point, `areaWidth` wide
  cylinder,  // spell circle like `sphere`
};

inline constexpr std::size_t drawingKindCount = 16;

// The drawing layer shows these to everyone, or only to the campaign's game masters.
enum class DrawingVisibility { everyone, gms };

// The position in the enumeration's order.
constexpr int indexOf(DrawingKind kind) { return static_cast<int>(kind); }
// rect, ellipse, polygon, triangle, star and hexagon can be filled.
bool fills(DrawingKind kind);
// Spell-area templates (cone to cylinder) count as solid whether or not they are filled.
constexpr bool isSpellArea(DrawingKind kind) { return indexOf(kind) > indexOf(DrawingKind::hexagon); }
// Whether a drawing of this kind may have `count` points.
bool acceptsPointCount(DrawingKind kind, std::size_t count);

// The value name ("lineArea"), the text form in messages ("DrawingKind.lineArea") and the wire name
// ("LINE_AREA", the others simply upper case).
std::string name(DrawingKind kind);
std::string toString(DrawingKind kind);
std::string wire(DrawingKind kind);
// The kind with that exact wire name (case-sensitive), none for any other text.
std::optional<DrawingKind> drawingKindFromWire(std::string_view wireName);

std::string name(DrawingVisibility visibility);
std::string toString(DrawingVisibility visibility);

}  // namespace tabletop
