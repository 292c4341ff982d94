#pragma once
// The stand-alone table's scene panel: switches between the demo scenes (or none), counts the scene's
// tokens, the world's components and the textures held, names the last token commit, switches each
// layer's component on and off, loads the benchmark scenes (only over the local asset library, which makes
// their test maps) and shows the frame rate.
//
//   column->addWidget(new SceneDebugPanel(game, {.describeError = wording}));
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/state/subscription.h"
#include "tabletop_core/scene_layer.h"
#include "tabletop_core/token_commit.h"
#include "vtt_app/tabletop/debug/benchmark_scenes.h"
#include "vtt_app/tabletop/debug/debug_card.h"
#include "vtt_app/tabletop/game/tabletop_stats.h"

class QLabel;

namespace app {

class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class FrameRateLine;
class LocalAssetLibrary;
class TabletopGame;

struct SceneDebugPanelOptions {
  ErrorWording describeError = nullptr;
};

class SceneDebugPanel final : public DebugCard {
  Q_OBJECT

 public:
  // Padding in screen pixels around a benchmark's encounter area when the camera is fitted to it.
  static constexpr double encounterPadding = 200;

  explicit SceneDebugPanel(TabletopGame& game, SceneDebugPanelOptions options = {}, QWidget* parent = nullptr);
  ~SceneDebugPanel() override;

  // "<n> tokens · <n> components · <n> textures (<x> MB)".
  static QString countersText(std::size_t tokens, const TabletopStats& stats);
  // "No commits yet", or "<n> commit(s), last: <kind> ×<changes>".
  static QString commitsText(std::int64_t count, const std::optional<tabletop::TokenCommit>& last);

  // A benchmark button's press: ignored while a status text is shown.
  void loadBenchmark(BenchmarkScene kind);
  const std::optional<QString>& status() const { return _status; }

  // The parts, for tests.
  BrindleSegmented* sceneControl() const { return _scenes; }
  QLabel* countersLine() const { return _counters; }
  QLabel* commitsLine() const { return _commits; }
  BrindleChip* layerChip(tabletop::SceneLayer layer) const;
  // None without the local asset library.
  QWidget* benchmarkRow() const { return _benchmarks; }
  BrindleButton* benchmarkButton(BenchmarkScene kind) const;
  QLabel* statusLine() const { return _statusLine; }
  FrameRateLine* frameRateLine() const { return _frameRate; }

 private:
  static QCoro::Task<> runBenchmark(QPointer<SceneDebugPanel> self, BenchmarkScene kind,
                                    std::shared_ptr<LocalAssetLibrary> library);
  void chooseScene(const std::optional<QVariant>& value);
  void refresh();

  TabletopGame& _game;
  SceneDebugPanelOptions _options;
  std::shared_ptr<LocalAssetLibrary> _library;
  std::optional<QString> _status;
  BrindleSegmented* _scenes = nullptr;
  QLabel* _counters = nullptr;
  QLabel* _commits = nullptr;
  std::map<tabletop::SceneLayer, BrindleChip*> _chips;
  QWidget* _benchmarks = nullptr;
  std::map<BenchmarkScene, BrindleButton*> _benchmarkButtons;
  QLabel* _statusLine = nullptr;
  FrameRateLine* _frameRate = nullptr;
  platform::Subscription _sceneWatch;
  platform::Subscription _statsWatch;
  platform::Subscription _commitWatch;
};

}  // namespace app
