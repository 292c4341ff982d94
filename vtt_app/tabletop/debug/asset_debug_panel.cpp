/*
 * Runs picture imports and test map loads as coroutine jobs and reports on them in a small card. A
 * button press goes through start(), which takes the single job slot, to runJob(), which awaits
 * the job, turns its outcome or exception into the result line and frees the slot. The jobs change
 * the game themselves, by setting a new scene in the store or by editing tokens. The panel may be
 * destroyed while a job waits, so code after a wait checks a QPointer before touching it. The map
 * line is separate from the jobs and follows the game's stats.
 */
#include "vtt_app/tabletop/debug/asset_debug_panel.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/debug/test_maps.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

const QString assetDebugImportMap = QStringLiteral("Import map…");
const QString assetDebugTokenImage = QStringLiteral("Token image…");

// Counts the tiles of every level, the reduced ones as well as full size.
std::int64_t pyramidTiles(const tabletop::MapImage& map) {
  std::int64_t tiles = 0;
  for (const tabletop::TileLevel& level : map.levels()) tiles += level.tileCount();
  return tiles;
}

QString sizeText(int width, int height) { return QString::number(width) + QStringLiteral("×") + QString::number(height); }

// The jobs, with what they touch passed by value: the panel may go while they wait, the library and the
// scene store may not.
QCoro::Task<std::optional<QString>> importMapJob(QPointer<AssetDebugPanel> self, OpenPicture open,
                                                 std::shared_ptr<LocalAssetLibrary> library,
                                                 std::shared_ptr<SceneStore> store) {
  // `open` is a by-value parameter, so it lives in this coroutine's frame; a picker that is itself
  // a capturing coroutine lambda keeps its captures while it waits.
  const std::optional<QString> file = co_await open(self.data());
  if (!file) co_return std::nullopt;
  const ImportedMap imported = co_await library->importMap(*file);
  // Reached only after the import succeeded, so a picture that fails leaves the current scene as
  // it was.
  store->set(DemoScenes::onMap(imported.assetId.toStdString(), imported.map,
                               QFileInfo(*file).fileName().toStdString()));
  co_return QStringLiteral("Tiled ") + sizeText(imported.map.width(), imported.map.height()) +
      QStringLiteral(" into ") + QString::number(pyramidTiles(imported.map)) + QStringLiteral(" tiles");
}

QCoro::Task<std::optional<QString>> tokenImageJob(QPointer<AssetDebugPanel> self, OpenPicture open,
                                                  std::shared_ptr<LocalAssetLibrary> library, TabletopGame* game) {
  const std::optional<QString> file = co_await open(self.data());
  if (!file) co_return std::nullopt;
  const QString id = co_await library->importTokenImage(*file);
  const QFileInfo info(*file);
  // The game goes with the view the panel stands in.
  if (self) {
    // `game` is a plain pointer and good only while the panel exists. No wait may come between the
    // check of `self` and these uses.
    TokenInteractionController& tokens = game->tokenInteraction();
    // The selection is read once the import is done, so tokens selected while it ran are the ones
    // that get the picture.
    if (!game->toolContext().selection.value().isEmpty()) {
      tokens.setSelectionImage(id.toStdString());
    } else {
      // baseName() stops at the first dot: "dire.wolf.png" names the token "dire".
      tokens.create(game->tabletopCamera().viewCentre(), info.baseName().toStdString(),
                    {.imageAssetId = id.toStdString()});
    }
  }
  co_return QStringLiteral("Imported ") + info.fileName();
}

QCoro::Task<std::optional<QString>> testMapJob(int kilo, std::shared_ptr<LocalAssetLibrary> library,
                                               std::shared_ptr<SceneStore> store) {
  // The size is given in units of 1024 pixels: 4 asks for a 4096 map, 8 for 8192. The scene is
  // replaced only after both waits, when map and token pictures are ready.
  const ImportedMap map = co_await TestMaps::ensureMap(*library, kilo * 1024);
  const std::vector<QString> images = co_await TestMaps::ensureTokenImages(*library);
  std::vector<std::string> imageIds;
  for (const QString& image : images) imageIds.push_back(image.toStdString());
  const QString k = QString::number(kilo) + QStringLiteral("K");
  store->set(DemoScenes::onMap(map.assetId.toStdString(), map.map, "Test map " + k.toStdString(), imageIds));
  co_return QStringLiteral("Loaded the ") + k + QStringLiteral(" test map");
}

}  // namespace

AssetDebugPanel::AssetDebugPanel(TabletopGame& game, AssetDebugPanelOptions options, QWidget* parent)
    : DebugCard(parent),
      _game(game),
      _options(std::move(options)),
      _library(std::dynamic_pointer_cast<LocalAssetLibrary>(game.assetSource())) {
  setObjectName(QStringLiteral("asset-debug-panel"));
  if (!_options.openPicture) _options.openPicture = &AssetDebugPanel::openPictureDialog;
  // Leaves the labels null and _buttons empty, so whatever touches them later must first test
  // _library or the pointer, as refresh() and refreshMapLine() do.
  if (!_library) {
    hide();
    return;
  }
  const TextTheme& text = appTheme().text;
  column()->addWidget(cardText(QStringLiteral("Assets"), text.titleMedium));
  auto* buttons = new QGridLayout;
  buttons->setSpacing(4);
  const QString labels[] = {assetDebugImportMap, assetDebugTokenImage, QStringLiteral("4K test map"),
                            QStringLiteral("8K test map")};
  // Fills two columns row by row: button 3 lands in row 1, column 1. The order of the labels must
  // match the order of the actions in refresh(), which pairs them by index.
  for (int i = 0; i < 4; ++i) {
    auto* button = new BrindleButton(labels[i], BrindleButtonKind::text);
    button->setPadding(QMargins(6, 0, 6, 0));
    buttons->addWidget(button, i / 2, i % 2);
    _buttons.push_back(button);
  }
  column()->addLayout(buttons);
  _busyLine = cardText(QString(), text.bodySmall.withColor(palette::onSurfaceVariant));
  _busyLine->setObjectName(QStringLiteral("asset-debug-busy"));
  column()->addWidget(_busyLine);
  _resultLine = cardText(QString(), text.bodySmall);
  _resultLine->setObjectName(QStringLiteral("asset-debug-result"));
  column()->addWidget(_resultLine);
  _mapLine = cardText(QString(), text.bodySmall.withColor(palette::onSurfaceVariant));
  _mapLine->setObjectName(QStringLiteral("asset-debug-map"));
  column()->addWidget(_mapLine);
  // Lets the map line change as tiles come and go, with no job running.
  _statsWatch = _game.stats.listen([this](const TabletopStats&) { refreshMapLine(); });
  refresh();
}

AssetDebugPanel::~AssetDebugPanel() = default;

// The completion is shared by the coroutine and the handlers, so it outlives the dialog. A chosen
// file settles it first and the dialog's destruction settles it again with none, so this relies on
// the first settle being the one that counts.
QCoro::Task<std::optional<QString>> AssetDebugPanel::openPictureDialog(QWidget* parent) {
  auto chosen = std::make_shared<platform::Completion<std::optional<QString>>>();
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Choose a picture"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { chosen->settle(file); });
  QObject::connect(dialog, &QDialog::rejected, dialog, [chosen] { chosen->settle(std::nullopt); });
  // A dialog closed with its window ends as a cancel.
  QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen->settle(std::nullopt); });
  // open() returns at once, unlike exec(), so the table keeps running while the coroutine waits
  // for an answer.
  dialog->open();
  co_return co_await chosen->wait();
}

// Empty when there is no bridge, no map component or one of another kind. A loaded tiled map reads
// like "300×200 · level 0 · 2 tiles held, 1 in view".
QString AssetDebugPanel::mapLineOf(TabletopGame& game) {
  const SceneBridge* bridge = game.tabletopWorld().bridge();
  if (bridge == nullptr) return {};
  const MapComponent* map = bridge->mapComponent();
  if (map == nullptr) return {};
  if (dynamic_cast<const PlaceholderMap*>(map) != nullptr) return QStringLiteral("Placeholder map");
  const auto* tiled = dynamic_cast<const TiledMap*>(map);
  if (tiled == nullptr) return {};
  // Tested before the image, since a map that failed without one would otherwise read as still
  // loading.
  if (tiled->loadError()) return QStringLiteral("Map failed to load");
  if (!tiled->image()) return QStringLiteral("Loading map…");
  return sizeText(tiled->image()->width(), tiled->image()->height()) + QStringLiteral(" · level ") +
         QString::number(tiled->level()) + QStringLiteral(" · ") + QString::number(tiled->heldTiles().size()) +
         QStringLiteral(" tiles held, ") + QString::number(tiled->wantedTiles().size()) + QStringLiteral(" in view");
}

BrindleButton* AssetDebugPanel::button(const QString& label) const {
  for (BrindleButton* button : _buttons) {
    if (button->label() == label) return button;
  }
  return nullptr;
}

void AssetDebugPanel::importMap() {
  if (!_library) return;
  // The job gets copies of all it needs, so none of it is reached through the panel after a wait.
  start(QStringLiteral("Tiling map…"),
        [self = QPointer<AssetDebugPanel>(this), open = _options.openPicture, library = _library,
         store = _game.sceneStore()] { return importMapJob(self, open, library, store); });
}

void AssetDebugPanel::importTokenImage() {
  if (!_library) return;
  start(QStringLiteral("Importing token…"),
        [self = QPointer<AssetDebugPanel>(this), open = _options.openPicture, library = _library, game = &_game] {
          return tokenImageJob(self, open, library, game);
        });
}

// The job never touches the panel, so unlike the imports it takes no pointer to it.
void AssetDebugPanel::loadTestMap(int kilo) {
  if (!_library) return;
  start(QStringLiteral("Generating ") + QString::number(kilo) + QStringLiteral("K map…"),
        [kilo, library = _library, store = _game.sceneStore()] { return testMapJob(kilo, library, store); });
}

// _busy is both the lock and the text shown, so a second press returns here without disturbing the
// running job or its line.
void AssetDebugPanel::start(const QString& busyText, Job job) {
  if (_busy) return;
  // Must be set before the job begins: a job that finishes without waiting clears it inside
  // runJob(), and setting it afterwards would leave the panel busy for good.
  _busy = busyText;
  _result.reset();
  refresh();
  platform::detach(runJob(QPointer<AssetDebugPanel>(this), std::move(job)), "An asset job",
                   AppLog::shared().failureSink("table"));
}

QCoro::Task<> AssetDebugPanel::runJob(QPointer<AssetDebugPanel> self, Job job) {
  // Copied while the panel surely exists, because a failure may have to be worded after it has
  // gone.
  const ErrorWording wording = self->_options.describeError;
  QElapsedTimer stopwatch;
  stopwatch.start();
  std::optional<QString> result;
  try {
    const std::optional<QString> text = co_await job();
    if (text) {
      // Milliseconds become seconds with one decimal: 1234 ms reads "1.2 s". A cancelled job
      // returns no text and leaves the result empty, which hides its line.
      result = *text + QStringLiteral(" in ") + QString::number(static_cast<double>(stopwatch.elapsed()) / 1000, 'f', 1) +
               QStringLiteral(" s");
    }
  } catch (...) {
    result = failureText(wording, std::current_exception());
  }
  // The job has run to its end either way; only the report is dropped when the panel has gone.
  if (!self) co_return;
  self->_result = result;
  self->_busy.reset();
  self->refresh();
}

void AssetDebugPanel::refresh() {
  if (!_library) return;
  const std::function<void()> actions[] = {[this] { importMap(); }, [this] { importTokenImage(); },
                                           [this] { loadTestMap(4); }, [this] { loadTestMap(8); }};
  // A button without a handler is disabled, so clearing the handlers greys out all of them during
  // a job.
  for (std::size_t i = 0; i < _buttons.size(); ++i) _buttons[i]->setOnPressed(_busy ? nullptr : actions[i]);
  _busyLine->setVisible(_busy.has_value());
  _busyLine->setText(_busy.value_or(QString()));
  _resultLine->setVisible(_result.has_value());
  _resultLine->setText(_result.value_or(QString()));
  refreshMapLine();
}

void AssetDebugPanel::refreshMapLine() {
  if (_mapLine == nullptr) return;
  const QString line = mapLineOf(_game);
  // This runs with each stats update, so the label is touched only when its text differs.
  if (_mapLine->text() != line) _mapLine->setText(line);
}

}  // namespace app
