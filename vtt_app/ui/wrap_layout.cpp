/*
 * Flows widgets into rows. One routine, arrange(), does both measuring and placing, so the height
 * promised by heightForWidth() comes from the same wrapping that setGeometry() later applies.
 * Items that report themselves empty, such as hidden widgets, take neither space nor a gap. The
 * layout owns its items until takeAt() hands one out.
 */
#include "vtt_app/ui/wrap_layout.h"

#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace app {

WrapLayout::WrapLayout(int gap, int rowGap, QWidget* parent) : QLayout(parent), _gap(gap), _rowGap(rowGap) {
  setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves the items to its subclass. takeAt(0) gives null once the list is empty, which
// ends the loop.
WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { _items.append(item); }

// Qt walks a layout by counting up until it gets null, so an index out of range must answer null
// and not assert.
QLayoutItem* WrapLayout::itemAt(int index) const {
  return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::sizeHint() const {
  // One row, as wide as everything side by side.
  int width = 0;
  int height = 0;
  int shown = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // The gap goes before each shown item but the first: widths 30 and 40 with a gap of 6 give 76.
    width += size.width() + (shown++ > 0 ? _gap : 0);
    height = std::max(height, size.height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

// Since rows can wrap down to one widget each, the width needed is that of the widest single
// minimum, not their sum.
QSize WrapLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : _items)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Collects a row before placing it, because centring and bottom alignment need the height of the
// tallest item, known only when the row is complete.
int WrapLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  std::vector<std::pair<QLayoutItem*, QRect>> row;
  const auto placeRow = [&] {
    if (!apply) return;
    for (auto& [item, place] : row) {
      if (_centred) place.moveTop(y + (rowHeight - place.height()) / 2);
      // Runs after the centring, so when both flags are set the bottom edge wins.
      if (_bottom) place.moveTop(y + rowHeight - place.height());
      item->setGeometry(place);
    }
  };
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    // A widget wider than the row is cut to it, and one whose height follows its width is asked again.
    QSize size = item->sizeHint();
    size.setWidth(std::min(size.width(), std::max(area.width(), 0)));
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    // QRect::right() is the last column inside, hence the + 1. In an area 100 wide from 0 with a
    // gap of 6, two items 47 wide fit exactly (53 + 47 = 100), while two of 48 wrap (54 + 48 =
    // 102). The first item of a row never wraps, so no empty row can arise.
    if (!row.empty() && x + size.width() > area.right() + 1) {
      placeRow();
      row.clear();
      x = area.x();
      y += rowHeight + _rowGap;
      rowHeight = 0;
    }
    row.emplace_back(item, QRect(QPoint(x, y), size));
    x += size.width() + _gap;
    rowHeight = std::max(rowHeight, size.height());
  }
  // The loop places a row only when the next one begins, so the last row is still waiting here.
  placeRow();
  const QMargins margins = contentsMargins();
  // After the loop the row is empty only if no item was shown; the height is then just the
  // margins.
  return (row.empty() ? 0 : y + rowHeight - area.y()) + margins.top() + margins.bottom();
}

}  // namespace app
