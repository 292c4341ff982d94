/*
 * Draws and drives a drop-down menu that hangs off an anchor widget. BrindleAnchoredSurface runs
 * the life of one popup: open() builds a surface, puts it in the overlay, watches the anchor and
 * starts the motion; close() plays it backwards until hideSurface() takes it out.
 * BrindleMenuAnchor supplies that surface with a new BrindleMenuList for each opening. In the
 * list, refilter() turns the entries into _shown (indexes of the entries in sight) and _tops (row
 * edges), which painting, hit testing, keys and accessibility all read. A pick goes from the rows
 * or keys through onPick to pick(), which closes, gives focus back and then calls the handler.
 */
#include "vtt_app/ui/brindle_menu.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

const BrindleMenuItem* itemOf(const BrindleMenuEntry& entry) { return std::get_if<BrindleMenuItem>(&entry); }

// The keys that count as opening the menu by keyboard. BrindleMenuAnchor::eventFilter() notes them
// on the anchor, and the next list then starts with a keyboard highlight.
bool isOpenKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Down ||
         key == Qt::Key_Up;
}

// Both the margins kept free around the box and the shadow painted there come from this one value,
// so they cannot drift apart.
RaisedShadow menuShadow(const BrindleMenuStyle& style) {
  return RaisedShadow{.color = style.shadow, .offset = style.shadowOffset, .blur = style.shadowBlur};
}

// The box of a surface: fill, border and rounded corners around the child.
class MenuFrame : public QWidget {
 public:
  explicit MenuFrame(const BrindleMenuStyle& style) : _style(style) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_style.border, 1));
    painter.setBrush(_style.fill);
    // The half-pixel inset puts the centre line of the one-pixel pen in the middle of the edge
    // pixels, so the border is sharp and stays within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _style.radius, _style.radius);
  }

 private:
  BrindleMenuStyle _style;
};

}  // namespace

// Built on the first call and kept for the life of the program, so the palette and the text theme
// are read once.
const BrindleMenuStyle& BrindleMenuStyle::standard() {
  static const BrindleMenuStyle style = [] {
    const TextTheme& text = appTheme().text;
    BrindleMenuStyle s;
    s.fill = palette::canvas;
    s.border = palette::outlineVariant;
    s.shadow = palette::raisedShadow;
    s.content = palette::onSurface;
    s.disabledContent = palette::disabledContent;
    s.headingColor = text.bodySmall.color;
    s.keyboardHighlight = palette::focus;
    s.pointerHighlight = palette::hover;
    s.filterGlyph = palette::secondary;
    s.item = text.bodyMedium.withColor(palette::onSurface);
    s.heading = text.bodySmall;
    s.filter = text.bodyMedium;
    return s;
  }();
  return style;
}

// Free height below and above the anchor, less the gap to the anchor and the margin to the overlay
// edge. Either number can be negative when the anchor is close to an edge or beyond it;
// placeBrindleMenu() turns that into zero.
std::pair<int, int> brindleMenuRoom(const QRect& anchor, const QSize& overlaySize, const BrindleMenuStyle& style) {
  const int below = overlaySize.height() - (anchor.y() + anchor.height()) - style.gap - style.margin;
  const int above = anchor.y() - style.gap - style.margin;
  return {below, above};
}

BrindleMenuPlacement placeBrindleMenu(const QRect& anchor, const QSize& overlaySize, int estimatedHeight,
                                      const BrindleMenuStyle& style) {
  const auto [below, above] = brindleMenuRoom(anchor, overlaySize, style);
  // Below is preferred; the menu goes above only when it does not fit below and there is more room
  // above. With an overlay 600 high, an anchor at y 500 with height 40, gap 4 and margin 8, below
  // is 48 and above is 488, so an estimate of 200 opens above, while one of 40 stays below.
  const bool openAbove = estimatedHeight > below && above > below;
  return BrindleMenuPlacement{.above = openAbove,
                              .maxHeight = std::min(std::max(0, openAbove ? above : below), style.maxHeight)};
}

QPoint brindleMenuPosition(const QRect& anchor, const QSize& overlaySize, const QSize& size, bool above,
                           const BrindleMenuStyle& style) {
  // std::clamp needs its upper bound to be no less than its lower one, hence the inner max: a menu
  // wider than the overlay then starts at the margin.
  const int left =
      std::clamp(anchor.x(), style.margin, std::max(style.margin, overlaySize.width() - size.width() - style.margin));
  // Opening above needs the final height, because the bottom edge is what stays at the gap from
  // the anchor. The bottom is not limited here; placeBrindleMenu() has already capped the height
  // to the room.
  const int top = above ? anchor.y() - style.gap - size.height() : anchor.y() + anchor.height() + style.gap;
  return QPoint(left, std::max(top, style.margin));
}

// ---- surface

BrindleMenuSurface::BrindleMenuSurface(QWidget* child, bool above, const BrindleMenuStyle& style)
    : _style(style), _child(child), _above(above) {
  // The child is the list to show, and it is put inside the frame. Nothing is laid out yet:
  // setRestingGeometry() must follow before the surface takes its place.
  setAttribute(Qt::WA_NoSystemBackground);
  _frame = new MenuFrame(_style);
  _frame->setParent(this);
  auto* layout = new QVBoxLayout(_frame);
  // One pixel on each side keeps the child off the border that MenuFrame paints. sizeFor() and
  // BrindleMenuAnchor::buildSurface() add the matching 2 pixels.
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(_child);
  // apply() casts graphicsEffect() to this type without a check, so the effect must stay in place
  // for the life of the surface.
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

QMargins BrindleMenuSurface::shadowMargins() const { return menuShadow(_style).margins(); }

QSize BrindleMenuSurface::sizeFor(const QSize& childSize) const {
  return (childSize + QSize(2, 2)).grownBy(shadowMargins());
}

// The box without its shadow, in the coordinates of the surface at rest. It comes from the resting
// size and not from the current geometry, which shrinks during the motion.
QRect BrindleMenuSurface::boxRect() const {
  return QRect(QPoint(0, 0), _resting.size()).marginsRemoved(shadowMargins());
}

void BrindleMenuSurface::setAbove(bool above) {
  _above = above;
  apply();
}

void BrindleMenuSurface::setRestingGeometry(const QRect& rect) {
  _resting = rect;
  apply();
}

// Progress runs from 0, hidden, to 1, at rest. The closing flag picks the way apply() shows it:
// opening unrolls and fades, closing fades alone.
void BrindleMenuSurface::setMotion(double value, bool closing) {
  _motion = std::clamp(value, 0.0, 1.0);
  _closing = closing;
  apply();
}

// Derives geometry, frame position and opacity afresh from _resting, _motion, _closing and _above,
// so the setters may be called in any order and repeatedly.
void BrindleMenuSurface::apply() {
  // Until a resting rectangle is known the setters just store their values; setRestingGeometry()
  // applies them.
  if (_resting.isEmpty()) return;
  const QMargins margins = shadowMargins();
  const QRect box = boxRect();
  // The frame keeps its full height during the motion and the surface around it is cut short. The
  // list inside is therefore not laid out anew at each step.
  _frame->setGeometry(QRect(QPoint(margins.left(), margins.top()), box.size()));
  auto* fade = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (_closing) {
    // Closing keeps its height and place and only fades.
    fade->setOpacity(_motion);
    setGeometry(_resting);
    update();
    return;
  }
  const double t = curves::easeOutCubic(_motion);
  // Full opacity is reached at half of the motion: 0.25 gives 0.5, and from 0.5 on it is 1.
  fade->setOpacity(std::min(1.0, 2 * _motion));
  // For a box 200 high and an eased t of 0.75, 150 pixels are shown. With a gap of 8 the surface
  // still stands 2 pixels from its resting place, on the side of the anchor.
  const int shown = static_cast<int>(std::lround(box.height() * t));
  const int slide = static_cast<int>(std::lround(_style.gap * (1 - t)));
  QRect visible = _resting;
  if (_above) {
    // Unrolls upwards from its bottom edge, sliding down into place.
    visible.setTop(_resting.bottom() + 1 - margins.bottom() - shown - margins.top());
    // Shifts the frame up by the part not yet shown, so the bottom of the menu is what appears
    // first. With 150 of 200 pixels shown it moves up by 50.
    _frame->move(margins.left(), margins.top() - (box.height() - shown));
    visible.translate(0, slide);
  } else {
    visible.setHeight(margins.top() + shown + margins.bottom());
    visible.translate(0, -slide);
  }
  setGeometry(visible);
  update();
}

void BrindleMenuSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The shadow goes round the part of the frame that is already unrolled, not round its full
  // height, so it follows the moving edge.
  const QRect frame = _frame->geometry().intersected(rect().marginsRemoved(shadowMargins()));
  if (frame.isEmpty()) return;
  menuShadow(_style).paint(painter, QRectF(frame), _style.radius);
}

// ---- the rows of a list

// The painted rows of a menu list: only the rows in sight are drawn, so any number of items costs the same.
class BrindleMenuRows : public QAbstractScrollArea {
 public:
  explicit BrindleMenuRows(BrindleMenuList* list) : _list(list) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    // A click on a row leaves the keyboard focus where settle() put it, in the filter field or on
    // the list.
    setFocusPolicy(Qt::NoFocus);
  }

  friend class BrindleMenuRowAccessible;
  friend class BrindleMenuListAccessible;

  // Fits the scroll bar to the present rows and viewport. It has to run after each change of _tops
  // or of the viewport height, which refilter() and resizeEvent() see to.
  void refresh() {
    const int total = contentHeight();
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(_list->_options.itemHeight);
    viewport()->update();
  }
  // _tops holds the top of each shown row and, as its last value, the bottom of the last row. With
  // padding 4 and two rows of 30 it is 4, 34, 64 and the content is 68 high. An empty result still
  // takes one row, for the message that paintEvent() writes there.
  int contentHeight() const {
    if (_list->_shown.empty()) return _list->_options.itemHeight + 2 * _list->_style.listPadding;
    return _list->_tops.back() + _list->_style.listPadding;
  }
  int offset() const { return verticalScrollBar()->value(); }
  void scrollTo(int y) { verticalScrollBar()->setValue(std::clamp(y, 0, verticalScrollBar()->maximum())); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
  }
  // The base class would move the pixels of the viewport; here the rows are painted again at the
  // new offset instead.
  void scrollContentsBy(int, int) override { viewport()->update(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const BrindleMenuStyle& style = _list->_style;
    const int width = viewport()->width();
    const int top = offset();
    if (_list->_shown.empty()) {
      painter.setFont(style.item.font());
      painter.setPen(style.headingColor);
      painter.drawText(QRect(0, style.listPadding - top, width, _list->_options.itemHeight), Qt::AlignCenter,
                       QStringLiteral("Nothing matches"));
      return;
    }
    const std::vector<int>& tops = _list->_tops;
    // Finds the last row that starts at or above the scroll offset. With tops 4, 34, 64 and offset
    // 40 the search over 4 and 34 ends past 34, giving row 1, which covers 34 to 64. The closing
    // value is left out so that the result stays a real row.
    auto first = std::upper_bound(tops.begin(), tops.end() - 1, top);
    std::size_t index = first == tops.begin() ? 0 : static_cast<std::size_t>(first - tops.begin() - 1);
    // Reading tops[index + 1] is in range for every shown row, since _tops has one value more than
    // _shown.
    for (; index < _list->_shown.size() && tops[index] < top + viewport()->height(); ++index) {
      const QRect row(0, tops[index] - top, width, tops[index + 1] - tops[index]);
      paintEntry(painter, index, row);
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const std::optional<std::size_t> index = rowAt(event->position().toPoint());
    const bool enabled = index && _list->isEnabledItem(*index);
    viewport()->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Over a heading, a divider, a disabled item or empty space the last highlight stays as it
    // was.
    if (!enabled) return;
    // Skipping an unchanged highlight saves a repaint for each small move inside a row. The kind
    // is compared too, so that moving the pointer on a keyboard highlight turns it into a pointer
    // one.
    if (_list->_highlight != index || _list->_highlightKind != BrindleMenuHighlight::pointer)
      _list->setHighlight(index, BrindleMenuHighlight::pointer);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Remembered so that a release picks only on the row where the press began; dragging off to
    // another row cancels the pick.
    _pressedRow = rowAt(event->position().toPoint());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const std::optional<std::size_t> index = rowAt(event->position().toPoint());
    const bool tapped = index && index == _pressedRow && _list->isEnabledItem(*index);
    _pressedRow.reset();
    event->accept();
    if (tapped) {
      const BrindleMenuItem* item = itemOf(_list->shownEntry(*index));
      // Keep this as the last step. The callback leads to close(), which with reduced motion takes
      // the surface out of the overlay within this very call.
      if (item && _list->_options.onPick) _list->_options.onPick(item->value);
    }
  }

 private:
  // Maps a point of the viewport to an index into _shown, looking at y alone. A boundary belongs
  // to the row below it: with tops 4, 34, 64, y 34 is row 1. The padding above the first row and
  // anything from 64 down give no row.
  std::optional<std::size_t> rowAt(QPoint point) const {
    const std::vector<int>& tops = _list->_tops;
    if (_list->_shown.empty()) return std::nullopt;
    const int y = point.y() + offset();
    auto it = std::upper_bound(tops.begin(), tops.end(), y);
    if (it == tops.begin() || it == tops.end()) return std::nullopt;
    return static_cast<std::size_t>(it - tops.begin() - 1);
  }

  void paintEntry(QPainter& painter, std::size_t index, const QRect& row) {
    const BrindleMenuStyle& style = _list->_style;
    const BrindleMenuEntry& entry = _list->shownEntry(index);
    if (std::holds_alternative<BrindleMenuDivider>(entry)) {
      painter.fillRect(QRect(row.left(), row.top() + (row.height() - 1) / 2, row.width(), 1), style.border);
      return;
    }
    if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry)) {
      const QFont font = style.heading.font();
      const QRect area = row.adjusted(14, 8, -14, 0);
      painter.setFont(font);
      painter.setPen(style.headingColor);
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(font).elidedText(heading->label, Qt::ElideRight, area.width()));
      return;
    }
    // The steps of x below are the same sums that contentWidth() adds up. Change both together, or
    // labels are cut short or the menu grows too wide.
    const BrindleMenuItem& item = std::get<BrindleMenuItem>(entry);
    const QRectF box = QRectF(row).adjusted(style.rowInset, 0, -style.rowInset, 0);
    if (_list->_highlight == index && item.enabled) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(_list->_highlightKind == BrindleMenuHighlight::keyboard ? style.keyboardHighlight
                                                                               : style.pointerHighlight);
      painter.drawRoundedRect(box, style.rowRadius, style.rowRadius);
    }
    const QColor colour = item.enabled ? style.content : style.disabledContent;
    double x = box.left();
    // One mark in any shown item reserves the column in all item rows, so their labels stay in
    // line.
    if (_list->_checkColumn) {
      x += 4;
      const QRectF column(x, box.top(), style.checkColumn, box.height());
      // Two kinds of mark: a value matched by isChecked gets a small square turned by 45 degrees,
      // an item with its own checked flag gets a tick. When both hold, the square wins.
      if (_list->_options.isChecked && _list->_options.isChecked(item.value)) {
        painter.save();
        painter.translate(column.center());
        painter.rotate(45);
        painter.fillRect(QRectF(-3, -3, 6, 6), style.content);
        painter.restore();
      } else if (item.checked.value_or(false)) {
        paintIcon(painter, icons::check, QRectF(column.center() - QPointF(8, 8), QSizeF(16, 16)), style.content);
      }
      x += style.checkColumn;
    } else {
      x += 10;
    }
    if (item.icon) {
      paintIcon(painter, *item.icon, QRectF(x, box.center().y() - style.iconSize / 2.0, style.iconSize, style.iconSize),
                colour);
      x += style.iconSize + 8;
    }
    const QFont font = style.item.font();
    // Never below zero, so a very narrow row asks for an empty label and not for one of negative
    // width.
    const QRectF text(x, box.top(), std::max(0.0, box.right() - 12 - x), box.height());
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(item.label, Qt::ElideRight, text.width()));
  }

  BrindleMenuList* _list;
  std::optional<std::size_t> _pressedRow;
};

// ---- accessibility

// One shown entry of a menu list for assistive technologies: an item is a button (selected when checked),
// a heading static text, a divider a separator. It names its entry by its index into all the entries, so a
// change of the filter leaves it pointing at the same entry (and invalid while that one is filtered out).
class BrindleMenuRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  BrindleMenuRowAccessible(BrindleMenuRows* rows, std::size_t entry) : _rows(rows), _entry(entry) {}

  bool isValid() const override { return shownIndex().has_value(); }
  // A row is painted and has no QObject behind it, so it is reached through its parent and its
  // registered id.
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
    if (kind != QAccessible::Name || !isValid()) return {};
    const BrindleMenuEntry& entry = list()->_options.entries[_entry];
    if (const BrindleMenuItem* item = itemOf(entry)) return item->label;
    if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry)) return heading->label;
    return {};
  }

  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    const BrindleMenuEntry& entry = list()->_options.entries[_entry];
    if (itemOf(entry)) return QAccessible::Button;
    if (std::holds_alternative<BrindleMenuHeading>(entry)) return QAccessible::Heading;
    return QAccessible::Separator;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    const std::optional<std::size_t> shown = shownIndex();
    if (!shown) {
      state.invalid = true;
      return state;
    }
    BrindleMenuList* menu = list();
    const QRect row = rowRect(*shown);
    // A shown row scrolled out of the viewport is still a valid child; it is just reported as
    // invisible and offscreen.
    if (!QRect(QPoint(0, 0), _rows->viewport()->size()).intersects(row)) {
      state.invisible = true;
      state.offscreen = true;
    }
    const BrindleMenuItem* item = itemOf(menu->_options.entries[_entry]);
    if (!item) return state;
    state.disabled = !item->enabled;
    state.focusable = item->enabled;
    const bool highlighted = menu->_highlight == shown && item->enabled;
    // The row counts as focused although the real focus sits on the list or its filter field.
    state.focused = highlighted && menu->hasMenuFocus();
    state.hotTracked = highlighted && menu->_highlightKind == BrindleMenuHighlight::pointer;
    const bool checked =
        item->checked.value_or(false) || (menu->_options.isChecked && menu->_options.isChecked(item->value));
    // An item is reported as selectable whenever the check column is in use, even if it carries no
    // mark itself.
    state.selectable = menu->_checkColumn;
    state.selected = checked;
    return state;
  }

  QRect rect() const override {
    const std::optional<std::size_t> shown = shownIndex();
    if (!shown) return {};
    const QRect row = rowRect(*shown);
    return QRect(_rows->viewport()->mapToGlobal(row.topLeft()), row.size());
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    const std::optional<std::size_t> shown = shownIndex();
    if (!shown || !list()->isEnabledItem(*shown)) return {};
    return {pressAction()};
  }

  // Does what a click or Enter does and checks again that the item is shown and enabled, since the
  // filter may have changed after the reader asked for the action names.
  void doAction(const QString& name) override {
    const std::optional<std::size_t> shown = shownIndex();
    if (name != pressAction() || !shown || !list()->isEnabledItem(*shown)) return;
    BrindleMenuList* menu = list();
    const BrindleMenuItem* item = itemOf(menu->_options.entries[_entry]);
    if (item && menu->_options.onPick) menu->_options.onPick(item->value);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  std::size_t entry() const { return _entry; }

  // Where the entry stands among the shown ones; none once it is filtered out or the list is gone.
  std::optional<std::size_t> shownIndex() const {
    if (!_rows) return std::nullopt;
    const std::vector<std::size_t>& shown = list()->_shown;
    const auto it = std::lower_bound(shown.begin(), shown.end(), _entry);
    if (it == shown.end() || *it != _entry) return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
  }

 private:
  BrindleMenuList* list() const;
  QRect rowRect(std::size_t shown) const;

  // Goes null when the rows widget is destroyed, which turns an interface still held by a reader
  // invalid instead of leaving it with a dangling pointer.
  QPointer<BrindleMenuRows> _rows;
  std::size_t _entry;
};

// The painted rows as one list with a child per shown entry. The children are made when first asked for
// and kept until the list goes, so a menu of thousands of items costs nothing until a reader walks it.
class BrindleMenuListAccessible : public QAccessibleWidget {
 public:
  explicit BrindleMenuListAccessible(BrindleMenuRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}
  ~BrindleMenuListAccessible() override {
    // The children were registered one by one in child(), so their interfaces are taken back here
    // by id.
    for (const auto& [entry, id] : _children) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(list()->_shown.size()); }

  QAccessibleInterface* child(int index) const override {
    const std::vector<std::size_t>& shown = list()->_shown;
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return nullptr;
    // Children are kept under their entry index, not their position. If a filter moves entry 7
    // from position 7 to position 0, both lookups return the same interface.
    const std::size_t entry = shown[static_cast<std::size_t>(index)];
    if (const auto it = _children.find(entry); it != _children.end())
      return QAccessible::accessibleInterface(it->second);
    auto* row = new BrindleMenuRowAccessible(rows(), entry);
    _children.emplace(entry, QAccessible::registerAccessibleInterface(row));
    return row;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* row = dynamic_cast<const BrindleMenuRowAccessible*>(child);
    // A row not made by child() of this list, or filtered out at the moment, has no position.
    if (!row || !_children.contains(row->entry())) return -1;
    const std::optional<std::size_t> shown = row->shownIndex();
    return shown ? static_cast<int>(*shown) : -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = rows()->viewport()->mapFromGlobal(QPoint(x, y));
    // rowAt() does not look at x, so points beside the viewport are turned away here.
    if (!rows()->viewport()->rect().contains(local)) return nullptr;
    const std::optional<std::size_t> index = rows()->rowAt(local);
    return index ? child(static_cast<int>(*index)) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    BrindleMenuList* menu = list();
    if (!menu->hasMenuFocus() || !menu->_highlight || !menu->isEnabledItem(*menu->_highlight)) return nullptr;
    return child(static_cast<int>(*menu->_highlight));
  }

 private:
  BrindleMenuRows* rows() const { return static_cast<BrindleMenuRows*>(widget()); }
  BrindleMenuList* list() const;

  // Entry index to registered id. It is mutable because child() is const but creates interfaces on
  // demand.
  mutable std::unordered_map<std::size_t, QAccessible::Id> _children;
};

namespace {

QAccessibleInterface* brindleMenuRowsAccessible(const QString&, QObject* object) {
  // The rows class has no meta-object of its own, so it is recognised by type.
  if (auto* rows = dynamic_cast<BrindleMenuRows*>(object)) return new BrindleMenuListAccessible(rows);
  return nullptr;
}

}  // namespace

BrindleMenuList* BrindleMenuRowAccessible::list() const { return _rows->_list; }

// The row in viewport coordinates, which may lie outside the viewport. The index must come from
// shownIndex(), as no range check is made.
QRect BrindleMenuRowAccessible::rowRect(std::size_t shown) const {
  const std::vector<int>& tops = _rows->_list->_tops;
  return QRect(0, tops[shown] - _rows->offset(), _rows->viewport()->width(), tops[shown + 1] - tops[shown]);
}

BrindleMenuList* BrindleMenuListAccessible::list() const { return rows()->_list; }

// Tells a reader that the focus is now on the highlighted row. It stays quiet unless accessibility
// is active and the menu has the focus, so settle() sets the focus first.
void BrindleMenuList::announceHighlight() {
  if (!QAccessible::isActive() || !_highlight || !isEnabledItem(*_highlight) || !hasMenuFocus()) return;
  auto* rows = dynamic_cast<BrindleMenuListAccessible*>(QAccessible::queryAccessibleInterface(_rows));
  if (!rows) return;
  if (QAccessibleInterface* row = rows->child(static_cast<int>(*_highlight))) {
    QAccessibleEvent event(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

// With a filter field the focus lives there and not on the list, so both places count.
bool BrindleMenuList::hasMenuFocus() const { return hasFocus() || (_filter && _filter->hasFocus()); }

// ---- list

BrindleMenuList::BrindleMenuList(Options options, const BrindleMenuStyle& style)
    : _options(std::move(options)), _style(style) {
  // A function-local static installs the factory once per process, with the first list. This comes
  // before the rows exist, so their interface is made by the factory.
  static const bool accessibleRows = [] {
    QAccessible::installFactory(brindleMenuRowsAccessible);
    return true;
  }();
  (void)accessibleRows;
  setFocusPolicy(Qt::StrongFocus);
  const auto items = std::ranges::count_if(_options.entries, [](const BrindleMenuEntry& e) { return itemOf(e); });
  // Headings and dividers are not counted: 12 items get type-ahead, 13 get a filter field. The two
  // exclude each other, see typeAheadKey().
  _filtered = items > 12;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (_filtered) {
    auto* bar = new QWidget;
    bar->setFixedHeight(_style.filterHeight);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 5);
    _filter = new QLineEdit;
    _filter->setPlaceholderText(QStringLiteral("Filter"));
    _filter->setFont(_style.filter.font());
    _filter->addAction(brindleIcon(icons::search, _style.filterGlyph), QLineEdit::LeadingPosition);
    // Lets eventFilter() see keys before the field does, so arrows and Enter drive the list while
    // typing still edits the text.
    _filter->installEventFilter(this);
    barLayout->addWidget(_filter);
    column->addWidget(bar);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, _style.border);
    line->setPalette(colours);
    column->addWidget(line);
    connect(_filter, &QLineEdit::textChanged, this, [this] {
      // refilter() has to come first: it rebuilds _shown and drops the highlight, and the index
      // found next is a position in the new _shown.
      refilter();
      const auto first = std::find_if(_shown.begin(), _shown.end(), [this](std::size_t i) {
        return itemOf(_options.entries[i]) && itemOf(_options.entries[i])->enabled;
      });
      // With no enabled match the highlight is cleared, and Enter then picks nothing.
      setHighlight(first == _shown.end() ? std::nullopt
                                         : std::optional<std::size_t>(static_cast<std::size_t>(first - _shown.begin())),
                   BrindleMenuHighlight::keyboard);
      static_cast<BrindleMenuRows*>(_rows)->scrollTo(0);
    });
  }
  _rows = new BrindleMenuRows(this);
  column->addWidget(_rows, 1);
  _typeAheadTimer = new QTimer(this);
  _typeAheadTimer->setSingleShot(true);
  // After a pause the next letter starts a new word.
  connect(_typeAheadTimer, &QTimer::timeout, this, [this] { _typed.clear(); });
  refilter();

  // The first highlight: the checked item, else on a keyboard opening the first enabled one.
  if (_options.isChecked) {
    for (std::size_t i = 0; i < _shown.size(); ++i) {
      const BrindleMenuItem* item = itemOf(shownEntry(i));
      if (item && _options.isChecked(item->value)) {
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

// Rebuilds _shown, _tops and the check column together, as the rest of the class relies on them
// matching. A needle drops headings and dividers and keeps items that contain it, whatever the
// case; a blank one keeps every entry.
void BrindleMenuList::refilter() {
  const QString needle = _filter ? _filter->text().trimmed().toLower() : QString();
  _shown.clear();
  for (std::size_t i = 0; i < _options.entries.size(); ++i) {
    if (needle.isEmpty()) {
      _shown.push_back(i);
    } else if (const BrindleMenuItem* item = itemOf(_options.entries[i]);
               item && item->label.toLower().contains(needle)) {
      _shown.push_back(i);
    }
  }
  // Running sum of the heights from the padding on: padding 4, a heading of 24 and an item of 30
  // give 4, 28, 58. It is never empty, so _tops.back() is valid even with no row shown.
  _tops.assign(1, _style.listPadding);
  for (std::size_t index : _shown) _tops.push_back(_tops.back() + entryHeight(_options.entries[index]));
  _checkColumn = showsCheckColumn();
  // The old index counted rows of the previous _shown and would now point at another entry.
  _highlight.reset();
  if (_rows) {
    static_cast<BrindleMenuRows*>(_rows)->refresh();
    if (QAccessible::isActive()) {
      QAccessibleEvent event(_rows, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&event);
    }
  }
}

bool BrindleMenuList::showsCheckColumn() const {
  for (std::size_t index : _shown) {
    const BrindleMenuItem* item = itemOf(_options.entries[index]);
    // An item whose checked flag is present but false also counts, so a menu of toggles keeps its
    // column when none is on.
    if (item && (item->checked.has_value() || (_options.isChecked && _options.isChecked(item->value)))) return true;
  }
  return false;
}

int BrindleMenuList::entryHeight(const BrindleMenuEntry& entry) const {
  if (itemOf(entry)) return _options.itemHeight;
  if (std::holds_alternative<BrindleMenuHeading>(entry)) return _style.headingHeight;
  return _style.dividerHeight;
}

// Accepts any index, also one past the end, and is false for headings and dividers. Callers use it
// as their range check before shownEntry().
bool BrindleMenuList::isEnabledItem(std::size_t shownIndex) const {
  if (shownIndex >= _shown.size()) return false;
  const BrindleMenuItem* item = itemOf(shownEntry(shownIndex));
  return item && item->enabled;
}

// A rough height over all entries, used to choose the side of the anchor. The real height is
// worked out in buildSurface() from the rows themselves.
int BrindleMenuList::estimatedHeight() const {
  int height = _filtered ? _style.filterHeight + 10 : 10;
  for (const BrindleMenuEntry& entry : _options.entries) height += entryHeight(entry);
  return height;
}

// Width that shows the longest label uncut, over all entries and not only the shown ones. An item
// with inset 4, no check column, no icon and a label 100 wide needs 8 + 10 + 100 + 12 = 130, and
// paintEntry() leaves exactly 100 for the text in such a row. The final 2 are added to the widest
// row.
int BrindleMenuList::contentWidth() const {
  const QFontMetricsF item(_style.item.font());
  const QFontMetricsF heading(_style.heading.font());
  const bool checks = _checkColumn;
  double widest = 0;
  for (const BrindleMenuEntry& entry : _options.entries) {
    if (const BrindleMenuItem* it = itemOf(entry)) {
      const double lead = checks ? 4 + _style.checkColumn : 10;
      const double icon = it->icon ? _style.iconSize + 8 : 0;
      widest = std::max(widest, 2 * _style.rowInset + lead + icon + item.horizontalAdvance(it->label) + 12);
    } else if (const auto* h = std::get_if<BrindleMenuHeading>(&entry)) {
      widest = std::max(widest, 28 + heading.horizontalAdvance(h->label));
    }
  }
  return static_cast<int>(std::ceil(widest)) + 2;
}

QSize BrindleMenuList::sizeHint() const {
  const int filter = _filtered ? _style.filterHeight + 1 : 0;
  const int rows = static_cast<BrindleMenuRows*>(_rows)->contentHeight();
  // The 2 pixels taken off the maximum are the frame's border. The filter bar and its line are
  // never squeezed, so the rows give way and scroll.
  return QSize(contentWidth(), std::min(filter + rows, std::max(filter, _options.maxHeight - 2)));
}

std::optional<BrindleMenuHighlight> BrindleMenuList::highlightKind() const {
  if (!_highlight) return std::nullopt;
  return _highlightKind;
}

QString BrindleMenuList::highlightedLabel() const {
  if (!_highlight || *_highlight >= _shown.size()) return {};
  const BrindleMenuItem* item = itemOf(shownEntry(*_highlight));
  return item ? item->label : QString();
}

// Runs once the surface is on screen, from the timer in BrindleMenuAnchor::shown(). Focus comes
// before the announcement, which needs it.
void BrindleMenuList::settle() {
  if (!isVisible()) return;
  if (_filter) {
    _filter->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
  if (_highlight) reveal(*_highlight, true);
  announceHighlight();
}

// The index counts in _shown and is stored without a check. Scrolling is left to the caller, so
// that hovering never moves the rows under the pointer.
void BrindleMenuList::setHighlight(std::optional<std::size_t> index, BrindleMenuHighlight kind) {
  _highlight = index;
  _highlightKind = kind;
  _rows->viewport()->update();
  // Only keyboard moves: a pointer passing over the rows moves no reader's focus.
  if (kind == BrindleMenuHighlight::keyboard) announceHighlight();
}

void BrindleMenuList::reveal(std::size_t index, bool centre) {
  // _tops is one longer than _shown, so this turns away any index without a row.
  if (index + 1 >= _tops.size()) return;
  auto* rows = static_cast<BrindleMenuRows*>(_rows);
  const int viewport = rows->viewport()->height();
  const int top = _tops[index];
  const int bottom = _tops[index + 1];
  if (centre) {
    // A viewport of 200, rows of 30 and a top at 300 ask for 300 - 85 = 215. scrollTo() clamps the
    // result, so rows near either end are simply not centred.
    rows->scrollTo(top - (viewport - _options.itemHeight) / 2);
  } else if (top < rows->offset()) {
    // Scrolls no further than needed and leaves the list padding free beyond the row.
    rows->scrollTo(top - _style.listPadding);
  } else if (bottom > rows->offset() + viewport) {
    rows->scrollTo(bottom + _style.listPadding - viewport);
  }
}

// Steps to the next enabled item, passing over headings, dividers and disabled items. It does not
// wrap: at the end of the list the highlight stays put. Without a highlight, down starts at the
// first row and up at the last.
void BrindleMenuList::move(int direction) {
  const int count = static_cast<int>(_shown.size());
  int i = _highlight ? static_cast<int>(*_highlight) + direction : (direction > 0 ? 0 : count - 1);
  for (; i >= 0 && i < count; i += direction) {
    if (isEnabledItem(static_cast<std::size_t>(i))) {
      setHighlight(static_cast<std::size_t>(i), BrindleMenuHighlight::keyboard);
      reveal(static_cast<std::size_t>(i), false);
      return;
    }
  }
}

void BrindleMenuList::moveTo(bool first) {
  // With the highlight dropped, move() begins its search at the end that the direction implies.
  _highlight.reset();
  move(first ? 1 : -1);
}

void BrindleMenuList::pickHighlighted() {
  if (!_highlight || !isEnabledItem(*_highlight)) return;
  const BrindleMenuItem* item = itemOf(shownEntry(*_highlight));
  if (item && _options.onPick) _options.onPick(item->value);
}

void BrindleMenuList::typeAhead(const QString& text) {
  _typeAheadTimer->start(_style.typeAheadReset);
  _typed += text.toLower();
  // One repeated letter cycles through the items that start with it: "b" and "b" again step from
  // Bar to Box. Different letters build a prefix: "b" then "o" looks for "bo". The text is never
  // empty here, since typeAheadKey() turns empty input away.
  const bool oneLetter = std::all_of(_typed.begin(), _typed.end(), [this](QChar c) { return c == _typed.front(); });
  const QString needle = oneLetter ? QString(_typed.front()) : _typed;
  const std::size_t count = _shown.size();
  if (count == 0) return;
  // Cycling starts after the highlighted row, so that the same letter moves on. A prefix is
  // searched from the top, so a fitting highlight can be found again as the word grows.
  const std::size_t start = oneLetter && _highlight ? *_highlight + 1 : 0;
  for (std::size_t step = 0; step < count; ++step) {
    // The modulo wraps the search round, and it also covers a start one past the last row.
    const std::size_t i = (start + step) % count;
    const BrindleMenuItem* item = itemOf(shownEntry(i));
    if (item && item->enabled && item->label.toLower().startsWith(needle)) {
      setHighlight(i, BrindleMenuHighlight::keyboard);
      reveal(i, false);
      return;
    }
  }
}

// True means the key is used up. False hands it on: to the filter field when called from
// eventFilter(), else to QWidget.
bool BrindleMenuList::handleKey(QKeyEvent* event, bool fromFilter) {
  // Keypad keys carry their own modifier; dropping it lets the keypad Enter work like Return.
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
      // In the filter field Home and End move the text cursor.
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
      // In a filtered menu a space is part of the text to look for.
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

// Type-ahead is for menus without a filter field. Characters up to code 32, the space and the
// control characters of keys such as Escape, never start a search.
bool BrindleMenuList::typeAheadKey(QKeyEvent* event) {
  if (_filtered) return false;
  const QString text = event->text();
  if (text.isEmpty() || text.front().unicode() <= 32) return false;
  typeAhead(text);
  return true;
}

bool BrindleMenuList::event(QEvent* event) {
  // Tab and Backtab close the menu instead of moving the focus on.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event() uses Tab to move the focus before keyPressEvent() is reached, so it has to
    // be caught at this level.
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
  QWidget::keyPressEvent(event);
}

// Keys that handleKey() takes never reach the field; letters, cursor keys and Control shortcuts
// pass through to it.
bool BrindleMenuList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _filter && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handleKey(key, true)) {
      key->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- anchored surface

BrindleAnchoredSurface::BrindleAnchoredSurface(QWidget* anchor, const BrindleMenuStyle& style)
    : QObject(anchor), _anchor(anchor), _style(style) {
  _moves = new BrindleClosesWhenMoved(this, [this] { close(); });
  _motion = new QVariantAnimation(this);
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // The current progress is kept so that a reversed motion can start from where it stands.
    _value = value.toDouble();
    if (_surface) _surface->setMotion(_value, _closing);
  });
  connect(_motion, &QVariantAnimation::finished, this, [this] {
    // The end of an opening arrives here as well; the check lets only a finished closing remove
    // the surface.
    if (_closing && _value <= 0) hideSurface();
  });
}

// Does not go through hideSurface(): the derived part is already destroyed, so its hooks can no
// longer run, and openChanged is not sent either.
BrindleAnchoredSurface::~BrindleAnchoredSurface() {
  if (!_surface) return;
  if (Overlay* overlay = Overlay::of(_surface)) {
    overlay->remove(_surface);
  } else {
    _surface->deleteLater();
  }
}

void BrindleAnchoredSurface::open() {
  if (_surface && !_closing) return;
  // Opening again during the closing motion keeps the surface and turns the motion round. Nothing
  // is rebuilt, and openChanged is not sent, as it has not yet reported a close.
  if (_surface) {
    _closing = false;
    runMotion(1);
    return;
  }
  Overlay* overlay = _anchor ? Overlay::of(_anchor) : nullptr;
  if (!overlay) return;
  // Read anew for each surface that is built, then used for both its opening and its closing.
  _reduced = BrindleMotion::reduced(_anchor);
  BrindleMenuSurface* surface = buildSurface(*overlay);
  if (!surface) return;
  _surface = surface;
  _value = 0;
  _closing = false;
  // Puts the surface at its hidden start before it is shown, so the finished menu does not flash
  // up for a frame.
  _surface->setMotion(0, false);
  // Both callbacks go through close(), so leaving this way plays the same motion as closing from
  // the menu.
  overlay->insert(_surface, OverlayEntry{.tapRegion = {_anchor},
                                         .onOutsidePress = [this] { close(); },
                                         .onEscape =
                                             [this] {
                                               close();
                                               return true;
                                             }});
  _surface->show();
  _moves->watch(_anchor);
  emit openChanged(true);
  shown();
  runMotion(1);
}

void BrindleAnchoredSurface::close() {
  if (!_surface || _closing) return;
  // Set before the closing() hook, so a second close() from inside it returns at once.
  _closing = true;
  closing();
  // With the anchor gone or hidden there is no motion to play; the surface goes within this call.
  if (!_anchor || !_anchor->isVisible()) {
    _motion->stop();
    hideSurface();
    return;
  }
  runMotion(0);
}

// A surface on its way out counts as closed, so a tap during the fade brings it back.
void BrindleAnchoredSurface::toggle() {
  if (!_surface || _closing) {
    open();
  } else {
    close();
  }
}

// Moves from the current progress to the target. With reduced motion it jumps there, so a close is
// complete when this returns.
void BrindleAnchoredSurface::runMotion(double target) {
  _motion->stop();
  if (_reduced) {
    _value = target;
    if (_surface) _surface->setMotion(_value, _closing);
    if (target <= 0) hideSurface();
    return;
  }
  const int full = target > _value ? _style.openDuration : _style.closeDuration;
  _motion->setStartValue(_value);
  _motion->setEndValue(target);
  // The time shrinks with the distance left: turning round at 0.25 with an opening of 200 ms takes
  // 150 ms. The minimum of 1 covers a motion that is already at its target.
  _motion->setDuration(std::max(1, static_cast<int>(std::lround(full * std::abs(target - _value)))));
  _motion->start();
}

void BrindleAnchoredSurface::hideSurface() {
  if (!_surface) return;
  BrindleMenuSurface* surface = _surface;
  // The state is reset before the hook and the signal, so a handler that calls open() finds a
  // closed menu and builds a new surface.
  _surface = nullptr;
  _closing = false;
  _value = 0;
  _moves->watch(nullptr);
  // Runs while the surface still exists, so a derived class can let go of pointers into it.
  hidden(*surface);
  if (Overlay* overlay = Overlay::of(surface)) {
    overlay->remove(surface);
  } else {
    surface->deleteLater();
  }
  emit openChanged(false);
}

// ---- menu anchor

BrindleMenuAnchor::BrindleMenuAnchor(QWidget* anchor, std::vector<BrindleMenuEntry> entries,
                                     const BrindleMenuStyle& style)
    : BrindleAnchoredSurface(anchor, style), _entries(std::move(entries)) {
  // The filter merely watches how the anchor is operated, to tell a keyboard opening from a
  // pointer one.
  anchor->installEventFilter(this);
}

// Builds the list first, because its content sets the size, then picks the side, then the size and
// position. The entries, the check and the way of opening are fixed at this moment; later changes
// show at the next opening.
BrindleMenuSurface* BrindleMenuAnchor::buildSurface(Overlay& overlay) {
  const BrindleMenuStyle& look = style();
  const QRect anchorRect = overlay.rectOf(anchor());
  const int minWidth = _matchAnchorWidth ? anchorRect.width() : look.minWidth;
  auto* list = new BrindleMenuList(BrindleMenuList::Options{
      .entries = _entries,
      .itemHeight = _itemHeight,
      .isChecked = _isChecked,
      .minWidth = minWidth,
      .maxHeight = look.maxHeight,
      .fromKeyboard = _openKeyHeld,
      .onPick = [this](const QVariant& value) { pick(value); },
      .onDismiss = [this] { dismiss(); },
  });
  const BrindleMenuPlacement placement = placeBrindleMenu(anchorRect, overlay.size(), list->estimatedHeight(), look);
  // The upper bound is never below the minimum: an anchor 300 wide with a maximum of 280 gives
  // 300. The overlay width then has the last word. The 2 added are the frame's border.
  const int width = std::min(std::clamp(list->contentWidth() + 2, minWidth, std::max(minWidth, look.maxWidth)),
                             overlay.width() - 2 * look.margin);
  const int filter = list->isFiltered() ? look.filterHeight + 1 : 0;
  // contentHeight() depends on _tops alone, so it is right before the list has been laid out.
  const int rows = static_cast<BrindleMenuRows*>(list->rows())->contentHeight();
  const int height = std::min(filter + rows + 2, placement.maxHeight);
  _list = list;
  auto* surface = new BrindleMenuSurface(list, placement.above, look);
  const QRect box(brindleMenuPosition(anchorRect, overlay.size(), QSize(width, height), placement.above, look),
                  QSize(width, height));
  // The position was worked out for the box; the shadow margins are added around it, so the
  // visible edge and not the shadow lines up with the anchor.
  surface->setRestingGeometry(box.marginsAdded(surface->shadowMargins()));
  return surface;
}

void BrindleMenuAnchor::shown() {
  // Waits for the next turn of the event loop, when the surface is shown. The list is the context
  // object, so the call is dropped if the list is destroyed before then.
  if (_list) QTimer::singleShot(0, _list, [list = _list] { list->settle(); });
}

void BrindleMenuAnchor::hidden(BrindleMenuSurface&) { _list = nullptr; }

void BrindleMenuAnchor::pick(const QVariant& value) {
  close();
  // Focus goes back before the handler runs, so a handler that moves it elsewhere has the last
  // word.
  if (anchor()) anchor()->setFocus(Qt::OtherFocusReason);
  if (_onSelected) {
    // The copy keeps the function alive if the handler replaces it or destroys this object while
    // running.
    const auto onSelected = _onSelected;
    onSelected(value);
  }
}

void BrindleMenuAnchor::dismiss() {
  close();
  if (anchor()) anchor()->setFocus(Qt::OtherFocusReason);
}

bool BrindleMenuAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor()) {
    if (event->type() == QEvent::KeyPress && isOpenKey(static_cast<QKeyEvent*>(event)->key())) {
      _openKeyHeld = true;
    } else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
      _openKeyHeld = false;
    } else if (event->type() == QEvent::MouseButtonPress) {
      _openKeyHeld = false;
    }
  }
  return QObject::eventFilter(watched, event);
}

BrindleClosesWhenMoved::BrindleClosesWhenMoved(QObject* parent, std::function<void()> onMoved)
    : QObject(parent), _onMoved(std::move(onMoved)) {}

// Moves the watch to another anchor, or ends it with null. The old connections and filter go
// first, so repeated calls do not pile them up.
void BrindleClosesWhenMoved::watch(QWidget* anchor) {
  for (const QMetaObject::Connection& connection : _scrolls) disconnect(connection);
  _scrolls.clear();
  if (_window) _window->removeEventFilter(this);
  _window = nullptr;
  if (!anchor) return;
  _window = anchor->window();
  _window->installEventFilter(this);
  // Starts at the parent and stops at the nearest scroll area, so scrolling in one further out
  // does not close the menu.
  for (QWidget* w = anchor->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        _scrolls.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { _onMoved(); }));
      break;
    }
  }
}

bool BrindleClosesWhenMoved::eventFilter(QObject* watched, QEvent* event) {
  // A new size, or a move to a screen of another pixel ratio.
  if (watched == _window && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
    _onMoved();
  return QObject::eventFilter(watched, event);
}

// ---- pressable and menu button

BrindlePressable::BrindlePressable(QWidget* parent, const BrindleWashStyle& wash) : BrindlePress(parent), _wash(wash) {}

// Focus wins over hover, and a disabled button or a switched-off wash gives a transparent colour,
// which paintPress() takes as nothing to draw.
QColor BrindlePressable::pressableWash() const {
  const BrindlePressState state = pressState();
  if (!_showWash || !state.enabled) return Qt::transparent;
  if (state.focused) return _wash.focus;
  if (state.hovered) return _wash.hover;
  return Qt::transparent;
}

void BrindlePressable::paintPress(QPainter& painter, const BrindlePressState& state) {
  BrindlePress::paintPress(painter, state);
  const QColor wash = pressableWash();
  if (wash.alpha() == 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(wash);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

const BrindleMenuButtonStyle& BrindleMenuButtonStyle::standard() {
  static const BrindleMenuButtonStyle style{.icon = palette::secondary,
                                            .text = palette::onSurface,
                                            .disabled = palette::disabledContent,
                                            .label = appTheme().text.labelLarge};
  return style;
}

// An icon button has no text to name it; setTooltip() gives it a label.
BrindleMenuButton::BrindleMenuButton(char32_t icon, std::vector<BrindleMenuEntry> entries, QWidget* parent,
                                     const BrindleMenuButtonStyle& style)
    : BrindlePressable(parent), _style(style), _icon(icon), _iconSize(style.iconSize) {
  _menu = new BrindleMenuAnchor(this, std::move(entries));
  setEnabledButton(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BrindleMenuButton::BrindleMenuButton(QString text, std::vector<BrindleMenuEntry> entries, QWidget* parent,
                                     const BrindleMenuButtonStyle& style)
    : BrindlePressable(parent), _style(style), _text(std::move(text)), _iconSize(style.iconSize) {
  _menu = new BrindleMenuAnchor(this, std::move(entries));
  setEnabledButton(true);
  setAccessibleName(_text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The value is copied into the check, so the caller's variable may go away. Picking an item does
// not change it; call this again to move the mark. Without a value no item is matched.
void BrindleMenuButton::setValue(std::optional<QVariant> value) {
  if (value) {
    _menu->setIsChecked([value = *value](const QVariant& v) { return v == value; });
  } else {
    _menu->setIsChecked({});
  }
}

void BrindleMenuButton::setTooltip(const QString& tooltip) {
  setToolTip(tooltip);
  setSemantics(BrindleSemantics{.label = tooltip});
}

void BrindleMenuButton::setEnabledButton(bool enabled) {
  if (enabled) {
    // A tap toggles, so the same button opens and closes its menu.
    setOnTap([this] { _menu->toggle(); });
  } else {
    setOnTap({});
  }
}

void BrindleMenuButton::setIconSize(int size) {
  _iconSize = size;
  // sizeHint() depends on the icon size, so the layout has to ask again.
  updateGeometry();
  update();
}

void BrindleMenuButton::open() {
  if (isVisible()) _menu->open();
}

QSize BrindleMenuButton::sizeHint() const {
  if (_icon) {
    // Fills the icon up to its box but keeps a minimum padding. With a box of 40 and a minimum of
    // 8, an icon of 20 gets 10 and is 40 in all, while one of 32 gets 8 and grows to 48.
    const int padding = std::max(_style.minIconPadding, (_style.iconBox - _iconSize) / 2);
    return QSize(_iconSize + 2 * padding, _iconSize + 2 * padding);
  }
  const QFontMetricsF metrics(_style.label.font());
  const QMargins padding = _style.textPadding;
  // Rounded up, so a fraction of a pixel does not cut the text.
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + padding.left() + padding.right(),
               static_cast<int>(std::ceil(metrics.height())) + padding.top() + padding.bottom());
}

void BrindleMenuButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  if (_icon) {
    const QRectF glyph((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    paintIcon(painter, *_icon, glyph, state.enabled ? _style.icon : _style.disabled);
  } else {
    painter.setFont(_style.label.font());
    painter.setPen(state.enabled ? _style.text : _style.disabled);
    painter.drawText(QRectF(rect()).marginsRemoved(QMarginsF(_style.textPadding)), Qt::AlignCenter, _text);
  }
  // Comes last, so the hover or focus wash lies over the icon or text.
  BrindlePressable::paintPress(painter, state);
}

}  // namespace app
