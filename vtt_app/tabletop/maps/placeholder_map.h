#pragma once
// The map of a scene without a map picture: whole cells of 70 units from the scene's top-left corner, the
// scene's width and height in cells rounded (at least 1 and at most 1000 each way), so it may differ from
// the scene's bounds. It draws green cells with a few fixed shapes and a label every fifth cell, recorded
// once when it loads and replayed every frame.
#include <QPicture>
#include <optional>

#include "vtt_app/tabletop/maps/map_component.h"

namespace app {

class PlaceholderMap final : public MapComponent {
 public:
  static constexpr double cellSide = 70;
  // The centre of the well it draws, the landmark the developer camera measures from and centres on.
  static constexpr tabletop::WorldPoint well{2205, 525};

  explicit PlaceholderMap(const tabletop::WorldRect& sceneBounds);

  int columns() const { return _columns; }
  int rows() const { return _rows; }
  tabletop::WorldRect rect() const override { return _rect; }
  void onLoad() override;
  void onRemove() override;
  void render(QPainter& painter) override;

 private:
  void record();

  int _columns;
  int _rows;
  tabletop::WorldRect _rect;
  std::optional<QPicture> _picture;
};

}  // namespace app
