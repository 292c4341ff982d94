#include "vtt_app/tabletop/walls/wall_layer.h"

#include <QPen>

namespace app {

WallLayer::WallLayer(std::function<bool()> toolActive, std::function<std::set<std::string>()> selectedIds,
                     std::function<bool()> shown, tabletop::WallList walls)
    : _toolActive(std::move(toolActive)),
      _selectedIds(std::move(selectedIds)),
      _shown(std::move(shown)),
      _walls(std::move(walls)) {}

void WallLayer::setWalls(tabletop::WallList walls) {
  _walls = std::move(walls);
  requestRender();
}

void WallLayer::render(QPainter& painter) {
  if (!_shown() || _walls->empty()) return;
  QPen pen(QColor(0xee, 0xd9, 0xae));
  pen.setCosmetic(true);
  pen.setWidthF(3);
  painter.setPen(pen);
  std::vector<QLineF> lines;
  lines.reserve(_walls->size());
  for (const tabletop::Wall& wall : *_walls) lines.emplace_back(wall.a().x(), wall.a().y(), wall.b().x(), wall.b().y());
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

}  // namespace app
