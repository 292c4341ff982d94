#pragma once
// Painting steps the kit's controls share.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>

namespace app {

// Fills a rounded box without an outline; a fully transparent colour paints nothing.
void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color);

// Draws `image` (its top left at the painter's origin, in logical pixels) where `region` and `part` meet, one
// rectangle of the region at a time: a kept drawing painted again. A widget's paint region leaves out its
// opaque children, and an image drawn through such a clip is filled span by span on the raster engine's
// worker threads, whose hand-off costs more than the drawing; within one rectangle it is copied or blended
// directly, to the same pixels.
void drawImageByRects(QPainter& painter, const QImage& image, const QRegion& region, const QRect& part);

}  // namespace app
