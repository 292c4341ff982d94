#pragma once
// The eraser stroke in the overlay layer: the touched drawings in the highlight colour, their strokes
// 6 screen pixels wider and shapes unfilled, then a white ring of the eraser's reach around its point.
#include <QColor>
#include <functional>
#include <set>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/world_point.h"

namespace app {

class SceneStore;
class TabletopCamera;

class EraserPreview final : public platform::Component {
 public:
  static inline const QColor highlight = QColor::fromRgbF(0xE5 / 255.0, 0x63 / 255.0, 0x5A / 255.0, 0.6);

  EraserPreview(const TabletopCamera& camera, const SceneStore& store, tabletop::WorldPoint point,
                std::function<const std::set<std::string>&()> touched);

  tabletop::WorldPoint point() const { return _point; }
  void setPoint(tabletop::WorldPoint point) { _point = point; }

  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  const SceneStore& _store;
  tabletop::WorldPoint _point;
  std::function<const std::set<std::string>&()> _touched;
};

}  // namespace app
