/*
 * Turns Qt's -1 for no height-for-width into the size hint's height.
 */
#include "vtt_app/packs/pack_row_steps.h"

namespace app {

int packHeightAt(const QWidget& widget, int width) {
  const int height = widget.heightForWidth(width);
  return height >= 0 ? height : widget.sizeHint().height();
}

}  // namespace app
