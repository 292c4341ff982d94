#pragma once
// The look of the cards that panels are built of, and the flat form the table's sidebar and tool drawer
// draw them in. A panel asks `cardStyleFor(itself)`: flat inside a view marked with `setFlatCards`, else the
// standard card.
//
//   setFlatCards(drawer);                           // every panel inside now sits flat on the drawer
//   const CardStyle card = cardStyleFor(panel);     // transparent, square, no border
#include <QColor>

class QWidget;

namespace app {

struct CardStyle {
  QColor color;
  int elevation = 1;
  int margin = 4;
  double radius = 12;
  QColor border;  // transparent for none

  friend bool operator==(const CardStyle&, const CardStyle&) = default;

  static const CardStyle& standard();
};

// The same style with a transparent colour, no elevation, no margin, square corners and no border.
CardStyle flatPanelTheme(CardStyle card);

// Marks a view whose panels draw their cards flat.
void setFlatCards(QWidget* view);
CardStyle cardStyleFor(const QWidget* view);

}  // namespace app
