#pragma once
// The state the table's tools share: the selection, the hovered id, the kinds of things a press may pick,
// the snap flag, the latest refusal, the cursor the active tool wants, which drawings the user may edit and
// how much of the view the status line covers. Also the queries every tool asks of the scene: what lies
// at a point or in a box, on the layers shown, and the part of the world the user can read.
//
//   auto hits = context.thingsAt(event.worldPoint);
//   if (hits.empty()) context.refuse("Nothing there");
#include <Qt>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/observable_value.h"
#include "tabletop_core/scene_hit.h"
#include "tabletop_core/scene_layer.h"
#include "tabletop_core/selection.h"
#include "tabletop_core/world_rect.h"

namespace app {

class LayerComponent;
class SceneStore;
class TabletopCamera;
class TabletopWorld;

class ToolContext {
 public:
  // Screen pixels around a drawing that still hit it.
  static constexpr double pickTolerance = 4;

  ToolContext(TabletopCamera& camera, SceneStore& scene, TabletopWorld& world)
      : _camera(camera), _scene(scene), _world(world) {}
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  TabletopCamera& camera() const { return _camera; }
  SceneStore& scene() const { return _scene; }
  TabletopWorld& world() const { return _world; }

  platform::ObservableValue<tabletop::Selection> selection{tabletop::Selection::empty};
  // The token or drawing under the pointer.
  platform::ObservableValue<std::optional<std::string>> hovered{std::nullopt};
  platform::ObservableValue<std::set<tabletop::PickKind>> picks{
      {tabletop::PickKind::tokens, tabletop::PickKind::props, tabletop::PickKind::drawings}};
  platform::ObservableValue<bool> snap{true};
  platform::ObservableValue<std::optional<std::string>> refusal{std::nullopt};
  // None defers to the view's own cursor.
  platform::ObservableValue<std::optional<Qt::CursorShape>> cursor{std::nullopt};
  // Which drawings the user may select and change; the game installs its own test.
  tabletop::DrawingFilter canEditDrawing = [](const tabletop::Drawing&) { return true; };
  // Screen pixels of the view's bottom edge that the status line covers; the table view sets it.
  double statusCover = 0;
  // The keyboard's modifiers as the latest pointer or key event left them, for tools that redo a preview
  // when Alt or Shift goes down or up.
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;

  // Through none first, so that the same message is announced again.
  void refuse(const std::string& message) {
    refusal.set(std::nullopt);
    refusal.set(message);
  }
  // Whether a placed point snaps now: the snap flag is on, Alt is not held and the scene has a grid;
  // false without a scene.
  bool snapsNow(bool alt) const;
  // What lies under the point, front to back, of the pickable kinds (or `only`) on the layers shown,
  // within 4 screen pixels of a drawing; the selection breaks ties. Empty without a scene.
  std::vector<tabletop::SceneHit> thingsAt(tabletop::WorldPoint point,
                                           std::optional<std::set<tabletop::PickKind>> only = std::nullopt) const;
  // What of the pickable kinds lies in the box spanned by the two points on the layers shown; empty
  // without a scene.
  std::vector<tabletop::SceneHit> thingsIn(tabletop::WorldPoint a, tabletop::WorldPoint b) const;
  // The layers whose components the world shows.
  std::set<tabletop::SceneLayer> visibleLayers() const;
  // The world the view shows, less the strip the status line covers.
  tabletop::WorldRect readableView() const;
  // Where tools put their temporary components.
  LayerComponent& overlay() const;

  void dispose() { _disposed = true; }
  bool isDisposed() const { return _disposed; }

 private:
  TabletopCamera& _camera;
  SceneStore& _scene;
  TabletopWorld& _world;
  bool _disposed = false;
};

}  // namespace app
