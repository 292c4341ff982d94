#pragma once
// The panel in which the grid of the shown scene is set: snapping, square or gridless, the diagonal rule,
// the cell size (typed or on a slider), the offset (typed or nudged), the distance per cell and its unit,
// and for the GM the controls that align the grid to the one printed on the map. Every change goes
// straight into the scene store (`GridPanelModel`); the panel follows the store, so it always shows the
// scene's grid. Only the fields take the keyboard; every other control leaves it with the table.
//
//   auto* panel = new GridPanel(game, {.showAlignHint = true});
//   panel->setTableFocus(tableView);
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "vtt_app/tabletop/grid/grid_panel_model.h"

class QLabel;
class QSlider;

namespace app {

class BrindleButton;
class BrindleIconButton;
class BrindleSegmented;
class BrindleSelect;
class BrindleToggle;
class TabletopGame;
template <class T>
class SettingFieldOf;

// What the align controls use of the table's tools: the active tool's id, the align tool's block size
// (1 to 10) and the ways to change them. The panel listens to both values while it lives.
struct GridAlignTools {
  std::shared_ptr<const platform::ObservableValue<std::string>> activeTool;
  std::shared_ptr<const platform::ObservableValue<int>> blockSize;
  std::function<void(const std::string& toolId)> activate;
  std::function<void(int)> setBlockSize;
};

// The align controls over the game's own align tool; none on a table without one (a player's).
std::shared_ptr<GridAlignTools> gridAlignToolsOf(TabletopGame& game);

struct GridPanelOptions {
  // Off while the host shows its own alignment line.
  bool showAlignHint = true;
  // Shared with the host so the grids to reset to outlive the panel; none: the panel keeps its own.
  std::shared_ptr<GridPanelModel::InitialGrids> initialGrids = nullptr;
  // None until the table has its tools: the GM's align controls are then shown disabled.
  std::shared_ptr<GridAlignTools> alignTools = nullptr;
};

class GridPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int minBlockSize = 1;
  static constexpr int maxBlockSize = 10;

  explicit GridPanel(TabletopGame& game, GridPanelOptions options = {}, QWidget* parent = nullptr);
  ~GridPanel() override;

  // Where Enter in a field sends the keyboard.
  void setTableFocus(QWidget* table);

  const GridPanelModel& model() const { return _model; }
  // The parts, for tests.
  QLabel* emptyLabel() const { return _empty; }
  QWidget* content() const { return _content; }
  BrindleToggle* snapSwitch() const { return _snap; }
  BrindleSegmented* typeControl() const { return _type; }
  BrindleSegmented* diagonalControl() const { return _diagonal; }
  SettingFieldOf<double>* cellSizeField() const { return _cellSize; }
  QSlider* cellSizeSlider() const { return _slider; }
  QLabel* cellSizeLabel() const { return _sliderLabel; }
  SettingFieldOf<double>* offsetXField() const { return _offsetX; }
  SettingFieldOf<double>* offsetYField() const { return _offsetY; }
  SettingFieldOf<double>* distanceField() const { return _distance; }
  SettingFieldOf<QString>* unitField() const { return _unit; }
  // "Left 1", "Right 1", "Up 1", "Down 1".
  BrindleIconButton* nudgeButton(const QString& label) const;
  // None for a player.
  QWidget* alignControls() const { return _align; }
  BrindleButton* alignButton() const { return _alignButton; }
  BrindleSelect* blockSizeSelect() const { return _blockSize; }
  QLabel* alignHintLabel() const { return _alignHint; }
  BrindleButton* resetButton() const { return _reset; }

 private:
  void build();
  QWidget* buildAlignControls();
  void refresh();
  void refreshAlign();
  void keepTableFocus();

  TabletopGame& _game;
  GridPanelOptions _options;
  GridPanelModel _model;
  // The scene and grid last shown: other changes of the scene leave the panel alone.
  std::optional<std::pair<std::string, tabletop::GridConfiguration>> _shown;
  bool _shownOnce = false;
  platform::Subscription _sceneWatch;
  platform::Subscription _toolWatch;
  platform::Subscription _blockWatch;

  QLabel* _empty = nullptr;
  QWidget* _content = nullptr;
  BrindleToggle* _snap = nullptr;
  BrindleSegmented* _type = nullptr;
  BrindleSegmented* _diagonal = nullptr;
  SettingFieldOf<double>* _cellSize = nullptr;
  QSlider* _slider = nullptr;
  QLabel* _sliderLabel = nullptr;
  SettingFieldOf<double>* _offsetX = nullptr;
  SettingFieldOf<double>* _offsetY = nullptr;
  SettingFieldOf<double>* _distance = nullptr;
  SettingFieldOf<QString>* _unit = nullptr;
  std::vector<BrindleIconButton*> _nudges;
  QWidget* _align = nullptr;
  BrindleButton* _alignButton = nullptr;
  BrindleSelect* _blockSize = nullptr;
  QLabel* _alignHint = nullptr;
  BrindleButton* _reset = nullptr;
};

}  // namespace app
