#pragma once
// The scene's drawings, in the drawing layer; the scene bridge replaces the list and the grid.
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

  void render(QPainter& painter) override;

 private:
  tabletop::DrawingList _drawings;
  tabletop::GridConfiguration _grid;
};

}  // namespace app
