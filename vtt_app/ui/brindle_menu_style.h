#pragma once
// The look of a menu and of a popover, which shares the menu's surface: the frame, the placement beside the
// anchor, the rows, the filter field and the motion.
#include <QColor>
#include <QMargins>

#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleMenuStyle {
  QColor fill, border, shadow;
  double radius = 6;
  int shadowOffset = 4;
  int shadowBlur = 12;
  int gap = 4;     // between the anchor and the menu
  int margin = 8;  // kept from the overlay's edges
  int maxHeight = 480;
  int minWidth = 140;
  int maxWidth = 420;
  int headingHeight = 28;
  QMargins headingPadding{14, 8, 14, 0};
  int dividerHeight = 9;
  int listPadding = 4;     // above the first entry and below the last
  int filteredAbove = 12;  // items: a longer menu shows the filter field
  int filterHeight = 44;
  QMargins filterPadding{6, 6, 6, 5};
  int filterGlyphSize = 16;
  int checkColumn = 22;
  int checkLead = 4;    // before the check column
  int checkGlyph = 16;  // the check mark of a checked item
  int heldLozenge = 6;  // the mark of the item the menu's owner holds
  int textLead = 10;    // before the icon or the label, without a check column
  int iconGap = 8;      // between the icon and the label
  int textTrail = 12;   // after the label
  int rowInset = 4;
  double rowRadius = 4;
  int iconSize = 18;
  int detailHeight = 16;  // added to an item with a second line
  int openDuration = 140;  // ms
  int closeDuration = 90;
  int typeAheadReset = 700;
  QColor content, detailContent, disabledContent, headingColor, keyboardHighlight, pointerHighlight, filterGlyph;
  TextStyle item, heading, filter, detail;
  TextStyle titledItem;  // an item marked `titled`

  static const BrindleMenuStyle& standard();
};

}  // namespace app
