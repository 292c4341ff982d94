/*
 * Keeps the lower layers as one picture and copies it onto the frame row by row. A drawing starts
 * with begin, which drops the key, and ends with made, which sets it again only when settled, so
 * an unfinished or unsettled picture never answers for a key.
 */
#include "vtt_app/tabletop/layers/lower_layers_picture.h"

#include "platform/game/large_image.h"
#include "vtt_app/tabletop/fog/row_bands.h"

namespace app {

void LowerLayersPicture::HandOff::lay() {
  if (laid || picture == nullptr || frame == nullptr) return;
  laid = true;
  if (picture->size() != frame->size() || picture->format() != frame->format()) return;
  // Taken once, before the rows are split into bands, because the non-const bits() detaches a
  // shared image.
  uchar* bits = frame->bits();
  const qsizetype stride = frame->bytesPerLine();
  const int width = frame->width();
  // The frame's pixels are wholly replaced: written past the caches.
  inRowBands(0, frame->height() - 1, width, [&](int top, int bottom) {
    for (int y = top; y <= bottom; ++y) {
      streamPixels(reinterpret_cast<const std::uint32_t*>(picture->constScanLine(y)),
                   reinterpret_cast<std::uint32_t*>(bits + stride * y), std::size_t(width));
    }
  });
}

QImage& LowerLayersPicture::begin(QSize pixels, qreal ratio) {
  _key.reset();
  if (_image.size() != pixels) _image = platform::largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
  _image.setDevicePixelRatio(ratio);
  return _image;
}

void LowerLayersPicture::made(const LowerLayersKey& key, bool settled) {
  ++_drawn;
  if (settled) _key = key;
}

void LowerLayersPicture::forget() {
  _key.reset();
  // Frees the pixels as well as the key.
  _image = QImage();
}

}  // namespace app
