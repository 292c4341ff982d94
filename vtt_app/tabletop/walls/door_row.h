#pragma once
// The GM's small card for the door last clicked on the table: "<kind> · <state>", a lock button and a
// secret-door button. It shows nothing (and takes no room) while no door is chosen, or when the chosen
// wall is gone or no longer a door. Its buttons leave the keyboard with the table.
//
//   auto* door = new DoorRow(game, map);   // where the token HUD stands when nothing is selected
#include <QWidget>

#include "platform/state/subscription.h"

class QLabel;

namespace app {

class BrindleIconButton;
class TabletopGame;

class DoorRow final : public QWidget {
  Q_OBJECT

 public:
  explicit DoorRow(TabletopGame& game, QWidget* parent = nullptr);
  ~DoorRow() override;

  // Whether a door is shown.
  bool showsDoor() const { return _shown; }
  QLabel& label() const { return *_label; }
  BrindleIconButton& lockButton() const { return *_lock; }
  BrindleIconButton& secretButton() const { return *_secret; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  TabletopGame& _game;
  bool _shown = false;
  QLabel* _label = nullptr;
  BrindleIconButton* _lock = nullptr;
  BrindleIconButton* _secret = nullptr;
  platform::Subscription _doorListening;
  platform::Subscription _sceneListening;
};

}  // namespace app
