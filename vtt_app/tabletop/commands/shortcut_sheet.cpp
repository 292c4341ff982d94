/*
 * Builds the shortcut sheet's widgets once, in the constructor, and opens them in a dialog. The
 * constructor takes the groups in a fixed order, keeps the commands of each that have key caps,
 * and turns them into one section widget of rows made by `sheetRow`. Only when all sections exist
 * does it split them over two columns, as the split depends on their count. `showShortcutSheet`
 * wraps a finished sheet in a dialog and waits for it to close.
 */
#include "vtt_app/tabletop/commands/shortcut_sheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vtt_app/settings/key_cap.h"
#include "vtt_app/tabletop/commands/elided_text.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int sheetCapGap = 4;
constexpr int sheetLabelGap = 12;
constexpr int sheetTitleGap = 4;
constexpr int sheetSectionGap = 16;

// The label has the row's only stretch, so it takes the spare width and the caps line up at the
// right edge.
QWidget* sheetRow(const TableCommand& command, const QStringList& caps, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("shortcut-") + QString::fromStdString(command.id));
  row->setFixedHeight(ShortcutSheet::rowHeight);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  line->addWidget(new ElidedText(command.label, appTheme().text.bodyMedium.withColor(palette::onSurface), row), 1);
  line->addSpacing(sheetLabelGap);
  for (qsizetype i = 0; i < caps.size(); ++i) {
    if (i > 0) line->addSpacing(sheetCapGap);
    line->addWidget(new KeyCap(caps[i], KeyCapSize::normal, row));
  }
  return row;
}

}  // namespace

ShortcutSheet::ShortcutSheet(const std::vector<TableCommand>& commands, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("shortcut-sheet-content"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content follows the viewport's width, so the two columns share what there is; the
  // horizontal bar is off.
  setWidgetResizable(true);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);

  auto* content = new QWidget(this);
  content->setAutoFillBackground(false);
  auto* columns = new QHBoxLayout(content);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(columnGap);

  std::vector<QWidget*> sections;
  // This list decides the order and the extent of the sheet: a group left out of it is never
  // shown, even if commands belong to it.
  for (CommandGroup group : {CommandGroup::tools, CommandGroup::selection, CommandGroup::camera, CommandGroup::layers,
                             CommandGroup::table, CommandGroup::gm}) {
    QWidget* section = nullptr;
    QVBoxLayout* rows = nullptr;
    for (const TableCommand& command : commands) {
      if (command.group != group) continue;
      const QStringList caps = command.caps();
      if (caps.isEmpty()) continue;
      // Made at the group's first command with caps, so a group without one leaves no heading and
      // no entry in `_groups`.
      if (!section) {
        section = new QWidget(content);
        section->setObjectName(QStringLiteral("shortcut-section-") + commandGroupLabel(group));
        rows = new QVBoxLayout(section);
        rows->setContentsMargins(0, 0, 0, sheetSectionGap);
        rows->setSpacing(0);
        rows->addWidget(styledLabel(commandGroupLabel(group), appTheme().text.titleSmall, section));
        rows->addSpacing(sheetTitleGap);
      }
      rows->addWidget(sheetRow(command, caps, section));
    }
    if (!section) continue;
    _groups.push_back(group);
    sections.push_back(section);
  }
  // Rounded up: 5 sections give (5 + 1) / 2 = 3 on the left and 2 on the right; a single one goes
  // left.
  const std::size_t left = (sections.size() + 1) / 2;
  for (std::size_t half = 0; half < 2; ++half) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const std::size_t from = half == 0 ? 0 : left;
    const std::size_t to = half == 0 ? left : sections.size();
    for (std::size_t i = from; i < to; ++i) column->addWidget(sections[i]);
    // Takes the height left over, so the shorter column's sections stay at the top instead of
    // spreading out.
    column->addStretch(1);
    columns->addLayout(column, 1);
  }
  // Comes last because `QScrollArea` wants the widget's layout in place before it is set; the
  // scroll area then owns the content.
  setWidget(content);
}

QSize ShortcutSheet::sizeHint() const {
  return {contentWidth, widget()->sizeHint().height()};
}

QSize ShortcutSheet::minimumSizeHint() const { return {contentWidth, rowHeight}; }

// `commands` is taken by value, so the coroutine holds its own list. The raw `dialog` pointer is
// only for setting the name; the `unique_ptr` then hands over ownership.
QCoro::Task<void> showShortcutSheet(QWidget* context, std::vector<TableCommand> commands) {
  auto* dialog = new BrindleDialog(QStringLiteral("Shortcuts"), new ShortcutSheet(commands));
  dialog->setObjectName(QStringLiteral("shortcut-sheet"));
  co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
}

}  // namespace app
