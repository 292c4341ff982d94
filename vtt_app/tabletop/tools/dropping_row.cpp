/*
 * Lays out a single row in two passes: the first decides which children fit and hides the rest,
 * the second centres and shows the fitting ones. The size hint and the layout both measure through
 * rowChildHint, so a hidden child counts at its full size and can come back when the row widens.
 * The callback runs last, once the count is stored.
 */
#include "vtt_app/tabletop/tools/dropping_row.h"

#include <QWidget>
#include <algorithm>

namespace app {

namespace {

// What a child asks for, shown or not: a layout item of a hidden widget asks for nothing, and a dropped
// child must be measured again on the next layout.
QSize rowChildHint(const QLayoutItem& item) {
  if (const QWidget* widget = item.widget()) {
    // A widget without a layout hints (-1, -1), so the last step lifts negative sizes to 0.
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize()).expandedTo({0, 0});
  }
  return item.sizeHint();
}

}  // namespace

DroppingRow::DroppingRow(std::function<void(int shown)> onLaidOut, QWidget* parent)
    : QLayout(parent), _onLaidOut(std::move(onLaidOut)) {
  setContentsMargins(0, 0, 0, 0);
}

DroppingRow::~DroppingRow() {
  // Deletes the layout items still held, not their widgets, which belong to their parent.
  for (QLayoutItem* item : _items) delete item;
}

void DroppingRow::addItem(QLayoutItem* item) {
  _items.push_back(item);
  invalidate();
}

QLayoutItem* DroppingRow::itemAt(int index) const {
  return index >= 0 && index < count() ? _items[static_cast<std::size_t>(index)] : nullptr;
}

// The caller owns the returned item; it leaves the list, so the destructor won't delete it.
QLayoutItem* DroppingRow::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = _items[static_cast<std::size_t>(index)];
  _items.erase(_items.begin() + index);
  invalidate();
  return item;
}

QSize DroppingRow::sizeHint() const {
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : _items) {
    const QSize hint = rowChildHint(*item);
    if (hint.width() > 0) width += (width > 0 ? spacingPx : 0) + hint.width();
    height = std::max(height, hint.height());
  }
  return {width, height};
}

// Any width down to none: the row drops what does not fit instead of asking for room.
QSize DroppingRow::minimumSize() const { return {0, 0}; }

void DroppingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  struct Placed {
    QLayoutItem* item;
    int left;
    QSize size;
  };
  std::vector<Placed> placed;
  int x = 0;
  bool dropping = false;
  for (QLayoutItem* item : _items) {
    const QSize hint = rowChildHint(*item);
    const QSize size(hint.width(), std::min(hint.height(), rect.height()));
    const int left = x != 0 && size.width() > 0 ? x + spacingPx : x;
    // In a 200 px row with children 100, 100 and 50 wide, the second would end at 208 and sets
    // dropping; the third goes too, though it would end at 158.
    if (!dropping && left + size.width() > rect.width()) dropping = true;
    if (dropping) {
      item->setGeometry(QRect(rect.topLeft(), QSize(0, 0)));
      if (QWidget* widget = item->widget()) widget->setVisible(false);
      continue;
    }
    if (size.width() > 0) x = left + size.width();
    placed.push_back({item, left, size});
  }
  int height = 0;
  for (const Placed& one : placed) height = std::max(height, one.size.height());
  height = std::min(height, rect.height());
  // The tallest shown child sets the band's height; shorter ones are centred within it.
  const int top = rect.top() + (rect.height() - height) / 2;
  for (const Placed& one : placed) {
    if (QWidget* widget = one.item->widget()) widget->setVisible(true);
    one.item->setGeometry(
        QRect(QPoint(rect.left() + one.left, top + (height - one.size.height()) / 2), one.size));
  }
  _shown = static_cast<int>(placed.size());
  if (_onLaidOut) _onLaidOut(_shown);
}

}  // namespace app
