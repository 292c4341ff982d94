/*
 * Measures the free height on both sides of an anchor, picks a side from it, and turns that side
 * and the panel's size into a corner.
 */
#include "vtt_app/ui/brindle_menu_placement.h"

#include <algorithm>

namespace app {

std::pair<int, int> brindleMenuRoom(const QRect& anchor, const QSize& overlaySize, const BrindleMenuStyle& style) {
  const int below = overlaySize.height() - (anchor.y() + anchor.height()) - style.gap - style.margin;
  const int above = anchor.y() - style.gap - style.margin;
  return {below, above};
}

BrindleMenuPlacement placeBrindleMenu(const QRect& anchor, const QSize& overlaySize, int estimatedHeight,
                                      const BrindleMenuStyle& style) {
  const auto [below, above] = brindleMenuRoom(anchor, overlaySize, style);
  // With 58 free below and 488 above, an estimate of 200 opens above. If neither side fits, the
  // larger wins, and a tie stays below.
  const bool openAbove = estimatedHeight > below && above > below;
  return BrindleMenuPlacement{.above = openAbove,
                              .maxHeight = std::min(std::max(0, openAbove ? above : below), style.maxHeight)};
}

QPoint brindleMenuPosition(const QRect& anchor, const QSize& overlaySize, const QSize& size, bool above,
                           const BrindleMenuStyle& style) {
  // The inner max keeps clamp's bounds in order when the panel is too wide: overlay 200, panel 300
  // and margin 8 give 8, not -108.
  const int left =
      std::clamp(anchor.x(), style.margin, std::max(style.margin, overlaySize.width() - size.width() - style.margin));
  const int top = above ? anchor.y() - style.gap - size.height() : anchor.y() + anchor.height() + style.gap;
  return QPoint(left, std::max(top, style.margin));
}

}  // namespace app
