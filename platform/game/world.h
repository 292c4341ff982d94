#pragma once
// The component that holds what lies in world units: it draws its children through the game's camera.
// Components beside it under the game's root draw in widget pixels (a heads-up display).
#include "platform/game/component.h"

namespace platform {

class World : public Component {
 public:
  void renderTree(QPainter& painter) override;
};

}  // namespace platform
