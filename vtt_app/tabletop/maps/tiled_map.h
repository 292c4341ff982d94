#pragma once
// The map picture of a scene with a map asset, drawn from its tile pyramid. For a player it also knows the
// scene and the seen-map view, so that it can record which tiles the player has seen; a new view is given
// in place, without a rebuild. Until the tiles are read it covers the scene's bounds with a plain fill.
#include <optional>
#include <string>

#include "tabletop_core/seen_map_view.h"
#include "vtt_app/tabletop/maps/map_component.h"

namespace app {

class TiledMap final : public MapComponent {
 public:
  TiledMap(std::string mapAssetId, const tabletop::WorldRect& bounds, std::optional<std::string> sceneId = std::nullopt,
           std::optional<tabletop::SeenMapView> view = std::nullopt);

  const std::string& mapAssetId() const { return _mapAssetId; }
  const std::optional<std::string>& sceneId() const { return _sceneId; }
  const std::optional<tabletop::SeenMapView>& view() const { return _view; }
  void setView(std::optional<tabletop::SeenMapView> view);

  tabletop::WorldRect rect() const override { return _bounds; }
  void render(QPainter& painter) override;

 private:
  std::string _mapAssetId;
  tabletop::WorldRect _bounds;
  std::optional<std::string> _sceneId;
  std::optional<tabletop::SeenMapView> _view;
};

}  // namespace app
