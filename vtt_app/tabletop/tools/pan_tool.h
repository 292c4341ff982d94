#pragma once
// The simplest tool, and the model of how one is written: a primary drag moves the map with the pointer,
// under the grabbing hand; the open hand shows while idle.
//
//   tools.push_back(std::make_unique<PanTool>(context));
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class PanTool final : public TabletopTool {
 public:
  explicit PanTool(ToolContext& context) : TabletopTool(context) {}

  std::string id() const override { return "pan"; }
  std::string label() const override { return "Pan"; }
  char32_t icon() const override { return icons::panTool; }
  int shortcut() const override { return Qt::Key_H; }
  std::optional<Qt::CursorShape> cursor() const override { return Qt::OpenHandCursor; }
  StatusHint statusHint() const override;

  bool dragging() const { return _dragging; }

  void deactivate() override { _dragging = false; }
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent&) override { endDrag(); }
  void onPointerCancel() override { endDrag(); }

 private:
  void endDrag();

  bool _dragging = false;
};

}  // namespace app
