#pragma once
// The GM's fog controls outside the table: `FogPanel`, the fog tool's drawer, and `fogStrip`, the compact
// row the drawer strip shows while the fog tool is active. Neither keeps a value: they show the fog tool's
// shape, brush size and operation and the scene's fog, and every choice sets the tool's value and makes the
// fog tool the active tool, so a pick starts painting at once. "Reset…" asks first, then clears every fog
// region in one edit and keeps the fog's on/off state.
//
//   auto* panel = new FogPanel(game);                                  // a GM's game
//   auto* strip = new DrawerStrip({.tool = game.fogTool(), .home = select, .controls = fogStrip(game)});
#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/tabletop/tools/fog_tool.h"

class QLabel;

namespace app {

class BrindleButton;
class BrindleSegmented;
class TabletopGame;

// The brush sizes offered, in cells, and their labels "½", "1", "2", "4".
const std::vector<double>& fogBrushSizes();
QString fogBrushSizeLabel(double size);

class FogPanel final : public QWidget {
  Q_OBJECT

 public:
  // Throws base::ArgumentError for a table without the fog tool (a player's).
  explicit FogPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~FogPanel() override;

  // The parts, for tests.
  QLabel& fogOffNote() const { return *_fogOff; }
  QWidget& snapBox() const { return *_snapBox; }
  BrindleSegmented& shapeControl() const { return *_shape; }
  BrindleSegmented& sizeControl() const { return *_size; }
  BrindleSegmented& operationControl() const { return *_operation; }
  BrindleButton& resetButton() const { return *_reset; }

 private:
  void refresh();
  void refreshSnap();
  QCoro::Task<void> askReset();

  TabletopGame& _game;
  FogTool& _fog;
  QLabel* _fogOff = nullptr;
  QWidget* _snapBox = nullptr;
  BrindleSegmented* _shape = nullptr;
  BrindleSegmented* _size = nullptr;
  BrindleSegmented* _operation = nullptr;
  BrindleButton* _reset = nullptr;
  std::optional<FogBrush> _snapShownFor;
  platform::Subscription _sceneListening;
  platform::Subscription _brushListening;
  platform::Subscription _sizeListening;
  platform::Subscription _operationListening;
};

// The operation, the shape (icons only), the size while the brush is chosen (else an empty view) and the
// snap toggle; the views are unparented, the strip takes them.
std::vector<QWidget*> fogStrip(TabletopGame& game);

}  // namespace app
