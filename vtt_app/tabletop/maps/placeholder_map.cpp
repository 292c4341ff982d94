#include "vtt_app/tabletop/maps/placeholder_map.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double placeholderCells(double extent) {
  const double cells = std::round(extent / PlaceholderMap::cellSide);
  // NaN falls to the lower limit.
  return std::isnan(cells) ? 1 : std::clamp(cells, 1.0, 1000.0);
}

}  // namespace

PlaceholderMap::PlaceholderMap(const tabletop::WorldRect& sceneBounds)
    : _rect(tabletop::WorldRect::fromLTWH(sceneBounds.left(), sceneBounds.top(),
                                          placeholderCells(sceneBounds.width()) * cellSide,
                                          placeholderCells(sceneBounds.height()) * cellSide)) {}

void PlaceholderMap::render(QPainter& painter) {
  // The felt of an empty table.
  painter.fillRect(QRectF(_rect.left(), _rect.top(), _rect.width(), _rect.height()), QColor(0x3b, 0x4a, 0x36));
}

}  // namespace app
