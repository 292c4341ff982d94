#pragma once
// The camera toolbar's ping button: lit while a ping is armed; a press arms one (a pull with Shift held,
// for the GM) or disarms the armed one.
//
//   auto* ping = new PingButton(game.tools(), game.gm());
#include "platform/state/listener_list.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {

class ToolController;

class PingButton final : public BrindleIconButton {
  Q_OBJECT

 public:
  PingButton(ToolController& tools, bool gm, QWidget* parent = nullptr);

  // "Ping (P), Shift for everyone to look" for the GM, "Ping (P)" for players.
  static QString tooltipFor(bool gm);

 private:
  ToolController& _tools;
  platform::Subscription _armed;
};

}  // namespace app
