/*
 * Replaces the loaded scene with what the given function makes of it.
 */
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

void SceneStore::update(const std::function<tabletop::SceneModel(const tabletop::SceneModel&)>& fn) {
  if (!value()) return;
  set(fn(*value()));
}

}  // namespace app
