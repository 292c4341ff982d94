/*
 * Lays items out left to right and starts a new line when the next one doesn't fit. One routine
 * does both measuring and placing, so the height reported for a width matches what is later laid
 * out. Empty items, such as hidden widgets, are skipped throughout.
 */
#include "vtt_app/characters/wizard/wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace app::characters {

WrapLayout::WrapLayout(int spacing, int runSpacing, QWidget* parent) : QLayout(parent), _runSpacing(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

// The layout owns its items, and QLayout's destructor doesn't delete them.
WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { _items.append(item); }

// Hands ownership to the caller; the null result past the end is what stops loops like the
// destructor's.
QLayoutItem* WrapLayout::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize WrapLayout::minimumSize() const {
  QSize size(0, 0);
  for (const QLayoutItem* item : _items) {
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const {
  // One line, as wide as every item together.
  int width = 0;
  int height = 0;
  bool first = true;
  for (const QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    width += hint.width() + (first ? 0 : spacing());
    height = std::max(height, hint.height());
    first = false;
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int WrapLayout::place(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  bool lineEmpty = true;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint();
    size.setWidth(std::min(size.width(), std::max(area.width(), 0)));
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    // QRect::right() is x + width - 1, hence the + 1. With width 100, spacing 8 and run spacing 4,
    // three 40 by 20 items start at x 0, 48 and, as 96 + 40 exceeds 100, 0 on a second line at y
    // 24: height 44. The first item of a line never wraps.
    if (!lineEmpty && x + size.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + _runSpacing;
      lineHeight = 0;
      lineEmpty = true;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + spacing();
    lineHeight = std::max(lineHeight, size.height());
    lineEmpty = false;
  }
  const QMargins m = contentsMargins();
  return (lineEmpty && lineHeight == 0 ? y - area.y() : y + lineHeight - area.y()) + m.top() + m.bottom();
}

}  // namespace app::characters
