#pragma once
// The GM's switches for a scene's dynamic vision: party vision, the scene light, remembered explored areas
// (and forgetting them, after asking) and whether the hand-drawn fog applies as well. It keeps nothing: it
// shows the loaded scene's vision settings and fog flag (the defaults without a scene) and hands every
// change to the game, one field at a time. Party vision, the light and exploration only apply in dynamic
// vision and are disabled otherwise; the fog switch works in either mode while a scene is loaded.
//
//   auto* vision = new VisionPanel(game);
#include <qcoro/qcorotask.h>

#include <QWidget>

#include "platform/state/subscription.h"
#include "tabletop_core/vision/scene_vision.h"

namespace app {

class BrindleButton;
class BrindleSegmented;
class BrindleToggleRow;
class TabletopGame;

class VisionPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit VisionPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~VisionPanel() override;

  // The parts, for tests.
  BrindleToggleRow& partyVisionRow() const { return *_party; }
  BrindleSegmented& lightControl() const { return *_light; }
  BrindleToggleRow& explorationRow() const { return *_exploration; }
  BrindleButton& forgetButton() const { return *_forget; }
  BrindleToggleRow& fogRow() const { return *_fog; }

 private:
  void refresh();
  // The shown settings with one field changed.
  void change(const tabletop::SceneVisionChanges& changes);
  QCoro::Task<void> askForget();

  TabletopGame& _game;
  BrindleToggleRow* _party = nullptr;
  BrindleSegmented* _light = nullptr;
  BrindleToggleRow* _exploration = nullptr;
  QWidget* _forgetRow = nullptr;
  BrindleButton* _forget = nullptr;
  BrindleToggleRow* _fog = nullptr;
  platform::Subscription _sceneListening;
};

}  // namespace app
