/*
 * Makes a scroll area, its viewport and its present content see-through by clearing two palette
 * colours and three auto-fill flags.
 */
#include "vtt_app/tabletop/tokens/see_through_scroll.h"

#include <QPalette>
#include <QScrollArea>

namespace app {

void showThroughScrollArea(QScrollArea& scroll) {
  QPalette clear = scroll.palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  scroll.setPalette(clear);
  scroll.setAutoFillBackground(false);
  scroll.viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns the content's auto-fill on, so set the content before this runs.
  if (scroll.widget()) scroll.widget()->setAutoFillBackground(false);
}

}  // namespace app
