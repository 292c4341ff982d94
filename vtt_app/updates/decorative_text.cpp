/*
 * Draws a word-wrapped text straight onto a bare widget, with no label underneath that would
 * expose it to assistive technologies. The size methods measure with the font and wrapping that
 * paintEvent() draws with, so the layout reserves the height the text takes. setText() asks for
 * both a new layout and a repaint.
 */
#include "vtt_app/updates/decorative_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace app {

namespace {

// Shared by heightForWidth() and paintEvent(): if only one of them wrapped, the text would not fit
// its measured height.
constexpr int decorativeFlags = Qt::TextWordWrap;

}  // namespace

DecorativeText::DecorativeText(QString text, TextStyle style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)), _alignment(alignment) {
  // Set on the widget so that font(), which both the measuring and the painting use, gives the
  // style's font.
  setFont(_style.font());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void DecorativeText::setText(QString text) {
  if (text == _text) return;
  _text = std::move(text);
  updateGeometry();
  update();
}

QSize DecorativeText::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(_text) + 1, metrics.height()};
}

QSize DecorativeText::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

int DecorativeText::heightForWidth(int width) const {
  if (width <= 0) return sizeHint().height();
  const QFontMetrics metrics(font());
  // The rectangle is so tall that only its width shapes the text; the maximum keeps an empty text
  // one line high.
  return std::max(metrics.height(), metrics.boundingRect(QRect(0, 0, width, 100000), decorativeFlags, _text).height());
}

void DecorativeText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(_style.color);
  painter.drawText(rect(), static_cast<int>(_alignment | Qt::AlignTop) | decorativeFlags, _text);
}

}  // namespace app
