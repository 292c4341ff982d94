/*
 * Shows a quick group as a scrolling list of rows that typing filters. A new group, filter,
 * popover or share goes through rebuild(), which filters the sections into _shown, replaces the
 * headings and rows, fits the height and lays everything out. _headings has one entry per shown
 * section, while _rows runs on through all of them, and the highlight is an index into _rows. The
 * list keeps the keyboard focus; keys and pointer presses meet in pressRow() and rollDamage(). An
 * action may rebuild or close the list, so what it needs is copied before it runs.
 */
#include "vtt_app/tabletop/tokens/quick_list.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/tabletop/tokens/quick_hover_card.h"
#include "vtt_app/tabletop/tokens/quick_pips_view.h"
#include "vtt_app/tabletop/tokens/see_through_scroll.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_menu_surface.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

int quickTextWidth(const QString& text, const TextStyle& style) {
  // Rounded up, so a text of 40.2 px gets 41 and is not elided for want of a fraction.
  return static_cast<int>(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(text)));
}

void paintQuickText(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
                    const QColor& colour) {
  painter.setFont(style.font());
  painter.setPen(colour);
  const QString shown = QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, box.width());
  painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// The toolkit's tooltip after the pointer rests on a widget for a while, timed on the given clock.
class QuickTooltip : public QObject {
 public:
  // A child of the widget it watches, so callers can create one and keep no pointer to it.
  QuickTooltip(QWidget* widget, QString text, int delay, std::shared_ptr<platform::Clock> clock)
      : QObject(widget), _widget(widget), _text(std::move(text)), _delay(delay), _clock(std::move(clock)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Enter) {
      _pending = _clock->singleShot(std::chrono::milliseconds(_delay), [this] {
        if (_widget->isVisible()) QToolTip::showText(QCursor::pos(), _text, _widget);
      });
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
      // Leaving before the delay is over drops the waiting tooltip. One already on screen is
      // hidden only if it shows this text, so another widget's tooltip stays.
      _pending = {};
      if (QToolTip::isVisible() && QToolTip::text() == _text) QToolTip::hideText();
    }
    return false;
  }

 private:
  QWidget* _widget;
  QString _text;
  int _delay;
  std::shared_ptr<platform::Clock> _clock;
  platform::Timer _pending;
};

class QuickListHeading : public QWidget {
 public:
  QuickListHeading(const QuickItemSection& section, int index, const QuickListStyle& style, QWidget* parent)
      : QWidget(parent), _style(style) {
    setObjectName(QStringLiteral("quick-section-%1").arg(index));
    _text = section.title.value_or(QString());
    if (section.pipLabel) _text += QStringLiteral(" · ") + *section.pipLabel;
    // The spoken name uses the hint where the painted text uses the short label: "2nd level · 3rd"
    // on screen is read as "2nd level, 3 of 3 slots left". Reading the title here relies on
    // rebuild() making headings only for titled sections.
    setAccessibleName(section.pipHint ? *section.title + QStringLiteral(", ") + *section.pipHint
                                      : section.title.value_or(QString()));
    markAsHeading(this);
    if (section.pips) _pips = new QuickPipsView(*section.pips, _style.headingText, false, this);
    setFixedHeight(_style.headingHeight);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (!_pips) return;
    const QSize pips = _pips->sizeHint();
    // The pips follow the text but stop at the right padding. With a width of 300, padding 12 and
    // pips 40 wide, a text of 100 ends at 112 and the pips start at 120; a text of 400 is held to
    // 300 - 12 - 40 - 8 = 240, and the pips run from 248 to 288.
    const int textEnd = std::min(_style.sidePadding + quickTextWidth(_text, _style.headingText),
                                 width() - _style.sidePadding - pips.width() - 8);
    _pips->setGeometry(textEnd + 8, (height() - pips.height()) / 2, pips.width(), pips.height());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), _style.heading);
    // Must take off the same room as resizeEvent() does, or a long title would run under the pips.
    const int pipsRoom = _pips ? _pips->sizeHint().width() + 8 : 0;
    paintQuickText(painter, QRectF(_style.sidePadding, 0, width() - 2 * _style.sidePadding - pipsRoom, height()),
                   _text, _style.headingText, _style.muted);
  }

 private:
  // A reference, so the style has to outlive the heading; the list passes its own.
  const QuickListStyle& _style;
  QString _text;
  QuickPipsView* _pips = nullptr;
};

// A thin upright line between a row's name and its damage button.
class QuickListDivider : public QWidget {
 public:
  QuickListDivider(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) { setFixedSize(1, 16); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

 private:
  QColor _colour;
};

}  // namespace

// The filter as typed, above the rows.
class QuickListFilterLine : public BrindlePress {
 public:
  QuickListFilterLine(const QuickListStyle& style, QWidget* parent) : BrindlePress(parent), _style(style) {
    setObjectName(QStringLiteral("quick-list-filter"));
    setFixedHeight(_style.filterHeight);
    setFilter({});
  }

  // Besides repainting, this tells assistive technology that the value changed, because the focus
  // stays on the list and the line itself receives no keys.
  void setFilter(const QString& filter) {
    _filter = filter;
    setSemantics(BrindleSemantics{.label = QStringLiteral("Filter"), .button = false, .value = filter});
    QAccessibleValueChangeEvent announce(this, filter);
    QAccessible::updateAccessibility(&announce);
    update();
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState&) override {
    // The lowest pixel row is the divider, which is why the glyph and the text are centred in
    // height() - 1.
    painter.fillRect(QRect(0, height() - 1, width(), 1), _style.divider);
    const double glyph = 16;
    paintIcon(painter, icons::search, QRectF(_style.sidePadding, (height() - 1 - glyph) / 2, glyph, glyph),
              _style.muted);
    const double x = _style.sidePadding + glyph + 8;
    paintQuickText(painter, QRectF(x, 0, width() - x - _style.sidePadding, height() - 1), _filter, _style.label,
                   _style.text);
  }

 private:
  const QuickListStyle& _style;
  QString _filter;
};

const QuickListStyle& QuickListStyle::standard() {
  // Built on the first call from the theme as it stands then, and reused afterwards.
  static const QuickListStyle style{.heading = palette::surfaceContainerHigh,
                                    .divider = palette::outlineVariant,
                                    .text = palette::onSurface,
                                    .muted = palette::secondary,
                                    .glyph = palette::secondary,
                                    .keyboardHighlight = palette::focus,
                                    .pointerHighlight = palette::hover,
                                    .headingText = appTheme().text.bodySmall.withColor(palette::secondary),
                                    .label = appTheme().text.bodyMedium,
                                    .detail = appTheme().text.bodyMedium,
                                    .wash = BrindleWashStyle::standard()};
  return style;
}

// Measures the whole group and counts the filter line even when nothing is typed, unlike
// shownHeight(), so the room reserved for the full list also covers the line that typing brings
// in.
int QuickList::heightOf(const QuickItemGroup& group, const QuickListStyle& style) {
  int content = 2 * style.pad;
  for (const QuickItemSection& section : group.sections()) {
    if (section.title) content += style.headingHeight;
    content += style.rowHeight * static_cast<int>(section.items.size());
  }
  return std::min(content + style.filterHeight, style.maxHeight);
}

// Takes the widest heading or row of the unfiltered group, so the width does not jump while the
// user types. A label of 100 with a detail of 30 and a damage button comes to 100 + 32 + 30 + 8 +
// 29 + 36 = 235, then 237 with the final 2, before the style's limits apply.
int QuickList::widthOf(const QuickItemGroup& group, const QuickListStyle& style) {
  int widest = 0;
  for (const QuickItemSection& section : group.sections()) {
    if (section.title) {
      int width = quickTextWidth(*section.title, style.headingText) + 24;
      if (section.pipLabel) width += quickTextWidth(QStringLiteral(" · ") + *section.pipLabel, style.headingText);
      if (section.pips) width += QuickPipsView::widthOf(*section.pips, style.headingText) + 8;
      widest = std::max(widest, width);
    }
    for (const QuickItem& item : section.items) {
      int width = quickTextWidth(item.label, style.label) + 32;
      if (item.detail) width += quickTextWidth(*item.detail, style.detail) + 8;
      if (item.uses) width += QuickPipsView::widthOf(*item.uses, style.detail) + 8;
      if (!item.damages.empty()) width += 29;
      widest = std::max(widest, width + 36);
    }
  }
  return std::clamp(widest + 2, style.minWidth, style.maxWidth);
}

QuickList::QuickList(QuickItemGroup group, BrindleAnchoredSurface* popover, QWidget* context,
                     std::shared_ptr<platform::Clock> clock, const QuickListStyle& style)
    : _style(style),
      _group(std::move(group)),
      _popover(popover),
      _context(context),
      _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  _filterLine = new QuickListFilterLine(_style, this);
  _filterLine->hide();
  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area must not take the focus, or keys would go to it instead of the list.
  _scroll->setFocusPolicy(Qt::NoFocus);
  _content = new QWidget;
  _scroll->setWidget(_content);
  showThroughScrollArea(*_scroll);
  // Scrolling moves the rows away from their cards, so open cards go, and the headings are placed
  // anew for the new offset.
  connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    pinHeadings();
    hideCards();
  });
  // Comes last because it uses the filter line, the scroll area and the content widget made above.
  rebuild();
}

QuickList::~QuickList() = default;

void QuickList::setGroup(QuickItemGroup group) {
  // A group that shares its sections with the present one has the same rows, so the list keeps its
  // widgets and any open card.
  if (group.isSameAs(_group) && group.label() == _group.label()) return;
  _group = std::move(group);
  // The width is measured once for each group; clearing it makes rebuild() measure again. The
  // filter stays as typed.
  _width.reset();
  rebuild();
}

void QuickList::setPopover(BrindleAnchoredSurface* popover) {
  _popover = popover;
  rebuild();  // the rows' cards join the popover's tap region
}

// Clears the fields directly instead of calling setFilter(), which returns early when the filter
// is already empty and would then skip the rebuild.
void QuickList::reopen() {
  _filter.clear();
  _highlight.reset();
  _keyboardHighlight = false;
  rebuild();
  _scroll->verticalScrollBar()->setValue(0);
}

void QuickList::setFilter(const QString& filter) {
  if (filter == _filter) return;
  _filter = filter;
  // The rows have to be replaced first, because the highlight below is an index into the new ones.
  rebuild();
  if (!_filter.isEmpty() && !_rows.empty()) {
    // The best row to act on is the first match, so typing a few letters and pressing Enter uses
    // it without an arrow key. It counts as a keyboard highlight and so survives the pointer
    // leaving.
    setHighlight(0, true);
  } else {
    setHighlight(std::nullopt, false);
  }
  _scroll->verticalScrollBar()->setValue(0);
}

// The pointers lead into _shown and are good only until the next rebuild() replaces it.
std::vector<const QuickItem*> QuickList::shownItems() const {
  std::vector<const QuickItem*> items;
  for (const QuickItemSection& section : _shown) {
    for (const QuickItem& item : section.items) items.push_back(&item);
  }
  return items;
}

// Adds up the same pads, headings, rows and empty line as layoutRows(), and the two must stay in
// step, or the list would scroll or leave a gap without need. With a pad of 4, rows of 32 and a
// filter line of 33, two untitled rows need 8 + 64 = 72, or 105 while a filter is set.
int QuickList::shownHeight() const {
  int content = 2 * _style.pad;
  if (_rows.empty()) content += _style.emptyHeight;
  for (const QuickItemSection& section : _shown) {
    if (section.title) content += _style.headingHeight;
    content += _style.rowHeight * static_cast<int>(section.items.size());
  }
  if (!_filter.isEmpty()) content += _style.filterHeight;
  return std::min(content, _style.maxHeight);
}

QSize QuickList::sizeHint() const {
  const int width = _width.value_or(widthOf(_group, _style));
  return {width, shownHeight()};
}

void QuickList::fitHeight() {
  const int wanted = shownHeight();
  // Taken before setFixedHeight() changes height(); afterwards the difference would be lost.
  const int change = wanted - height();
  setFixedHeight(wanted);
  BrindleMenuSurface* surface = _popover ? _popover->surface() : nullptr;
  if (change == 0 || !surface) return;
  // The open panel grows or shrinks away from its anchor.
  QRect resting = surface->restingGeometry();
  if (surface->isAbove()) {
    // If two rows of 32 go, change is -64: a panel above its anchor has its top moved down by 64
    // and keeps its bottom edge, and one below has its bottom moved up.
    resting.setTop(resting.top() - change);
  } else {
    resting.setBottom(resting.bottom() + change);
  }
  surface->setRestingGeometry(resting);
}

// Searches only the rows on show, so an item that the filter has taken out gives null.
QuickListRow* QuickList::rowOf(const QString& itemId) const {
  for (QuickListRow* row : _rows) {
    if (row->item().id == itemId) return row;
  }
  return nullptr;
}

QuickHoverCard* QuickList::cardOf(const QString& itemId) const {
  QuickListRow* row = rowOf(itemId);
  return row ? row->card() : nullptr;
}

// Falls back to the list itself when there is no context or it has been destroyed.
QWidget* QuickList::shareContext() const { return _context ? _context.data() : const_cast<QuickList*>(this); }

void QuickList::rebuild() {
  // Only a new group clears the width, so filtering does not measure again.
  if (!_width) {
    _width = widthOf(_group, _style);
    ++_measures;
    setFixedWidth(*_width);
  }
  _shown = filterQuickSections(_group.sections(), _filter);
  // A share scope that changes its share rebuilds the rows.
  SheetShareScope* scope = SheetShareScope::of(shareContext());
  // The watch moves only when the scope is a different one. Connecting on every rebuild would add
  // a connection each time, and one change would then rebuild the list repeatedly.
  if (scope != _shareScope) {
    disconnect(_shareWatch);
    _shareScope = scope;
    if (scope) _shareWatch = connect(scope, &SheetShareScope::changed, this, [this] { rebuild(); });
  }
  // Rows leave the list at once but are deleted later: the press that asked for this may still be
  // running inside one.
  for (QuickListRow* row : _rows) {
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  // Headings run no action that could ask for a rebuild, so they can go at once. Untitled sections
  // have null here, which delete accepts.
  for (QWidget* heading : _headings) delete heading;
  _rows.clear();
  _headings.clear();
  int index = 0;
  for (std::size_t s = 0; s < _shown.size(); ++s) {
    const QuickItemSection& section = _shown[s];
    // The null entry for an untitled section keeps _headings in step with _shown, and layoutRows()
    // and pinHeadings() index both with the same number.
    _headings.push_back(section.title ? new QuickListHeading(section, static_cast<int>(s), _style, _content) : nullptr);
    // The index runs on from section to section: after a section of two rows, the next one starts
    // at 2.
    for (const QuickItem& item : section.items) _rows.push_back(new QuickListRow(*this, item, index++, _style));
  }
  if (_rows.empty()) {
    _nothingText = QStringLiteral("Nothing matches “") + _filter.trimmed() + QStringLiteral("”.");
    if (!_nothing) {
      // Made once and then kept. The builder reads _nothingText when it paints, so a later filter
      // only has to change the text and ask for an update.
      auto* nothing = new BrindlePress(_content);
      nothing->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState&) {
        paintQuickText(painter, box.adjusted(16, 0, -16, 0), _nothingText, _style.label, _style.muted);
      });
      nothing->setObjectName(QStringLiteral("quick-list-nothing"));
      _nothing = nothing;
    }
    _nothing->setSemantics(BrindleSemantics{.label = _nothingText, .button = false});
    _nothing->update();
  } else if (_nothing) {
    _nothing->hide();
  }
  // With row 5 highlighted and three rows left, the index would point past the end.
  if (_highlight && *_highlight >= static_cast<int>(_rows.size())) _highlight.reset();
  _filterLine->setFilter(_filter);
  _filterLine->setVisible(!_filter.isEmpty());
  // The height comes first, since layoutRows() divides up height(). The layout is called outright
  // because no resize event follows when the size stays the same.
  fitHeight();
  layoutRows();
}

void QuickList::resizeEvent(QResizeEvent*) { layoutRows(); }

void QuickList::layoutRows() {
  const int top = _filter.isEmpty() ? 0 : _style.filterHeight;
  _filterLine->setGeometry(0, 0, width(), _style.filterHeight);
  _scroll->setGeometry(0, top, width(), std::max(0, height() - top));
  int contentHeight = 2 * _style.pad + (_rows.empty() ? _style.emptyHeight : 0);
  for (const QuickItemSection& section : _shown) {
    contentHeight += (section.title ? _style.headingHeight : 0) + _style.rowHeight * static_cast<int>(section.items.size());
  }
  // The viewport's own width is not laid out yet while the list is hidden.
  const bool scrolls = contentHeight > _scroll->height();
  // Rows give up the width of the scroll bar only when there is one, so the buttons at their right
  // end are not hidden under it.
  const int inner = width() - (scrolls ? _scroll->verticalScrollBar()->sizeHint().width() : 0);
  int y = _style.pad;
  std::size_t row = 0;
  for (std::size_t s = 0; s < _shown.size(); ++s) {
    if (QWidget* heading = _headings[s]) {
      heading->setGeometry(0, y, inner, _style.headingHeight);
      y += _style.headingHeight;
    }
    for (std::size_t i = 0; i < _shown[s].items.size(); ++i, ++row) {
      // The row counter is not reset between sections, matching the order in which rebuild()
      // filled _rows.
      _rows[row]->setGeometry(0, y, inner, _style.rowHeight);
      _rows[row]->show();
      y += _style.rowHeight;
    }
  }
  if (_nothing && _rows.empty()) {
    _nothing->setGeometry(0, y, inner, _style.emptyHeight);
    _nothing->show();
    y += _style.emptyHeight;
  }
  _content->setFixedSize(inner, y + _style.pad);
  for (QWidget* heading : _headings) {
    if (heading) heading->show();
  }
  // The headings were just put at their natural places, so a list that is already scrolled needs
  // them pinned again.
  pinHeadings();
}

void QuickList::pinHeadings() {
  // A heading stays at the top of the view while rows of its section lie under it.
  const int offset = _scroll->verticalScrollBar()->value();
  int y = _style.pad;
  for (std::size_t s = 0; s < _shown.size(); ++s) {
    const int height = _shown[s].title ? _style.headingHeight : 0;
    const int end = y + height + _style.rowHeight * static_cast<int>(_shown[s].items.size());
    if (QWidget* heading = _headings[s]) {
      // The heading follows the offset within its own section. With a pad of 4, a heading of 24
      // and three rows of 32, the section runs from 4 to 124: at offset 0 the heading sits at 4,
      // at 50 it sits at 50, and at 110 it stops at 100 and is pushed out by the next section.
      heading->move(0, std::clamp(offset, y, std::max(y, end - height)));
      // Rows slide beneath the heading, so it has to be above them in the stacking order.
      heading->raise();
    }
    y = end;
  }
}

// Hiding also drops a card that is still waiting for its delay.
void QuickList::hideCards() {
  for (QuickListRow* row : _rows) {
    if (row->card()) row->card()->hide();
  }
}

// Repaints just the row that loses the highlight and the one that gains it. A new index must lie
// within _rows; it is not checked here.
void QuickList::setHighlight(std::optional<int> index, bool keyboard) {
  if (index == _highlight && keyboard == _keyboardHighlight) return;
  const std::optional<int> before = _highlight;
  _highlight = index;
  // Without a highlighted row there is no keyboard highlight either.
  _keyboardHighlight = index && keyboard;
  if (before && *before < static_cast<int>(_rows.size())) _rows[*before]->update();
  if (_highlight) _rows[*_highlight]->update();
}

// The pointer also takes over a row that the keys had highlighted, which changes its colour and
// lets leaveEvent() clear it.
void QuickList::highlightByPointer(int index) {
  if (_highlight == index && !_keyboardHighlight) return;
  setHighlight(index, false);
}

void QuickList::leaveEvent(QEvent* event) {
  // A highlight set by the keys stays when the pointer leaves, so Enter still has its row.
  if (_highlight && !_keyboardHighlight) setHighlight(std::nullopt, false);
  QWidget::leaveEvent(event);
}

void QuickList::moveHighlight(int to) {
  if (_rows.empty()) return;
  // Stops at the ends rather than wrapping: with five rows, Down on row 4 asks for 5 and gets 4.
  // The empty list returned above because the bounds would be 0 and -1.
  const int index = std::clamp(to, 0, static_cast<int>(_rows.size()) - 1);
  setHighlight(index, true);
  scrollToRow(index);
}

// Finds the row's top by adding up sections, then scrolls by the least that shows it. With a pad
// of 4, a heading of 24 and rows of 32, row 5 starts at 188 and ends at 220, so a viewport of 150
// at offset 0 moves to 70.
void QuickList::scrollToRow(int index) {
  int top = _style.pad;
  int row = 0;
  for (const QuickItemSection& section : _shown) {
    const int heading = section.title ? _style.headingHeight : 0;
    const int count = static_cast<int>(section.items.size());
    if (index < row + count) {
      top += heading + _style.rowHeight * (index - row);
      QScrollBar* bar = _scroll->verticalScrollBar();
      const int viewport = _scroll->viewport()->height();
      // The pinned heading covers the top of the view, so its height is kept free above the row;
      // otherwise a row reached by Up would lie under it.
      if (top - heading < bar->value()) {
        bar->setValue(top - heading);
      } else if (top + _style.rowHeight > bar->value() + viewport) {
        bar->setValue(top + _style.rowHeight - viewport);
      }
      return;
    }
    top += heading + _style.rowHeight * count;
    row += count;
  }
}

// Decides for both event() and keyPressEvent(), so the keys claimed before shortcuts are the same
// ones that are then handled. The named keys count with any modifier, while other text must come
// without Ctrl, Meta or Alt; Shift is allowed for capitals.
bool QuickList::handlesKey(const QKeyEvent& event) const {
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Space:
      return true;
    default:
      break;
  }
  const QString text = event.text();
  if (text.isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
    return false;
  // Only printable text joins the filter: no control character, none of them DEL.
  return std::ranges::none_of(text, [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

bool QuickList::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Typed text and the list's keys are the list's before any shortcut of the window.
    auto* key = static_cast<QKeyEvent*>(event);
    if (handlesKey(*key)) {
      // Accepting the override makes Qt send the key on as an ordinary press, which
      // keyPressEvent() then handles.
      key->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event() would use these two to move the focus before keyPressEvent() saw them.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // Tab closes the list rather than moving the focus on.
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void QuickList::keyPressEvent(QKeyEvent* event) {
  if (!handlesKey(*event)) {
    // Left to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
  const int last = static_cast<int>(_rows.size()) - 1;
  switch (event->key()) {
    case Qt::Key_Down:
      // With nothing highlighted, Down starts at the first row and Up at the last.
      moveHighlight(_highlight ? *_highlight + 1 : 0);
      return;
    case Qt::Key_Up:
      moveHighlight(_highlight ? *_highlight - 1 : last);
      return;
    case Qt::Key_Home:
      moveHighlight(0);
      return;
    case Qt::Key_End:
      moveHighlight(last);
      return;
    case Qt::Key_Backspace:
      if (!_filter.isEmpty()) setFilter(_filter.chopped(1));
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      close();
      return;
    case Qt::Key_Escape:
      // The first Escape clears the filter and only the next one closes the list.
      if (!_filter.isEmpty()) {
        setFilter({});
      } else {
        close();
      }
      return;
    // Accepted without effect, so they do not travel on to the widgets behind the list.
    case Qt::Key_Left:
    case Qt::Key_Right:
      return;
    default:
      break;
  }
  const bool space = event->key() == Qt::Key_Space;
  // While a filter is set, a space belongs to the text, so "fire b" can be typed; with an empty
  // filter it presses the highlighted row. A trailing space does not change the matches, because
  // the filter splits at white space and skips empty words.
  if (space && !_filter.isEmpty()) {
    setFilter(_filter + QLatin1Char(' '));
    return;
  }
  if (space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Holding the key down must not use an item over and over.
    if (event->isAutoRepeat() || !_highlight) return;
    const QuickItem& item = _rows[*_highlight]->item();
    // Shift with Enter rolls the first damage as a critical hit. An unusable item, or one without
    // damage, is pressed in the normal way.
    if ((event->modifiers() & Qt::ShiftModifier) && !space && item.usable && !item.damages.empty()) {
      const QuickItem kept = item;
      rollDamage(kept, 0, true);
    } else {
      pressRow(*_highlight);
    }
    return;
  }
  // handlesKey() has already ruled out control characters, so whatever arrives here is text to
  // add.
  setFilter(_filter + event->text());
}

// The order of the cases matters: an item that opens its card does so even when it is not usable,
// and the reason is shown only for an item that can do neither. A stale index is ignored.
void QuickList::pressRow(int index) {
  if (index < 0 || index >= static_cast<int>(_rows.size())) return;
  QuickListRow* row = _rows[index];
  const QuickItem item = row->item();  // the action may rebuild the list
  if (item.opensCard) {
    if (row->card()) row->card()->show();
  } else if (item.usable) {
    // The list closes before the action runs, so anything the action opens comes after it.
    if (item.closesOnUse) close();
    if (item.onUse) item.onUse();
  } else if (item.unusableReason) {
    BrindleToast::show(this, *item.unusableReason);
  }
}

void QuickList::rollDamage(const QuickItem& item, int index, bool critical) {
  if (index < 0 || index >= static_cast<int>(item.damages.size())) return;
  // Taken out of the item before close(), since closing may lead to the item's row being replaced.
  const std::function<void(bool)> roll = item.damages[index].roll;
  close();
  if (roll) roll(critical);
}

void QuickList::close() {
  // A list without a popover has nothing to close and stays as it is.
  if (_popover) _popover->close();
}

void QuickList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Takes the focus as soon as it is shown, so the user can type without clicking first.
  setFocus(Qt::OtherFocusReason);
}

void QuickList::hideEvent(QHideEvent* event) {
  // The cards stand in the overlay, not inside the list, so they would stay on screen after it.
  hideCards();
  QWidget::hideEvent(event);
}

QuickListRow::QuickListRow(QuickList& list, const QuickItem& item, int index, const QuickListStyle& style)
    : QWidget(list._content), _list(list), _item(item), _index(index), _style(style) {
  setAttribute(Qt::WA_Hover);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(_style.rowMargin, 0, _style.rowMargin, 0);
  layout->setSpacing(0);
  _press = new BrindlePress(this);
  _press->setObjectName(QStringLiteral("quick-") + _item.id);
  // The row passes on its index, not its item; the index is right because each rebuild makes new
  // rows.
  _press->setOnTap([this] { _list.pressRow(_index); });
  _press->setFocusPolicy(Qt::NoFocus);  // the list keeps the focus
  _press->setSemantics(BrindleSemantics{.label = _item.hint});
  const QColor colour = _item.usable ? _style.text : _style.muted;
  QuickPipsView* pips = _item.uses ? new QuickPipsView(*_item.uses, _style.detail, !_item.usable, _press) : nullptr;
  // Lays the row out from the right. In a box 300 wide, pips of 40 start at 292 - 40 = 252, a
  // detail of 30 is drawn from 244 - 30 = 214, and the label gets 12 to 206, elided if it is
  // longer. The pips are a widget, so they are moved here, not painted.
  _press->setBuilder([this, colour, pips](QPainter& painter, const QRectF& box, const BrindlePressState&) {
    double end = box.right() - 8;
    if (pips) {
      const QSize size = pips->sizeHint();
      end -= size.width();
      pips->setGeometry(static_cast<int>(end), static_cast<int>((box.height() - size.height()) / 2), size.width(),
                        size.height());
      end -= 8;
    }
    if (_item.detail) {
      // A long detail is cut so that it does not start left of the label.
      const double detail = std::min<double>(quickTextWidth(*_item.detail, _style.detail), end - box.left() - 12);
      paintQuickText(painter, QRectF(end - detail, 0, detail, box.height()), *_item.detail, _style.detail, colour);
      end -= detail + 8;
    }
    paintQuickText(painter, QRectF(box.left() + 12, 0, std::max(0.0, end - box.left() - 12), box.height()),
                   _item.label, _style.label, colour);
  });
  layout->addWidget(_press, 1);
  if (!_item.damages.empty()) {
    layout->addWidget(new QuickListDivider(_style.divider, this), 0, Qt::AlignVCenter);
    _damage = new BrindlePress(this);
    _damage->setObjectName(QStringLiteral("quick-") + _item.id + QStringLiteral("-damage"));
    _damage->setFixedSize(_style.buttonSize, _style.buttonSize);
    _damage->setOnTap([this] { pressDamage(); });
    _damage->setFocusPolicy(Qt::NoFocus);
    const QString label = QStringLiteral("Roll ") + _item.label + QStringLiteral(" damage");
    const QString tooltip = _item.damages.size() == 1 ? label + QStringLiteral(" (Shift for a critical hit)")
                                                      : label + QStringLiteral("…");
    _damage->setSemantics(BrindleSemantics{.label = label, .tooltip = tooltip});
    new QuickTooltip(_damage, tooltip, _style.tooltipDelay, _list._clock);
    _damage->setBuilder([this, colour](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(state.wash(_style.wash));
      painter.drawRoundedRect(box, _style.rowRadius, _style.rowRadius);
      paintIcon(painter, icons::chevronDown, QRectF(box.center() - QPointF(7, 7), QSizeF(14, 14)), colour);
    });
    std::vector<BrindleMenuEntry> entries;
    for (std::size_t i = 0; i < _item.damages.size(); ++i) {
      const std::optional<QString>& name = _item.damages[i].label;
      const QString suffix = name ? QStringLiteral(" (") + *name + QStringLiteral(")") : QString();
      const QString prefix = QStringLiteral("quick-") + _item.id;
      // One number holds both choices: the damage times two, plus one for a critical hit. The
      // third damage has the values 4 and 5, and setOnSelected() below gets back 5 / 2 = 2 and 5 %
      // 2 = 1.
      entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(2 * i),
                                           .label = QStringLiteral("Roll damage") + suffix,
                                           .key = prefix + QStringLiteral("-damage-%1").arg(i)});
      entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(2 * i + 1),
                                           .label = QStringLiteral("Roll a critical hit") + suffix,
                                           .key = i == 0 ? prefix + QStringLiteral("-critical")
                                                         : prefix + QStringLiteral("-critical-%1").arg(i)});
    }
    auto* menu = new BrindleMenuAnchor(_damage, std::move(entries));
    menu->setItemHeight(32);
    menu->setOnSelected([this](const QVariant& value) {
      const int picked = value.toInt();
      // The roll closes the list, so it works on a copy and not on the row's own item.
      const QuickItem kept = _item;
      _list.rollDamage(kept, picked / 2, picked % 2 == 1);
    });
    _menu = menu;
    // Under this policy Qt sends the button a ContextMenu event, which eventFilter() waits for.
    _damage->setContextMenuPolicy(Qt::DefaultContextMenu);
    _damage->installEventFilter(this);
    layout->addWidget(_damage, 0, Qt::AlignVCenter);
  }
  buildShare();
  // A row that cannot be shared gets a blank of the same size, so the damage buttons stay in one
  // column.
  layout->addWidget(_share ? static_cast<QWidget*>(_share) : [this] {
    auto* blank = new QWidget(this);
    blank->setFixedSize(_style.buttonSize, _style.buttonSize);
    return blank;
  }(), 0, Qt::AlignVCenter);
  _card = new QuickHoverCard(_item.id, _item.description, this, &_list, _list._popover, _list._clock);
}

// Leaves _share null when the description has no text to show or no scope is found. When the scope
// exists but sharing is off, the button is still there without an action, and its tooltip gives
// the reason.
void QuickListRow::buildShare() {
  SheetShareScope* scope = SheetShareScope::of(_list.shareContext());
  if (_item.description.shown().empty() || !scope) return;
  const SheetShare& share = scope->share();
  const QString label = QStringLiteral("Share ") + _item.description.title + QStringLiteral(" in chat");
  _share = new BrindlePress(this);
  _share->setObjectName(QStringLiteral("share-quick-") + _item.id);
  _share->setFixedSize(_style.buttonSize, _style.buttonSize);
  const QString tooltip = share.share ? label : share.reason.value_or(QStringLiteral("Sharing is off"));
  if (share.share) {
    _share->setOnTap([this, scope = QPointer<SheetShareScope>(scope)] {
      // Looked up again at the tap, because the scope may have been destroyed or have stopped
      // sharing since the row was built.
      if (scope && scope->share().share) scope->share().share(_item.description);
    });
  }
  _share->setFocusPolicy(Qt::NoFocus);
  _share->setSemantics(BrindleSemantics{.label = label, .tooltip = tooltip});
  new QuickTooltip(_share, tooltip, _style.tooltipDelay, _list._clock);
  _share->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash(_style.wash));
    painter.drawRoundedRect(box, _style.rowRadius, _style.rowRadius);
    const QColor glyph = !state.enabled                     ? palette::disabledContent
                         : (state.hovered || state.focused) ? _style.text
                                                            : _style.muted;
    paintIcon(painter, icons::share, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)), glyph);
  });
}

// A single damage is rolled at once, with Shift read at that moment for a critical hit; with
// several, the menu asks which one.
void QuickListRow::pressDamage() {
  if (_item.damages.size() == 1) {
    const QuickItem kept = _item;
    _list.rollDamage(kept, 0, QApplication::keyboardModifiers() & Qt::ShiftModifier);
  } else if (_menu) {
    _menu->toggle();
  }
}

void QuickListRow::paintEvent(QPaintEvent*) {
  // The row asks the list instead of keeping its own flag, so a newly built row paints correctly
  // without being told. The children are drawn afterwards, which leaves the highlight behind the
  // text.
  const std::optional<int> highlight = _list.highlighted();
  if (!highlight || *highlight != _index) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_list.isKeyboardHighlight() ? _style.keyboardHighlight : _style.pointerHighlight);
  painter.drawRoundedRect(QRectF(rect()).adjusted(_style.rowMargin, 0, -_style.rowMargin, 0), _style.rowRadius,
                          _style.rowRadius);
}

void QuickListRow::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Right clicks on the two buttons are left to them; the damage button opens its menu that way.
  const bool onButton = (_damage && _damage->geometry().contains(at)) || (_share && _share->geometry().contains(at));
  if (event->button() == Qt::RightButton && !onButton) {
    // Accepted even when the item has no secondary action, so the click does not reach what lies
    // behind the row.
    event->accept();
    if (_item.onSecondary) {
      // Copied first, because the action may rebuild the list while it is still running.
      const std::function<void()> secondary = _item.onSecondary;
      secondary();
    }
    return;
  }
  QWidget::mousePressEvent(event);
}

bool QuickListRow::eventFilter(QObject* watched, QEvent* event) {
  // A right click on the damage button opens its menu, whatever the number of damages.
  if (watched == _damage && event->type() == QEvent::ContextMenu && _menu) {
    _menu->open();
    // Handled here, so the button does not see the event as well.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void QuickListRow::enterEvent(QEnterEvent* event) {
  _list.highlightByPointer(_index);
  QWidget::enterEvent(event);
}

}  // namespace app
