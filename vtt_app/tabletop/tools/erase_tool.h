#pragma once
// The eraser: a press and drag over the table highlights every drawing the eraser touches, and the release
// removes the touched drawings that still exist as one removal. The GM erases any drawing; a player only
// their own (the game sets `filter`). A fast drag is sampled at most one eraser radius apart, so nothing
// it crosses is skipped.
//
//   auto erase = std::make_unique<EraseTool>(context, [&](std::set<std::string> ids) { remove(ids); });
//   erase->filter = [me](const Drawing& d) { return d.authorId() == me; };
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class EraserPreview;

class EraseTool final : public TabletopTool {
 public:
  // Screen pixels of the eraser's reach.
  static constexpr double radiusPx = 8;

  EraseTool(ToolContext& context, std::function<void(std::set<std::string>)> onErase);
  ~EraseTool() override;

  std::string id() const override { return "erase"; }
  std::string label() const override { return "Erase"; }
  char32_t icon() const override { return icons::erase; }
  int shortcut() const override { return Qt::Key_E; }
  QString tooltip() const override;
  StatusHint statusHint() const override;
  // Reached from the draw tool's drawer; the draw button stays lit while it is active.
  bool onToolBar() const override { return false; }

  // None: every drawing may be erased.
  std::function<bool(const tabletop::Drawing&)> filter;

  bool erasing() const { return _preview != nullptr; }
  // The ids touched so far in this stroke, in the order first touched.
  const std::vector<std::string>& touched() const { return _touchedOrder; }

  void deactivate() override { cancel(); }
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override { cancel(); }
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void dispose() override { cancel(); }

 private:
  double radius() const;
  void touch(tabletop::WorldPoint point);
  void dragTo(tabletop::WorldPoint point);
  void cancel();

  std::function<void(std::set<std::string>)> _onErase;
  EraserPreview* _preview = nullptr;
  std::optional<tabletop::WorldPoint> _last;
  std::optional<std::string> _sceneId;
  std::set<std::string> _touched;
  std::vector<std::string> _touchedOrder;
};

}  // namespace app
