/*
 * Picks a card's look from where its panel sits and paints it. The flat mark is a dynamic property
 * on a view, looked up from the asking widget through its parents at each call, so a panel must be
 * parented below the view before it asks.
 */
#include "vtt_app/ui/card_style.h"

#include <QPainter>
#include <QWidget>


namespace app {

namespace {

constexpr const char* flatCardsProperty = "brindleFlatCards";

}  // namespace

CardStyle flatPanelTheme(CardStyle card) {
  card.color = Qt::transparent;
  card.elevation = 0;
  card.margin = 0;
  card.radius = 0;
  card.border = Qt::transparent;
  return card;
}

void setFlatCards(QWidget* view) { view->setProperty(flatCardsProperty, true); }

CardStyle cardStyleFor(const QWidget* view) {
  for (const QWidget* at = view; at != nullptr; at = at->parentWidget()) {
    if (at->property(flatCardsProperty).toBool()) return flatPanelTheme(CardStyle::standard());
  }
  return CardStyle::standard();
}

void paintCard(QPainter& painter, const QRectF& box, const CardStyle& card) {
  if (card.color.alpha() == 0 && card.border.alpha() == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const bool framed = card.border.alpha() > 0 && card.borderWidth > 0;
  // A pen is centred on its path, so the box shrinks by half the border: a 1 px border on a 100 px
  // wide box runs along 0.5 and 99.5 and stays inside.
  const double inset = framed ? card.borderWidth / 2 : 0;
  painter.setPen(framed ? QPen(card.border, card.borderWidth) : QPen(Qt::NoPen));
  painter.setBrush(card.color);
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), card.radius, card.radius);
  painter.restore();
}

}  // namespace app
