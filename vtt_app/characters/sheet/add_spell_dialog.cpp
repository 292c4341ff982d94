/*
 * Builds a searchable list of spells in a dialog and hands the chosen one back through an awaited
 * task. showAddSpellDialog pushes the dialog as a route and waits; the dialog filters its spells
 * into _shown, and a fixed pool of row widgets is laid over the part of that list scrolled into
 * view. Two kinds of number run through the code: a position counts rows in _shown, an index
 * counts entries in _spells. Rows hold just those two and ask the dialog for the rest, so _shown
 * must be up to date before placeRows() runs.
 */
#include "vtt_app/characters/sheet/add_spell_dialog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/content/entry_summary.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/spell_data.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

constexpr int addSpellWidth = 480;

// As tall as its rows, at most the list's height.
class AddSpellScroll final : public QScrollArea {
 public:
  AddSpellScroll() {
    makeScrollClear(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
  }
  void setRowCount(int count) {
    // Five rows give 180 pixels and no scrolling; twelve would need 432, so the height stops at
    // 400 and the rest scrolls.
    _height = std::min(AddSpellDialog::listHeight, count * AddSpellDialog::rowHeight);
    setFixedHeight(_height);
    updateGeometry();
  }
  QSize sizeHint() const override { return {addSpellWidth, _height}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // With widgetResizable off the scroll area leaves its widget's size alone, so the width is set
    // here. The height belongs to AddSpellDialog::searched().
    if (widget()) widget()->setFixedWidth(viewport()->width());
  }

 private:
  int _height = 0;
};

}  // namespace

std::vector<int> addSpellMatches(const std::vector<QString>& lowerNames, const QString& search) {
  const QString wanted = search.trimmed().toLower();
  std::vector<int> shown;
  shown.reserve(lowerNames.size());
  for (std::size_t i = 0; i < lowerNames.size(); ++i) {
    if (wanted.isEmpty() || lowerNames[i].contains(wanted)) shown.push_back(static_cast<int>(i));
  }
  return shown;
}

AddSpellDialog::AddSpellDialog(std::vector<rules::ContentEntry> spells, AddSpellRefusal refusal)
    : BrindleDialog(QStringLiteral("Add a spell"), new QWidget, {new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text)}),
      _spells(std::move(spells)),
      _refusal(std::move(refusal)) {
  setObjectName(QStringLiteral("add-spell-dialog"));
  // _lowerNames, _summaries and _refusals run parallel to _spells: one slot per spell under the
  // same index. Names are lowered once here so that a keystroke only has to compare.
  _lowerNames.reserve(_spells.size());
  _summaries.reserve(_spells.size());
  for (const rules::ContentEntry& spell : _spells) {
    _lowerNames.push_back(contentText(spell.name()).toLower());
    const auto* data = spell.parsedAs<rules::SpellData>();
    _summaries.push_back(data ? spellSummary(*data) : QString());
  }
  _refusals.resize(_spells.size());

  // The button was created in the base class's argument list, before this object existed, so it is
  // found again by its label to get its handler. The text compared here must stay equal to the one
  // in the initialiser.
  for (BrindleButton* cancel : findChildren<BrindleButton*>()) {
    if (cancel->label() != QStringLiteral("Cancel")) continue;
    cancel->setObjectName(QStringLiteral("add-spell-cancel"));
    cancel->setOnPressed([this] { closeBrindleDialog(this); });
  }

  QWidget* body = content();
  body->setFixedWidth(addSpellWidth);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  _search = new QLineEdit(body);
  _search->setObjectName(QStringLiteral("add-spell-search"));
  _search->setPlaceholderText(QStringLiteral("Search spells"));
  _search->setAccessibleName(QStringLiteral("Search spells"));
  _search->addAction(brindleIcon(icons::search, palette::secondary), QLineEdit::LeadingPosition);
  applyTextStyle(*_search, appTheme().text.bodyMedium);
  _search->installEventFilter(this);
  connect(_search, &QLineEdit::textChanged, this, [this] { searched(); });
  column->addWidget(_search);

  auto* list = new AddSpellScroll;
  _list = list;
  _rows = new QWidget;
  _list->setWidget(_rows);
  _rows->installEventFilter(this);
  // 400 / 36 is 11, plus 2 makes 13 rows, the most that can show at once: scrolled 33 pixels into
  // a row, 3 pixels of it remain, then 11 full rows take 396, and the last pixel belongs to a
  // thirteenth.
  const int pooled = listHeight / rowHeight + 2;
  for (int i = 0; i < pooled; ++i) _pool.push_back(new AddSpellRow(*this, _rows));
  connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
  column->addWidget(_list);

  _empty = styledLabel({}, appTheme().text.bodyMedium.withColor(palette::secondary), body);
  _empty->setObjectName(QStringLiteral("add-spell-empty"));
  _empty->setWordWrap(true);
  column->addWidget(_empty);
  _problemLine = new PanelProblem({}, false, body);
  _problemLine->setObjectName(QStringLiteral("add-spell-problem"));
  column->addWidget(_problemLine);
  // Lays out the unfiltered list. It has to come last, since it uses the search field, the list,
  // the pool and both lines below the list.
  searched();
}

int AddSpellDialog::scrollOffset() const { return _list->verticalScrollBar()->value(); }

AddSpellRow* AddSpellDialog::rowAt(int position) const {
  for (AddSpellRow* row : _pool) {
    // A pooled row that was hidden keeps its old position, so visibility is tested too.
    // isVisibleTo(_rows) looks no further up than _rows, so this also works while the dialog
    // itself is not on screen.
    if (row->isVisibleTo(_rows) && row->position() == position) return row;
  }
  return nullptr;
}

QLabel* AddSpellDialog::emptyLine() const { return _shown.empty() ? _empty : nullptr; }

const std::optional<QString>& AddSpellDialog::refusalOf(int index) {
  auto& known = _refusals[static_cast<std::size_t>(index)];
  // The outer optional tells whether the question was asked, the inner one holds the reason. The
  // conditional has type std::optional<QString>, so even a "none" answer fills the outer optional,
  // and the dereference below is valid. Without a callback no spell is refused.
  if (!known) known = _refusal ? _refusal(spell(index)) : std::nullopt;
  return *known;
}

void AddSpellDialog::searched() {
  // Replaced before the sizes and the scroll bar are touched, because both can call placeRows()
  // through the resize filter or valueChanged, and it reads _shown.
  _shown = addSpellMatches(_lowerNames, _search->text());
  _highlight = 0;
  _problem.reset();
  const int count = static_cast<int>(_shown.size());
  _rows->setFixedHeight(count * rowHeight);
  static_cast<AddSpellScroll*>(_list)->setRowCount(count);
  _list->verticalScrollBar()->setValue(0);
  _list->setVisible(count > 0);
  const QString typed = _search->text().trimmed();
  _empty->setText(typed.isEmpty() ? QStringLiteral("There are no spells here yet.")
                                  : QStringLiteral("Nothing matches \u201C%1\u201D.").arg(typed));
  _empty->setVisible(count == 0);
  // Called explicitly because setValue(0) emits nothing when the bar already stands at 0, and the
  // rows would go on showing the previous matches.
  placeRows();
  refreshProblem();
}

void AddSpellDialog::placeRows() {
  const int count = static_cast<int>(_shown.size());
  // The first row at least partly in view: an offset of 100 gives row 2, placed at y = 72, so its
  // upper 28 pixels are cut off.
  const int first = scrollOffset() / rowHeight;
  const int width = _rows->width();
  for (std::size_t i = 0; i < _pool.size(); ++i) {
    AddSpellRow* row = _pool[i];
    const int position = first + static_cast<int>(i);
    if (position >= count) {
      row->hide();
      continue;
    }
    row->setGeometry(0, position * rowHeight, width, rowHeight);
    row->showSpell(position, _shown[static_cast<std::size_t>(position)]);
    row->show();
  }
}

void AddSpellDialog::refreshProblem() {
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
}

void AddSpellDialog::setHighlight(int position) {
  const int count = static_cast<int>(_shown.size());
  const int clamped = count == 0 ? 0 : std::clamp(position, 0, count - 1);
  if (clamped == _highlight) return;
  _highlight = clamped;
  // Lays all pooled rows out again, which also repaints them and renews their selected state, so
  // the old and the new highlighted row both change.
  placeRows();
}

void AddSpellDialog::move(int step) {
  const int count = static_cast<int>(_shown.size());
  if (count == 0) return;
  setHighlight(_highlight + step);
  // Kept in view, at once, and only while the list is on screen.
  if (!_list->isVisible()) return;
  QScrollBar* bar = _list->verticalScrollBar();
  // Scrolls by the least amount that shows the whole row. Moving down to row 11 in a 400 pixel
  // view at offset 0: top is 396, the row ends at 432, so the bar goes to 32. The bar's signal
  // then moves the pooled rows.
  const int top = _highlight * rowHeight;
  const int view = _list->viewport()->height();
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (top + rowHeight > bar->value() + view) {
    bar->setValue(top + rowHeight - view);
  }
}

void AddSpellDialog::pick(int position) {
  if (position < 0 || position >= static_cast<int>(_shown.size())) return;
  const int index = _shown[static_cast<std::size_t>(position)];
  // The condition tests whether a reason is present, and a refused spell leaves the dialog open.
  // The reason stays under the list until the search text changes or another refused spell is
  // picked.
  if (const std::optional<QString>& refusal = refusalOf(index)) {
    _problem = *refusal;
    refreshProblem();
    return;
  }
  // Closes with the index into _spells, not the row position, so the result does not depend on the
  // search that was active.
  closeBrindleDialog(this, index);
}

bool AddSpellDialog::eventFilter(QObject* watched, QEvent* event) {
  // Does not return: the resize still goes on to the base class. Rows take their width from _rows,
  // so they must follow when it changes.
  if (watched == _rows && event->type() == QEvent::Resize) placeRows();
  if (watched == _search && event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The keypad flag is dropped because the keypad's Enter carries it; otherwise that key would
    // count as held with a modifier.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::NoModifier) {
      switch (key.key()) {
        case Qt::Key_Down:
          move(1);
          return true;
        case Qt::Key_Up:
          move(-1);
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Enter is consumed even when nothing is shown, so it goes no further than this filter.
          if (!_shown.empty()) pick(_highlight);
          return true;
        default:
          break;
      }
    }
  }
  return BrindleDialog::eventFilter(watched, event);
}

AddSpellRow::AddSpellRow(AddSpellDialog& dialog, QWidget* parent) : BrindlePress(parent), _dialog(dialog) {
  // Pressing a row leaves the keyboard focus in the search field, so typing and the arrow keys go
  // on working after a refused pick.
  setFocusPolicy(Qt::NoFocus);
  setOnTap([this] {
    if (_position >= 0) _dialog.pick(_position);
  });
  hide();
}

void AddSpellRow::showSpell(int position, int index) {
  const bool same = position == _position && index == _index;
  _position = position;
  _index = index;
  const rules::ContentEntry& spell = _dialog.spell(index);
  if (!same) setObjectName(QStringLiteral("add-spell-") + contentText(spell.key()));
  // Set on each call, even for the same spell, because the highlight may have moved while position
  // and index stayed the same.
  setSemantics(BrindleSemantics{.label = contentText(spell.name()), .selected = highlighted()});
  update();
}

bool AddSpellRow::highlighted() const { return _position >= 0 && _position == _dialog.highlighted(); }

// Painting is what usually asks this, so the refusal callback runs for spells as they come into
// view rather than for the whole library at once.
bool AddSpellRow::refused() const { return _index >= 0 && _dialog.refusalOf(_index).has_value(); }

QColor AddSpellRow::background() const {
  return highlighted() || pressState().hovered ? palette::focus : QColor(Qt::transparent);
}

void AddSpellRow::enterEvent(QEnterEvent* event) {
  BrindlePress::enterEvent(event);
  // The pointer and the arrow keys share one highlight, so Enter picks the row last pointed at or
  // moved to.
  _dialog.setHighlight(_position);
}

void AddSpellRow::paintPress(QPainter& painter, const BrindlePressState&) {
  if (_index < 0) return;
  painter.fillRect(rect(), background());
  const TextTheme& theme = appTheme().text;
  const bool isRefused = refused();
  const QRectF area = QRectF(rect()).adjusted(12, 0, -12, 0);
  // Space is handed out from the right. In a row 480 wide the area runs from 12 to 468; a "Has it"
  // 40 wide moves the end to 416. The name is elided to fit before that, and the summary gets what
  // is left after an 8 pixel gap, or is not drawn.
  double end = area.right();
  const QFont small = theme.bodySmall.font();
  const QFontMetricsF smallMetrics(small);
  if (isRefused) {
    const QString hasIt = QStringLiteral("Has it");
    const double width = smallMetrics.horizontalAdvance(hasIt);
    painter.setFont(small);
    painter.setPen(palette::secondary);
    painter.drawText(QRectF(end - width, area.top(), width, area.height()), Qt::AlignVCenter | Qt::AlignRight, hasIt);
    end -= width + 12;
  }
  const QFont font = theme.bodyMedium.font();
  const QFontMetricsF metrics(font);
  const QString name = contentText(_dialog.spell(_index).name());
  const QString& summary = _dialog.summaryOf(_index);
  const double room = std::max(0.0, end - area.left());
  const QString shownName = metrics.elidedText(name, Qt::ElideRight, room);
  const double nameWidth = metrics.horizontalAdvance(shownName);
  painter.setFont(font);
  painter.setPen(isRefused ? palette::secondary : palette::onSurface);
  painter.drawText(QRectF(area.left(), area.top(), nameWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, shownName);
  const double summaryLeft = area.left() + nameWidth + 8;
  if (!summary.isEmpty() && summaryLeft < end) {
    painter.setFont(small);
    painter.setPen(palette::secondary);
    painter.drawText(QRectF(summaryLeft, area.top(), end - summaryLeft, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     smallMetrics.elidedText(summary, Qt::ElideRight, end - summaryLeft));
  }
}

QCoro::Task<std::optional<rules::ContentEntry>> showAddSpellDialog(QWidget* context, AddSpellRefusal refusal,
                                                                 std::vector<rules::ContentEntry> spells) {
  // The dialog takes the spells over, so a copy is kept to resolve the returned index without
  // reading a dialog that has closed.
  const std::vector<rules::ContentEntry> kept = spells;
  auto* dialog = new AddSpellDialog(std::move(spells), std::move(refusal));
  QWidget* focus = dialog->searchField();
  // Ownership passes to the route here; the raw pointer is not used afterwards, which is why the
  // search field was fetched beforehand.
  const QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, focus);
  if (!route) co_return std::nullopt;
  const QVariant result = co_await route->result();
  bool ok = false;
  const int index = result.toInt(&ok);
  // toInt() gives 0 for a result that holds no number, and 0 is a valid index. Without these
  // checks a dismissed dialog would return the first spell.
  if (!result.isValid() || !ok || index < 0 || index >= static_cast<int>(kept.size())) co_return std::nullopt;
  co_return kept[static_cast<std::size_t>(index)];
}

}  // namespace app::characters
