/*
 * Builds the card that switches the game's scene, toggles its layers and loads benchmark scenes,
 * and keeps its widgets in step with the game. The controls act on the game, and refresh reads the
 * game's state back into the widgets; it runs on a change of the scene, the statistics or the last
 * commit. A benchmark loads in a detached coroutine that can outlive the panel. The shared _status
 * carries its progress or failure text, and while it is set the benchmark buttons do nothing.
 */
#include "vtt_app/tabletop/debug/scene_debug_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <exception>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/debug/frame_rate_line.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// These serve both as the segments' values and as the scene ids that refresh compares. They must
// match the ids of the scenes DemoScenes makes, or a loaded demo would leave its segment
// unselected.
const char* const sceneDebugVillage = "demo-village";
const char* const sceneDebugField = "demo-field";

// A flow of chips, a few to a row: the card is too narrow for ten in one.
constexpr int sceneDebugChipsPerRow = 4;

}  // namespace

// The library is null when the game's asset source is not a local one, and the benchmark row is
// then left out. The watches and the closing refresh come last because refresh writes to the
// segments, texts and status line without checking that they exist.
SceneDebugPanel::SceneDebugPanel(TabletopGame& game, SceneDebugPanelOptions options, QWidget* parent)
    : DebugCard(parent),
      _game(game),
      _options(std::move(options)),
      _library(std::dynamic_pointer_cast<LocalAssetLibrary>(game.assetSource())) {
  setObjectName(QStringLiteral("scene-debug-panel"));
  const TextTheme& text = appTheme().text;
  column()->addWidget(cardText(QStringLiteral("Scene"), text.titleMedium));

  _scenes = new BrindleSegmented({{.value = QString::fromLatin1(sceneDebugVillage), .label = "Village"},
                                  {.value = QString::fromLatin1(sceneDebugField), .label = "Field"},
                                  {.value = QString(), .label = "None"}});
  _scenes->setObjectName(QStringLiteral("scene-debug-scenes"));
  _scenes->setDense(true);
  _scenes->setOnChanged([this](const std::optional<QVariant>& value) { chooseScene(value); });
  column()->addWidget(_scenes);

  _counters = cardText(QString(), text.bodySmall);
  _counters->setObjectName(QStringLiteral("scene-debug-counters"));
  column()->addWidget(_counters);
  _commits = cardText(QString(), text.bodySmall);
  _commits->setObjectName(QStringLiteral("scene-debug-commits"));
  column()->addWidget(_commits);

  // Every layer but vision, whose component only holds what the lighting and fog layers read.
  auto* chips = new QVBoxLayout;
  chips->setSpacing(4);
  QHBoxLayout* row = nullptr;
  int inRow = 0;
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) {
    if (layer == tabletop::SceneLayer::vision) continue;
    // A row is opened for the first chip and again whenever the current one holds four, so ten
    // chips would make rows of 4, 4 and 2.
    if (row == nullptr || inRow == sceneDebugChipsPerRow) {
      row = new QHBoxLayout;
      row->setSpacing(4);
      chips->addLayout(row);
      inRow = 0;
    }
    auto* chip = new BrindleChip(QString::fromStdString(tabletop::name(layer)));
    chip->setObjectName(QStringLiteral("scene-debug-layer-") + QString::fromStdString(tabletop::name(layer)));
    chip->setDense(true);
    chip->setOnSelected([this, layer](bool on) {
      _game.tabletopWorld().setLayerVisible(layer, on);
      // Called directly because none of the three watches listens to the visibility of layers.
      refresh();
    });
    row->addWidget(chip);
    _chips.emplace(layer, chip);
    ++inRow;
  }
  if (row != nullptr) row->addStretch(1);
  column()->addLayout(chips);

  if (_library) {
    _benchmarks = new QWidget;
    _benchmarks->setObjectName(QStringLiteral("scene-debug-benchmarks"));
    auto* benchmarks = new QVBoxLayout(_benchmarks);
    benchmarks->setContentsMargins(0, 0, 0, 0);
    benchmarks->setSpacing(2);
    benchmarks->addWidget(cardText(QStringLiteral("Benchmark"), text.labelMedium));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // The buttons get no action here; refresh gives them one, or takes it away, according to
    // _status.
    for (BenchmarkScene kind : allBenchmarkScenes) {
      auto* button = new BrindleButton(BenchmarkScenes::label(kind), BrindleButtonKind::text);
      button->setObjectName(QStringLiteral("scene-debug-benchmark-") + QString::fromStdString(BenchmarkScenes::name(kind)));
      button->setPadding(QMargins(6, 0, 6, 0));
      buttons->addWidget(button);
      _benchmarkButtons.emplace(kind, button);
    }
    buttons->addStretch(1);
    benchmarks->addLayout(buttons);
    column()->addWidget(_benchmarks);
  }
  _statusLine = cardText(QString(), text.bodySmall.withColor(palette::onSurfaceVariant));
  _statusLine->setObjectName(QStringLiteral("scene-debug-status"));
  column()->addWidget(_statusLine);
  _frameRate = new FrameRateLine(_game);
  column()->addWidget(_frameRate);

  _sceneWatch = _game.scene().listen([this](const auto&) { refresh(); });
  _statsWatch = _game.stats.listen([this](const TabletopStats&) { refresh(); });
  _commitWatch = _game.lastCommit.listen([this](const auto&) { refresh(); });
  refresh();
}

SceneDebugPanel::~SceneDebugPanel() = default;

// A megabyte here is 1048576 bytes, so 3145728 bytes read as 3.0 MB.
QString SceneDebugPanel::countersText(std::size_t tokens, const TabletopStats& stats) {
  return QString::number(tokens) + QStringLiteral(" tokens · ") + QString::number(stats.components) +
         QStringLiteral(" components · ") + QString::number(stats.textures) + QStringLiteral(" textures (") +
         QString::number(static_cast<double>(stats.bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB)");
}

// Without a last commit the count is not looked at. Otherwise the number after × is how many
// changes the last commit holds, not how many commits there were.
QString SceneDebugPanel::commitsText(std::int64_t count, const std::optional<tabletop::TokenCommit>& last) {
  if (!last) return QStringLiteral("No commits yet");
  return QString::number(count) + (count == 1 ? QStringLiteral(" commit") : QStringLiteral(" commits")) +
         QStringLiteral(", last: ") + QString::fromStdString(tabletop::name(last->kind())) + QStringLiteral(" ×") +
         QString::number(last->changes().size());
}

// Null for a layer without a chip, as vision is.
BrindleChip* SceneDebugPanel::layerChip(tabletop::SceneLayer layer) const {
  const auto found = _chips.find(layer);
  return found == _chips.end() ? nullptr : found->second;
}

// Null for each kind when the panel has no local library, since no buttons are made then.
BrindleButton* SceneDebugPanel::benchmarkButton(BenchmarkScene kind) const {
  const auto found = _benchmarkButtons.find(kind);
  return found == _benchmarkButtons.end() ? nullptr : found->second;
}

// A missing value is treated like an id that is neither demo: both unload the scene. The widgets
// are not touched here, as the scene watch brings them up to date.
void SceneDebugPanel::chooseScene(const std::optional<QVariant>& value) {
  const QString id = value ? value->toString() : QString();
  if (id == QLatin1String(sceneDebugVillage)) {
    _game.scene().set(DemoScenes::village());
  } else if (id == QLatin1String(sceneDebugField)) {
    _game.scene().set(DemoScenes::field());
  } else {
    _game.scene().unload();
  }
}

// A set status turns the call away, which keeps two loads from overlapping. It is set before the
// coroutine starts, so the refresh has already shown the text and disarmed the buttons by then.
void SceneDebugPanel::loadBenchmark(BenchmarkScene kind) {
  if (_status || !_library) return;
  _status = QStringLiteral("Preparing ") + BenchmarkScenes::label(kind) + QStringLiteral("…");
  refresh();
  platform::detach(runBenchmark(QPointer<SceneDebugPanel>(this), kind, _library), "Loading a benchmark scene",
                   AppLog::shared().failureSink("table"));
}

// Works through a guarded pointer and its own share of the library instead of the panel's members,
// because the panel may be destroyed while the build is suspended. After the wait, self has to be
// checked before each use that follows.
QCoro::Task<> SceneDebugPanel::runBenchmark(QPointer<SceneDebugPanel> self, BenchmarkScene kind,
                                            std::shared_ptr<LocalAssetLibrary> library) {
  // Stays without a value when the load succeeds, so that assigning it to _status below clears the
  // progress text and refresh arms the buttons again.
  std::optional<QString> failed;
  try {
    const tabletop::SceneModel scene = co_await BenchmarkScenes::build(kind, *library);
    // The game goes with the view the panel stands in.
    if (!self) co_return;
    self->_game.scene().set(scene);
    self->_game.tabletopCamera().fitBounds(BenchmarkScenes::encounterArea(scene), encounterPadding);
  } catch (...) {
    // With the panel gone there is no describeError to ask; the placeholder text is dropped by the
    // check below.
    failed = self ? failureText(self->_options.describeError, std::current_exception()) : QString();
  }
  if (!self) co_return;
  self->_status = failed;
  self->refresh();
}

void SceneDebugPanel::refresh() {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  // Left invalid for a loaded scene that is neither demo, so that it is told apart from having no
  // scene, which selects None.
  QVariant selected;
  if (!scene) {
    selected = QString();
  } else if (scene->id() == sceneDebugVillage || scene->id() == sceneDebugField) {
    selected = QString::fromStdString(scene->id());
  }
  _scenes->setSelected(selected);
  _counters->setText(countersText(scene ? scene->tokens().size() : 0, _game.stats.value()));
  _commits->setText(commitsText(_game.commitCount, _game.lastCommit.value()));
  for (auto& [layer, chip] : _chips) chip->setSelected(_game.tabletopWorld().isLayerVisible(layer));
  for (auto& [kind, button] : _benchmarkButtons) {
    // Removing the action stops presses during a load; loadBenchmark makes the same check for
    // callers that do not go through a button.
    if (_status) {
      button->setOnPressed(nullptr);
    } else {
      // The handler keeps its own copy of kind, since it runs long after this loop's binding is
      // gone.
      button->setOnPressed([this, kind = kind] { loadBenchmark(kind); });
    }
  }
  _statusLine->setVisible(_status.has_value());
  _statusLine->setText(_status.value_or(QString()));
}

}  // namespace app
