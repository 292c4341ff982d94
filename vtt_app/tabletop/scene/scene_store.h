#pragma once
// The scene one open table shows, or none: the only place where the table's scene lives. Edits, sync
// adapters and the scene bridge all go through it; a value equal to the current one notifies nobody.
//
//   SceneStore store(DemoScenes::village());
//   store.update([](const SceneModel& s) { return s.withoutToken("ogre"); });
#include <functional>
#include <optional>

#include "platform/state/observable_value.h"
#include "tabletop_core/scene_model.h"

namespace app {

class SceneStore {
 public:
  explicit SceneStore(std::optional<tabletop::SceneModel> scene = std::nullopt) : _scene(std::move(scene)) {}
  SceneStore(const SceneStore&) = delete;
  SceneStore& operator=(const SceneStore&) = delete;

  const std::optional<tabletop::SceneModel>& value() const { return _scene.value(); }
  void set(std::optional<tabletop::SceneModel> scene) { _scene.set(std::move(scene)); }
  // `fn` of the current scene; nothing at all (fn is not called) while no scene is loaded.
  void update(const std::function<tabletop::SceneModel(const tabletop::SceneModel&)>& fn);
  void unload() { set(std::nullopt); }

  [[nodiscard]] platform::Subscription listen(
      std::function<void(const std::optional<tabletop::SceneModel>&)> onChange) const {
    return _scene.listen(std::move(onChange));
  }

 private:
  platform::ObservableValue<std::optional<tabletop::SceneModel>> _scene;
};

}  // namespace app
