#pragma once
// The small "Hidden" label painted over things players do not see. It keeps its size on screen at every
// zoom: the box sits 4 pixels above the point, its left edge at the point.
#include <QPainter>
#include <QStaticText>
#include <optional>

#include "tabletop_core/world_point.h"

namespace app {

class HiddenTag {
 public:
  // `point` in the painter's (world) coordinates; `zoom` the camera's.
  void paint(QPainter& painter, tabletop::WorldPoint point, double zoom);
  void dispose() { _label.reset(); }

 private:
  std::optional<QStaticText> _label;  // laid out on first use
};

}  // namespace app
