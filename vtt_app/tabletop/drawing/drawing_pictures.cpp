/*
 * Keeps finished images of drawings, so a drawing that looks the same as before is copied and not
 * painted again. An image fits only one scale, subpixel phase and set of render hints; when one
 * differs, drawPicture makes it anew. A false result means that nothing was painted. The list runs
 * from latest to least recently used, the index points into it and the byte count sums its costs,
 * so all three must change together.
 */
#include "vtt_app/tabletop/drawing/drawing_pictures.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <optional>

#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

namespace {

// The image's header, the list node and the index entry.
constexpr qsizetype pictureOverhead = 256;
// Device pixels around the extent, for the antialiased edges.
constexpr int margin = 1;

qsizetype pictureCost(const QImage& image) { return image.sizeInBytes() + pictureOverhead; }

}  // namespace

DrawingPictures::DrawingPictures(qsizetype budget) : _budget(budget) {}

// The list node goes last, as the two lines before still read from it.
void DrawingPictures::drop(std::list<Entry>::iterator entry) {
  _bytes -= pictureCost(entry->image);
  _index.erase(entry->identity);
  _order.erase(entry);
}

void DrawingPictures::keepOnly(const std::unordered_set<const void*>& kept) {
  for (auto entry = _order.begin(); entry != _order.end();) {
    // Taken first, because drop invalidates the current iterator.
    const auto next = std::next(entry);
    if (!kept.contains(entry->identity) || entry->owner.expired()) drop(entry);
    entry = next;
  }
}

void DrawingPictures::clear() {
  _index.clear();
  _order.clear();
  _bytes = 0;
}

bool DrawingPictures::drawPicture(QPainter& painter, const tabletop::Drawing& drawing, const QRectF& extent,
                                  PaintThunk paint, void* paintState) {
  const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter);
  if (!frame || frame->quarterTurns != 0 || !extent.isValid()) return false;
  const QPointF anchor = painter.deviceTransform().map(extent.topLeft());
  const double width = extent.width() * frame->scale;
  const double height = extent.height() * frame->scale;
  // Written as a negated "fits", so that a NaN size is refused too.
  if (!(width <= maxSide && height <= maxSide) || width * height > static_cast<double>(maxPixels)) return false;
  if (!(std::abs(anchor.x()) < 1e8 && std::abs(anchor.y()) < 1e8)) return false;
  const TokenStampCache::PixelPhase x = TokenStampCache::pixelPhase(anchor.x());
  const TokenStampCache::PixelPhase y = TokenStampCache::pixelPhase(anchor.y());
  const int hints = static_cast<int>(painter.renderHints());

  const void* identity = drawing.identity();
  auto found = _index.find(identity);
  if (found != _index.end()) {
    const Entry& held = *found->second;
    // Another drawing at a freed one's address, or this one at another zoom or phase: made again.
    if (held.owner.expired() || held.scale != frame->scale || held.phaseX != x.phase || held.phaseY != y.phase ||
        held.hints != hints) {
      drop(found->second);
      found = _index.end();
    } else {
      found->second->frame = _frame;
      // Splicing moves the node without invalidating its iterator, so the index stays right.
      _order.splice(_order.begin(), _order, found->second);
    }
  }
  if (found == _index.end()) {
    const double fractionX = static_cast<double>(x.phase) / TokenStampCache::phaseSteps;
    const double fractionY = static_cast<double>(y.phase) / TokenStampCache::phaseSteps;
    // With a fraction of 0.5 and a width of 10.2 this is 11 + 2 = 13 pixels.
    const QSize pixels(static_cast<int>(std::ceil(fractionX + width)) + 2 * margin,
                       static_cast<int>(std::ceil(fractionY + height)) + 2 * margin);
    const qsizetype cost = static_cast<qsizetype>(pixels.width()) * pixels.height() * 4 + pictureOverhead;
    while (_bytes + cost > _budget) {
      // The back entry is the least recently used; if even that one served this frame, evicting
      // would only force repainting, so it gives up.
      if (_order.empty() || _order.back().frame == _frame) return false;
      drop(std::prev(_order.end()));
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // Scoped so that the painter has ended before the image is moved into the entry.
      QPainter picture(&image);
      picture.setRenderHints(painter.renderHints());
      // Puts the extent's top left corner at margin plus fraction; the last transform applies
      // first.
      picture.translate(fractionX + margin, fractionY + margin);
      picture.scale(frame->scale, frame->scale);
      picture.translate(-extent.left(), -extent.top());
      paint(paintState, picture);
    }
    ++_made;
    _order.push_front(
        Entry{identity, drawing.weak(), frame->scale, x.phase, y.phase, hints, _frame, std::move(image)});
    _bytes += pictureCost(_order.front().image);
    found = _index.emplace(identity, _order.begin()).first;
  }
  const Entry& entry = *found->second;

  TokenStampCache::drawUnscaled(painter, QPoint(x.whole - margin, y.whole - margin), entry.image);
  return true;
}

}  // namespace app
