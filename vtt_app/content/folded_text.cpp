/*
 * Wraps one plain text at the widget's width and paints either the whole of it or, while folded,
 * its first `_maxLines` lines with the last one faded or elided. Height queries, fit checks and
 * painting go through linesAt, which keeps a single layout, that of the last width asked for.
 * Folding only decides how many of those lines count, so setFolded keeps the layout. A resize
 * reports new geometry because another width can wrap to another height.
 */
#include "vtt_app/content/folded_text.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace app {

FoldedText::FoldedText(QString text, TextStyle style, int maxLines, Cut cut, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)), _font(_style.font()), _maxLines(maxLines), _cut(cut) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(_text);
}

void FoldedText::setFolded(bool folded) {
  if (_folded == folded) return;
  _folded = folded;
  updateGeometry();
  update();
}

void FoldedText::setEmphasis(int length) {
  _emphasis = std::clamp(length, 0, static_cast<int>(_text.size()));
  // The cached layout carries the former semibold range, so it is dropped and the next linesAt
  // call builds another.
  _lines = {};
  update();
}

// The reference holds until a call with another width or setEmphasis replaces `_lines`.
const FoldedText::Lines& FoldedText::linesAt(int width) const {
  width = std::max(width, 1);
  if (_lines.width == width && _lines.layout) return _lines;
  QString shown = _text;
  // QTextLayout breaks at a line separator, not at a newline. One code unit replaces another, so
  // offsets in the layout still match `_text`, which the emphasis range and the ellipsis rely on.
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_unique<QTextLayout>(shown, _font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  if (_emphasis > 0) {
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = _emphasis;
    range.format.setFontWeight(600);
    layout->setFormats({range});
  }
  const double lineHeight = _style.lineHeight();
  int count = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, count * lineHeight));
    ++count;
  }
  layout->endLayout();
  _lines = Lines{width, std::move(layout), count};
  return _lines;
}

// Rounds up so that a fractional height keeps its last pixel row: 3 lines of 18.5 make 55.5, so
// 56.
int FoldedText::heightOf(int lines) const { return static_cast<int>(std::ceil(lines * _style.lineHeight())); }

bool FoldedText::fitsAt(int width) const { return linesAt(width).count <= _maxLines; }

int FoldedText::shownLines() const {
  const int count = linesAt(width()).count;
  return _folded ? std::min(count, _maxLines) : count;
}

int FoldedText::heightForWidth(int width) const {
  const int count = linesAt(width).count;
  return heightOf(_folded ? std::min(count, _maxLines) : count);
}

QSize FoldedText::sizeHint() const {
  const int width = this->width() > 1 ? this->width() : 240;
  return {width, heightForWidth(width)};
}

void FoldedText::resizeEvent(QResizeEvent*) { updateGeometry(); }

void FoldedText::paintEvent(QPaintEvent*) {
  const Lines& lines = linesAt(width());
  if (!lines.layout) return;
  QPainter painter(this);
  painter.setFont(_font);
  painter.setPen(_style.color);
  const int shown = _folded ? std::min(lines.count, _maxLines) : lines.count;
  const bool cut = shown < lines.count;
  const double lineHeight = _style.lineHeight();
  const double baselinePad = (lineHeight - QFontMetricsF(_font).height()) / 2;
  for (int i = 0; i < shown; ++i) {
    const QTextLine line = lines.layout->lineAt(i);
    const QPointF at(0, baselinePad);
    if (cut && i == shown - 1) {
      if (_cut == Cut::ellipsis) {
        // Takes everything from this line's start, not just what wrapped onto it, so that
        // elidedText sees text too wide for the line and ends it with an ellipsis.
        QString rest = _text.mid(line.textStart());
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QFontMetricsF metrics(_font);
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, width());
        painter.drawText(QPointF(0, line.y() + baselinePad + metrics.ascent()), elided);
        continue;
      }
      QLinearGradient fade(0, line.y(), 0, line.y() + lineHeight);
      QColor faint = _style.color;
      faint.setAlphaF(0.1F);
      fade.setColorAt(0, _style.color);
      fade.setColorAt(1, faint);
      painter.setPen(QPen(QBrush(fade), 1));
    }
    line.draw(&painter, at);
  }
}

}  // namespace app
