#pragma once
// The GM's handles of the placed lights, over the lighting: a dot with rays for a light (a dark dot for
// magical darkness), its bright and dim rings or cone wedges, a ring on the selected ones and the light
// tool's selection box. It draws only while lights are shown and reads everything at every frame, so a
// drag, the selection and the layer view show on the next frame. While the view holds the handles are
// copied from tiles, made again when the lights, the selection or the grid's scale change (see
// `LayerTiles`); the box is drawn as it is.
//
//   std::optional<PlacedLight> light = LightLayer::lightAt(*game.shownLights(), point, zoom);
#include <QBrush>
#include <QPen>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/game/component.h"
#include "vtt_app/tabletop/layers/layer_tiles.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/world_rect.h"

namespace app {

class TabletopCamera;

struct LightLayerInputs {
  std::function<bool()> shown = [] { return false; };
  // The light tool's box selection, in world units; none when no box is drawn.
  std::function<std::optional<tabletop::WorldRect>()> box = [] { return std::nullopt; };
  std::function<tabletop::LightList()> lights = [] { return tabletop::LightList(); };
  std::function<std::set<std::string>()> selectedIds = [] { return std::set<std::string>(); };
  // Feet to world units (0 without a scene).
  std::function<double(double)> feetToWorld = [](double) { return 0.0; };
};

class LightLayer final : public platform::Component {
 public:
  // How near a press must come to a light's centre, in screen pixels (inclusive); also the handle's size.
  static constexpr double hitRadius = 9;

  LightLayer(const TabletopCamera& camera, LightLayerInputs inputs);

  void update(double dt) override;
  void render(QPainter& painter) override;
  const LayerTiles& tiles() const { return _tiles; }

  // The light nearest to the point within `hitRadius` screen pixels at the zoom; the first of equally near
  // ones; none when none is that near.
  static std::optional<tabletop::PlacedLight> lightAt(std::span<const tabletop::PlacedLight> lights,
                                                      tabletop::WorldPoint point, double zoom);

 private:
  void paintLight(QPainter& painter, const tabletop::PlacedLight& light, bool selected, double unit);
  // The handles of the lights meeting `area`; false: none does.
  bool paintIn(QPainter& painter, const tabletop::WorldRect& area, const tabletop::LightList& lights,
               const std::set<std::string>& selected, double unit);

  const TabletopCamera& _camera;
  LightLayerInputs _inputs;
  QBrush _fill;
  QPen _stroke;
  LayerTiles _tiles;
  // What the tiles were made of: the lights, the selection and a foot in world units.
  tabletop::LightList _tiledLights;
  std::set<std::string> _tiledSelected;
  double _tiledFoot = 0;
};

}  // namespace app
