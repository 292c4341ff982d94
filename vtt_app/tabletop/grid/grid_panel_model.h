#pragma once
// What the grid panel does, without its widgets: every control's change of the shown scene's grid, written
// straight into the scene store (nothing while no scene is loaded), the rules for typed numbers and the
// unit, the nudges, the reset to the grid a scene had when the panel first showed it, and the align hint.
//
//   GridPanelModel panel(store);
//   panel.setCellSize("72.5");   // committed: a finite number from 4 to 10000
//   panel.nudge(1, 0);           // one unit right, the origin wrapped into [0, cell size)
//   if (panel.canReset()) panel.reset();
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tabletop_core/grid_configuration.h"

namespace app {

class SceneStore;

class GridPanelModel {
 public:
  using InitialGrids = std::unordered_map<std::string, tabletop::GridConfiguration>;

  static constexpr double minCellSize = 4;
  static constexpr double maxCellSize = 10000;
  static constexpr int sliderMin = 10;
  static constexpr int sliderMax = 300;
  static constexpr double maxOffset = 1000000;
  static constexpr double minDistance = 0.01;
  static constexpr double maxDistance = 1000000;
  static constexpr int maxUnitLength = 16;  // UTF-16 units, as a text field counts

  // `initialGrids` may come from the host so it outlives the panel; none: the panel keeps its own. The
  // shown scene's grid is recorded as its initial one unless one is recorded already.
  explicit GridPanelModel(SceneStore& store, std::shared_ptr<InitialGrids> initialGrids = nullptr);

  // The shown scene's grid; none while no scene is loaded (the panel then says "No scene loaded").
  std::optional<tabletop::GridConfiguration> grid() const;
  // Records the shown scene's grid as its initial one unless it has one; the panel calls it when it is
  // built with a scene.
  void rememberInitial();

  void setSnap(bool snap);
  void setType(tabletop::GridType type);
  void setDiagonalRule(tabletop::DiagonalRule rule);
  // Typed numbers commit only when finite and within the field's range; true when committed.
  bool setCellSize(const QString& typed);
  bool setOffsetX(const QString& typed);
  bool setOffsetY(const QString& typed);
  bool setDistance(const QString& typed);
  // Trimmed, not empty, at most 16 characters.
  bool setUnit(const QString& typed);
  // The slider's position for a cell size (clamped to 10…300), and a slider move.
  static int sliderValueOf(double cellSize);
  void setCellSizeFromSlider(int value);
  // Moves the origin by the step, then wraps each coordinate into [0, cell size).
  void nudge(double dx, double dy);

  // Whether the grid differs from the scene's initial one, the visible flag aside.
  bool canReset() const;
  // The initial grid again, keeping the current visible flag.
  void reset();

  // The typed text as a number when it reads as one, is finite and lies within [low, high].
  static std::optional<double> numberIn(const QString& typed, double low, double high);
  // A number as the fields show it: at most two decimals ("72.5", "70").
  static QString shownNumber(double value);
  // "Drag a box from corner to corner of one cell of the map's grid." for 1, else the block hint.
  static QString alignHint(int blockSize);

 private:
  void change(const tabletop::GridChanges& changes);
  std::optional<tabletop::GridConfiguration> initialGrid() const;

  SceneStore& _store;
  std::shared_ptr<InitialGrids> _initialGrids;
};

}  // namespace app
