/*
 * Leaves a scroll area without frame, horizontal bar or background fill; the content's fill is
 * cleared at each change of the scrolled widget.
 */
#include "vtt_app/ui/clear_scroll.h"

#include <QScrollArea>

namespace app {

void makeScrollClear(QScrollArea& scroll) {
  scroll.setFrameShape(QFrame::NoFrame);
  scroll.setWidgetResizable(true);
  scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll.viewport()->setAutoFillBackground(false);
}

void setClearScrollWidget(QScrollArea& scroll, QWidget* content) {
  scroll.setWidget(content);
  content->setAutoFillBackground(false);
}

}  // namespace app
