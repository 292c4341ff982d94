/*
 * Paints the shown entries directly onto one scrolling viewport, with no widget per row, and turns
 * pointer events into row indices. Row positions come from the list's rowTops in content
 * coordinates: painting subtracts the scroll offset and hit testing adds it. Highlighting and
 * picking are passed to the list, which owns that state. refresh must run whenever the content
 * height changes, or the scroll range goes stale.
 */
#include "vtt_app/ui/brindle_menu_rows.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_list.h"

namespace app {

BrindleMenuRows::BrindleMenuRows(BrindleMenuList* list) : _list(list) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Without tracking, move events arrive only while a button is held, and the highlight would not
  // follow a hovering pointer.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
  // A click on a row must not take the focus from the list or its filter field, where the keys are
  // handled.
  setFocusPolicy(Qt::NoFocus);
}

void BrindleMenuRows::refresh() {
  const int total = contentHeight();
  // The range is the part that does not fit: content 500 in a viewport of 300 scrolls from 0 to
  // 200, and shorter content does not scroll.
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(_list->itemHeight());
  viewport()->update();
}

int BrindleMenuRows::contentHeight() const {
  const int padding = _list->style().listPadding;
  // The message takes one item's height with padding above and below: 32 with padding 4 gives 40.
  if (_list->showsNothingMatches()) return _list->itemHeight() + 2 * padding;
  // The last top is where the final row ends, so only the padding below it is added.
  return _list->rowTops().back() + padding;
}

int BrindleMenuRows::offset() const { return verticalScrollBar()->value(); }

// The limit is the range set by the last refresh, so after the content grows refresh has to come
// first.
void BrindleMenuRows::scrollTo(int y) {
  verticalScrollBar()->setValue(std::clamp(y, 0, verticalScrollBar()->maximum()));
}

std::optional<std::size_t> BrindleMenuRows::rowAt(QPoint point) const {
  const std::vector<int>& tops = _list->rowTops();
  if (_list->showsNothingMatches()) return std::nullopt;
  const int y = point.y() + offset();
  // Finds the first top beyond y; the row before it holds the point. With tops 4, 36, 68, a y of
  // 40 finds 68 and gives row 1. A y of 2 lies in the padding above and 68 is past the last row,
  // so both give none.
  auto it = std::upper_bound(tops.begin(), tops.end(), y);
  if (it == tops.begin() || it == tops.end()) return std::nullopt;
  return static_cast<std::size_t>(it - tops.begin() - 1);
}

// The index must be below the shown count; the extra last top then supplies the end of the final
// row. The result may lie outside the viewport: a top of 36 at offset 50 gives -14.
QRect BrindleMenuRows::rowRect(std::size_t shown) const {
  const std::vector<int>& tops = _list->rowTops();
  return QRect(0, tops[shown] - offset(), viewport()->width(), tops[shown + 1] - tops[shown]);
}

bool BrindleMenuRows::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const std::optional<std::size_t> index = rowAt(help->pos());
  const BrindleMenuItem* item = index ? brindleMenuItemOf(_list->shownEntry(*index)) : nullptr;
  if (item == nullptr || item->tooltip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // Passing the row's rectangle makes Qt hide the tooltip once the pointer leaves that row.
  QToolTip::showText(help->globalPos(), item->tooltip, viewport(), rowRect(*index));
  return true;
}

void BrindleMenuRows::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  refresh();
}

// Painting reads the offset afresh, so a repaint is all that scrolling needs.
void BrindleMenuRows::scrollContentsBy(int, int) { viewport()->update(); }

void BrindleMenuRows::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const BrindleMenuStyle& style = _list->style();
  const int width = viewport()->width();
  const int top = offset();
  if (_list->showsNothingMatches()) {
    painter.setFont(style.item.font());
    painter.setPen(style.headingColor);
    painter.drawText(QRect(0, style.listPadding - top, width, _list->itemHeight()), Qt::AlignCenter,
                     QStringLiteral("Nothing matches"));
    return;
  }
  const std::vector<int>& tops = _list->rowTops();
  // Starts at the row crossing the top edge, so the cost follows the visible rows and not the
  // whole menu. The end marker is left out of the search so the index stays on a real row: with
  // tops 4, 36, 68 and offset 40 it is 1.
  auto first = std::upper_bound(tops.begin(), tops.end() - 1, top);
  std::size_t index = first == tops.begin() ? 0 : static_cast<std::size_t>(first - tops.begin() - 1);
  for (; index < _list->shownCount() && tops[index] < top + viewport()->height(); ++index) {
    const QRect row(0, tops[index] - top, width, tops[index + 1] - tops[index]);
    paintEntry(painter, index, row);
  }
}

void BrindleMenuRows::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<std::size_t> index = rowAt(event->position().toPoint());
  const bool enabled = index && _list->isEnabledItem(*index);
  viewport()->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Over a heading, divider or disabled item the previous highlight is left as it was.
  if (enabled) _list->highlightByPointer(*index);
}

void BrindleMenuRows::mousePressEvent(QMouseEvent* event) {
  _pressedRow = rowAt(event->position().toPoint());
  event->accept();
}

void BrindleMenuRows::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<std::size_t> index = rowAt(event->position().toPoint());
  // A pick needs press and release on the same row. The index is tested first because two empty
  // values would compare equal.
  const bool tapped = index && index == _pressedRow;
  _pressedRow.reset();
  event->accept();
  // Picking comes last, after the press is cleared, so nothing here touches the rows once the list
  // has acted.
  if (tapped) _list->pickShown(*index);
}

void BrindleMenuRows::paintEntry(QPainter& painter, std::size_t index, const QRect& row) {
  const BrindleMenuStyle& style = _list->style();
  const BrindleMenuEntry& entry = _list->shownEntry(index);
  if (std::holds_alternative<BrindleMenuDivider>(entry)) {
    // Centres a line one pixel high: in a row of 9 it sits 4 below the top, with 4 left under it.
    painter.fillRect(QRect(row.left(), row.top() + (row.height() - 1) / 2, row.width(), 1), style.border);
    return;
  }
  if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry)) {
    const QFont font = style.heading.font();
    const QRect area = row.marginsRemoved(style.headingPadding);
    painter.setFont(font);
    painter.setPen(style.headingColor);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(heading->label, Qt::ElideRight, area.width()));
    return;
  }
  const BrindleMenuItem& item = std::get<BrindleMenuItem>(entry);
  const QRectF box = QRectF(row).adjusted(style.rowInset, 0, -style.rowInset, 0);
  if (_list->highlight() == index && item.enabled) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_list->highlightKind() == BrindleMenuHighlight::keyboard ? style.keyboardHighlight
                                                                              : style.pointerHighlight);
    painter.drawRoundedRect(box, style.rowRadius, style.rowRadius);
  }
  const QColor colour = item.enabled ? style.content : style.disabledContent;
  double x = box.left();
  if (_list->hasCheckColumn()) {
    x += style.checkLead;
    const QRectF column(x, box.top(), style.checkColumn, box.height());
    // A value the owner holds takes precedence over the item's own check mark, so one row never
    // shows both.
    if (_list->holds(item.value)) {
      const double half = style.heldLozenge / 2.0;
      painter.save();
      // The square is drawn around the origin and turned by 45 degrees into a lozenge; save and
      // restore keep the rotation away from the icon and text that follow.
      painter.translate(column.center());
      painter.rotate(45);
      painter.fillRect(QRectF(-half, -half, style.heldLozenge, style.heldLozenge), style.content);
      painter.restore();
    } else if (item.checked.value_or(false)) {
      const double half = style.checkGlyph / 2.0;
      paintIcon(painter, icons::check,
                QRectF(column.center() - QPointF(half, half), QSizeF(style.checkGlyph, style.checkGlyph)),
                style.content);
    }
    // The column's width is added for unmarked items too, which keeps the labels aligned.
    x += style.checkColumn;
  } else {
    x += style.textLead;
  }
  x += item.outline.indent;
  if (item.icon) {
    paintIcon(painter, *item.icon, QRectF(x, box.center().y() - style.iconSize / 2.0, style.iconSize, style.iconSize),
              colour);
    x += style.iconSize + style.iconGap;
  }
  const QFont font = item.outline.titled ? style.titledItem.font() : style.item.font();
  const double detail = item.detail.isEmpty() ? 0 : style.detailHeight;
  // In a very narrow menu the icon and indent can use up the row, so the width stops at zero.
  const double textWidth = std::max(0.0, box.right() - style.textTrail - x);
  // With a second line the two lines are centred together.
  const double labelHeight = detail > 0 ? QFontMetricsF(font).height() : box.height();
  // A box of 44 with a label of 18 and a detail of 16 leaves 10, so the label starts 5 down.
  // Without a detail the label area fills the box and the alignment flag centres the text.
  const QRectF text(x, box.top() + (box.height() - labelHeight - detail) / 2, textWidth, labelHeight);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(item.label, Qt::ElideRight, text.width()));
  if (detail > 0) {
    const QFont small = style.detail.font();
    const QRectF line(x, text.bottom(), text.width(), detail);
    painter.setFont(small);
    painter.setPen(item.enabled ? style.detailContent : style.disabledContent);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(small).elidedText(item.detail, Qt::ElideRight, line.width()));
  }
}

}  // namespace app
