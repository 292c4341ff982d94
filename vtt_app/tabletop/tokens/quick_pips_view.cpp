/*
 * Shows how many uses are left out of a total, either as a row of round pips or as written text
 * such as "3/12" when there are too many to draw. Each setter stores the new value first and then
 * passes the old one to repaintChanged, which compares the two to choose the area to redraw.
 * Painting reads only the current state, so a change that skips this path stays invisible until
 * something else causes a repaint.
 */
#include "vtt_app/tabletop/tokens/quick_pips_view.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "vtt_app/ui/palette.h"

namespace app {

const QuickPipsStyle& QuickPipsStyle::standard() {
  static const QuickPipsStyle style{.open = palette::onSurface,
                                    .mutedOpen = palette::secondary,
                                    .ring = palette::outline,
                                    .slash = palette::secondary};
  return style;
}

QuickPipsView::QuickPipsView(QuickUses uses, TextStyle text, bool muted, QWidget* parent,
                             const QuickPipsStyle& style)
    : QWidget(parent), _style(style), _uses(uses), _text(std::move(text)), _muted(muted) {
  // Clicks and hovering pass through to the widget underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("%1 of %2 left").arg(_uses.left()).arg(_uses.total));
}

QString QuickPipsView::text() const { return QStringLiteral("%1/%2").arg(_uses.left()).arg(_uses.total); }

int QuickPipsView::widthOf(const QuickUses& uses, const TextStyle& text, const QuickPipsStyle& style) {
  // A negative total gives width 0. The boxes touch without gaps, so this width matches the
  // positions from pipRect.
  if (uses.total <= style.mostPips) return style.pip * std::max(uses.total, 0);
  const QString written = QStringLiteral("%1/%2").arg(uses.left()).arg(uses.total);
  return static_cast<int>(std::ceil(QFontMetricsF(text.font()).horizontalAdvance(written)));
}

QSize QuickPipsView::sizeHint() const {
  const int height = showsText() ? static_cast<int>(std::ceil(_text.lineHeight())) : _style.pip;
  return {widthOf(_uses, _text, _style), std::max(height, _style.pip)};
}

void QuickPipsView::setUses(QuickUses uses) {
  if (uses == _uses) return;
  const QuickUses before = _uses;
  _uses = uses;
  setAccessibleName(QStringLiteral("%1 of %2 left").arg(_uses.left()).arg(_uses.total));
  if (before.total != _uses.total) updateGeometry();
  repaintChanged(before, _muted);
}

void QuickPipsView::setMuted(bool muted) {
  if (muted == _muted) return;
  const bool before = _muted;
  _muted = muted;
  repaintChanged(_uses, before);
}

QRect QuickPipsView::pipRect(int index) const {
  return {index * _style.pip, (height() - _style.pip) / 2, _style.pip, _style.pip};
}

// Expects the fields to hold the new values already. With the total unchanged at 5 and the uses
// left going from 3 to 2, only pip 2 is redrawn.
void QuickPipsView::repaintChanged(const QuickUses& before, bool mutedBefore) {
  const bool textBefore = before.total > _style.mostPips;
  if (showsText() || textBefore || before.total != _uses.total) {
    update();
    return;
  }
  // Only the pips whose look changed: a spent pip looks the same muted or not.
  for (int i = 0; i < _uses.total; ++i) {
    const bool openBefore = i < before.left();
    const bool openNow = i < _uses.left();
    if (openBefore != openNow || (openNow && mutedBefore != _muted)) update(pipRect(i));
  }
}

void QuickPipsView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (showsText()) {
    painter.setFont(_text.font());
    painter.setPen(_text.color);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    return;
  }
  const int left = _uses.left();
  for (int i = 0; i < _uses.total; ++i) {
    const QRect box = pipRect(i);
    if (!event->rect().intersects(box)) continue;
    // QRectF keeps the half pixel that QRect::center() would round away: a box 9 wide starting at
    // 0 has its centre at 4.5, not 4.
    const QPointF centre = QRectF(box).center();
    if (i < left) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(_muted ? _style.mutedOpen : _style.open);
      painter.drawEllipse(centre, _style.openRadius, _style.openRadius);
      continue;
    }
    painter.setBrush(Qt::NoBrush);
    // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale.
    painter.setPen(QPen(_style.ring, 0));
    painter.drawEllipse(centre, _style.ringRadius, _style.ringRadius);
    painter.setPen(QPen(_style.slash, 1, Qt::SolidLine, Qt::RoundCap));
    // Since y grows downwards, the slash rises from lower left to upper right. Its offsets are
    // fixed and don't follow ringRadius.
    painter.drawLine(centre + QPointF(-4, 2.5), centre + QPointF(4, -2.5));
  }
}

}  // namespace app
