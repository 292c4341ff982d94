#pragma once
// What lies under the pointer or inside a dragged box, as the select tool picks it. The first hit of
// `hitTestScene` is what a click takes; repeated clicks cycle through the rest.
//
//   auto hits = hitTestScene(scene, pointer, canPick, {PickKind::tokens, PickKind::drawings}, 4 / zoom,
//                            {.selection = selection});
//   if (!hits.empty()) selection = Selection::only(hitId(hits.front()));
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "tabletop_core/drawing.h"
#include "tabletop_core/scene_layer.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/selection.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// What a pick may take: tokens on the token layer, props (tokens on the map or overhead layer), drawings.
enum class PickKind { tokens, props, drawings };

std::string name(PickKind kind);      // "props"
std::string toString(PickKind kind);  // "PickKind.props"
std::ostream& operator<<(std::ostream& out, PickKind kind);

class TokenHit {
 public:
  explicit TokenHit(TokenModel token) : _token(std::move(token)) {}
  const TokenModel& token() const { return _token; }
  const std::string& id() const { return _token.id(); }
  // "TokenHit(t1)"
  std::string toString() const { return "TokenHit(" + _token.id() + ")"; }
  friend bool operator==(const TokenHit&, const TokenHit&) = default;

 private:
  TokenModel _token;
};

class DrawingHit {
 public:
  explicit DrawingHit(Drawing drawing) : _drawing(std::move(drawing)) {}
  const Drawing& drawing() const { return _drawing; }
  const std::string& id() const { return _drawing.id(); }
  // "DrawingHit(drawing-1)"
  std::string toString() const { return "DrawingHit(" + _drawing.id() + ")"; }
  friend bool operator==(const DrawingHit&, const DrawingHit&) = default;

 private:
  Drawing _drawing;
};

// One answer of a query: equal to another of the same kind with an equal token or drawing.
using SceneHit = std::variant<TokenHit, DrawingHit>;

// The id of the hit's token or drawing, which the select tool puts into the selection.
const std::string& hitId(const SceneHit& hit);
std::string toString(const SceneHit& hit);
std::ostream& operator<<(std::ostream& out, const TokenHit& hit);
std::ostream& operator<<(std::ostream& out, const DrawingHit& hit);

using DrawingFilter = std::function<bool(const Drawing&)>;

// The named arguments of hitTestScene.
struct HitOptions {
  // Breaks ties between overlapping objects: the more recently selected first.
  Selection selection = Selection::empty;
  // The layers the GM's layer view shows; none: every layer counts.
  std::optional<std::set<SceneLayer>> visibleLayers = std::nullopt;
};

// The things under a world point, best first: token-layer tokens, then overhead tokens, then drawings, then
// map-layer tokens; within a class the higher z, then the more recently selected, then the one drawn later.
// A token is hit only inside its own turned box, edges included; a drawing within `tolerance` (world units)
// of its own pick test, and only when `filter` accepts it.
std::vector<SceneHit> hitTestScene(const SceneModel& scene, WorldPoint point, const DrawingFilter& filter,
                                   const std::set<PickKind>& kinds, double tolerance, const HitOptions& options = {});

// The things inside the box spanned by two world points: tokens whose centre lies in it, then drawings that
// reach into it, each in scene order. Only objects on `layers` count.
std::vector<SceneHit> sceneInBox(const SceneModel& scene, WorldPoint a, WorldPoint b, const DrawingFilter& filter,
                                 const std::set<PickKind>& kinds, const std::set<SceneLayer>& layers);

// Whether the segment from p0 to p1 meets the rectangle (edges included).
bool segmentCrossesRect(WorldPoint p0, WorldPoint p1, const WorldRect& rect);

}  // namespace tabletop

template <>
struct std::hash<tabletop::TokenHit> {
  std::size_t operator()(const tabletop::TokenHit& hit) const noexcept {
    return std::hash<tabletop::TokenModel>{}(hit.token());
  }
};

template <>
struct std::hash<tabletop::DrawingHit> {
  std::size_t operator()(const tabletop::DrawingHit& hit) const noexcept {
    return std::hash<tabletop::Drawing>{}(hit.drawing());
  }
};
