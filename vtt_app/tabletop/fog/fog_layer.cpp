#include "vtt_app/tabletop/fog/fog_layer.h"

namespace app {

FogLayer::FogLayer(std::function<std::optional<double>()> cellSize, tabletop::ExploredMap explored,
                   tabletop::FogModel fog, bool explores)
    : _cellSize(std::move(cellSize)), _explored(std::move(explored)), _fog(std::move(fog)), _explores(explores) {}

void FogLayer::setFog(tabletop::FogModel fog) {
  _fog = std::move(fog);
  requestRender();
}

void FogLayer::setExplored(tabletop::ExploredMap explored, bool explores) {
  _explored = std::move(explored);
  _explores = explores;
  requestRender();
}

}  // namespace app
