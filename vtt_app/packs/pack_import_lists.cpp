/*
 * Paints the extras and the clashes of a Pack import as two lists, each a single widget whose rows
 * are drawn rather than built as children. The shared base keeps the shown rows as indices into
 * the subclass's items, along with the current and hovered row, and handles keys, hover and
 * accessibility through the subclass's row rectangles and texts. The owner supplies a handler,
 * which enables the list, and calls setRows to say what is shown and chosen. A toggle is only
 * reported and waits for the next setRows, while a picked clash choice shows at once.
 */
#include "vtt_app/packs/pack_import_lists.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "vtt_app/packs/pack_entry_rows.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int packConflictPadding = 4;  // above and below a clash row
constexpr int packConflictGap = 2;      // between the name's line and the caption
// Between the elided name and the choice field.
constexpr int packConflictChoiceGap = 12;

// Without a child the event concerns the list itself; with one it concerns the row at that place.
// Nothing is built while no assistive tool is listening.
void packListsAnnounce(QWidget* list, QAccessible::Event kind, int child = -1) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(list, kind);
  if (child >= 0) event.setChild(child);
  QAccessible::updateAccessibility(&event);
}

// One shown row of a painted list: a check box for a tick row, a combo box for a clash. It names its row by
// its place among the shown ones, which the list reports as reordered whenever they change.
class PackRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PackRowAccessible(PackPaintedRows* rows, int index) : _rows(rows), _index(index) {}

  // A tool may hold a row longer than the list shows it, or longer than the list lives. The other
  // methods therefore test this, or the pointer, before they ask the list anything.
  bool isValid() const override { return _rows && _index < _rows->shownCount(); }
  // A painted row has no object of its own, so its window and parent are found through the list.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return _rows ? _rows->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return _rows ? QAccessible::queryAccessibleInterface(_rows.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    const PackPaintedRows::RowText row = _rows->rowText(_index);
    if (kind == QAccessible::Name) return row.name;
    if (kind == QAccessible::Value) return row.value;
    if (kind == QAccessible::Description) return row.description;
    return {};
  }
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    // A row that carries a tick state, on or off, is a check box; one without is a clash.
    return _rows->rowText(_index).checked ? QAccessible::CheckBox : QAccessible::ComboBox;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const PackPaintedRows::RowText row = _rows->rowText(_index);
    const bool enabled = _rows->isEnabledList();
    state.disabled = !enabled;
    state.focusable = enabled;
    // The list widget holds the real focus, and its current row stands for it.
    state.focused = enabled && _rows->hasFocus() && _rows->current() == _index;
    if (row.checked) {
      state.checkable = true;
      state.checked = *row.checked;
    } else {
      state.hasPopup = true;
    }
    // The visible region leaves out what the scroll area clips, so a row scrolled out of view is
    // reported as off screen.
    if (!_rows->visibleRegion().intersects(_rows->rowRect(_index))) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect row = _rows->rowRect(_index);
    // Row rectangles are in the list's coordinates, while accessibility expects screen
    // coordinates.
    return QRect(_rows->mapToGlobal(row.topLeft()), row.size());
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt finds the press action through this cast; a null answer says that the row offers no other
    // interface.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    if (!isValid() || !_rows->isEnabledList()) return {};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // Checked again here, because the list may have shrunk or been disabled since the tool asked
    // for the action names.
    if (name == pressAction() && isValid() && _rows->isEnabledList()) _rows->activate(_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Turns null when the list is destroyed, which makes the row invalid instead of leaving it a
  // dangling pointer.
  QPointer<PackPaintedRows> _rows;
  int _index;
};

// The list as assistive tools see it. Row interfaces are made when first asked for and kept by
// index, so asking for the same place again gives the same interface.
class PackRowsAccessible final : public QAccessibleWidget {
 public:
  explicit PackRowsAccessible(PackPaintedRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}
  ~PackRowsAccessible() override {
    // Rows have no QObject whose end would release them, so the registered ids have to be deleted
    // here.
    for (const auto& [index, id] : _children) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return rows()->shownCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= rows()->shownCount()) return nullptr;
    if (const auto it = _children.find(index); it != _children.end()) return QAccessible::accessibleInterface(it->second);
    auto* row = new PackRowAccessible(rows(), index);
    // Registering hands the interface to Qt and gives the id by which it is found again and
    // deleted.
    _children.emplace(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : _children) {
      // Interfaces stay in the map when the list shrinks: after going from ten rows to four, the
      // one at index 7 still exists but is no longer a child.
      if (QAccessible::accessibleInterface(id) == child) return index < rows()->shownCount() ? index : -1;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point comes in screen coordinates and has to be mapped before it can be compared with
    // the rows.
    const QPoint local = rows()->mapFromGlobal(QPoint(x, y));
    if (!rows()->rect().contains(local)) return nullptr;
    const int index = rows()->rowAt(local.y());
    return index >= 0 ? child(index) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!rows()->hasFocus() || rows()->shownCount() == 0) return nullptr;
    return child(rows()->current());
  }

 private:
  PackPaintedRows* rows() const { return static_cast<PackPaintedRows*>(widget()); }

  // Mutable because child() is const in Qt's interface, yet has to remember the rows it makes.
  mutable std::map<int, QAccessible::Id> _children;
};

QAccessibleInterface* packRowsAccessible(const QString&, QObject* object) {
  // The cast also matches the subclasses. Null leaves any other object to the factories that know
  // it.
  if (auto* rows = qobject_cast<PackPaintedRows*>(object)) return new PackRowsAccessible(rows);
  return nullptr;
}

}  // namespace

// ---- what the lists share ----

PackPaintedRows::PackPaintedRows(QWidget* parent) : QWidget(parent) {
  installAccessible();
  // Without tracking, move events come only while a button is held, and hover would not work.
  setMouseTracking(true);
  // A list takes the focus only after setEnabledList turns it on.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PackPaintedRows::installAccessible() {
  // A static local is initialised once, so any number of lists install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(packRowsAccessible);
    return true;
  }();
  (void)installed;
}

int PackPaintedRows::rowAt(int y) const {
  // -1 stands for no row: above the first, below the last, or in an empty list.
  if (y < 0 || _shown.empty()) return -1;
  // Rows run down without gaps: halve the shown ones.
  int low = 0;
  int high = shownCount() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    // With four rows of 50 and y = 120, the middle is row 1 (50 to 99), which lies above, so low
    // becomes 2; row 2 (100 to 149) holds the point and is returned. A QRect's bottom is its last
    // line, so neighbouring rows don't overlap.
    const QRect row = rowRect(middle);
    if (y < row.top()) {
      high = middle - 1;
    } else if (y > row.bottom()) {
      low = middle + 1;
    } else {
      return middle;
    }
  }
  return -1;
}

void PackPaintedRows::setEnabledList(bool enabled) {
  _enabled = enabled;
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  // Disabling doesn't move the mouse, so a pointing hand would stay until the next move.
  if (!enabled) setCursor(Qt::ArrowCursor);
  update();
}

void PackPaintedRows::setShown(std::vector<int> shown) {
  // Owners may pass the same rows again and again; this spares the layout, the repaint and the
  // announcement.
  if (shown == _shown) return;
  _shown = std::move(shown);
  // The current row keeps its place, not its item: with row 5 current and three rows left, it
  // becomes 2. An empty list leaves it at 0, so users of it still have to check the count.
  _current = std::clamp(_current, 0, std::max(0, shownCount() - 1));
  // Another item may now lie under the pointer, so the hover waits for the next mouse move.
  _hovered = -1;
  updateGeometry();
  update();
  packListsAnnounce(this, QAccessible::ObjectReorder);
}

void PackPaintedRows::setCurrent(int index) {
  if (shownCount() == 0) return;
  _current = std::clamp(index, 0, shownCount() - 1);
  update();
  // Keep the current row in view inside the page's scroll.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) {
      const QRect row = rowRect(_current);
      const QPoint top = mapTo(area->widget(), row.topLeft());
      // Aims at the row's middle with margins of half its height and one more. A row of 50 at 200
      // gives the centre 225 and margins of 26, so the whole row comes into view.
      area->ensureVisible(top.x(), top.y() + row.height() / 2, 0, row.height() / 2 + 1);
      break;
    }
  }
  announceCurrent();
}

void PackPaintedRows::announceCurrent() {
  // Without the focus the announcement would be untrue, so focusInEvent calls this again when the
  // focus arrives.
  if (hasFocus() && shownCount() > 0) packListsAnnounce(this, QAccessible::Focus, _current);
}

void PackPaintedRows::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(static_cast<int>(event->position().y()));
  // A subclass may let just a part of the row be pressed, so being over a row isn't enough to
  // count as hovering.
  const int pressable = row >= 0 && rowPressable(row, event->position().toPoint()) ? row : -1;
  // Moves within the same row change nothing, so a repaint is asked for only when the hovered row
  // changes.
  if (pressable != _hovered) {
    _hovered = pressable;
    setCursor(pressable >= 0 && _enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void PackPaintedRows::leaveEvent(QEvent* event) {
  _hovered = -1;
  update();
  QWidget::leaveEvent(event);
}

void PackPaintedRows::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that the keypad's Enter and arrows work too; with any other
  // modifier the key goes on to the base class.
  if (_enabled && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Up:
        // On the first row the key falls through to QWidget, which ignores it, so a parent can
        // still use it. Down on the last row does the same.
        if (_current > 0) return setCurrent(_current - 1);
        break;
      case Qt::Key_Down:
        if (_current + 1 < shownCount()) return setCurrent(_current + 1);
        break;
      case Qt::Key_Space:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        // In an empty list the current row is 0 and so is the count, and there is nothing to
        // activate.
        if (_current < shownCount()) activate(_current);
        return;
      default:
        break;
    }
  }
  QWidget::keyPressEvent(event);
}

void PackPaintedRows::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  announceCurrent();
}

void PackPaintedRows::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- the tick list ----

PackTickList::PackTickList(std::vector<Item> items, QWidget* parent) : PackPaintedRows(parent), _items(std::move(items)) {
  const BrindleRowStyle& style = BrindleRowStyle::standard();
  const QFontMetricsF title(style.title.font());
  const QFontMetricsF caption(style.subtitle.font());
  // One height serves every row: the style's minimum, or both text lines with their padding if a
  // larger font needs more. Rounding up keeps the caption from being cut.
  _rowHeight = std::max(style.height, static_cast<int>(std::ceil(2 * style.paddingWithSubtitle + title.height() +
                                                                  caption.height())));
  std::vector<int> shownRows;
  for (int index = 0; index < static_cast<int>(_items.size()); ++index) {
    // Ids lead to places in _items, which stay valid because no method here reorders or removes
    // items.
    _byId[_items[index].id] = index;
    if (_items[index].shown) shownRows.push_back(index);
  }
  setShown(std::move(shownRows));
  setAccessibleName(QStringLiteral("Also"));
}

void PackTickList::setOnToggled(std::function<void(const QString&, bool)> onToggled) {
  _onToggled = std::move(onToggled);
  // Having a handler is what makes the list usable; passing an empty one turns it off again.
  setEnabledList(static_cast<bool>(_onToggled));
}

void PackTickList::setRows(const std::function<bool(const QString&)>& shownNow,
                           const std::function<bool(const QString&)>& ticked) {
  // Every item is asked about, hidden ones too, so isTicked also answers for an item that isn't
  // shown.
  std::vector<int> nowShown;
  bool tickChanged = false;
  for (int index = 0; index < static_cast<int>(_items.size()); ++index) {
    Item& item = _items[index];
    item.shown = shownNow(item.id);
    if (item.shown) nowShown.push_back(index);
    const bool on = ticked(item.id);
    tickChanged = tickChanged || on != item.ticked;
    item.ticked = on;
  }
  setShown(std::move(nowShown));
  // setShown repaints only when the set of rows differs, so a change in ticks alone needs its own
  // repaint. The height stays the same.
  if (tickChanged) update();
}

bool PackTickList::isShown(const QString& id) const {
  const auto found = _byId.find(id);
  return found != _byId.end() && _items[found->second].shown;
}

bool PackTickList::isTicked(const QString& id) const {
  const auto found = _byId.find(id);
  return found != _byId.end() && _items[found->second].ticked;
}

// Texts are elided rather than wrapped, so the width has no influence.
int PackTickList::heightForWidth(int) const { return shownCount() * _rowHeight; }

QSize PackTickList::sizeHint() const { return {200, heightForWidth(200)}; }

QRect PackTickList::rowRect(int index) const { return QRect(0, index * _rowHeight, width(), _rowHeight); }

PackPaintedRows::RowText PackTickList::rowText(int index) const {
  // A row's index counts shown rows and has to go through shown() to reach its item. The caller
  // must pass one below shownCount().
  const Item& item = _items[shown()[index]];
  return RowText{.name = item.title, .value = {}, .description = item.caption, .checked = item.ticked};
}

void PackTickList::toggleShown(int index) {
  // Nothing is toggled in the item itself: the owner is told the opposite of the present tick, and
  // the box changes when it calls setRows.
  if (!_onToggled || index < 0 || index >= shownCount()) return;
  const Item& item = _items[shown()[index]];
  // The id and the handler are copied, since the handler may change the rows or replace itself
  // while it runs.
  const QString id = item.id;
  const bool on = !item.ticked;
  const auto onToggled = _onToggled;
  onToggled(id, on);
}

void PackTickList::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BrindleRowStyle& style = BrindleRowStyle::standard();
  const bool enabled = isEnabledList();
  // Only rows touching the exposed area are drawn. With rows of 50 and an area from 120 to 260,
  // that is rows 2 to 5.
  const int first = std::max(0, event->rect().top() / _rowHeight);
  const int last = std::min(shownCount() - 1, event->rect().bottom() / _rowHeight);
  const QFontMetricsF titleMetrics(style.title.font());
  const QFontMetricsF captionMetrics(style.subtitle.font());
  for (int row = first; row <= last; ++row) {
    const Item& item = _items[shown()[row]];
    const QRectF area(rowRect(row));
    if (enabled && (row == hovered() || (showsCurrent() && row == current()))) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette::hover);
      painter.drawRoundedRect(area, style.radius, style.radius);
    }
    if (showsCurrent() && row == current()) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(palette::primary, 1.5));
      painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), style.radius, style.radius);
    }
    // The box sits at the right end inside the side padding, and the texts are elided to what
    // remains on its left.
    const QRectF box(area.right() - style.sidePadding - 18, area.top(), 18, area.height());
    painter.setOpacity(enabled ? 1.0 : 0.38);
    paintBrindleCheckboxBox(painter, box, item.ticked, enabled);
    painter.setOpacity(1.0);
    const double textWidth = std::max(0.0, box.left() - style.gap - style.sidePadding);
    // Centres the two lines as one block: in a row of 56, with lines of 20 and 16, they start 10
    // below the row's top.
    const double top = area.top() + (area.height() - titleMetrics.height() - captionMetrics.height()) / 2;
    painter.setFont(style.title.font());
    painter.setPen(enabled ? style.title.color : style.disabledTitle);
    // Drawing at a point places the baseline there, so the ascent is added to get from the top of
    // the line to it.
    painter.drawText(QPointF(style.sidePadding, top + titleMetrics.ascent()),
                     titleMetrics.elidedText(item.title, Qt::ElideRight, textWidth));
    painter.setFont(style.subtitle.font());
    painter.setPen(enabled ? style.subtitle.color : style.disabledSubtitle);
    painter.drawText(QPointF(style.sidePadding, top + titleMetrics.height() + captionMetrics.ascent()),
                     captionMetrics.elidedText(item.caption, Qt::ElideRight, textWidth));
  }
}

void PackTickList::mousePressEvent(QMouseEvent* event) {
  const int row = rowAt(static_cast<int>(event->position().y()));
  if (event->button() != Qt::LeftButton || row < 0 || !_onToggled) return QWidget::mousePressEvent(event);
  event->accept();
  // The focus comes first, so that setCurrent can announce the row, and the toggle last, because
  // the owner may answer with other rows and the index would then mean another item.
  setFocus(Qt::MouseFocusReason);
  setCurrent(row);
  toggleShown(row);
}

// ---- the clash list ----

PackConflictList::PackConflictList(const std::vector<PackConflict>& conflicts, QWidget* parent)
    : PackPaintedRows(parent) {
  _items.reserve(conflicts.size());
  for (const PackConflict& conflict : conflicts) {
    // The size before the push is the index that the new item is about to get.
    _byId[conflict.id] = static_cast<int>(_items.size());
    // Nothing is shown until the first setRows, so a new list has a height of zero, though
    // measureAhead can already work on its items.
    _items.push_back(Item{.conflict = conflict, .shown = false, .choice = ConflictChoice::keepCampaign});
  }
  const BrindleSelectStyle& select = BrindleSelectStyle::standard();
  const QFontMetricsF choiceMetrics(select.text.font());
  std::vector<BrindleMenuEntry> entries;
  double widest = 0;
  for (const ConflictChoice each : {ConflictChoice::keepCampaign, ConflictChoice::importNew, ConflictChoice::skip}) {
    widest = std::max(widest, choiceMetrics.horizontalAdvance(conflictChoiceLabel(each)));
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(each), .label = conflictChoiceLabel(each)});
  }
  // As wide as its widest choice, so a pick never cuts its label; the select's own padding around it.
  _choiceWidth = static_cast<int>(std::ceil(widest)) + 16 + select.chevronGap + select.chevronSize;
  // High enough for both the choice field and the name beside it.
  _lineHeight = std::max(select.filledHeight,
                         static_cast<int>(std::ceil(QFontMetricsF(appTheme().text.bodyMedium.font()).height())));

  // One menu serves all rows. It hangs on this empty child, which is moved over a row's choice
  // before the menu opens.
  _anchor = new QWidget(this);
  // The anchor lies over the choice, so the mouse has to pass through it for hover and a second
  // press to reach the list.
  _anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
  _anchor->setFocusPolicy(Qt::NoFocus);
  _anchor->setFocusProxy(this);  // the menu hands the focus back to the list
  _anchor->setGeometry(0, 0, 0, 0);
  _menu = new BrindleMenuAnchor(_anchor, std::move(entries));
  _menu->setMatchAnchorWidth(true);
  // Asks for the item when called, so the same menu marks the choice of whichever row it was
  // opened from.
  _menu->setIsChecked([this](const QVariant& value) {
    return _menuItem >= 0 && value.toInt() == static_cast<int>(_items[_menuItem].choice);
  });
  _menu->setOnSelected([this](const QVariant& value) {
    // Uses the item rather than the row, since rows can be renumbered by setRows while the menu is
    // open.
    if (_menuItem >= 0) pick(_menuItem, static_cast<ConflictChoice>(value.toInt()));
  });
  connect(_menu, &BrindleMenuAnchor::openChanged, this, [this](bool open) {
    if (open) return;
    // Resetting the row turns the chevron back. The item is kept, so the menu's callbacks can
    // still find it after the close.
    _menuRow = -1;
    update();
  });
  setAccessibleName(QStringLiteral("Already in this campaign"));
}

void PackConflictList::setOnChosen(std::function<void(const QString&, ConflictChoice)> onChosen) {
  _onChosen = std::move(onChosen);
  // Without a handler a pick would be ignored, so an open menu is closed rather than left without
  // effect.
  if (!_onChosen && _menu->isOpen()) _menu->close();
  setEnabledList(static_cast<bool>(_onChosen));
}

void PackConflictList::setRows(const std::function<bool(const QString&)>& shownNow,
                               const std::function<ConflictChoice(const QString&)>& choice) {
  std::vector<int> nowShown;
  bool shownChoiceChanged = false;
  for (int index = 0; index < static_cast<int>(_items.size()); ++index) {
    Item& item = _items[index];
    item.shown = shownNow(item.conflict.id);
    const ConflictChoice chosen = choice(item.conflict.id);
    // A hidden item's choice is stored as well, but it can't change the layout, so it doesn't
    // count as a visible change.
    if (item.shown) {
      nowShown.push_back(index);
      shownChoiceChanged = shownChoiceChanged || chosen != item.choice;
    }
    item.choice = chosen;
  }
  // The item under the menu is leaving the list, and the menu would stand beside some other row.
  if (_menuItem >= 0 && _menu->isOpen() && !_items[_menuItem].shown) _menu->close();
  if (nowShown != shown()) {
    // The row offsets belong to the old rows. They have to be dropped before setShown, which asks
    // for a new layout and repaint.
    _topsWidth = -1;
    setShown(std::move(nowShown));
  } else if (shownChoiceChanged) {
    // A caption of another length may wrap onto another number of lines.
    _topsWidth = -1;
    updateGeometry();
    update();
  }
}

bool PackConflictList::isShown(const QString& id) const {
  const auto found = _byId.find(id);
  return found != _byId.end() && _items[found->second].shown;
}

std::optional<ConflictChoice> PackConflictList::choiceOf(const QString& id) const {
  // Answers for hidden items too; empty means that the id is unknown.
  const auto found = _byId.find(id);
  if (found == _byId.end()) return std::nullopt;
  return _items[found->second].choice;
}

QString PackConflictList::captionOf(const QString& id) const {
  const auto found = _byId.find(id);
  if (found == _byId.end()) return {};
  const Item& item = _items[found->second];
  return conflictChoiceCaption(item.conflict, item.choice);
}

int PackConflictList::shownIndexOf(const QString& id) const {
  const auto found = _byId.find(id);
  if (found == _byId.end()) return -1;
  // The map gives the item's index, which then has to be looked for among the shown rows; a hidden
  // item gives -1 like an unknown one.
  const auto at = std::find(shown().begin(), shown().end(), found->second);
  return at == shown().end() ? -1 : static_cast<int>(at - shown().begin());
}

int PackConflictList::itemHeight(int item, int width) const {
  const Item& row = _items[item];
  // The width fills the upper half of the key, the item and its choice the lower. Each item has
  // three slots, so item 4 with choice value 1 gets 13; this needs the choice values to stay
  // within 0 to 2, or neighbouring items would share heights.
  const quint64 key = (static_cast<quint64>(static_cast<quint32>(width)) << 32) |
                      static_cast<quint32>(item * 3 + static_cast<int>(row.choice));
  if (const auto found = _heights.find(key); found != _heights.end()) return found->second;
  const QFontMetricsF caption(appTheme().text.bodySmall.font());
  // The rectangle is practically endless downwards, so only the width limits the text. Font and
  // wrapping have to match paintEvent, or captions would be cut.
  const QRectF wrapped = caption.boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap,
                                              conflictChoiceCaption(row.conflict, row.choice));
  // With a line of 32 and a caption of 30.2, this is 8 + 32 + 2 + 31 = 73.
  const int height = 2 * packConflictPadding + _lineHeight + packConflictGap + static_cast<int>(std::ceil(wrapped.height()));
  // Dragging the window's edge asks at many widths: forget them now and then.
  if (_heights.size() > 20000) _heights.clear();
  _heights.emplace(key, height);
  return height;
}

// The top of each shown row, then the total height as one more entry: heights 60, 74 and 60 give
// 0, 60, 134, 194, and an empty list gives just 0. The result refers to the cache, so a call with
// another width overwrites what an earlier caller still holds.
const std::vector<int>& PackConflictList::tops(int width) const {
  if (width == _topsWidth) return _tops;
  _topsWidth = width;
  _tops.clear();
  _tops.reserve(shown().size() + 1);
  int top = 0;
  for (const int item : shown()) {
    _tops.push_back(top);
    top += itemHeight(item, width);
  }
  _tops.push_back(top);
  return _tops;
}

int PackConflictList::heightForWidth(int width) const { return tops(width).back(); }

bool PackConflictList::measureAhead(int width, int count) {
  // Progress counts for one width only, so another width starts from the first item.
  if (width != _aheadWidth) {
    _aheadWidth = width;
    _measuredAhead = 0;
  }
  const int end = std::min(static_cast<int>(_items.size()), _measuredAhead + count);
  // Called for the cache it fills. Hidden items are measured too, with the choice they have now; a
  // later choice is measured when first needed.
  for (; _measuredAhead < end; ++_measuredAhead) itemHeight(_measuredAhead, width);
  return _measuredAhead == static_cast<int>(_items.size());
}

QSize PackConflictList::sizeHint() const { return {_choiceWidth * 2, heightForWidth(_choiceWidth * 2)}; }

QRect PackConflictList::rowRect(int index) const {
  const std::vector<int>& at = tops(width());
  // A row needs its own top and the next one, so the closing entry is not a row and gives an empty
  // rectangle like any index out of range.
  if (index < 0 || index + 1 >= static_cast<int>(at.size())) return {};
  return QRect(0, at[index], width(), at[index + 1] - at[index]);
}

QRect PackConflictList::choiceRect(int index) const {
  const QRect row = rowRect(index);
  if (row.isNull()) return {};
  const int height = BrindleSelectStyle::standard().filledHeight;
  // Centred on the name's line, not on the whole row, which also holds the caption.
  const int top = row.top() + packConflictPadding + (_lineHeight - height) / 2;
  // QRect::right() is the last column inside, hence the 1: in a list 400 wide, a choice of 150
  // starts at 250.
  return QRect(row.right() + 1 - _choiceWidth, top, _choiceWidth, height);
}

PackPaintedRows::RowText PackConflictList::rowText(int index) const {
  const Item& item = _items[shown()[index]];
  return RowText{.name = item.conflict.name,
                 .value = conflictChoiceLabel(item.choice),
                 .description = conflictChoiceCaption(item.conflict, item.choice),
                 .checked = std::nullopt};
}

// Only the choice field reacts, so hovering or pressing the name or the caption does nothing.
bool PackConflictList::rowPressable(int index, const QPoint& at) const { return choiceRect(index).contains(at); }

void PackConflictList::openChoices(int index) {
  if (!_onChosen || index < 0 || index >= shownCount()) return;
  // The row turns its chevron while the menu is open; the item is what a pick applies to.
  _menuRow = index;
  _menuItem = shown()[index];
  // The menu takes its width from the anchor, so the anchor has to be in place before it opens.
  _anchor->setGeometry(choiceRect(index));
  _menu->open();
  update();
}

void PackConflictList::pick(int item, ConflictChoice choice) {
  // Picking the choice already shown is not reported.
  if (!_onChosen || _items[item].choice == choice) return;
  // Shown at once; the owner's next rows win.
  _items[item].choice = choice;
  // The new caption may need another number of lines, so the offsets are dropped; a hidden item
  // takes no space and needs no layout.
  if (_items[item].shown) {
    _topsWidth = -1;
    updateGeometry();
    update();
  }
  // A copy, so that a handler which replaces itself isn't destroyed while it runs.
  const auto onChosen = _onChosen;
  onChosen(_items[item].conflict.id, choice);
}

void PackConflictList::paintEvent(QPaintEvent* event) {
  if (shownCount() == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TextTheme& text = appTheme().text;
  const BrindleSelectStyle& select = BrindleSelectStyle::standard();
  const bool enabled = isEnabledList();
  const QFontMetricsF nameMetrics(text.bodyMedium.font());
  const QFontMetricsF choiceMetrics(select.text.font());
  const std::vector<int>& at = tops(width());
  const auto first = std::upper_bound(at.begin(), at.end(), event->rect().top());
  // The search finds the first row starting below the area's top, so the one before it holds that
  // top. With tops 0, 60, 134, 194 and an area from 70, it finds 2 and drawing starts at row 1.
  for (int row = std::max(0, static_cast<int>(first - at.begin()) - 1); row < shownCount(); ++row) {
    if (at[row] > event->rect().bottom()) break;
    const Item& item = _items[shown()[row]];
    const QRect area = rowRect(row);
    const QRectF choice(choiceRect(row));
    // The name, elided before the choice.
    const double nameWidth = std::max(0.0, choice.left() - packConflictChoiceGap);
    const QRectF line(0, area.top() + packConflictPadding, nameWidth, _lineHeight);
    painter.setFont(text.bodyMedium.font());
    painter.setPen(text.bodyMedium.color);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(item.conflict.name, Qt::ElideRight, nameWidth));
    // The choice, as the kit's filled select draws it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(select.fill);
    painter.drawRoundedRect(choice, select.radius, select.radius);
    if (enabled && row == hovered()) {
      painter.setBrush(palette::hover);
      painter.drawRoundedRect(choice, select.radius, select.radius);
    }
    // These 10 and 6 are the 16 added to the choice's width in the constructor; changing one
    // without the other would elide the widest label.
    const QRectF inside = choice.adjusted(10, 0, -6, 0);
    const double room = std::max(0.0, inside.width() - select.chevronGap - select.chevronSize);
    const QString label = choiceMetrics.elidedText(conflictChoiceLabel(item.choice), Qt::ElideRight, room);
    // The chevron follows the label directly, so its place depends on the text and not on the
    // field's right end.
    const double labelWidth = std::min(room, choiceMetrics.horizontalAdvance(label));
    painter.setFont(select.text.font());
    painter.setPen(enabled ? select.content : select.disabled);
    painter.drawText(QRectF(inside.left(), inside.top(), labelWidth + 1, inside.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    const double size = select.chevronSize;
    painter.save();
    // The origin moves to the chevron's middle, so that the half turn below keeps it in place.
    painter.translate(inside.left() + labelWidth + select.chevronGap + size / 2, inside.center().y());
    if (row == _menuRow) painter.rotate(180);
    paintIcon(painter, icons::selectChevron, QRectF(-size / 2, -size / 2, size, size),
              enabled ? select.chevron : select.disabled);
    painter.restore();
    if (showsCurrent() && row == current()) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(palette::primary, 1.5));
      painter.drawRoundedRect(choice.adjusted(0.75, 0.75, -0.75, -0.75), select.radius, select.radius);
    }
    // The caption under them, wrapped over the whole row.
    const double captionTop = area.top() + packConflictPadding + _lineHeight + packConflictGap;
    painter.setFont(text.bodySmall.font());
    painter.setPen(palette::secondary);
    // Wrapped over the full row width, as itemHeight measured it, so the text fits the height
    // reserved for it.
    painter.drawText(QRectF(0, captionTop, area.width(), area.bottom() + 1 - captionTop), Qt::TextWordWrap,
                     conflictChoiceCaption(item.conflict, item.choice));
  }
}

void PackConflictList::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int row = rowAt(at.y());
  // A press outside the choice goes to the base class and neither moves the current row nor takes
  // the focus.
  if (event->button() != Qt::LeftButton || row < 0 || !_onChosen || !rowPressable(row, at)) {
    return QWidget::mousePressEvent(event);
  }
  event->accept();
  setFocus(Qt::MouseFocusReason);
  setCurrent(row);
  // A second press on an open choice closes it, as the select does.
  if (_menu->isOpen() && !_menu->isClosing() && _menuRow == row) return _menu->close();
  openChoices(row);
}

void PackConflictList::keyPressEvent(QKeyEvent* event) {
  // Handled before the base class, which passes on any key with Alt. In an empty list openChoices
  // finds the index out of range and does nothing.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier && isEnabledList()) {
    event->accept();
    return openChoices(current());
  }
  PackPaintedRows::keyPressEvent(event);
}

void PackConflictList::resizeEvent(QResizeEvent* event) {
  PackPaintedRows::resizeEvent(event);
  // The menu stood beside a choice that has moved.
  if (_menu->isOpen()) _menu->close();
}

void PackConflictList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Both caches hold sizes measured with the old font, and their keys know nothing of fonts, so
    // stale heights would otherwise be found again.
    _heights.clear();
    _topsWidth = -1;
  }
  PackPaintedRows::changeEvent(event);
}

}  // namespace app
