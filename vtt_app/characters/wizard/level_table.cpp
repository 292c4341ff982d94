/*
 * Turns features and table columns into rows of text, then lays them out as a grid inside a
 * sideways scroll area. The constructor either makes a button or, when the options ask for it,
 * calls `open` directly. `open` works once: it removes the button, builds the table from the
 * stored options and leaves it in place.
 */
#include "vtt_app/characters/wizard/level_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int levelTableLast = 20;

// A feature without levels counts as gained at level 1. One that lists several levels appears in
// the row of each of them.
bool featureGainedAt(const rules::Feature& feature, int level) {
  const std::vector<int>& levels = feature.levels();
  if (levels.empty()) return level == 1;
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

}  // namespace

std::vector<QStringList> levelTableRows(const std::vector<rules::Feature>& features,
                                        const std::vector<rules::TableColumn>& columns, int fromLevel) {
  std::vector<const rules::TableColumn*> kept;
  for (const rules::TableColumn& column : columns) {
    if (column.name() != "Proficiency Bonus") kept.push_back(&column);
  }
  std::vector<QStringList> rows;
  QStringList header{QStringLiteral("Level"), QStringLiteral("Bonus"), QStringLiteral("Features")};
  for (const rules::TableColumn* column : kept) header << QString::fromStdString(column->name());
  rows.push_back(header);
  // A start below 1 is raised to 1, and a start above 20 leaves just the header row.
  for (int level = std::max(fromLevel, 1); level <= levelTableLast; ++level) {
    QStringList names;
    for (const rules::Feature& feature : features) {
      if (featureGainedAt(feature, level)) names << QString::fromStdString(feature.name());
    }
    // Integer division raises the bonus every four levels: level 4 gives 3 / 4 + 2 = 2, level 5
    // gives 4 / 4 + 2 = 3 and level 20 gives 19 / 4 + 2 = 6.
    QStringList row{QString::number(level), QStringLiteral("+") + QString::number((level - 1) / 4 + 2),
                    names.join(QStringLiteral(", "))};
    for (const rules::TableColumn* column : kept) {
      const std::string* cell = column->cellAt(level);
      // A level without a cell gets an empty string, so later columns stay under their headings.
      row << (cell ? QString::fromStdString(*cell) : QString());
    }
    rows.push_back(row);
  }
  return rows;
}

LevelTable::LevelTable(LevelTableOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (_options.open) {
    open();
    return;
  }
  _show = new BrindleButton(_options.label, BrindleButtonKind::text, this);
  _show->setObjectName(QStringLiteral("show-level-table"));
  _show->setIcon(icons::chevronDown);
  _show->setOnPressed([this] { open(); });
  column->addWidget(_show, 0, Qt::AlignLeft);
}

void LevelTable::open() {
  if (_open) return;
  _open = true;
  if (_show) {
    // This runs inside the button's own press handler, so the button is hidden now and deleted
    // later, once that handler has returned.
    _show->hide();
    _show->deleteLater();
    _show = nullptr;
  }
  const TextTheme& text = appTheme().text;
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("level-table"));
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setHorizontalSpacing(16);
  cells->setVerticalSpacing(0);
  const std::vector<QStringList> rows = levelTableRows(_options.features, _options.columns, _options.fromLevel);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TextStyle& style = r == 0 ? text.labelMedium : text.bodySmall;
    for (int c = 0; c < rows[r].size(); ++c) {
      QLabel* cell = styledLabel(rows[r][c], r == 0 ? style.withColor(palette::secondary) : style, grid);
      cell->setContentsMargins(0, 6, 0, 6);
      // Column 2 is "Features"; the minimum keeps its long lists from being squeezed.
      if (c == 2) cell->setMinimumWidth(160);
      // Text takes the even grid rows and dividers the odd ones: row 3 of the table lies in grid
      // row 6 with its line in grid row 7.
      cells->addWidget(cell, r * 2, c);
    }
    QWidget* line = brindleDivider(grid);
    cells->addWidget(line, r * 2 + 1, 0, 1, static_cast<int>(rows[r].size()));
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The grid keeps its own size instead of shrinking to the viewport, which is what makes a wide
  // table scroll sideways.
  scroll->setWidgetResizable(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(grid);
  grid->setAutoFillBackground(false);
  grid->adjustSize();
  // The vertical bar is off, so the area must be tall enough for the whole grid. The added bar
  // height keeps the horizontal bar from covering the last row.
  scroll->setFixedHeight(grid->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
  layout()->addWidget(scroll);
}

}  // namespace app::characters
