#pragma once
// A scroll area that paints nothing of its own, so that the panel under it (a quick list's popover, a
// hover card) shows through it, its viewport and its content.
class QScrollArea;

namespace app {

void showThroughScrollArea(QScrollArea& scroll);

}  // namespace app
