/*
 * Turns what the grid panel's controls report into edits of the shown scene's grid in the scene
 * store. Typed text is checked first, and only an accepted value goes through change(), which
 * hands the store a copy of the scene with the new grid. Readers ask the store afresh instead of
 * keeping a grid of their own. The state kept here is the map of first grids by scene id;
 * rememberInitial() must have filled a scene's entry before canReset() and reset() can act on it.
 */
#include "vtt_app/tabletop/grid/grid_panel_model.h"

#include <algorithm>
#include <cmath>

#include "tabletop_core/grid_alignment.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

// The store is held by reference and must outlive the model. With no scene loaded yet nothing is
// recorded here, so rememberInitial() has to run again once one arrives.
GridPanelModel::GridPanelModel(SceneStore& store, std::shared_ptr<InitialGrids> initialGrids)
    : _store(store), _initialGrids(initialGrids ? std::move(initialGrids) : std::make_shared<InitialGrids>()) {
  rememberInitial();
}

std::optional<tabletop::GridConfiguration> GridPanelModel::grid() const {
  if (!_store.value()) return std::nullopt;
  return _store.value()->grid();
}

void GridPanelModel::rememberInitial() {
  // try_emplace keeps an existing entry, so a later call with an edited grid can't replace the
  // first one.
  if (const auto& scene = _store.value()) _initialGrids->try_emplace(scene->id(), scene->grid());
}

std::optional<tabletop::GridConfiguration> GridPanelModel::initialGrid() const {
  if (!_store.value()) return std::nullopt;
  const auto found = _initialGrids->find(_store.value()->id());
  if (found == _initialGrids->end()) return std::nullopt;
  return found->second;
}

void GridPanelModel::change(const tabletop::GridChanges& changes) {
  _store.update([&changes](const tabletop::SceneModel& scene) {
    return scene.copyWith({.grid = scene.grid().copyWith(changes)});
  });
}

void GridPanelModel::setSnap(bool snap) { change({.snap = snap}); }

void GridPanelModel::setType(tabletop::GridType type) { change({.type = type}); }

void GridPanelModel::setDiagonalRule(tabletop::DiagonalRule rule) { change({.diagonalRule = rule}); }

bool GridPanelModel::setCellSize(const QString& typed) {
  const std::optional<double> size = numberIn(typed, minCellSize, maxCellSize);
  // Without the grid check a valid number would report success although there is no scene to write
  // it to.
  if (!size || !grid()) return false;
  change({.cellSize = *size});
  return true;
}

bool GridPanelModel::setOffsetX(const QString& typed) {
  const std::optional<double> x = numberIn(typed, -maxOffset, maxOffset);
  if (!x || !grid()) return false;
  // The origin is replaced as a whole point, so y is read back to keep it. Typed offsets aren't
  // wrapped: -5 stays -5 until a nudge.
  change({.origin = tabletop::WorldPoint(*x, grid()->origin().y())});
  return true;
}

bool GridPanelModel::setOffsetY(const QString& typed) {
  const std::optional<double> y = numberIn(typed, -maxOffset, maxOffset);
  if (!y || !grid()) return false;
  change({.origin = tabletop::WorldPoint(grid()->origin().x(), *y)});
  return true;
}

bool GridPanelModel::setDistance(const QString& typed) {
  const std::optional<double> distance = numberIn(typed, minDistance, maxDistance);
  if (!distance || !grid()) return false;
  change({.distancePerCell = *distance});
  return true;
}

bool GridPanelModel::setUnit(const QString& typed) {
  const QString unit = typed.trimmed();
  // The length is taken after trimming, so blanks around a 16-unit text don't count against it.
  if (unit.isEmpty() || unit.size() > maxUnitLength || !grid()) return false;
  change({.unit = unit.toStdString()});
  return true;
}

int GridPanelModel::sliderValueOf(double cellSize) {
  // NaN would pass through clamp and leave lround without a defined result.
  if (!std::isfinite(cellSize)) return sliderMin;
  return static_cast<int>(std::lround(std::clamp(cellSize, double(sliderMin), double(sliderMax))));
}

void GridPanelModel::setCellSizeFromSlider(int value) {
  change({.cellSize = double(std::clamp(value, sliderMin, sliderMax))});
}

void GridPanelModel::nudge(double dx, double dy) {
  const std::optional<tabletop::GridConfiguration> current = grid();
  if (!current) return;
  const tabletop::WorldPoint moved(current->origin().x() + dx, current->origin().y() + dy);
  // With 70 cells, x 69.5 moved by 1 becomes 70.5 and wraps to 0.5. The other coordinate wraps
  // too, even when its step is 0.
  change({.origin = tabletop::GridAlignment::normaliseOrigin(moved, current->cellSize())});
}

bool GridPanelModel::canReset() const {
  const std::optional<tabletop::GridConfiguration> current = grid();
  const std::optional<tabletop::GridConfiguration> initial = initialGrid();
  // The initial grid takes on the current visible flag before the comparison, so showing or hiding
  // the grid can't make the two differ.
  return current && initial && initial->copyWith({.visible = current->visible()}) != *current;
}

void GridPanelModel::reset() {
  const std::optional<tabletop::GridConfiguration> current = grid();
  const std::optional<tabletop::GridConfiguration> initial = initialGrid();
  if (!current || !initial) return;
  const tabletop::GridConfiguration back = initial->copyWith({.visible = current->visible()});
  _store.update([&back](const tabletop::SceneModel& scene) { return scene.copyWith({.grid = back}); });
}

std::optional<double> GridPanelModel::numberIn(const QString& typed, double low, double high) {
  bool ok = false;
  const double value = typed.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

QString GridPanelModel::shownNumber(double value) {
  const double rounded = std::round(value * 100) / 100;
  // Two fixed decimals guarantee a point for the trimming to stop at: 70 goes from "70.00" to
  // "70." to "70" and keeps its own zero.
  QString text = QString::number(rounded, 'f', 2);
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith('.')) text.chop(1);
  // A small negative such as -0.001 rounds to negative zero, which must read "0" without a sign.
  return text == "-0" ? QStringLiteral("0") : text;
}

QString GridPanelModel::alignHint(int blockSize) {
  if (blockSize == 1) return QStringLiteral("Drag a box from corner to corner of one cell of the map's grid.");
  const QString block = QString::number(blockSize) + QChar(0x00D7) + QString::number(blockSize);
  return "Drag a box over a block of " + block + " cells of the map's grid.";
}

}  // namespace app
