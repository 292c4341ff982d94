#pragma once
// The component that draws a scene's map picture in the map layer: a placeholder for a scene without a
// map asset, else the tiled picture. `rect` is what it really covers, which sizes the grid layer.
#include <QRect>
#include <optional>

#include "platform/game/component.h"
#include "tabletop_core/world_rect.h"

class QPainter;

namespace app {

class MapComponent : public platform::Component {
 public:
  virtual tabletop::WorldRect rect() const = 0;
  // Device pixels that a render through `painter` now lays with opaque pixels of its own, whatever lay
  // there before; none where that is not known.
  virtual std::optional<QRect> opaqueCover(const QPainter& /*painter*/) const { return std::nullopt; }
};

}  // namespace app
