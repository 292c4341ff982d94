#pragma once
// The state the table's tools share: the selection, the hovered id, the kinds of things a press may pick,
// the snap flag, the latest refusal, the cursor the active tool wants and which drawings the user may edit.
// The tools themselves and their gestures build on it.
#include <Qt>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
  platform::ObservableValue<std::optional<std::string>> refusal{std::nullopt};
  // None defers to the view's own cursor.
  platform::ObservableValue<std::optional<Qt::CursorShape>> cursor{std::nullopt};
  // Which drawings the user may select and change; the game installs its own test.
  tabletop::DrawingFilter canEditDrawing = [](const tabletop::Drawing&) { return true; };

  // Through none first, so that the same message is announced again.
  void refuse(const std::string& message) {
    refusal.set(std::nullopt);
    refusal.set(message);
  }
  // Whether a placed point snaps now: the snap flag is on, Alt is not held and the scene has a square grid;
  // false without a scene.
  bool snapsNow(bool alt) const;
  // What lies under the point, front to back, of the pickable kinds (or `only`), within 4 screen pixels of
  // a drawing; empty without a scene.
  std::vector<tabletop::SceneHit> thingsAt(tabletop::WorldPoint point,
                                           std::optional<std::set<tabletop::PickKind>> only = std::nullopt) const;

  void dispose() { _disposed = true; }
  bool isDisposed() const { return _disposed; }

 private:
  TabletopCamera& _camera;
  SceneStore& _scene;
  TabletopWorld& _world;
  bool _disposed = false;
};

}  // namespace app
