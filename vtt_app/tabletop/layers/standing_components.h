#pragma once
// The standing components the world puts into its layers when it loads, each at its drawing priority
// within its layer. Their drawing and input come with the doors, lighting, lights, felt marks, the
// viewer's own tokens over the fog, book
// pins and other users' activity;
// here they hold their places in the tree.
#include "platform/game/component.h"
#include "vtt_app/tabletop/lights/light_layer.h"
#include "vtt_app/tabletop/walls/door_layer.h"

namespace app {

namespace standing_detail {

template <int Priority>
class StandingComponent : public platform::Component {
 public:
  StandingComponent() { setPriority(Priority); }
};

}  // namespace standing_detail

}  // namespace app
