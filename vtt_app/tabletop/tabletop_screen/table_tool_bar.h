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

// The host's rail views; the bar takes them as children. Players get none of `leading` and `extras`.
struct TableRail {
  QWidget* top = nullptr;
  std::vector<QWidget*> shared = {};
  std::vector<QWidget*> leading = {};
  std::vector<QWidget*> extras = {};
};

class TableToolBar final : public QWidget {
  Q_OBJECT

 public:
  TableToolBar(TabletopGame& game, TableRail rail, QWidget* parent = nullptr);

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
