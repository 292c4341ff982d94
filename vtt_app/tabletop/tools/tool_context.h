#pragma once
// The state the table's tools share: the selection, the hovered id, the kinds of things a press may pick
// and the snap flag. The tools themselves and their gestures build on it.
#include <optional>
#include <set>
#include <string>

#include "platform/state/observable_value.h"
#include "tabletop_core/scene_hit.h"
#include "tabletop_core/selection.h"

namespace app {

class SceneStore;
class TabletopCamera;
class TabletopWorld;

class ToolContext {
 public:
  ToolContext(TabletopCamera& camera, SceneStore& scene, TabletopWorld& world)
      : _camera(camera), _scene(scene), _world(world) {}
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  TabletopCamera& camera() const { return _camera; }
  SceneStore& scene() const { return _scene; }
  TabletopWorld& world() const { return _world; }

  platform::ObservableValue<tabletop::Selection> selection{tabletop::Selection::empty};
  platform::ObservableValue<std::optional<std::string>> hoveredId{std::nullopt};
  platform::ObservableValue<std::set<tabletop::PickKind>> pickableKinds{
      {tabletop::PickKind::tokens, tabletop::PickKind::props, tabletop::PickKind::drawings}};
  platform::ObservableValue<bool> snap{true};

  void dispose() { _disposed = true; }
  bool isDisposed() const { return _disposed; }

 private:
  TabletopCamera& _camera;
  SceneStore& _scene;
  TabletopWorld& _world;
  bool _disposed = false;
};

}  // namespace app
