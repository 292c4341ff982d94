#pragma once
// The narrow bar at the left of the table with one button per tool the controller lists for it: the host's
// leading view, the tools in registration order (the host's views before the first GM tool and a divider
// before the GM tools; after the last tool on a player's bar), then a divider and the trailing views. The
// host's lit test says which buttons show selected; pressing a lit button goes back to the first tool.
//
//   auto* bar = new ToolBar(game.tools(), {.isLit = lit, .litChanges = noteModeChanges, .trailing = gmButtons});
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/state/listener_list.h"

namespace app {

class BrindleIconButton;
class TabletopTool;
class ToolController;

struct ToolBarOptions {
  // Whether a tool's button shows selected; none: while it is the active tool.
  std::function<bool(const TabletopTool&)> isLit = nullptr;
  // Starts listening to a further change the lit test depends on; none: only the controller's.
  std::function<platform::Subscription(std::function<void()>)> litChanges = nullptr;
  // The bar takes these views as its children.
  std::vector<QWidget*> trailing = {};
  std::vector<QWidget*> beforeGmTools = {};
  QWidget* leading = nullptr;
};

class ToolBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barWidth = 52;

  ToolBar(ToolController& tools, ToolBarOptions options, QWidget* parent = nullptr);

  BrindleIconButton* buttonOf(const std::string& toolId) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool lit(const TabletopTool& tool) const;
  void press(const TabletopTool& tool);
  void follow();

  ToolController& _tools;
  ToolBarOptions _options;
  std::vector<std::pair<const TabletopTool*, BrindleIconButton*>> _buttons;
  platform::Subscription _toolListening;
  platform::Subscription _litListening;
};

}  // namespace app
