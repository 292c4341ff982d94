#pragma once
// The fog of a scene and its explored areas, in the fog layer below the felt marks. The scene bridge gives
// it the fog model, the explored map and whether the scene explores (dynamic vision with exploration on);
// the smoke and the vision masks are drawn from these.
#include <functional>
#include <optional>

#include "platform/game/component.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/vision/explored_map.h"

namespace app {

class FogLayer final : public platform::Component {
 public:
  FogLayer(std::function<std::optional<double>()> cellSize, tabletop::ExploredMap explored, tabletop::FogModel fog,
           bool explores);

  const tabletop::FogModel& fog() const { return _fog; }
  void setFog(tabletop::FogModel fog);
  const tabletop::ExploredMap& explored() const { return _explored; }
  bool explores() const { return _explores; }
  void setExplored(tabletop::ExploredMap explored, bool explores);
  std::optional<double> cellSize() const { return _cellSize(); }

 private:
  std::function<std::optional<double>()> _cellSize;
  tabletop::ExploredMap _explored;
  tabletop::FogModel _fog;
  bool _explores;
};

}  // namespace app
