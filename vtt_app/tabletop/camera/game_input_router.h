#pragma once
// Table input straight into the game's own routing (presses to the components under the pointer, keys
// topmost first): what the table runs on until the tools take the events over.
#include "platform/game/game.h"
#include "vtt_app/tabletop/camera/table_input.h"

namespace app {

class GameInputRouter final : public TableInput {
 public:
  explicit GameInputRouter(platform::Game& game) : _game(game) {}

  void pointerDown(const TablePointerEvent& event) override;
  void pointerMove(const TablePointerEvent& event) override;
  void pointerUp(const TablePointerEvent& event) override;
  void pointerCancel(const TablePointerEvent& event) override;
  void pointerHover(const TablePointerEvent& event) override;
  void pointerExit() override;
  void focusLost() override;
  KeyResult keyEvent(const platform::KeyEvent& event) override;

 private:
  platform::Game& _game;
};

}  // namespace app
