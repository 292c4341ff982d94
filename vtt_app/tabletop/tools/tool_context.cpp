#include "vtt_app/tabletop/tools/tool_context.h"

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

bool ToolContext::snapsNow(bool alt) const {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  return snap.value() && !alt && scene && scene->grid().type() == tabletop::GridType::square;
}

std::vector<tabletop::SceneHit> ToolContext::thingsAt(tabletop::WorldPoint point,
                                                      std::optional<std::set<tabletop::PickKind>> only) const {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  if (!scene) return {};
  std::set<tabletop::SceneLayer> shown;
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) {
    if (_world.isLayerVisible(layer)) shown.insert(layer);
  }
  return tabletop::hitTestScene(*scene, point, canEditDrawing, only.value_or(pickableKinds.value()),
                                4 / _camera.state().zoom(), {.selection = selection.value(), .visibleLayers = shown});
}

}  // namespace app
