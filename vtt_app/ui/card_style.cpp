#include "vtt_app/ui/card_style.h"

#include <QWidget>

#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr const char* flatCardsProperty = "brindleFlatCards";

}  // namespace

const CardStyle& CardStyle::standard() {
  static const CardStyle style{.color = palette::canvas, .border = palette::outlineVariant};
  return style;
}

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

}  // namespace app
