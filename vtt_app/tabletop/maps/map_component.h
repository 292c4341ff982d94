#pragma once
// The component that draws a scene's map picture in the map layer: a placeholder for a scene without a
// map asset, else the tiled picture. `rect` is what it really covers, which sizes the grid layer.
#include "platform/game/component.h"
#include "tabletop_core/world_rect.h"

namespace app {

class MapComponent : public platform::Component {
 public:
  virtual tabletop::WorldRect rect() const = 0;
};

}  // namespace app
