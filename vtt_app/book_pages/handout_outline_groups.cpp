/*
 * Builds the outline's two lists, handouts and roll tables, and keeps them in step with their
 * providers. A change in a provider's list or in the selection leads to a refresh, which turns
 * each record into a set of facts and matches it by object name to an existing row. Rows hold no
 * record: they draw their facts and report a tap or Delete through callbacks, which pass the
 * record's kind and id on to the owner's actions. Nothing is selected or deleted here; the owner
 * answers with setSelection, and a deleted record's row goes once the list changes.
 */
#include "vtt_app/book_pages/handout_outline_groups.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Headings and row icons share this indent, so they line up on the left.
constexpr int extraIndent = 22;
constexpr int extraIconSize = 16;
// Width kept free at the right edge for the menu button, also while its glyph is hidden, so titles
// don't shift on hover.
constexpr int extraMenuBox = 32;
constexpr int extraMarkSize = 14;
constexpr int extraTitleTipDelay = 600;  // ms

QColor extraSelectedWash() {
  QColor gold = palette::primary;
  gold.setAlphaF(0.18);
  // At 18% opacity the background stays visible through the gold.
  return gold;
}

// Keeps one row per id in list order: rows of ids still listed are reused, the rest deleted.
template <class Record, class FactsOf, class Make>
void keepExtraRows(std::vector<ExtraRow*>& rows, QVBoxLayout& column, const std::vector<Record>& records,
                   const FactsOf& factsOf, const Make& make) {
  // Reusing a row keeps its widget, and with it hover, focus and an open menu, across a refresh.
  // Example: rows A, B, C and records C, A, D. C and A are taken over, D is made, and B is left in
  // rows and deleted.
  std::vector<ExtraRow*> next;
  next.reserve(records.size());
  for (const Record& record : records) {
    const QString key = make.keyOf(record);
    const auto found = std::find_if(rows.begin(), rows.end(), [&key](ExtraRow* row) { return row->objectName() == key; });
    ExtraRow* row = nullptr;
    if (found != rows.end()) {
      row = *found;
      // Taking the row out of the old list leaves only those without a record for the delete loop
      // below, and prevents it from being used twice.
      rows.erase(found);
      row->setFacts(factsOf(record));
    } else {
      row = make(record);
    }
    next.push_back(row);
  }
  // Deleting a widget also takes it out of its layout.
  for (ExtraRow* gone : rows) delete gone;
  rows = std::move(next);
  // Inserting a widget the layout already holds moves it. Going upwards from 0, every position
  // before the current one is final, so the column ends in list order.
  for (int at = 0; at < static_cast<int>(rows.size()); ++at) column.insertWidget(at, rows[static_cast<std::size_t>(at)]);
}

}  // namespace

// ---- one row ----

ExtraRow::ExtraRow(Facts facts, std::function<void()> onSelect, std::function<void()> onDelete, QWidget* parent)
    : BrindlePress(parent), _onSelect(std::move(onSelect)), _onDelete(std::move(onDelete)) {
  _menu = new BrindleMenuButton(icons::more,
                                {BrindleMenuItem{.value = QStringLiteral("delete"), .label = QStringLiteral("Delete"),
                                                 .key = QStringLiteral("delete")}},
                                this);
  _menu->setIconSize(18);
  _menu->menu().setItemHeight(32);
  _menu->setTooltip(QStringLiteral("Actions"));
  // While open the menu keeps the glyph visible, so closing it must check again whether the
  // pointer or the selection still does.
  connect(&_menu->menu(), &BrindleAnchoredSurface::openChanged, this, [this] { refreshLook(); });
  _menu->setOnSelected([this](const QVariant& value) {
    if (value.toString() == QStringLiteral("delete") && _onDelete) _onDelete();
  });
  // This widget draws nothing. It lies over the painted mark and gives it a tooltip of its own.
  _markView = new QWidget(this);
  _markView->setFixedSize(extraMarkSize, rowHeight);
  _markView->hide();
  _titleTip.setSingleShot(true);
  _titleTip.setInterval(extraTitleTipDelay);
  connect(&_titleTip, &QTimer::timeout, this, [this] {
    // Things may have changed during the delay: no tip if the pointer has left, or if it is over
    // the menu button or the mark, which have their own.
    if (!pressState().hovered || childAt(mapFromGlobal(QCursor::pos()))) return;
    QToolTip::showText(QCursor::pos(), label(), this);
  });
  connect(this, &BrindlePress::pressStateChanged, this, [this] {
    if (pressState().hovered) {
      _titleTip.start();
    } else {
      _titleTip.stop();
    }
    refreshLook();
  });
  setOnTap([this] {
    // Focus moves before the selection is reported, so a field that was being edited has lost it
    // by the time the owner changes the page.
    setFocus(Qt::MouseFocusReason);
    if (_onSelect) _onSelect();
  });
  setFixedHeight(rowHeight);
  _facts.icon = 0;  // so that the first facts count as a change
  setFacts(std::move(facts));
}

// Equal facts end here, so a refresh costs nothing for unchanged rows. The new facts are stored
// first because the label, the mark and the menu's look are all read from them.
void ExtraRow::setFacts(Facts facts) {
  if (facts == _facts) return;
  _facts = std::move(facts);
  setSemantics(BrindleSemantics{.label = label(), .selected = _facts.selected});
  _markView->setVisible(_facts.mark.has_value());
  _markView->setToolTip(_facts.markTip);
  place();
  refreshLook();
}

bool ExtraRow::menuShown() const { return pressState().hovered || _facts.selected || _menu->menu().isOpen(); }

// Also reached from a right click. A menu that is already open stays as it is.
void ExtraRow::openMenu() {
  if (!_menu->menu().isOpen()) _menu->open();
  refreshLook();
}

void ExtraRow::refreshLook() {
  // The button keeps its place and answers clicks; only its glyph goes.
  _menu->setIconColor(menuShown() ? std::nullopt : std::optional<QColor>(Qt::transparent));
  update();
}

QSize ExtraRow::sizeHint() const { return {240, rowHeight}; }

void ExtraRow::resizeEvent(QResizeEvent* event) {
  BrindlePress::resizeEvent(event);
  place();
}

// Must agree with the positions in paintPress. In a row 240 wide the menu starts at 208 and the
// mark at 240 - 32 - 4 - 14 = 190, which is where the painting puts its icon.
void ExtraRow::place() {
  _menu->setGeometry(width() - extraMenuBox, 0, extraMenuBox, rowHeight);
  _markView->move(width() - extraMenuBox - 4 - extraMarkSize, 0);
}

void ExtraRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  // The selection goes underneath and the hover or press wash on top, so a selected row still
  // reacts to the pointer.
  if (_facts.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(extraSelectedWash());
    painter.drawRoundedRect(box, 6, 6);
  }
  const QColor wash = state.wash();
  if (wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 6, 6);
  }
  double left = extraIndent;
  paintIcon(painter, _facts.icon, QRectF(left, (rowHeight - extraIconSize) / 2.0, extraIconSize, extraIconSize),
            palette::secondary);
  left += extraIconSize + 8;
  // In a row 240 wide the title starts at 22 + 16 + 8 = 46 and ends at 204. With a mark it ends at
  // 204 - 14 - 6 = 184, leaving 138 in place of 158.
  double right = width() - extraMenuBox - 4;
  if (_facts.mark) {
    right -= extraMarkSize;
    paintIcon(painter, *_facts.mark, QRectF(right, (rowHeight - extraMarkSize) / 2.0, extraMarkSize, extraMarkSize),
              palette::secondary);
    right -= 6;
  }
  painter.setFont(appTheme().text.bodyMedium.font());
  // An untitled record shows its placeholder in the weaker colour, so it can't be taken for a real
  // title.
  painter.setPen(_facts.title.isEmpty() ? palette::secondary : palette::onSurface);
  // A very narrow row would give a negative width, so it stops at 0.
  const double width = std::max(0.0, right - left);
  painter.drawText(QRectF(left, 0, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(painter.font()).elidedText(label(), Qt::ElideRight, width));
}

void ExtraRow::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted so that the click doesn't travel on to a parent widget.
  event->accept();
  openMenu();
}

bool ExtraRow::event(QEvent* event) {
  // The label's tooltip comes from its own timer, after 600 ms.
  if (event->type() == QEvent::ToolTip) return true;
  return BrindlePress::event(event);
}

// ---- the groups ----

HandoutOutlineGroups::HandoutOutlineGroups(platform::ProviderContainer& container, QString campaignId,
                                           HandoutOutlineActions actions, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("book-outline-groups"));
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  column->addWidget(brindleDivider(this));
  column->addSpacing(12);
  const auto heading = [&](const QString& title) {
    QLabel* label = styledLabel(title, text.titleSmall, this);
    label->setContentsMargins(extraIndent, 0, 0, 6);
    column->addWidget(label);
  };
  // The action is named by a member pointer and looked up at the press. Running a copy keeps the
  // function alive even if _actions changes during the call, and an unset action does nothing.
  const auto addButton = [&](const QString& label, const QString& key, std::function<void()> HandoutOutlineActions::*what) {
    auto* button = new BrindleButton(label, BrindleButtonKind::text, this);
    button->setObjectName(key);
    button->setIcon(icons::add);
    button->setOnPressed([this, what] {
      const auto run = _actions.*what;
      if (run) run();
    });
    column->addSpacing(4);
    column->addWidget(button, 0, Qt::AlignLeft);
    return button;
  };
  heading(QStringLiteral("Handouts"));
  // The rows get a layout of their own, so their positions count from 0 whatever headings and
  // buttons surround them.
  _handoutColumn = new QVBoxLayout;
  _handoutColumn->setSpacing(0);
  column->addLayout(_handoutColumn);
  _addHandout = addButton(QStringLiteral("Handout"), QStringLiteral("book-add-handout"), &HandoutOutlineActions::onAddHandout);
  column->addSpacing(16);
  heading(QStringLiteral("Tables"));
  _tableColumn = new QVBoxLayout;
  _tableColumn->setSpacing(0);
  column->addLayout(_tableColumn);
  _addTable = addButton(QStringLiteral("Table"), QStringLiteral("book-add-table"), &HandoutOutlineActions::onAddTable);

  _handoutsWatch = _container.listen(handoutsProvider(_campaignId), [this](const auto&) { refreshHandouts(); });
  _tablesWatch = _container.listen(rollTablesProvider(_campaignId), [this](const auto&) { refreshTables(); });
  // Fills the lists from what the providers hold now, without relying on the listeners to report a
  // first value.
  refresh();
}

// One selection covers both kinds, so both groups are refreshed: choosing a table has to clear a
// handout's mark. It doesn't call onSelect, so the owner can set it in answer to a tap without a
// loop.
void HandoutOutlineGroups::setSelection(std::optional<ExtraSelection> selection) {
  if (selection == _selection) return;
  _selection = std::move(selection);
  refresh();
}

void HandoutOutlineGroups::refresh() {
  refreshHandouts();
  refreshTables();
}

void HandoutOutlineGroups::refreshHandouts() {
  const auto& state = _container.read(handoutsProvider(_campaignId));
  static const std::vector<Handout> none;
  // Until the provider has a value the list counts as empty and the group shows no rows.
  const std::vector<Handout>& handouts = state.value() ? *state.value() : none;
  const auto factsOf = [this](const Handout& handout) {
    return ExtraRow::Facts{.icon = icons::handout,
                           .title = handout.title(),
                           .placeholder = QString::fromLatin1(untitledHandout),
                           .selected = _selection == ExtraSelection(HandoutSelected{handout.id()}),
                           .mark = handout.shown() ? std::optional<char32_t>(icons::eye) : std::nullopt,
                           .markTip = handout.shown() ? QStringLiteral("Shown to players") : QString()};
  };
  // Lives only for this refresh and points at the local factsOf. The row's callbacks outlast it,
  // so they capture the group and the selection by value and nothing from here.
  struct {
    HandoutOutlineGroups* groups;
    decltype(factsOf)* facts;
    QString keyOf(const Handout& handout) const { return QStringLiteral("book-outline-handout-") + handout.id(); }
    ExtraRow* operator()(const Handout& handout) const {
      const ExtraSelection chosen = HandoutSelected{handout.id()};
      HandoutOutlineGroups* self = groups;
      auto* row = new ExtraRow((*facts)(handout), [self, chosen] { if (self->_actions.onSelect) self->_actions.onSelect(chosen); },
                               [self, chosen] { if (self->_actions.onDelete) self->_actions.onDelete(chosen); }, self);
      // This name is the key by which the next refresh finds the row again. Without it the row
      // would be deleted and rebuilt each time.
      row->setObjectName(keyOf(handout));
      row->menuButton()->setObjectName(row->objectName() + QStringLiteral(".menu"));
      row->markView()->setObjectName(row->objectName() + QStringLiteral(".shown"));
      return row;
    }
  } make{this, &factsOf};
  keepExtraRows(_handoutRows, *_handoutColumn, handouts, factsOf, make);
}

void HandoutOutlineGroups::refreshTables() {
  const auto& state = _container.read(rollTablesProvider(_campaignId));
  static const std::vector<RollTable> none;
  const std::vector<RollTable>& tables = state.value() ? *state.value() : none;
  const auto factsOf = [this](const RollTable& table) {
    // Tables have no mark, as nothing about them is shown or hidden for players here.
    return ExtraRow::Facts{.icon = icons::rollTable,
                           .title = table.name(),
                           .placeholder = QStringLiteral("Untitled table"),
                           .selected = _selection == ExtraSelection(TableSelected{table.id()})};
  };
  struct {
    HandoutOutlineGroups* groups;
    decltype(factsOf)* facts;
    QString keyOf(const RollTable& table) const { return QStringLiteral("book-outline-table-") + table.id(); }
    ExtraRow* operator()(const RollTable& table) const {
      const ExtraSelection chosen = TableSelected{table.id()};
      HandoutOutlineGroups* self = groups;
      auto* row = new ExtraRow((*facts)(table), [self, chosen] { if (self->_actions.onSelect) self->_actions.onSelect(chosen); },
                               [self, chosen] { if (self->_actions.onDelete) self->_actions.onDelete(chosen); }, self);
      row->setObjectName(keyOf(table));
      row->menuButton()->setObjectName(row->objectName() + QStringLiteral(".menu"));
      return row;
    }
  } make{this, &factsOf};
  keepExtraRows(_tableRows, *_tableColumn, tables, factsOf, make);
}

// Gives null when the id isn't listed. A row found this way is valid only until a refresh drops
// its record.
ExtraRow* HandoutOutlineGroups::handoutRow(const QString& id) const {
  const QString key = QStringLiteral("book-outline-handout-") + id;
  for (ExtraRow* row : _handoutRows) {
    if (row->objectName() == key) return row;
  }
  return nullptr;
}

ExtraRow* HandoutOutlineGroups::tableRow(const QString& id) const {
  // The two prefixes differ, so a handout and a table with the same id still have distinct names.
  const QString key = QStringLiteral("book-outline-table-") + id;
  for (ExtraRow* row : _tableRows) {
    if (row->objectName() == key) return row;
  }
  return nullptr;
}

}  // namespace app
