#pragma once
// The look of the cards that panels are built of (the theme's card), and the flat form the table's sidebar
// and tool drawer draw them in. A panel asks `cardStyleFor(itself)`: flat inside a view marked with
// `setFlatCards`, else the standard card.
//
//   setFlatCards(drawer);                           // every panel inside now sits flat on the drawer
//   const CardStyle card = cardStyleFor(panel);     // transparent, square, no border
//   paintCard(painter, QRectF(rect()), card);
#include <QRectF>

#include "vtt_app/ui/theme.h"

class QPainter;
class QWidget;

namespace app {

// The same style with a transparent colour, no elevation, no margin, square corners and no border.
CardStyle flatPanelTheme(CardStyle card);

// Marks a view whose panels draw their cards flat.
void setFlatCards(QWidget* view);
CardStyle cardStyleFor(const QWidget* view);

// The card's box filling `box` (its margin is the caller's to leave), the border drawn inside it.
void paintCard(QPainter& painter, const QRectF& box, const CardStyle& card);

}  // namespace app
