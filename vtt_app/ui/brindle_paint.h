#pragma once
// Painting steps the kit's controls share.
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace app {

// Fills a rounded box without an outline; a fully transparent colour paints nothing.
void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color);

}  // namespace app
