#include "vtt_app/tabletop/tools/tool_context.h"

#include <algorithm>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

bool ToolContext::snapsNow(bool alt) const {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  return snap.value() && !alt && scene && scene->grid().type() != tabletop::GridType::none;
}

std::set<tabletop::SceneLayer> ToolContext::visibleLayers() const {
  std::set<tabletop::SceneLayer> shown;
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) {
    if (_world.isLayerVisible(layer)) shown.insert(layer);
  }
  return shown;
}

std::vector<tabletop::SceneHit> ToolContext::thingsAt(tabletop::WorldPoint point,
                                                      std::optional<std::set<tabletop::PickKind>> only) const {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  if (!scene) return {};
  return tabletop::hitTestScene(*scene, point, canEditDrawing, only.value_or(picks.value()),
                                pickTolerance / _camera.state().zoom(),
                                {.selection = selection.value(), .visibleLayers = visibleLayers()});
}

std::vector<tabletop::SceneHit> ToolContext::thingsIn(tabletop::WorldPoint a, tabletop::WorldPoint b) const {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  if (!scene) return {};
  return tabletop::sceneInBox(*scene, a, b, canEditDrawing, picks.value(), visibleLayers());
}

tabletop::WorldRect ToolContext::readableView() const {
  const tabletop::CameraState& state = _camera.state();
  const tabletop::WorldRect view = state.visibleWorldBounds();
  // A cover taller than the view leaves an empty strip at the top rather than an inverted box.
  const double bottom = std::max(view.top(), view.bottom() - statusCover / state.zoom());
  return tabletop::WorldRect::fromLTRB(view.left(), view.top(), view.right(), bottom);
}

LayerComponent& ToolContext::overlay() const { return _world.layer(tabletop::SceneLayer::overlay); }

}  // namespace app
