#include "tabletop_core/scene_model.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

#include "base/errors.h"
#include "base/list_text.h"

namespace tabletop {

namespace {

template <class T>
const base::Shared<std::vector<T>>& requireUniqueIds(const base::Shared<std::vector<T>>& list, const char* what) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(list->size());
  for (const T& item : *list) {
    if (!ids.insert(item.id()).second) {
      throw base::ArgumentError(std::string("Duplicate ") + what + " ids: " + base::listText(*list));
    }
  }
  return list;
}

}  // namespace

SceneModel::SceneModel(std::string id, std::string name, const WorldRect& bounds, GridConfiguration grid,
                       SceneContents contents)
    : _id(std::move(id)),
      _name(std::move(name)),
      _bounds(bounds),
      _grid(std::move(grid)),
      _mapAssetId(std::move(contents.mapAssetId)),
      _fog(std::move(contents.fog)),
      _tokens(TokenMap(std::move(contents.tokens))),
      _drawings(),
      _walls(requireUniqueIds(contents.walls, "wall")),
      _vision(contents.vision),
      _lights(std::move(contents.lights)),
      _explored(ExploredMap::none()),
      _mapView(std::nullopt) {}

SceneModel SceneModel::copyWith(const SceneChanges& c) const {
  SceneModel next = *this;
  if (c.drawings) next._drawings = requireUniqueIds(*c.drawings, "drawing");
  if (c.walls) next._walls = requireUniqueIds(*c.walls, "wall");
  if (c.bounds) next._bounds = *c.bounds;
  if (c.explored) next._explored = *c.explored;
  if (c.fog) next._fog = *c.fog;
  if (c.grid) next._grid = *c.grid;
  if (c.lights) next._lights = *c.lights;
  next._mapAssetId = c.mapAssetId.applyTo(_mapAssetId);
  next._mapView = c.mapView.applyTo(_mapView);
  if (c.vision) next._vision = *c.vision;
  return next;
}

SceneModel SceneModel::withToken(const TokenModel& token) const {
  SceneModel next = *this;
  next._tokens = base::Shared(_tokens->with(token));
  return next;
}

SceneModel SceneModel::withoutToken(std::string_view id) const {
  if (!_tokens->contains(id)) return *this;
  SceneModel next = *this;
  next._tokens = base::Shared(_tokens->without(id));
  return next;
}

SceneModel SceneModel::withTokens(std::vector<TokenModel> tokens) const {
  SceneModel next = *this;
  next._tokens = base::Shared(TokenMap(std::move(tokens)));
  return next;
}

std::int64_t SceneModel::nextZ() const {
  std::int64_t highest = -1;
  for (const TokenModel& token : *_tokens) highest = std::max(highest, token.z());
  return highest + 1;
}

bool SceneModel::isSameAs(const SceneModel& other) const {
  // Storage identity first: it costs a pointer comparison each and settles most calls without walking a list.
  if (!_fog.isSameAs(other._fog) || !_tokens.isSameAs(other._tokens) || !_drawings.isSameAs(other._drawings) ||
      !_walls.isSameAs(other._walls) || !_lights.isSameAs(other._lights) || !_explored.isSameAs(other._explored)) {
    return false;
  }
  if (_mapView.has_value() != other._mapView.has_value() || (_mapView && !_mapView->isSameAs(*other._mapView))) {
    return false;
  }
  return *this == other;
}

std::string SceneModel::toString() const {
  return "SceneModel(" + _id + ", \"" + _name + "\", " + _bounds.toString() + ", " + std::to_string(_tokens->size()) +
         " tokens)";
}

std::ostream& operator<<(std::ostream& out, const SceneModel& scene) { return out << scene.toString(); }

}  // namespace tabletop
