/*
 * Keeps the button's tooltip, accessible label and press handler in step with its title and action
 * by setting all three again in `refresh` after each change, and works out the title a book
 * picture is shown under.
 */
#include "vtt_app/book/show_on_table_button.h"

#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

ShowOnTableButton::ShowOnTableButton(QString title, std::function<void()> action, QWidget* parent)
    : BrindleIconButton(icons::showOnTable, parent), _title(std::move(title)), _action(std::move(action)) {
  setObjectName(QStringLiteral("show-on-table"));
  setIconSize(18);
  setBoxSize(28);
  setColor(palette::secondary);
  refresh();
}

void ShowOnTableButton::setTitle(QString title) {
  _title = std::move(title);
  refresh();
}

void ShowOnTableButton::setAction(std::function<void()> action) {
  _action = std::move(action);
  refresh();
}

void ShowOnTableButton::refresh() {
  const QString tooltip = _action ? QStringLiteral("Show on the table: everyone sees it in place of the map")
                                  : QStringLiteral("Add a picture to show it on the table");
  setTooltip(tooltip);
  if (_action) {
    setOnPressed([this] {
      // A copy: the action may replace this button's action (or the button) while it runs.
      std::function<void()> run = _action;
      if (run) run();
    });
  } else {
    // Also clears the handler left by an earlier action, so taking the action away leaves nothing
    // for a press to run.
    setOnPressed({});
  }
  setSemantics(BrindleSemantics{.label = QStringLiteral("Show on the table: ") + _title, .tooltip = tooltip});
}

// The first text that isn't blank wins: a caption of two spaces is passed over, and a section
// title of " Guard room " then gives "Guard room".
QString tableTitleOf(const Book& book, const BookBlock& block) {
  const QString caption = block.caption().trimmed();
  if (!caption.isEmpty()) return caption;
  if (const std::optional<BookNode> node = book.node(block.nodeId())) {
    const QString title = node->title().trimmed();
    if (!title.isEmpty()) return title;
  }
  return QStringLiteral("Untitled section");
}

}  // namespace app
