#pragma once
// A clickable marker at the midpoint of every door the local user may see, players included: a rounded
// square coloured by the door's state, with a slash when open and a bar when locked, and a purple outline
// on secret doors. The world adds it once, below the scene's wall drawing; it reads the shown doors at
// every frame, so door states, vision and the view show on the next frame.
//
//   std::optional<Wall> door = DoorLayer::doorAt(game.shownDoors(), point, camera.state().zoom());
#include <QImage>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"

namespace app {

class TabletopCamera;

class DoorLayer final : public platform::Component {
 public:
  // How near a press must come to a door's midpoint, in screen pixels (inclusive).
  static constexpr double hitRadius = 8;

  DoorLayer(const TabletopCamera& camera, std::function<std::vector<tabletop::Wall>()> shownDoors);

  void render(QPainter& painter) override;

  // The door whose midpoint is nearest to the point within `hitRadius` screen pixels at the zoom; the first
  // of equally near ones; none when none is that near.
  static std::optional<tabletop::Wall> doorAt(std::span<const tabletop::Wall> doors, tabletop::WorldPoint point,
                                              double zoom);

 private:
  const TabletopCamera& _camera;
  std::function<std::vector<tabletop::Wall>()> _shownDoors;
  // The look of each state, plain and secret, painted at the device's pixel ratio.
  const QImage& marker(tabletop::DoorState state, bool secret, double pixelRatio);

  std::array<QImage, 6> _markers;
  double _markerRatio = 0;
};

}  // namespace app
