#include "vtt_app/tabletop/layers/unscaled_pictures.h"

#include <QPainter>
#include <algorithm>

#include "vtt_app/tabletop/fog/row_bands.h"
#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

bool UnscaledPictures::accepts(QPainter& painter, const QImage& image) {
  const QImage* frame = ViewPass::directTarget(painter);
  return frame != nullptr && frame->devicePixelRatio() == 1 && image.devicePixelRatio() == 1 && !image.isNull();
}

void UnscaledPictures::draw(QPainter& painter) {
  if (_pieces.empty()) return;
  const std::vector<Piece> pieces = std::move(_pieces);
  _pieces.clear();
  QImage* frame = ViewPass::directTarget(painter);
  if (frame == nullptr) {
    for (const Piece& piece : pieces) TokenStampCache::drawUnscaled(painter, piece.at, piece.image);
    return;
  }
  int top = frame->height(), bottom = -1;
  for (const Piece& piece : pieces) {
    top = std::min(top, piece.at.y());
    bottom = std::max(bottom, piece.at.y() + piece.image.height() - 1);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, frame->height() - 1);
  if (top > bottom) return;
  const QPainter::RenderHints hints = painter.renderHints();
  uchar* bits = frame->bits();
  const qsizetype stride = frame->bytesPerLine();
  const int width = frame->width();
  const QImage::Format format = frame->format();
  inRowBands(top, bottom, width, [&](int first, int last) {
    // The band's rows of the frame's own pixels, written through.
    QImage rows(bits + stride * first, width, last - first + 1, stride, format);
    QPainter band(&rows);
    band.setRenderHints(hints);
    for (const Piece& piece : pieces) {
      const QImage& image = piece.image;
      if (piece.at.y() > last || piece.at.y() + image.height() - 1 < first) continue;
      // As `TokenStampCache::drawUnscaled` draws: a picture with alpha is blended without the smooth hint.
      band.setRenderHint(QPainter::SmoothPixmapTransform,
                         hints.testFlag(QPainter::SmoothPixmapTransform) && !image.hasAlphaChannel());
      band.drawImage(QPoint(piece.at.x(), piece.at.y() - first), image);
    }
  });
}

}  // namespace app
