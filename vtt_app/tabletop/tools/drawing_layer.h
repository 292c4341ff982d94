#pragma once
// The scene's drawings, in the drawing layer; the scene bridge replaces the list and the grid, and a running
// drag of drawings sets how far each dragged one follows the pointer.
#include <map>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"

namespace app {

class DrawingLayer final : public platform::Component {
 public:
  DrawingLayer(tabletop::DrawingList drawings, tabletop::GridConfiguration grid);

  const tabletop::DrawingList& drawings() const { return _drawings; }
  void setDrawings(tabletop::DrawingList drawings);
  const tabletop::GridConfiguration& grid() const { return _grid; }
  void setGrid(tabletop::GridConfiguration grid);
  // Drawing id → how far it is shown away from where it lies; empty while nothing is dragged.
  const std::map<std::string, tabletop::WorldOffset, std::less<>>& offsets() const { return _offsets; }
  void setOffsets(std::map<std::string, tabletop::WorldOffset, std::less<>> offsets);

  void render(QPainter& painter) override;

 private:
  tabletop::DrawingList _drawings;
  tabletop::GridConfiguration _grid;
  std::map<std::string, tabletop::WorldOffset, std::less<>> _offsets;
};

}  // namespace app
