#pragma once
// The GM's discovery and grid cards of the Scene tab. The discovery card offers the three ways players
// discover a scene (dynamic vision, fog of war, the whole map) with the vision panel under Vision; the
// same three tiles are the preparation guide's discovery step. The grid card shows or hides the grid to
// the players. Neither keeps state: both follow the game's scene store.
//
//   auto* discovery = new DiscoveryPanel(game, [&game](PrepDiscovery d) { chooseDiscovery(game, d); });
//   auto* grid = new GridForPlayersPanel(game);
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"
#include "vtt_app/ui/brindle_press.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace tabletop {
class SceneModel;
}

namespace app {

class BrindleToggleRow;
class TabletopGame;

struct DiscoveryChoice {
  PrepDiscovery value;
  QString title;
  QString description;
};

// Vision, fog, show everything, in that order.
const std::vector<DiscoveryChoice>& discoveryChoices();

// What the scene is set up for: vision when its vision is dynamic, else fog when its fog is on, else
// everything. Never none, unlike the guide's own reading of a scene's record.
PrepDiscovery discoveryOf(const tabletop::SceneModel& scene);

// Sets the loaded scene up for `discovery` through the game (so the changes sync and fog undoes): vision
// turns dynamic vision on and leaves the fog alone; fog turns vision off and fog on; everything turns both
// off. Sends nothing the scene already matches; nothing without a scene.
void chooseDiscovery(TabletopGame& game, PrepDiscovery discovery);

using DiscoveryAction = std::function<void(PrepDiscovery)>;

// One full-width tile of a way of discovery, filled while it is the current one.
class DiscoveryTile final : public BrindlePress {
 public:
  explicit DiscoveryTile(const DiscoveryChoice& choice, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool selected() const { return _selected; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  // Keeps the tile as tall as its wrapped description at its width: a column short of room must not cut it.
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool _selected = false;
  double _fill = 0;  // 0 transparent … 1 the selection colour
  QLabel* _description = nullptr;
  QVariantAnimation* _fillMotion = nullptr;
};

// The three tiles, one under another, keyed "<prefix>-<value>". Tapping one runs the action with its
// value, also when it is the current one.
class DiscoveryChoices final : public QWidget {
 public:
  DiscoveryChoices(std::optional<PrepDiscovery> current, DiscoveryAction onChoose, const QString& keyPrefix,
                   QWidget* parent = nullptr);

  void setCurrent(std::optional<PrepDiscovery> current);
  DiscoveryTile& tile(PrepDiscovery value) const { return *_tiles.at(static_cast<std::size_t>(value)); }

 private:
  std::vector<DiscoveryTile*> _tiles;
};

class DiscoveryPanel final : public QWidget {
 public:
  static constexpr int panelWidth = 280;

  DiscoveryPanel(TabletopGame& game, DiscoveryAction onChoose, QWidget* parent = nullptr);
  ~DiscoveryPanel() override;

  DiscoveryChoices& choices() const { return *_choices; }
  // What shows under the choices: the vision panel, the fog hint, or none.
  QWidget* below() const { return _below; }

  QSize sizeHint() const override;
  // The wrapped descriptions need their full height: a scrolling column must not squeeze the card.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  TabletopGame& _game;
  DiscoveryChoices* _choices = nullptr;
  QVBoxLayout* _column = nullptr;
  QWidget* _below = nullptr;
  std::optional<PrepDiscovery> _shown;
  platform::Subscription _sceneWatch;
};

class GridForPlayersPanel final : public QWidget {
 public:
  static constexpr int panelWidth = 280;

  explicit GridForPlayersPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~GridForPlayersPanel() override;

  BrindleToggleRow& gridSwitch() const { return *_switch; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  TabletopGame& _game;
  BrindleToggleRow* _switch = nullptr;
  platform::Subscription _sceneWatch;
};

}  // namespace app
