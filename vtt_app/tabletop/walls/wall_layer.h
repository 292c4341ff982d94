#pragma once
// The GM's building view of the scene's walls: every wall in the colour and dash pattern of its kind over
// a dark edge, a small square on doors and an arrow on one-sided walls. It draws only while walls are
// shown; the scene bridge hands it the walls list again whenever the scene's list changes. Whether the
// wall tool is active and which walls that tool draws itself are read at every frame. While the view holds
// the walls are copied from tiles, made again when the list, the tool's width or its walls change (see
// `LayerTiles`). The static painters are shared with the wall tool's overlay, so a wall looks the same in
// both.
//
//   WallLayer::paintWall(painter, wall, pen, 1 / zoom, 3, {.edge = false});
//
// Sizes are logical screen pixels, turned into world units by the units per pixel (1 / zoom).
#include <QPen>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/game/component.h"
#include "vtt_app/tabletop/layers/layer_tiles.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_rect.h"

namespace app {

class TabletopCamera;

// A dash pattern in screen pixels.
struct WallDashes {
  double dash;
  double gap;
  friend bool operator==(const WallDashes&, const WallDashes&) = default;
};

struct WallStyle {
  std::uint32_t color;
  std::optional<WallDashes> dashes;  // none: solid
  friend bool operator==(const WallStyle&, const WallStyle&) = default;
};

struct WallPaintOptions {
  bool edge = true;                                      // the dark edge under the line
  std::optional<std::uint32_t> highlight = std::nullopt;  // replaces the style's colour of line and arrow
  std::optional<tabletop::WorldRect> view = std::nullopt;  // dashed lines are clipped to it
};

class WallLayer final : public platform::Component {
 public:
  WallLayer(const TabletopCamera& camera, std::function<bool()> shown, std::function<bool()> toolActive,
            std::function<std::set<std::string>()> toolDrawnIds, tabletop::WallList walls);

  const tabletop::WallList& walls() const { return _walls; }
  void setWalls(tabletop::WallList walls);

  void update(double dt) override;
  void render(QPainter& painter) override;
  const LayerTiles& tiles() const { return _tiles; }

  static WallStyle styleOf(const tabletop::Wall& wall);
  // Paints with `paint`, whose colour and width are set for each stroke.
  static void paintWall(QPainter& painter, const tabletop::Wall& wall, QPen& paint, double unitsPerPixel,
                        double width, const WallPaintOptions& options = {});
  // 8 px dashes and 5 px gaps from a to b in the paint's colour and width, not clipped.
  static void dashedLine(QPainter& painter, tabletop::WorldPoint a, tabletop::WorldPoint b, const QPen& paint,
                         double unitsPerPixel);

 private:
  const TabletopCamera& _camera;
  std::function<bool()> _shown;
  std::function<bool()> _toolActive;
  std::function<std::set<std::string>()> _toolDrawnIds;
  // Strokes the walls meeting `area`; false: none does.
  bool paintIn(QPainter& painter, const tabletop::WorldRect& area, double width, const std::set<std::string>& skipped);

  tabletop::WallList _walls;
  QPen _paint;
  LayerTiles _tiles;
  // What the tiles were made with.
  double _tiledWidth = 0;
  std::set<std::string> _tiledSkipped;
};

}  // namespace app
