#include "vtt_app/tabletop/tokens/form_badge.h"

#include <QPainter>
#include <algorithm>

#include "vtt_app/tabletop/tokens/glyph_picture.h"
#include "vtt_app/tabletop/tokens/token_paints.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

void FormBadge::paint(QPainter& painter, QSizeF size, bool lifted) {
  static const GlyphPicture glyph = GlyphPicture::icon(icons::wildShape, 48, QColor::fromRgba(0xFFE6DCC8));
  const double m = std::min(size.width(), size.height());
  const double d = 0.24 * m;
  const double r = d / 2;
  const QPointF centre(r, size.height() - r - (lifted ? 0.18 * m : 0));
  paintTokenDisc(painter, centre, r, 0xFF2E2724);
  paintTokenRing(painter, centre, r, 0.06 * d, 0xFF6A5E53);
  glyph.paintFitted(painter, centre, d * 10 / 16);
}

}  // namespace app
