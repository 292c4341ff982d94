/*
 * Paints a small round badge whose size and place follow from the token's box. Painting asks the
 * shared stamp cache for a frame and draws from a stamp; without a frame or stamp it draws the
 * same shapes directly, so both paths share one drawing function.
 */
#include "vtt_app/tabletop/tokens/form_badge.h"

#include <QPainter>
#include <algorithm>

#include "vtt_app/tabletop/tokens/glyph_picture.h"
#include "vtt_app/tabletop/tokens/token_paints.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

void paintFormBadge(QPainter& painter, QPointF centre, double d) {
  // Function-local static, so the icon is rendered at the first paint and reused afterwards.
  static const GlyphPicture glyph = GlyphPicture::icon(icons::wildShape, 48, QColor::fromRgba(0xFFE6DCC8));
  const double r = d / 2;
  paintTokenDisc(painter, centre, r, 0xFF2E2724);
  paintTokenRing(painter, centre, r, 0.06 * d, 0xFF6A5E53);
  glyph.paintFitted(painter, centre, d * 10 / 16);
}

// The badge from a stamp at its device size; false when it cannot be stamped.
bool stampFormBadge(QPainter& painter, const StampFrame& frame, QPointF centre, double d) {
  // The ring reaches 0.53 d from the centre.
  return TokenStampCache::shared().drawRound(painter, frame, StampKey('f'), centre, d, 0.53,
                                             [&](QPainter& stamp, double side) { paintFormBadge(stamp, QPointF(0, 0), side); });
}

}  // namespace

void FormBadge::paint(QPainter& painter, QSizeF size, bool lifted) {
  const double m = std::min(size.width(), size.height());
  // For a 70 by 70 box, d is 16.8 and the centre lies at (8.4, 61.6); lifted, it rises by 12.6 to
  // y 49.
  const double d = 0.24 * m;
  const double r = d / 2;
  const QPointF centre(r, size.height() - r - (lifted ? 0.18 * m : 0));
  const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter);
  if (!frame || !stampFormBadge(painter, *frame, centre, d)) paintFormBadge(painter, centre, d);
}

}  // namespace app
