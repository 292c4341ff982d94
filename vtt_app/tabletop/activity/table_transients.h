#pragma once
// The table's sender of live activity that is shared but never stored: drags with their move rulers,
// measuring rulers and pings. The live table installs the campaign connection's sender in the game; a
// table without one shares nothing.
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/ruler.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/world_point.h"

namespace app {

// The ruler that follows one token of a drag, from where the drag started.
struct DragMoveRuler {
  tabletop::Ruler ruler;
  std::string tokenId;
};

class TableTransients {
 public:
  virtual ~TableTransients() = default;
  // `sceneId` in each: the scene of the gesture.
  // The dragged tokens at their preview poses; none: the drag is over.
  virtual void dragging(const std::string& sceneId, const std::vector<tabletop::TokenModel>& tokens,
                        const std::optional<DragMoveRuler>& moveRuler) = 0;
  // The measuring ruler; none: it was cleared.
  virtual void ruler(const std::string& sceneId, const std::optional<tabletop::Ruler>& ruler) = 0;
  virtual void ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) = 0;
};

}  // namespace app
