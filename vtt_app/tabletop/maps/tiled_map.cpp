#include "vtt_app/tabletop/maps/tiled_map.h"

namespace app {

TiledMap::TiledMap(std::string mapAssetId, const tabletop::WorldRect& bounds, std::optional<std::string> sceneId,
                   std::optional<tabletop::SeenMapView> view)
    : _mapAssetId(std::move(mapAssetId)), _bounds(bounds), _sceneId(std::move(sceneId)), _view(std::move(view)) {}

void TiledMap::setView(std::optional<tabletop::SeenMapView> view) {
  _view = std::move(view);
  requestRender();
}

void TiledMap::render(QPainter& painter) {
  painter.fillRect(QRectF(_bounds.left(), _bounds.top(), _bounds.width(), _bounds.height()), QColor(0x2a, 0x2f, 0x28));
}

}  // namespace app
