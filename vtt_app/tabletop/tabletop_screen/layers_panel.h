#pragma once
// The GM's controls of the layer view: the camera toolbar's layers button with its dot while some layers
// are off or the GM sees as a player, the popover panel it opens (the nine rows with eye, lock and work-
// alone, the overhead and fog views, animated fog and "See as"), and the pill over the table that names the
// working layer. Everything edits the game's `TableLayers`, the vision's viewer or the animated-fog flag.
//
//   auto* button = new LayersButton(game, {{"u1", "Ada"}});
//   auto* pill = new WorkingPill(*game.layers());
#include <QFrame>
#include <QString>
#include <string>
#include <vector>

#include "platform/state/listener_list.h"
#include "vtt_app/tabletop/layers/layer_row.h"
#include "vtt_app/tabletop/commands/table_command.h"
#include "vtt_app/ui/brindle_button.h"

class QLabel;

namespace app {

class BrindleBadge;
class BrindlePopover;
class BrindleSelect;
class BrindleToggle;
class TableLayers;
class TabletopGame;

struct LayersPlayer {
  std::string id;
  QString name;
};

class LayersPanel final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 300;

  LayersPanel(TabletopGame& game, std::vector<LayersPlayer> players, QWidget* parent = nullptr);

  // The players "See as" lists, after the GM.
  void setPlayers(std::vector<LayersPlayer> players);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct RowTile {
    LayerRow row;
    QWidget* line = nullptr;
    BrindleIconButton* eye = nullptr;
    BrindleIconButton* lock = nullptr;
    BrindleButton* name = nullptr;
    QLabel* plainName = nullptr;
    QLabel* working = nullptr;
    QLabel* withTool = nullptr;
  };
  void addRow(LayerRow row);
  void listPlayers();
  void follow();
  void followRow(RowTile& tile);

  TabletopGame& _game;
  TableLayers& _layers;
  std::vector<LayersPlayer> _players;
  std::vector<TableCommand> _keys;
  std::vector<RowTile> _rows;
  BrindleSelect* _overhead = nullptr;
  BrindleSelect* _fog = nullptr;
  BrindleToggle* _animated = nullptr;
  BrindleSelect* _seeAs = nullptr;
  QLabel* _staticNote = nullptr;
  platform::Subscription _layersListening;
  platform::Subscription _viewerListening;
  platform::Subscription _sceneListening;
  platform::Subscription _animatedListening;
};

class LayersButton final : public QWidget {
  Q_OBJECT

 public:
  LayersButton(TabletopGame& game, std::vector<LayersPlayer> players, QWidget* parent = nullptr);

  // The dot: some layers are off, or the GM sees as a player.
  bool dotShown() const { return _dot; }
  BrindleIconButton& button() const { return *_button; }
  BrindlePopover& popover() const { return *_popover; }
  void setPlayers(std::vector<LayersPlayer> players);

 private:
  void follow();

  TabletopGame& _game;
  LayersPanel* _panel = nullptr;
  BrindleIconButton* _button = nullptr;
  BrindleBadge* _badge = nullptr;
  BrindlePopover* _popover = nullptr;
  bool _dot = false;
  platform::Subscription _layersListening;
  platform::Subscription _viewerListening;
};

// "Working on <label> · Esc" while a working row is set; a click leaves it.
class WorkingPill final : public QFrame {
  Q_OBJECT

 public:
  explicit WorkingPill(TableLayers& layers, QWidget* parent = nullptr);

  QString text() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  TableLayers& _layers;
  QLabel* _label = nullptr;
  platform::Subscription _listening;
};

}  // namespace app
