#pragma once
// The shapes of the token decorations (discs, rings, rounded bars), each in one colour, drawn with one pen
// and one brush kept for the life of the program and recoloured per call: hundreds of tokens draw them
// every frame, and a new pen or brush per shape would allocate each time. The painter is left with no pen
// and no brush, so the kept ones are never shared and recolouring them copies nothing.
#include <QPointF>
#include <QRectF>
#include <QRgb>

class QPainter;

namespace app {

void paintTokenDisc(QPainter& painter, QPointF centre, double radius, QRgb color);
void paintTokenRing(QPainter& painter, QPointF centre, double radius, double width, QRgb color);
void paintTokenBar(QPainter& painter, const QRectF& box, double radius, QRgb color);

}  // namespace app
