#pragma once
// The table's default tool: picks tokens and drawings by clicking them (Shift toggles), opens doors and
// switches lights through the game's handlers, places an armed book pin and hands the GM's presses, drags
// and right clicks on pins to the pins, opens a text note on a double click, steps the selection with the
// arrow keys, and tells the game of a click on empty ground (which may have missed something on a layer
// the GM cannot pick).
//
//   SelectTool select(context, &game.tokenInteraction(), &game.drawingResizer());
//   select.onPressDoor = [&](WorldPoint p) { return game.pressDoor(p); };
//   select.pins = &game.pins();
//
// A press on a selected token drags the selection and a press on a handle resizes or turns the token, through
// the game's token controller; a press on a handle of the selected drawing reshapes it through the resizer;
// a press on empty ground draws a rubber band that selects what it covers. Alt-clicks step through what
// lies stacked under the pointer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/drawing.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tokens/token_step_keys.h"
#include "vtt_app/tabletop/tools/selection_owner.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class DrawingResizer;
class TabletopCamera;
class TokenInteractionController;

// The rubber band of a press on empty ground, in world coordinates in the overlay layer.
class SelectionBox final : public platform::Component {
 public:
  SelectionBox(const TabletopCamera& camera, tabletop::WorldPoint start, tabletop::ScreenPoint startScreen)
      : start(start), end(start), startScreen(startScreen), _camera(camera) {}

  tabletop::WorldPoint start;
  tabletop::WorldPoint end;
  tabletop::ScreenPoint startScreen;
  // Added to the overlay layer once the pointer left the click slop.
  bool shown = false;

  void setEnd(tabletop::WorldPoint point);
  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
};

class SelectTool final : public TabletopTool, public SelectionOwner {
 public:
  static constexpr std::chrono::milliseconds doubleClickTime{400};
  // A press that moves no more than this (screen pixels) before its release is a click.
  static constexpr double clickSlop = 4;

  SelectTool(ToolContext& context, TokenInteractionController* interaction = nullptr,
             DrawingResizer* resizer = nullptr);

  std::string id() const override { return "select"; }
  std::string label() const override { return "Select"; }
  char32_t icon() const override { return icons::selectTool; }
  int shortcut() const override { return Qt::Key_V; }
  QString tooltip() const override;
  StatusHint statusHint() const override;

  // SelectionOwner: the context's selection.
  bool hasSelection() const override;
  [[nodiscard]] platform::Subscription selectionChanges(std::function<void()> onChange) const override;
  std::string selectionLabel() const override;
  void deleteSelection() override;
  void clearSelection() override;

  // The arrow-key steps, made on first use with `stepSelection` and `stepClock`.
  TokenStepKeys& steps();
  // Moves the selection by whole cells; none: nothing steps.
  std::function<StepOutcome(int dx, int dy)> stepSelection;
  // Runs the steps' repeat; null: the system's clock.
  std::shared_ptr<platform::Clock> stepClock;
  // The table's token gestures; null: presses only select.
  TokenInteractionController* interaction = nullptr;
  // The selected drawing's handles; null: drawings are not reshaped.
  DrawingResizer* resizer = nullptr;
  // Microseconds for the double click; empty: the steady clock.
  std::function<std::int64_t()> clock;
  // The running rubber band, or null.
  const SelectionBox* box() const { return _box; }

  // The game's handlers; each one not installed is skipped.
  std::function<bool(tabletop::WorldPoint)> onPressDoor;
  std::function<bool(tabletop::WorldPoint)> onPressLight;
  std::function<bool(std::optional<tabletop::WorldPoint>)> onHoverLight;
  std::function<bool(tabletop::WorldPoint)> isDoorAt;
  std::function<void(const tabletop::Drawing&)> onEditNote;
  std::function<void(tabletop::WorldPoint)> onMissed;
  TablePins* pins = nullptr;

  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  void onHover(const ToolPointerEvent& event) override;
  void onExit() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onModifiersChanged() override;
  void onFocusLost() override;
  void dispose() override;

 private:
  enum class Over { nothing, handle, light, door };
  struct LastClick {
    std::int64_t atMicros;
    std::string id;
  };
  std::int64_t nowMicros() const;
  void hoverAt(tabletop::WorldPoint point);
  void setOver(Over over);
  void refreshMoving();
  std::optional<std::string> nextUnder(tabletop::WorldPoint point) const;
  void endBox();
  void endPress();

  std::unique_ptr<TokenStepKeys> _steps;
  std::optional<LastClick> _lastClick;
  std::optional<std::string> _pendingOnly;
  // For an Alt-click: what a release without drag selects.
  std::optional<std::string> _nextId;
  // Owned by the overlay layer once shown, else by `_pendingBox`.
  SelectionBox* _box = nullptr;
  std::unique_ptr<SelectionBox> _pendingBox;
  tabletop::Selection _beforeBox = tabletop::Selection::empty;
  // The buttons of the last press or move.
  int _buttons = 0;
  bool _moving = false;
  Over _over = Over::nothing;
  platform::Subscription _selectionHints;
};

}  // namespace app
