#pragma once
// One scene as the table shows it: identity, bounds, grid, map picture, fog, tokens, drawings, walls,
// lights, vision settings, explored areas and the players' seen map. It is one immutable value: every
// change makes a new model that shares the unchanged parts, so copying a scene is cheap and an unchanged
// walls list keeps its cached wall index.
//
//   SceneModel scene("s1", "Crypt", bounds, grid, {.walls = WallList(std::move(walls))});
//   SceneModel moved = scene.withToken(token.copyWith({.position = to}));
//   SceneModel blank = scene.copyWith({.mapAssetId = std::nullopt});  // an explicit none clears
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.h"
#include "base/nullable_change.h"
#include "base/shared.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/seen_map_view.h"
#include "tabletop_core/token_map.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/explored_map.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// The constructor's optional parts. Drawings, explored areas and the seen map start empty and are set
// through copyWith.
struct SceneContents {
  FogModel fog = FogModel::none();
  LightList lights = {};  // not checked for repeated ids
  std::optional<std::string> mapAssetId = std::nullopt;
  std::vector<TokenModel> tokens = {};
  SceneVision vision = {};
  WallList walls = {};
};

// The arguments of copyWith: each given field replaces the model's own; for mapAssetId and mapView an
// explicit none clears. The id, name and tokens are not changed by copyWith.
struct SceneChanges {
  std::optional<WorldRect> bounds = std::nullopt;
  std::optional<DrawingList> drawings = std::nullopt;
  std::optional<ExploredMap> explored = std::nullopt;
  std::optional<FogModel> fog = std::nullopt;
  std::optional<GridConfiguration> grid = std::nullopt;
  std::optional<LightList> lights = std::nullopt;
  base::NullableChange<std::string> mapAssetId = {};
  base::NullableChange<SeenMapView> mapView = {};
  std::optional<SceneVision> vision = std::nullopt;
  std::optional<WallList> walls = std::nullopt;
};

class SceneModel {
 public:
  // Throws base::ArgumentError "Duplicate token id: <id>", then "Duplicate wall ids: [<walls>]".
  SceneModel(std::string id, std::string name, const WorldRect& bounds, GridConfiguration grid,
             SceneContents contents = {});

  const std::string& id() const { return _id; }
  const std::string& name() const { return _name; }
  const WorldRect& bounds() const { return _bounds; }
  const GridConfiguration& grid() const { return _grid; }
  const std::optional<std::string>& mapAssetId() const { return _mapAssetId; }
  const FogModel& fog() const { return _fog; }
  // Look tokens up by id, or iterate them in insertion order.
  const TokenMap& tokens() const { return *_tokens; }
  const DrawingList& drawings() const { return _drawings; }
  const WallList& walls() const { return _walls; }
  const SceneVision& vision() const { return _vision; }
  const LightList& lights() const { return _lights; }
  const ExploredMap& explored() const { return _explored; }
  const std::optional<SeenMapView>& mapView() const { return _mapView; }

  // Throws base::ArgumentError "Duplicate drawing ids: [...]", then "Duplicate wall ids: [...]" for
  // replaced lists with repeated ids.
  SceneModel copyWith(const SceneChanges& changes) const;
  // The token stored under its id: in place of a token with that id, else added at the end.
  SceneModel withToken(const TokenModel& token) const;
  // This very model when no token has the id.
  SceneModel withoutToken(std::string_view id) const;
  // The tokens replaced by the given ones; throws "Duplicate token id: <id>".
  SceneModel withTokens(std::vector<TokenModel> tokens) const;
  // The stacking order for a new token: one above the highest, 0 when none is above -1.
  std::int64_t nextZ() const;

  // Equal, and every collection shared.
  bool isSameAs(const SceneModel& other) const;

  // "SceneModel(s1, "Crypt", WorldRect.fromLTRB(...), 3 tokens)"
  std::string toString() const;

  // Tokens compare as maps (order ignored); drawings, walls and lights element by element in order.
  friend bool operator==(const SceneModel&, const SceneModel&) = default;

 private:
  std::string _id;
  std::string _name;
  WorldRect _bounds;
  GridConfiguration _grid;
  std::optional<std::string> _mapAssetId;
  FogModel _fog;
  base::Shared<TokenMap> _tokens;
  DrawingList _drawings;
  WallList _walls;
  SceneVision _vision;
  LightList _lights;
  ExploredMap _explored;
  std::optional<SeenMapView> _mapView;
};

std::ostream& operator<<(std::ostream& out, const SceneModel& scene);

}  // namespace tabletop

template <>
struct std::hash<tabletop::SceneModel> {
  std::size_t operator()(const tabletop::SceneModel& s) const noexcept {
    return base::hashValues(s.id(), s.name(), s.bounds(), s.mapAssetId(), s.grid(), s.fog(), s.tokens().size(),
                            s.drawings()->size(), s.walls()->size(), s.vision(), s.lights()->size(), s.explored(),
                            s.mapView());
  }
};
