#pragma once
// The GM's light tool: a click on empty ground places a light of the chosen preset (or magical darkness),
// on the centre of its grid cell unless Alt is held; a click selects a light, Shift-click toggles one, a
// drag on empty ground box-selects and a drag on a light moves the selection, live through `dragging`, and
// commits it once on release. Delete or Backspace removes the selection, Esc backs out of a gesture and
// then clears the selection. Every edit leaves through the commit given, one per gesture.
//
//   LightTool lights(context, [&](const LightEdit& edit) { game.commitLight(edit); });
//   lights.darkness.set(true);   // the next click places magical darkness of 15 ft
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/light_preset.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/tools/selection_owner.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class LightTool final : public TabletopTool, public SelectionOwner {
 public:
  // How far a press must travel, in screen pixels, before it becomes a box or a drag.
  static constexpr double dragThreshold = 4;
  // The radius of new magical darkness, in feet.
  static constexpr double darknessFeet = 15;

  LightTool(ToolContext& context, std::function<void(const tabletop::LightEdit&)> commitLight);
  ~LightTool() override;

  std::string id() const override { return "light"; }
  std::string label() const override { return "Lights"; }
  int shortcut() const override { return Qt::Key_L; }
  char32_t icon() const override;
  bool gmTool() const override { return true; }
  StatusHint statusHint() const override;

  platform::ObservableValue<tabletop::LightPreset> preset{tabletop::LightPreset::torch};
  platform::ObservableValue<bool> darkness{false};
  platform::ObservableValue<std::set<std::string>> selected{{}};
  // Makes the ids of new lights; none: "light-<n>-<x>-<y>".
  std::function<std::string()> newId;

  // The scene's lights that are selected, in scene order.
  std::vector<tabletop::PlacedLight> selectedLights() const;
  // The lights being dragged, moved by the drag so far, in scene order; empty unless a drag is under way.
  std::vector<tabletop::PlacedLight> dragging() const;
  // The box being drawn; none unless box selecting.
  std::optional<tabletop::WorldRect> selectionBox() const;
  void remove(const std::vector<tabletop::PlacedLight>& lights);

  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void dispose() override;

  // SelectionOwner.
  bool hasSelection() const override { return !selectedLights().empty(); }
  [[nodiscard]] platform::Subscription selectionChanges(std::function<void()> onChange) const override;
  std::string selectionLabel() const override;
  void deleteSelection() override { remove(selectedLights()); }
  void clearSelection() override { selected.set({}); }

 private:
  struct Gesture {
    tabletop::WorldPoint pressWorld;
    tabletop::ScreenPoint pressScreen;
    tabletop::WorldPoint current;
    std::optional<std::string> pressedId;
    std::set<std::string> dragIds;
    bool onEmpty = false;
    bool boxing = false;
    bool dragging = false;
    bool shift = false;
    std::string sceneId;
  };

  void place(tabletop::WorldPoint point, bool alt);
  void sceneChanged();

  std::function<void(const tabletop::LightEdit&)> _commitLight;
  int _placements = 0;
  std::optional<std::string> _sceneId;
  std::optional<Gesture> _gesture;
  platform::Subscription _sceneListening;
  platform::Subscription _selectionHint;
  platform::Subscription _presetHint;
  platform::Subscription _darknessHint;
};

}  // namespace app
