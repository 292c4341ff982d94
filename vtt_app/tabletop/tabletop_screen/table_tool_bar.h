#pragma once
// The table's tool bar as the table view shows it until the full tool bar lands: one button per tool of the
// tool controller, lit by the view's highlight rule, and for the GM "Add a token", the note button and the
// delete button. It never takes keyboard focus.
//
//   auto* bar = new TableToolBar(game, parent);
#include <QWidget>
#include <string>
#include <vector>

#include "platform/state/listener_list.h"

namespace app {

class BrindleIconButton;
class TabletopGame;
class ToolController;

class TableToolBar final : public QWidget {
  Q_OBJECT

 public:
  explicit TableToolBar(TabletopGame& game, QWidget* parent = nullptr);

  // A tool's button is lit while its tool is active, but the draw button not in note mode; the draw button
  // is also lit while the erase tool is active.
  static bool lit(const std::string& toolId, const std::string& activeId, bool noteMode);

  BrindleIconButton* buttonOf(const std::string& toolId) const;

 private:
  void press(const std::string& toolId);
  void follow();

  TabletopGame& _game;
  std::vector<std::pair<std::string, BrindleIconButton*>> _tools;
  BrindleIconButton* _note = nullptr;
  BrindleIconButton* _delete = nullptr;
  platform::Subscription _toolListening;
  platform::Subscription _noteListening;
};

}  // namespace app
