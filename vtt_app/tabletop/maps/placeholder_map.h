#pragma once
// The map of a scene without a map picture: whole cells of 70 units from the scene's top-left corner, the
// scene's width and height in cells rounded (at least 1 and at most 1000 each way), so it may differ from
// the scene's bounds.
#include "vtt_app/tabletop/maps/map_component.h"

namespace app {

class PlaceholderMap final : public MapComponent {
 public:
  static constexpr double cellSide = 70;

  explicit PlaceholderMap(const tabletop::WorldRect& sceneBounds);

  tabletop::WorldRect rect() const override { return _rect; }
  void render(QPainter& painter) override;

 private:
  tabletop::WorldRect _rect;
};

}  // namespace app
