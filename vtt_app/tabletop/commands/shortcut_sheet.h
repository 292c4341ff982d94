#pragma once
// The "Shortcuts" dialog: every command that has key caps, one section per `CommandGroup` in the groups'
// order, each row the command's label and its caps, the sections in two columns (the first half, rounded
// up, on the left). A command is listed as often as the list holds it.
//
//   runGuarded(showShortcutSheet(tableView, gameCommands(game)));
#include <qcoro/qcorotask.h>

#include <QScrollArea>
#include <vector>

#include "vtt_app/tabletop/commands/table_command.h"

namespace app {

class ShortcutSheet final : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 672;
  static constexpr int rowHeight = 32;
  static constexpr int columnGap = 24;

  explicit ShortcutSheet(const std::vector<TableCommand>& commands, QWidget* parent = nullptr);

  // The sections shown, in order.
  const std::vector<CommandGroup>& groups() const { return _groups; }

  // As tall as its content; the dialog's room cuts it and it scrolls.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  std::vector<CommandGroup> _groups;
};

// Opens the sheet as a kit dialog (key "shortcut-sheet") over the page stack around `context`; completes
// when it closes. Nothing without a page stack.
QCoro::Task<void> showShortcutSheet(QWidget* context, std::vector<TableCommand> commands);

}  // namespace app
