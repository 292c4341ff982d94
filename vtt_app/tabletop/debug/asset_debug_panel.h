#pragma once
// The stand-alone table's asset panel, over the local asset library: imports a map picture (tiled into
// the library, shown at once as a map scene) or a token picture (set on the selected tokens, else on a
// new token at the view's centre), and loads the generated 4K and 8K test maps. One job runs at a time;
// its result line tells what it did and how long it took. The map line below says what the map layer
// shows. Over any other asset source the panel is empty and takes no room.
//
//   column->addWidget(new AssetDebugPanel(game, {.describeError = wording, .openPicture = dialog}));
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/subscription.h"
#include "vtt_app/tabletop/debug/debug_card.h"

class QLabel;

namespace app {

class BrindleButton;
class LocalAssetLibrary;
class TabletopGame;

// Asks the user for a picture file (PNG, JPEG or WebP); none when they cancel.
using OpenPicture = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;

struct AssetDebugPanelOptions {
  ErrorWording describeError = nullptr;
  // None: the system's file-open dialog.
  OpenPicture openPicture = nullptr;
};

class AssetDebugPanel final : public DebugCard {
  Q_OBJECT

 public:
  // A job's text when it ends, or none when the user cancelled it.
  using Job = std::function<QCoro::Task<std::optional<QString>>()>;

  explicit AssetDebugPanel(TabletopGame& game, AssetDebugPanelOptions options = {}, QWidget* parent = nullptr);
  ~AssetDebugPanel() override;

  // The system's file-open dialog filtered to "Images".
  static QCoro::Task<std::optional<QString>> openPictureDialog(QWidget* parent);
  // The map line for the game's map component.
  static QString mapLineOf(TabletopGame& game);

  // The buttons' presses; each ignored while a job runs.
  void importMap();
  void importTokenImage();
  void loadTestMap(int kilo);

  bool busy() const { return _busy.has_value(); }
  const std::optional<QString>& busyText() const { return _busy; }
  const std::optional<QString>& result() const { return _result; }

  // The parts, for tests; none without the local asset library.
  BrindleButton* button(const QString& label) const;
  QLabel* resultLine() const { return _resultLine; }
  QLabel* mapLine() const { return _mapLine; }

 private:
  void start(const QString& busyText, Job job);
  static QCoro::Task<> runJob(QPointer<AssetDebugPanel> self, Job job);
  QCoro::Task<std::optional<QString>> choosePicture();
  void refresh();
  void refreshMapLine();

  TabletopGame& _game;
  AssetDebugPanelOptions _options;
  std::shared_ptr<LocalAssetLibrary> _library;
  std::optional<QString> _busy;
  std::optional<QString> _result;
  std::vector<BrindleButton*> _buttons;
  QLabel* _busyLine = nullptr;
  QLabel* _resultLine = nullptr;
  QLabel* _mapLine = nullptr;
  platform::Subscription _statsWatch;
};

}  // namespace app
