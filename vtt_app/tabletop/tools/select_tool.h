#pragma once
// The table's default tool: picks tokens and drawings by clicking them (Shift toggles), opens doors and
// switches lights through the game's handlers, places an armed book pin, opens a text note on a double
// click, steps the selection with the arrow keys, and tells the game of a click on empty ground (which
// may have missed something on a layer the GM cannot pick).
//
//   SelectTool select(context);
//   select.onPressDoor = [&](WorldPoint p) { return game.pressDoor(p); };
//   select.pins = &game.pins();
//
// A press on a selected token drags the selection and a press on a handle resizes or turns the token, through
// the game's token controller. Drawing handles and the rubber band come with the drawing editors.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tabletop_core/drawing.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tokens/token_step_keys.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class TokenInteractionController;

class SelectTool final : public TabletopTool {
 public:
  static constexpr std::chrono::milliseconds doubleClickTime{400};
  // A press that moves no more than this (screen pixels) before its release is a click.
  static constexpr double clickSlop = 4;

  explicit SelectTool(ToolContext& context) : TabletopTool(context) {}

  std::string id() const override { return "select"; }
  std::string label() const override { return "Select"; }
  char32_t icon() const override { return icons::selectTool; }
  int shortcut() const override { return Qt::Key_V; }

  // The arrow-key steps, made on first use with `stepSelection` and `stepClock`.
  TokenStepKeys& steps();
  // Moves the selection by whole cells; none: nothing steps.
  std::function<StepOutcome(int dx, int dy)> stepSelection;
  // Runs the steps' repeat; null: the system's clock.
  std::shared_ptr<platform::Clock> stepClock;
  // The table's token gestures; null: presses only select.
  TokenInteractionController* interaction = nullptr;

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
  struct LastClick {
    std::chrono::steady_clock::time_point at;
    std::string id;
  };
  void endPress();

  std::unique_ptr<TokenStepKeys> _steps;
  std::optional<LastClick> _lastClick;
  std::optional<std::string> _pendingOnly;
  // A press on empty ground, until its release.
  std::optional<tabletop::ScreenPoint> _emptyPress;
  // The buttons of the last press or move.
  int _buttons = 0;
};

}  // namespace app
