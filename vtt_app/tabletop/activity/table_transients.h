#pragma once
// The table's sender of live activity that is shared but never stored (pings, for now). The live table
// installs the campaign connection's sender in the game; a table without one shares nothing.
#include <string>

#include "tabletop_core/world_point.h"

namespace app {

class TableTransients {
 public:
  virtual ~TableTransients() = default;
  // `sceneId`: the scene the ping was made on.
  virtual void ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) = 0;
};

}  // namespace app
