/*
 * Holds the menu's entries and decides which are shown, where each row lies, which one is
 * highlighted and what a key does. `refilter()` derives `_shown` (indexes into the entries) and
 * `_tops` (row edges) from the filter text; the highlight and the other row indexes count
 * positions in `_shown`, so they hold only until the next refilter. Keys reach `handleKey()` from
 * the list itself or, through the event filter, from the filter field. Picks and dismissals leave
 * through the callbacks in `_options`. `settle()` must run once the list is visible, to take the
 * focus and bring the first highlight into view.
 */
#include "vtt_app/ui/brindle_menu_list.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_list_accessible.h"
#include "vtt_app/ui/brindle_menu_rows.h"

namespace app {

BrindleMenuList::BrindleMenuList(Options options, const BrindleMenuStyle& style)
    : _options(std::move(options)), _style(style) {
  BrindleMenuListAccessible::install();
  setFocusPolicy(Qt::StrongFocus);
  const auto items =
      std::ranges::count_if(_options.entries, [](const BrindleMenuEntry& e) { return brindleMenuItemOf(e); });
  // Headings and dividers don't count, and exactly `filteredAbove` items still get no field. The
  // choice is made once, so the field stays however few rows match.
  _filtered = items > _style.filteredAbove;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (_filtered) buildFilter();
  _rows = new BrindleMenuRows(this);
  column->addWidget(_rows, 1);
  _typeAheadTimer = new QTimer(this);
  _typeAheadTimer->setSingleShot(true);
  connect(_typeAheadTimer, &QTimer::timeout, this, [this] { _typed.clear(); });
  // `refilter()` resets the highlight and fills `_shown`, so the first highlight has to be chosen
  // after it.
  refilter();
  highlightFirst();
}

// The filter field over a line, at the top of the list.
void BrindleMenuList::buildFilter() {
  auto* bar = new QWidget;
  bar->setFixedHeight(_style.filterHeight);
  auto* barLayout = new QVBoxLayout(bar);
  barLayout->setContentsMargins(_style.filterPadding);
  _filter = new QLineEdit;
  _filter->setPlaceholderText(QStringLiteral("Filter"));
  _filter->setFont(_style.filter.font());
  _filter->addAction(brindleIcon(icons::search, _style.filterGlyph), QLineEdit::LeadingPosition);
  // Lets the list see the field's keys first, so the arrows, Enter, Esc and Tab work while the
  // user types.
  _filter->installEventFilter(this);
  barLayout->addWidget(_filter);
  // The bar is made without a parent; adding it to the list's layout makes the list its owner.
  layout()->addWidget(bar);
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette colours = line->palette();
  colours.setColor(QPalette::Window, _style.border);
  line->setPalette(colours);
  layout()->addWidget(line);
  connect(_filter, &QLineEdit::textChanged, this, [this] {
    refilter();
    // The refilter dropped the highlight, so the first enabled match gets it and Enter can pick at
    // once. The result is a position in `_shown`: if the first match is disabled and the second is
    // not, it is 1.
    const auto first = std::find_if(_shown.begin(), _shown.end(), [this](std::size_t i) {
      const BrindleMenuItem* item = brindleMenuItemOf(_options.entries[i]);
      return item && item->enabled;
    });
    setHighlight(first == _shown.end() ? std::nullopt
                                       : std::optional<std::size_t>(static_cast<std::size_t>(first - _shown.begin())),
                 BrindleMenuHighlight::keyboard);
    _rows->scrollTo(0);
  });
}

// The first highlight: the checked item, else on a keyboard opening the first enabled one.
void BrindleMenuList::highlightFirst() {
  if (_options.isChecked) {
    for (std::size_t i = 0; i < _shown.size(); ++i) {
      const BrindleMenuItem* item = brindleMenuItemOf(shownEntry(i));
      if (item && _options.isChecked(item->value)) {
        // Set directly rather than through `setHighlight()`: the list is still being constructed,
        // and `settle()` reveals and announces the row later.
        _highlight = i;
        _highlightKind = _options.fromKeyboard ? BrindleMenuHighlight::keyboard : BrindleMenuHighlight::pointer;
        break;
      }
    }
  } else if (_options.fromKeyboard) {
    for (std::size_t i = 0; i < _shown.size(); ++i) {
      if (isEnabledItem(i)) {
        _highlight = i;
        _highlightKind = BrindleMenuHighlight::keyboard;
        break;
      }
    }
  }
}

BrindleMenuList::~BrindleMenuList() = default;

void BrindleMenuList::refilter() {
  const QString needle = _filter ? _filter->text().trimmed().toLower() : QString();
  _shown.clear();
  for (std::size_t i = 0; i < _options.entries.size(); ++i) {
    // Text of spaces alone trims to nothing and shows the whole menu. Any other text leaves out
    // headings and dividers, which only items can match. Indexes are added in rising order, which
    // `shownIndexOf()` relies on.
    if (needle.isEmpty()) {
      _shown.push_back(i);
    } else if (const BrindleMenuItem* item = brindleMenuItemOf(_options.entries[i]);
               item && item->label.toLower().contains(needle)) {
      _shown.push_back(i);
    }
  }
  // Running sums with one more element than `_shown`: row i spans `_tops[i]` to `_tops[i + 1]`.
  // With a padding of p, two plain items of 32 give p, p + 32, p + 64.
  _tops.assign(1, _style.listPadding);
  for (std::size_t index : _shown) _tops.push_back(_tops.back() + entryHeight(_options.entries[index]));
  _checkColumn = showsCheckColumn();
  // The old position may now mean another row or none.
  _highlight.reset();
  if (_rows) {
    _rows->refresh();
    if (QAccessible::isActive()) {
      QAccessibleEvent event(_rows, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&event);
    }
  }
}

bool BrindleMenuList::showsCheckColumn() const {
  for (std::size_t index : _shown) {
    const BrindleMenuItem* item = brindleMenuItemOf(_options.entries[index]);
    // An item with `checked` set to false still calls for the column, and one such item is enough
    // for the whole menu.
    if (item && (item->checked.has_value() || holds(item->value))) return true;
  }
  return false;
}

int BrindleMenuList::entryHeight(const BrindleMenuEntry& entry) const {
  if (const BrindleMenuItem* item = brindleMenuItemOf(entry))
    return _options.itemHeight + (item->detail.isEmpty() ? 0 : _style.detailHeight);
  if (std::holds_alternative<BrindleMenuHeading>(entry)) return _style.headingHeight;
  return _style.dividerHeight;
}

bool BrindleMenuList::isEnabledItem(std::size_t shownIndex) const {
  if (shownIndex >= _shown.size()) return false;
  const BrindleMenuItem* item = brindleMenuItemOf(shownEntry(shownIndex));
  return item && item->enabled;
}

// Sums the heights of all entries whatever the filter shows. The anchor uses this to place the
// menu, and takes the real height from `rowsHeight()`.
int BrindleMenuList::estimatedHeight() const {
  int height = _filtered ? _style.filterHeight + 10 : 10;
  for (const BrindleMenuEntry& entry : _options.entries) height += entryHeight(entry);
  return height;
}

int BrindleMenuList::contentWidth() const {
  const QFontMetricsF item(_style.item.font());
  const QFontMetricsF heading(_style.heading.font());
  const QFontMetricsF detail(_style.detail.font());
  const bool checks = _checkColumn;
  double widest = 0;
  // Goes through all entries rather than `_shown`, so labels hidden by the filter still count
  // towards the width.
  for (const BrindleMenuEntry& entry : _options.entries) {
    if (const BrindleMenuItem* it = brindleMenuItemOf(entry)) {
      const double lead = checks ? _style.checkLead + _style.checkColumn : _style.textLead;
      const double icon = it->icon ? _style.iconSize + _style.iconGap : 0;
      const double label = it->outline.titled ? QFontMetricsF(_style.titledItem.font()).horizontalAdvance(it->label)
                                              : item.horizontalAdvance(it->label);
      // Label and detail sit one above the other, so only the wider counts: a label of 80 with a
      // detail of 120 adds 120.
      widest = std::max(widest, 2 * _style.rowInset + lead + icon + it->outline.indent +
                                    std::max(label, detail.horizontalAdvance(it->detail)) + _style.textTrail);
    } else if (const auto* h = std::get_if<BrindleMenuHeading>(&entry)) {
      const QMargins padding = _style.headingPadding;
      widest = std::max(widest, padding.left() + padding.right() + heading.horizontalAdvance(h->label));
    }
  }
  return static_cast<int>(std::ceil(widest)) + 2;
}

QSize BrindleMenuList::sizeHint() const {
  const int filter = _filtered ? _style.filterHeight + 1 : 0;
  const int rows = _rows->contentHeight();
  // The inner `std::max` keeps the filter field whole when `maxHeight` is smaller than it. Without
  // a field, rows of 500 under a `maxHeight` of 300 give 298.
  return QSize(contentWidth(), std::min(filter + rows, std::max(filter, _options.maxHeight - 2)));
}

std::optional<BrindleMenuHighlight> BrindleMenuList::highlightKind() const {
  if (!_highlight) return std::nullopt;
  return _highlightKind;
}

QString BrindleMenuList::highlightedLabel() const {
  if (!_highlight || *_highlight >= _shown.size()) return {};
  const BrindleMenuItem* item = brindleMenuItemOf(shownEntry(*_highlight));
  return item ? item->label : QString();
}

void BrindleMenuList::settle() {
  if (!isVisible()) return;
  // The focus is taken before the announcement below, which is skipped while neither the list nor
  // its field has it.
  if (_filter) {
    _filter->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
  if (_highlight) reveal(*_highlight, true);
  announceHighlight();
}

void BrindleMenuList::setHighlight(std::optional<std::size_t> index, BrindleMenuHighlight kind) {
  _highlight = index;
  _highlightKind = kind;
  _rows->viewport()->update();
  // Only keyboard moves: a pointer passing over the rows moves no reader's focus.
  if (kind == BrindleMenuHighlight::keyboard) announceHighlight();
}

void BrindleMenuList::reveal(std::size_t index, bool centre) {
  // `_tops` has one element more than there are rows, so this turns away an index past the last
  // row.
  if (index + 1 >= _tops.size()) return;
  BrindleMenuRows* rows = _rows;
  const int viewport = rows->viewport()->height();
  const int top = _tops[index];
  const int bottom = _tops[index + 1];
  if (centre) {
    // Puts an item's height in the middle: with a viewport of 300, an item height of 32 and a top
    // of 500, the offset asked for is 500 - 134 = 366.
    rows->scrollTo(top - (viewport - _options.itemHeight) / 2);
  } else if (top < rows->offset()) {
    // The padding is taken off so that revealing the first row, whose top is exactly the padding,
    // scrolls right back to 0.
    rows->scrollTo(top - _style.listPadding);
  } else if (bottom > rows->offset() + viewport) {
    rows->scrollTo(bottom + _style.listPadding - viewport);
  }
}

void BrindleMenuList::move(int direction) {
  const int count = static_cast<int>(_shown.size());
  // Signed on purpose: going up from row 0 gives -1 and ends the loop, where an unsigned index
  // would wrap. With no highlight, down starts at the first row and up at the last.
  int i = _highlight ? static_cast<int>(*_highlight) + direction : (direction > 0 ? 0 : count - 1);
  // Steps over headings, dividers and disabled items. It doesn't wrap round, so with nothing
  // further on the highlight stays where it is.
  for (; i >= 0 && i < count; i += direction) {
    if (isEnabledItem(static_cast<std::size_t>(i))) {
      setHighlight(static_cast<std::size_t>(i), BrindleMenuHighlight::keyboard);
      reveal(static_cast<std::size_t>(i), false);
      return;
    }
  }
}

void BrindleMenuList::moveTo(bool first) {
  // Without a highlight `move()` starts from an end of the list: going down finds the first
  // enabled item, going up the last.
  _highlight.reset();
  move(first ? 1 : -1);
}

void BrindleMenuList::pickHighlighted() {
  if (_highlight) pickShown(*_highlight);
}

void BrindleMenuList::typeAhead(const QString& text) {
  // Each key restarts the timer, so the typed text is cleared only after a pause of
  // `typeAheadReset`.
  _typeAheadTimer->start(_style.typeAheadReset);
  _typed += text.toLower();
  // Relies on `text` not being empty, which `typeAheadKey()` ensures. Repeating a letter steps
  // through the labels that start with it: "rr" looks for "r" again from the row after the
  // highlight, while "re" looks for the whole prefix from the top.
  const bool oneLetter = std::all_of(_typed.begin(), _typed.end(), [this](QChar c) { return c == _typed.front(); });
  const QString needle = oneLetter ? QString(_typed.front()) : _typed;
  const std::size_t count = _shown.size();
  if (count == 0) return;
  const std::size_t start = oneLetter && _highlight ? *_highlight + 1 : 0;
  for (std::size_t step = 0; step < count; ++step) {
    // Wraps round: with 5 rows and row 3 highlighted, a single letter tries 4, 0, 1, 2 and then 3
    // itself.
    const std::size_t i = (start + step) % count;
    const BrindleMenuItem* item = brindleMenuItemOf(shownEntry(i));
    if (item && item->enabled && item->label.toLower().startsWith(needle)) {
      setHighlight(i, BrindleMenuHighlight::keyboard);
      reveal(i, false);
      return;
    }
  }
}

bool BrindleMenuList::handleKey(QKeyEvent* event, bool fromFilter) {
  // Keys on the numeric pad carry this modifier, and would otherwise count as modified and miss
  // the bindings.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  // The bindings want no modifier at all; type-ahead takes a capital typed with Shift too.
  if (held & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  // Backtab is Tab with Shift held, and closes the menu as Tab does.
  const bool backtab = event->key() == Qt::Key_Backtab && held == Qt::ShiftModifier;
  if (held != Qt::NoModifier && !backtab) return typeAheadKey(event);
  switch (event->key()) {
    case Qt::Key_Down:
      move(1);
      return true;
    case Qt::Key_Up:
      move(-1);
      return true;
    case Qt::Key_Home:
      // In the filter field Home and End belong to the text cursor.
      if (fromFilter) return false;
      moveTo(true);
      return true;
    case Qt::Key_End:
      if (fromFilter) return false;
      moveTo(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      pickHighlighted();
      return true;
    case Qt::Key_Space:
      // With a filter field a space is text to search for, not a pick.
      if (_filtered) return false;
      pickHighlighted();
      return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (_options.onDismiss) _options.onDismiss();
      return true;
    default:
      break;
  }
  return typeAheadKey(event);
}

bool BrindleMenuList::typeAheadKey(QKeyEvent* event) {
  if (_filtered) return false;
  const QString text = event->text();
  // Turns away control characters and the space: Enter and Esc carry text too, with codes 13 and
  // 27.
  if (text.isEmpty() || text.front().unicode() <= 32) return false;
  typeAhead(text);
  return true;
}

bool BrindleMenuList::event(QEvent* event) {
  // Tab and Backtab close the menu instead of moving the focus on.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // `QWidget::event()` would use Tab to move the focus before `keyPressEvent()` saw it, so it is
    // caught here. With Control held `handleKey()` declines, and the base gets the key.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleKey(key, false)) {
      key->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void BrindleMenuList::keyPressEvent(QKeyEvent* event) {
  // Control and Meta keep their shortcuts; everything else that the list knows is its own.
  if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0 && handleKey(event, false)) {
    event->accept();
    return;
  }
  // The base ignores the key, which lets it travel on to the parent widget.
  QWidget::keyPressEvent(event);
}

bool BrindleMenuList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _filter && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // True keeps the key from the field; whatever the list declines, such as letters, is typed as
    // usual.
    if (handleKey(key, true)) {
      key->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QAbstractScrollArea* BrindleMenuList::rows() const { return _rows; }

int BrindleMenuList::rowsHeight() const { return _rows->contentHeight(); }

std::optional<std::size_t> BrindleMenuList::shownIndexOf(std::size_t entry) const {
  // A binary search that works because `_shown` is in rising order. With 2, 5, 9 shown, entry 5
  // gives 1, while entry 4 lands on 5, differs and gives none.
  const auto it = std::lower_bound(_shown.begin(), _shown.end(), entry);
  if (it == _shown.end() || *it != entry) return std::nullopt;
  return static_cast<std::size_t>(it - _shown.begin());
}

void BrindleMenuList::highlightByPointer(std::size_t index) {
  // Moves within the highlighted row cause no repaint, but a row highlighted by keyboard still
  // changes to a pointer highlight.
  if (_highlight != index || _highlightKind != BrindleMenuHighlight::pointer)
    setHighlight(index, BrindleMenuHighlight::pointer);
}

void BrindleMenuList::pickShown(std::size_t index) {
  // Keyboard picks pass through this check too, so a disabled item, a heading or an index out of
  // range never reaches `onPick`.
  if (!isEnabledItem(index)) return;
  const BrindleMenuItem* item = brindleMenuItemOf(shownEntry(index));
  if (item && _options.onPick) _options.onPick(item->value);
}

void BrindleMenuList::announceHighlight() {
  if (!QAccessible::isActive() || !_highlight || !isEnabledItem(*_highlight) || !hasMenuFocus()) return;
  auto* rows = dynamic_cast<BrindleMenuListAccessible*>(QAccessible::queryAccessibleInterface(_rows));
  if (!rows) return;
  // The accessible children are looked up by position in `_shown`. The row is reported as focused
  // although the real focus stays on the list or its field.
  if (QAccessibleInterface* row = rows->child(static_cast<int>(*_highlight))) {
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

// While the user types, the field has the focus and the list's own `hasFocus()` is false.
bool BrindleMenuList::hasMenuFocus() const { return hasFocus() || (_filter && _filter->hasFocus()); }

}  // namespace app
