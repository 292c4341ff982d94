#pragma once
// What the GM sees of the wall tool's work besides the walls: the walls a running gesture changes in their
// new form, the selected walls, end dots and "+" marks, the dashed wall or room being drawn, the selection
// box, the ring where a dragged end will join another and the dot where a click lands. The tool adds it
// to the overlay layer while it is active; it reads the tool's view getters at every frame.
//
// Sizes are screen pixels, turned into world units by the units per pixel (1 / zoom).
#include <QPen>

#include "platform/game/component.h"
#include "tabletop_core/vision/wall.h"

namespace app {

class WallTool;

class WallToolOverlay final : public platform::Component {
 public:
  explicit WallToolOverlay(const WallTool& tool);

  void render(QPainter& painter) override;

 private:
  void paintSelected(QPainter& painter, const tabletop::Wall& wall, double unit);
  void paintHandles(QPainter& painter, double unit);
  void paintDot(QPainter& painter, tabletop::WorldPoint point, std::uint32_t color, double radius, double unit);
  void paintPlus(QPainter& painter, tabletop::WorldPoint point, double arm, double unit);

  const WallTool& _tool;
  QPen _stroke;
};

}  // namespace app
