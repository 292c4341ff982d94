#include "tabletop_core/drawing_kind.h"

#include <array>
#include <unordered_map>

namespace tabletop {

namespace {

struct KindFacts {
  std::string_view name;
  std::string_view wire;
  bool fills;
};

// In enumeration order.
constexpr std::array<KindFacts, drawingKindCount> facts{{
    {"freehand", "FREEHAND", false},
    {"line", "LINE", false},
    {"rect", "RECT", true},
    {"ellipse", "ELLIPSE", true},
    {"text", "TEXT", false},
    {"arrow", "ARROW", false},
    {"polygon", "POLYGON", true},
    {"triangle", "TRIANGLE", true},
    {"star", "STAR", true},
    {"cross", "CROSS", false},
    {"hexagon", "HEXAGON", true},
    {"cone", "CONE", false},
    {"sphere", "SPHERE", false},
    {"cube", "CUBE", false},
    {"lineArea", "LINE_AREA", false},
    {"cylinder", "CYLINDER", false},
}};

const KindFacts& factsOf(DrawingKind kind) { return facts[static_cast<std::size_t>(indexOf(kind))]; }

}  // namespace

bool fills(DrawingKind kind) { return factsOf(kind).fills; }

bool acceptsPointCount(DrawingKind kind, std::size_t count) {
  switch (kind) {
    case DrawingKind::freehand:
      return count >= 1;
    case DrawingKind::text:
      return count == 1;
    case DrawingKind::polygon:
      return count >= 3 && count <= 200;
    default:
      return count == 2;
  }
}

std::string name(DrawingKind kind) { return std::string(factsOf(kind).name); }
std::string toString(DrawingKind kind) { return "DrawingKind." + name(kind); }
std::string wire(DrawingKind kind) { return std::string(factsOf(kind).wire); }

std::optional<DrawingKind> drawingKindFromWire(std::string_view wireName) {
  static const std::unordered_map<std::string_view, DrawingKind> byWire = [] {
    std::unordered_map<std::string_view, DrawingKind> map;
    for (std::size_t i = 0; i < facts.size(); ++i) map.emplace(facts[i].wire, static_cast<DrawingKind>(i));
    return map;
  }();
  const auto found = byWire.find(wireName);
  if (found == byWire.end()) return std::nullopt;
  return found->second;
}

std::string name(DrawingVisibility visibility) { return visibility == DrawingVisibility::gms ? "gms" : "everyone"; }
std::string toString(DrawingVisibility visibility) { return "DrawingVisibility." + name(visibility); }

}  // namespace tabletop
