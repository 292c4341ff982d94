#pragma once
// Where a menu or popover goes beside its anchor, in the overlay's coordinates: below when it fits, else on
// the side with more room, kept inside the overlay's edges.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <utility>

#include "vtt_app/ui/brindle_menu_style.h"

namespace app {

struct BrindleMenuPlacement {
  bool above = false;
  int maxHeight = 0;  // the room on the chosen side, capped for menus
};
// The room beside `anchor` in an overlay of `overlaySize`: below, then above.
std::pair<int, int> brindleMenuRoom(const QRect& anchor, const QSize& overlaySize,
                                    const BrindleMenuStyle& style = BrindleMenuStyle::standard());
// The menu's side and height cap for an estimated height.
BrindleMenuPlacement placeBrindleMenu(const QRect& anchor, const QSize& overlaySize, int estimatedHeight,
                                      const BrindleMenuStyle& style = BrindleMenuStyle::standard());
// The top-left corner of a panel of `size` on that side, kept 8 from the left, right and top edges.
QPoint brindleMenuPosition(const QRect& anchor, const QSize& overlaySize, const QSize& size, bool above,
                           const BrindleMenuStyle& style = BrindleMenuStyle::standard());

}  // namespace app
