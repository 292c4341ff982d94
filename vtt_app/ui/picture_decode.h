#pragma once
// Pictures from outside (covers, avatars, portraits) are decoded under one allocation limit, so a small
// file that claims a huge size cannot exhaust memory; a picture that fails decodes to a null image.
//
//   QImage face = decodePicture(bytes, 2 * radius * devicePixelRatioF());   // at that width
#include <QByteArray>
#include <QImage>
#include <QRectF>

class QPainter;

namespace app {

inline constexpr int pictureDecodeLimitMegabytes = 64;

// The picture, scaled while decoding to `width` pixels wide (its height in proportion) when `width` > 0.
QImage decodePicture(const QByteArray& bytes, int width = 0);

// Draws `picture` (at its device pixel ratio) scaled to cover `box`, centred, cropping what overflows;
// the caller clips to the box's shape.
void paintPictureCovering(QPainter& painter, const QImage& picture, const QRectF& box);

}  // namespace app
