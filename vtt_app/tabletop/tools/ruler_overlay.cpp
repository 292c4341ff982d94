#include "vtt_app/tabletop/tools/ruler_overlay.h"

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

RulerOverlay::RulerOverlay(const TabletopCamera& camera, tabletop::Ruler ruler, const SceneStore& store, QColor colour,
                           std::optional<std::string> owner)
    : _camera(camera), _ruler(std::move(ruler)), _store(store), _owner(std::move(owner)), _painter(colour) {}

void RulerOverlay::setRuler(tabletop::Ruler ruler) {
  if (ruler == _ruler) return;
  _ruler = std::move(ruler);
  requestRender();
}

void RulerOverlay::setOwner(std::optional<std::string> owner) {
  if (owner == _owner) return;
  _owner = std::move(owner);
  requestRender();
}

void RulerOverlay::setKept(bool kept) {
  if (kept == _kept) return;
  _kept = kept;
  requestRender();
}

void RulerOverlay::render(QPainter& painter) {
  const std::optional<tabletop::SceneModel>& scene = _store.value();
  if (!scene) return;
  _painter.paint(painter, _ruler, scene->grid(), _camera.state().zoom(), {.kept = _kept, .owner = _owner});
}

}  // namespace app
