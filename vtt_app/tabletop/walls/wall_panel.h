#pragma once
// The GM's wall controls outside the table. `WallPanel` (the wall tool's drawer; the stand-alone table's
// side column) chooses what new walls are, or edits the kind, direction and door state of the selected
// walls and deletes them; welds wall ends that almost touch, switches whether walls stop the GM's drags,
// clears every wall after asking, and counts the walls. `wallStrip` is the drawer strip's row: shape, kind
// of new walls and the snap toggle. Both keep nothing: they read the wall tool, the game and the scene, and
// every change goes through the wall tool's operations. A pick of a tool setting also makes the wall tool
// the active tool.
//
//   auto* panel = new WallPanel(game);   // a GM's game
//   auto* strip = new DrawerStrip({.tool = game.wallTool(), .home = select, .controls = wallStrip(game)});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/vision/wall_preset.h"

class QLabel;

namespace app {

class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class BrindleSelect;
class TabletopGame;
class WallTool;

// The six kinds by label, with a second line for see-through, terrain and ethereal walls.
QString wallPresetLabel(tabletop::WallPreset preset);
QString wallPresetDetail(tabletop::WallPreset preset);

class WallPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 280;

  // Throws base::ArgumentError for a table without the wall tool (a player's).
  explicit WallPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~WallPanel() override;

  // "1 wall", "3 walls".
  static QString count(int walls);

  // The parts, for tests.
  BrindleSegmented& shapeControl() const { return *_shape; }
  QWidget& newWallsBox() const { return *_newWalls; }
  BrindleSelect& newKindSelect() const { return *_newKind; }
  BrindleChip& oneWayChip() const { return *_oneWay; }
  QWidget& selectionBox() const { return *_selection; }
  QLabel& selectionLabel() const { return *_selectionLabel; }
  BrindleSelect& kindSelect() const { return *_kind; }
  BrindleSegmented& directionControl() const { return *_direction; }
  BrindleSegmented& doorStateControl() const { return *_doorState; }
  BrindleButton& deleteButton() const { return *_delete; }
  BrindleButton& joinButton() const { return *_join; }
  BrindleButton& blockGmButton() const { return *_blockGm; }
  BrindleButton& clearButton() const { return *_clear; }
  QLabel& countLabel() const { return *_count; }

 private:
  void refresh();
  // Runs a change of a wall tool setting, then makes the wall tool the active tool.
  void pick(const std::function<void()>& change);
  void joinEnds();
  QCoro::Task<void> askClear();

  TabletopGame& _game;
  WallTool& _walls;
  BrindleSegmented* _shape = nullptr;
  QWidget* _newWalls = nullptr;
  BrindleSelect* _newKind = nullptr;
  BrindleChip* _oneWay = nullptr;
  QWidget* _selection = nullptr;
  QLabel* _selectionLabel = nullptr;
  BrindleSelect* _kind = nullptr;
  BrindleSegmented* _direction = nullptr;
  BrindleSegmented* _doorState = nullptr;
  BrindleButton* _delete = nullptr;
  BrindleButton* _join = nullptr;
  BrindleButton* _blockGm = nullptr;
  BrindleButton* _clear = nullptr;
  QLabel* _count = nullptr;
  std::vector<platform::Subscription> _listening;
};

// The views are unparented; the strip takes them.
std::vector<QWidget*> wallStrip(TabletopGame& game);

}  // namespace app
