#pragma once
// The map of a scene without a map picture: whole cells of 70 units from the scene's top-left corner, the
// scene's width and height in cells rounded (at least 1 and at most 1000 each way), so it may differ from
// the scene's bounds. It draws green cells with a few fixed shapes and a label every fifth cell, only the
// cells, lines and labels that meet what the frame shows: a large scene has a million cells.
#include <QRectF>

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
  void render(QPainter& painter) override;

 private:
  // What meets `shown`, in the map's own coordinates with its origin at the top left.
  void paintIn(QPainter& painter, const QRectF& shown) const;

  int _columns;
  int _rows;
  tabletop::WorldRect _rect;
};

}  // namespace app
