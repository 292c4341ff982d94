#pragma once
// The GM's map card in the Scene tab (280 wide): the scene's map size, or "No map yet" with the hint to the
// command palette, the buttons that upload, import and remove the map (all off while the loader is busy)
// and the loader's progress and outcome lines. It follows the scene store and the loader.
//
//   auto* card = new MapPanel(loader, game.sceneStore());
#include <QWidget>
#include <memory>

#include "platform/state/subscription.h"

class QLabel;

namespace app {

class BrindleButton;
class MapLoader;
class SceneStore;

class MapPanel final : public QWidget {
 public:
  static constexpr int panelWidth = 280;

  MapPanel(std::shared_ptr<MapLoader> loader, std::shared_ptr<SceneStore> store, QWidget* parent = nullptr);
  ~MapPanel() override;

  QLabel& sizeLine() const { return *_size; }
  QLabel& hintLine() const { return *_hint; }
  QLabel& progressLine() const { return *_progress; }
  QLabel& outcomeLine() const { return *_outcome; }
  BrindleButton& uploadButton() const { return *_upload; }
  BrindleButton& importButton() const { return *_import; }
  BrindleButton& removeButton() const { return *_remove; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<MapLoader> _loader;
  std::shared_ptr<SceneStore> _store;
  QLabel* _size = nullptr;
  QLabel* _hint = nullptr;
  QLabel* _progress = nullptr;
  QLabel* _outcome = nullptr;
  BrindleButton* _upload = nullptr;
  BrindleButton* _import = nullptr;
  BrindleButton* _remove = nullptr;
  platform::Subscription _sceneWatch;
  platform::Subscription _loaderWatch;
};

}  // namespace app
