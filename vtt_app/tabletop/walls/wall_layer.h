#pragma once
// The scene's walls and doors, in the wall layer, drawn while walls are shown; the scene bridge replaces
// the list. Whether the wall tool is active and its selected walls are read anew at every render.
#include <functional>
#include <set>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/vision/wall.h"

namespace app {

class WallLayer final : public platform::Component {
 public:
  WallLayer(std::function<bool()> toolActive, std::function<std::set<std::string>()> selectedIds,
            std::function<bool()> shown, tabletop::WallList walls);

  const tabletop::WallList& walls() const { return _walls; }
  void setWalls(tabletop::WallList walls);

  void render(QPainter& painter) override;

 private:
  std::function<bool()> _toolActive;
  std::function<std::set<std::string>()> _selectedIds;
  std::function<bool()> _shown;
  tabletop::WallList _walls;
};

}  // namespace app
