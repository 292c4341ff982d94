#pragma once
// A vertical scroll area that paints nothing of its own, so what lies under it shows between its widgets.
//
//   auto* scroll = new QScrollArea(parent);
//   makeScrollClear(*scroll);
//   setClearScrollWidget(*scroll, column);
class QScrollArea;
class QWidget;

namespace app {

// No frame, its widget resized to fit, no horizontal bar, and a viewport that fills nothing.
void makeScrollClear(QScrollArea& scroll);

// Sets `content` as the scrolled widget. QScrollArea::setWidget turns the widget's background fill on, which
// would cover what lies under the area, so it is turned off again after.
void setClearScrollWidget(QScrollArea& scroll, QWidget* content);

}  // namespace app
