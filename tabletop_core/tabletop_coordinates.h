#pragma once
// A camera paired with the scene's grid: which world point and which cell lie under a screen point (the
// developer diagnostics overlay; it passes a default configuration when no scene is loaded).
#include <utility>

#include "tabletop_core/camera_state.h"
#include "tabletop_core/grid_configuration.h"

namespace tabletop {

class TabletopCoordinates {
 public:
  TabletopCoordinates(CameraState camera, GridConfiguration grid) : _camera(camera), _grid(std::move(grid)) {}

  const CameraState& camera() const { return _camera; }
  const GridConfiguration& grid() const { return _grid; }
  const GridGeometry& geometry() const { return _grid.geometry(); }

  WorldPoint screenToWorld(ScreenPoint point) const { return _camera.screenToWorld(point); }
  GridCell screenToGrid(ScreenPoint point) const { return geometry().worldToCell(screenToWorld(point)); }

 private:
  CameraState _camera;
  GridConfiguration _grid;
};

}  // namespace tabletop
