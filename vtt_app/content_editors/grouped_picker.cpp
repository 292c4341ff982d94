/*
 * Shows a dialog with choices listed under group headings and returns the value of the tapped row.
 * The coroutine builds the whole list first, then waits on the dialog; a row closes it with its
 * value, and the cancel button closes it without one.
 */
#include "vtt_app/content_editors/grouped_picker.h"

#include <QLabel>
#include <QScrollArea>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/styled_label.h"

namespace app::content_editors {

namespace {

// Used for both width and height, so a longer list scrolls instead of growing the dialog.
constexpr int kGroupedPickerSide = 520;

}  // namespace

QCoro::Task<std::optional<QString>> pickGroupedChoice(QWidget* context, GroupedPickerOptions options) {
  auto* scroll = new QScrollArea;
  makeScrollClear(*scroll);
  scroll->setObjectName(options.listName);
  scroll->setFixedSize(kGroupedPickerSide, kGroupedPickerSide);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(0);
  // Groups keep the order in which they first appear, and their choices needn't be adjacent:
  // groups A, B, A give heading A with both its choices, then B.
  std::vector<QString> groups;
  for (const GroupedChoice& choice : options.choices) {
    if (std::find(groups.begin(), groups.end(), choice.group) == groups.end()) groups.push_back(choice.group);
  }
  for (const QString& group : groups) {
    QLabel* heading = styledLabel(group, options.groupStyle, content);
    heading->setObjectName(options.prefix + QStringLiteral("-group"));
    // The first heading gets no space above it, as the column is still empty then.
    heading->setContentsMargins(16, column->count() == 0 ? 0 : 12, 16, 4);
    column->addWidget(heading);
    for (const GroupedChoice& choice : options.choices) {
      if (choice.group != group) continue;
      auto* row = new BrindleListRow(choice.title, content);
      row->setSubtitle(choice.blurb);
      row->setDense(true);
      // A fixed height would be the one-line height of its line; a longer one wraps and needs more.
      QSizePolicy policy = row->sizePolicy();
      policy.setVerticalPolicy(QSizePolicy::Minimum);
      row->setSizePolicy(policy);
      row->setObjectName(options.prefix + QLatin1Char('-') + choice.value);
      // The value is copied into the handler, which runs long after the loop variable is gone. Its
      // type has to match the `QString` awaited below.
      row->setOnTap([row, value = choice.value] { closeBrindleDialog(row, value); });
      column->addWidget(row);
    }
  }
  // Takes up the spare height so that a short list stays at the top.
  column->addStretch();
  setClearScrollWidget(*scroll, content);
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(options.prefix + QStringLiteral("-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto dialog = std::make_unique<BrindleDialog>(options.title, scroll, std::vector<QWidget*>{cancel});
  dialog->setObjectName(options.prefix + QStringLiteral("-picker"));
  co_return co_await showBrindleDialog<QString>(context, std::move(dialog));
}

}  // namespace app::content_editors
