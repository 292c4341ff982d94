/*
 * Turns a chosen picture, the shipped sample or a Universal VTT file into the open scene's map.
 * Pictures go through upload() and imports through runImportFrom(); both hand their slow part to
 * run(), which shows progress, times the work and turns an exception into an error line with a
 * retry. The open scene's id is noted before the upload and compared again before the scene is
 * written. Running operations own the loader through a shared pointer while callbacks and retries
 * hold weak ones, so the loader must be created with std::make_shared or owned by a
 * std::shared_ptr.
 */
#include "vtt_app/scenes/map_loader.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "base/number_text.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/tabletop/assets/worker_task.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {

namespace {

// A failure whose text is written for the user as it stands.
class MapLoaderProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The loader was disposed while an operation ran: the table and its game are going.
class MapLoaderClosed : public std::runtime_error {
 public:
  MapLoaderClosed() : std::runtime_error("The table was closed.") {}
};

// One decimal and no unit: 3670016 bytes give "3.5".
QString megabytes(std::int64_t bytes) {
  return QString::fromStdString(base::formatFixed(static_cast<double>(bytes) / 1048576.0, 1));
}

// The parser decodes at most this many bytes; a picture up to two bytes over the limit still decodes, so
// the exact check below decides, and anything larger never gets its second copy.
constexpr std::size_t uvttParseCap = static_cast<std::size_t>(maxUvttImageBytes) + 2;

// Two paths lead to the same FileTooBig: a picture one or two bytes over the limit decodes and
// fails the size check, a larger one is stopped by the parser. Other format errors pass through
// unchanged, and their text reaches the user.
tabletop::UniversalVtt parseUvttText(const std::string& text, std::stop_token stop) {
  try {
    tabletop::UniversalVtt file = tabletop::UniversalVtt::parse(text, uvttParseCap, stop);
    if (static_cast<std::int64_t>(file.image().size()) > maxUvttImageBytes) throw FileTooBig(50);
    return file;
  } catch (const tabletop::UniversalVttException& error) {
    // The parser's refusal is recognised by its text, so the message must be built from the same
    // cap that was given to parse(); otherwise an oversized picture would be reported as a plain
    // format error.
    if (error.what() == tabletop::UniversalVtt::imageTooLarge(uvttParseCap)) throw FileTooBig(50);
    throw;
  }
}

// Takes the path by value because the coroutine outlives the call that started it. The first size
// check spares starting a worker for a file that is plainly too big; a missing file passes it and
// fails at open() with a readable message.
QCoro::Task<std::string> readUvttFile(QString path) {
  const QFileInfo info(path);
  if (info.exists() && info.size() > maxUvttFileBytes) throw FileTooBig(100);
  const std::function<std::string()> read = [path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw MapLoaderProblem("This file can't be read.");
    // Checked again on the open file, which may have grown since.
    if (file.size() > maxUvttFileBytes) throw FileTooBig(100);
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
  };
  co_return co_await inWorker(read);
}

}  // namespace

// Both functions share ownership of `uploads`, so it lives as long as any copy of either one,
// including copies kept for a retry.
MapUploadWork mapUploadsOf(std::shared_ptr<SceneUploads> uploads) {
  MapUploadWork work;
  work.uploadMap = [uploads](QString path, MapUploadWork::OnProgress onProgress,
                             MapUploadWork::OnStage onStage) -> QCoro::Task<MapUpload> {
    co_return co_await uploads->uploadMap(std::move(path), std::move(onProgress), std::move(onStage));
  };
  work.uploadMapBytes = [uploads](QByteArray bytes, MapUploadWork::OnProgress onProgress,
                                  MapUploadWork::OnStage onStage) -> QCoro::Task<MapUpload> {
    co_return co_await uploads->uploadMapBytes(std::move(bytes), std::move(onProgress), std::move(onStage));
  };
  return work;
}

// Watches the repository and the network manager, so a change of either builds a new factory. Each
// call of the factory makes separate uploads for that campaign and cache, and this one never
// answers with none.
const platform::Provider<TableMapUploads> tableMapUploadsProvider{[](platform::Ref& ref) {
  std::shared_ptr<const AssetRepository> repository = ref.watch(assetRepositoryProvider);
  std::shared_ptr<QNetworkAccessManager> http = ref.watch(httpClientProvider);
  return TableMapUploads([repository, http](const QString& campaignId,
                                            std::shared_ptr<RemoteAssetSource> cache) -> std::optional<MapUploadWork> {
    return mapUploadsOf(std::make_shared<SceneUploads>(campaignId, repository, http, std::move(cache)));
  });
}};

const platform::Provider<MapFileChooser> mapFileChooserProvider{[](platform::Ref&) {
  return MapFileChooser([](FileTypeGroup types) -> QCoro::Task<std::optional<QString>> {
    co_return co_await chooseOneFile(nullptr, std::move(types));
  });
}};

// describe() shows this text to the user unchanged, so it has to say what to do next.
MapSceneChanged::MapSceneChanged()
    : std::runtime_error("Another scene was opened before the map was ready, so nothing was changed. Open that "
                         "scene again to try once more.") {}

// The order of the extensions is the preference: Universal VTT files come before plain pictures.
// With both sample_map.uvtt and sample_map.png present, the first is returned with `vtt` set.
std::optional<SampleMap> findSampleMap(const QString& folder, const std::function<bool(const QString&)>& exists) {
  for (const char* extension : {"dd2vtt", "uvtt", "webp", "jpg", "jpeg", "png"}) {
    const QString name = QStringLiteral("sample_map.") + QLatin1String(extension);
    const QString asset = folder + QLatin1Char('/') + name;
    if (!exists(asset)) continue;
    // Wrapped in QLatin1String because comparing the bare char pointers would compare addresses,
    // not text.
    const bool vtt = QLatin1String(extension) == QLatin1String("dd2vtt") || QLatin1String(extension) == QLatin1String("uvtt");
    return SampleMap{.asset = asset, .name = name, .vtt = vtt};
  }
  return std::nullopt;
}

// Keeps only a reference to the game, so dispose() must be called before the game goes.
MapLoader::MapLoader(TabletopGame& game, MapLoaderOptions options) : _game(game), _options(std::move(options)) {}

void MapLoader::notify() {
  if (!_disposed) _changes.notify();
}

// May be called more than once. The flag is set first, so whatever runs from here on already finds
// the loader closed.
void MapLoader::dispose() {
  if (_disposed) return;
  _disposed = true;
  _stop.request_stop();  // a parse still running stops at its next step
  _changes = platform::ChangeNotice();
}

// None while no scene is open. Two such answers compare equal, so an operation that began without
// a scene passes checkScene() as long as none has been opened.
std::optional<std::string> MapLoader::sceneId() const {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return std::nullopt;
  return scene->id();
}

void MapLoader::checkScene(const std::optional<std::string>& id) const {
  // Must stay ahead of the scene check: sceneId() reads the game, which may no longer exist once
  // the loader is disposed.
  if (_disposed) throw MapLoaderClosed();
  if (sceneId() != id) throw MapSceneChanged();
}

// Rethrows the stored exception to find its type. The three types caught by name carry text meant
// for the user; all others, such as FileTooBig, leave the try block and go to the configured
// describer.
QString MapLoader::describe(const std::exception_ptr& error) const {
  try {
    std::rethrow_exception(error);
  } catch (const tabletop::UniversalVttException& format) {
    return QString::fromUtf8(format.what());
  } catch (const MapLoaderProblem& problem) {
    return QString::fromUtf8(problem.what());
  } catch (const MapSceneChanged& changed) {
    return QString::fromUtf8(changed.what());
  } catch (...) {
  }
  return _options.describeError ? _options.describeError(error) : describeError(error);
}

// Clears the progress before telling the listeners, so that they already find the loader idle and
// the retry on offer.
void MapLoader::fail(const std::exception_ptr& error, std::function<void()> again) {
  _progress.reset();
  _error = describe(error);
  _outcome = QStringLiteral("Failed: ") + *_error;
  _retry = std::move(again);
  notify();
}

void MapLoader::retry() {
  if (!canRetry() || busy() || _disposed) return;
  // Works on a copy: the new attempt may fail at once and assign `_retry`, which would destroy the
  // function while it runs.
  std::function<void()> again = _retry;
  again();
}

QCoro::Task<std::optional<QString>> MapLoader::choose(FileTypeGroup types) {
  if (_options.chooseFile) co_return co_await _options.chooseFile(std::move(types));
  co_return co_await chooseOneFile(nullptr, std::move(types));
}

// Runs one piece of work under a progress line. The busy check is repeated here because callers
// may have waited for a dialog in between, during which another operation could start.
QCoro::Task<> MapLoader::run(QString label, Work work) {
  if (busy() || _disposed) co_return;
  // Keeps the loader alive across the co_await below, even if the table lets go of it meanwhile.
  const std::shared_ptr<MapLoader> self = shared_from_this();
  _progress = label;
  _outcome.reset();
  _error.reset();
  notify();
  // Weak, because the retry below is stored in the loader itself: a strong pointer there would
  // form a cycle and the loader would never be freed.
  const std::weak_ptr<MapLoader> weak = self;
  const MapUploadWork::OnStage onStage = [weak, label](UploadStage stage) {
    const std::shared_ptr<MapLoader> loader = weak.lock();
    // A report that arrives after the work has ended is dropped. Without this it would set the
    // progress again, and the loader would look busy and refuse every later operation.
    if (!loader || !loader->busy()) return;
    loader->_progress = stage == UploadStage::preparing ? label : QStringLiteral("Uploading…");
    loader->notify();
  };
  const MapUploadWork::OnProgress onProgress = [weak](const UploadProgress& p) {
    const std::shared_ptr<MapLoader> loader = weak.lock();
    if (!loader || !loader->busy()) return;
    // With 3 of 8 files and 1572864 of 4194304 bytes done this reads "Uploading 3/8 files, 1.5 of
    // 4.0 MB".
    loader->_progress = QStringLiteral("Uploading %1/%2 files, %3 of %4 MB")
                            .arg(p.filesDone)
                            .arg(p.files)
                            .arg(megabytes(p.bytesDone), megabytes(p.bytes));
    loader->notify();
  };
  QElapsedTimer clock;
  clock.start();
  try {
    // `work` stays in this coroutine's frame until it finishes, which it must: a lambda coroutine
    // reaches its captures through the lambda object.
    const QString line = co_await work(onStage, onProgress);
    _progress.reset();
    _outcome = line + QStringLiteral(" in ") +
               QString::fromStdString(base::formatFixed(static_cast<double>(clock.elapsed()) / 1000.0, 1)) +
               QStringLiteral(" s");
    _error.reset();
    notify();
  } catch (...) {
    // Keeps the label and the work, so a retry repeats the same job without asking the user again.
    fail(std::current_exception(), [weak, label, work] {
      if (const std::shared_ptr<MapLoader> loader = weak.lock()) {
        platform::detach(loader->run(label, work), "Trying the map again", {});
      }
    });
  }
}

QCoro::Task<> MapLoader::upload(QString name, UploadWork work) {
  // Captures a plain `this`, which holds because the work only runs inside run(), and run() owns
  // the loader for that time.
  const Work uploadAndShow = [this, work](MapUploadWork::OnStage onStage,
                                          MapUploadWork::OnProgress onProgress) -> QCoro::Task<QString> {
    // Read inside the work, so each attempt, a retry included, is tied to the scene open when that
    // attempt starts.
    const std::optional<std::string> startedOn = sceneId();
    const MapUpload map = co_await work(onStage, onProgress);
    // No co_await stands between this check and the update, so the scene cannot be switched in
    // between.
    checkScene(startedOn);
    const tabletop::WorldRect bounds = tabletop::WorldRect::fromLTRB(0, 0, map.map.width(), map.map.height());
    const std::string assetId = map.assetId.toStdString();
    _game.scene().update([&](const tabletop::SceneModel& scene) {
      // The grid was lined up on the picture it replaces: it keeps its squares across the new one, instead of
      // keeping a cell size measured in the old picture's pixels.
      const double before = scene.bounds().width();
      // The grid is left alone when there was no map to line up with, when either width is
      // unusable or when the width did not change.
      if (!scene.mapAssetId() || before <= 0 || map.map.width() <= 0 || map.map.width() == before) {
        return scene.copyWith({.bounds = bounds, .mapAssetId = assetId});
      }
      // Going from 1400 to 2800 wide gives a scale of 2: a cell of 70 becomes 140 and an origin of
      // (10, 20) becomes (20, 40), so 20 squares still span the width. The width alone sets the
      // scale, which keeps the cells square.
      const double scale = map.map.width() / before;
      const tabletop::GridConfiguration& grid = scene.grid();
      const tabletop::WorldPoint origin(grid.origin().x() * scale, grid.origin().y() * scale);
      return scene.copyWith({.bounds = bounds,
                             .grid = grid.copyWith({.cellSize = grid.cellSize() * scale, .origin = origin}),
                             .mapAssetId = assetId});
    });
    // Comes after the update so that the camera fits the new bounds.
    _game.tabletopCamera().fitScene();
    co_return QStringLiteral("Uploaded %1×%2 (%3 tiles)")
        .arg(map.map.width())
        .arg(map.map.height())
        .arg(map.map.allTiles().size());
  };
  const QString label = QStringLiteral("Tiling ") + name + QStringLiteral("…");
  co_await run(label, uploadAndShow);
}

void MapLoader::uploadMap() { platform::detach(runUploadMap(), "Uploading a map", {}); }

QCoro::Task<> MapLoader::runUploadMap() {
  if (busy() || _disposed) co_return;
  const std::shared_ptr<MapLoader> self = shared_from_this();
  FileTypeGroup images{.label = QStringLiteral("Images"),
                       .extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp")}};
  const std::optional<QString> path = co_await choose(std::move(images));
  // A cancelled dialog leaves the previous outcome or error line as it was.
  if (!path || _disposed) co_return;
  const MapUploadWork uploads = _options.uploads;
  const QString chosen = *path;
  const UploadWork work = [uploads, chosen](MapUploadWork::OnStage onStage,
                                            MapUploadWork::OnProgress onProgress) -> QCoro::Task<MapUpload> {
    co_return co_await uploads.uploadMap(chosen, onProgress, onStage);
  };
  co_await upload(QFileInfo(chosen).fileName(), work);
}

const std::optional<SampleMap>& MapLoader::sampleMap() {
  if (!_sampleLooked) {
    // A separate flag, because finding no sample is also an answer worth remembering; an empty
    // `_sample` alone would repeat the folder scan on each call.
    _sampleLooked = true;
    std::set<QString> assets;
    // Lists only the files directly in the folder, each as folder, slash and name, the same form
    // in which findSampleMap() asks for them.
    QDirIterator files(_options.samplesFolder, QDir::Files);
    while (files.hasNext()) assets.insert(files.next());
    _sample = findSampleMap(_options.samplesFolder, [&assets](const QString& path) { return assets.contains(path); });
  }
  return _sample;
}

void MapLoader::useSample(QWidget* context) {
  platform::detach(runUseSample(context), "Using the sample map", {});
}

// The QPointer turns null when the widget is destroyed. A Universal VTT sample takes the import
// path with its dialog; a picture goes straight to upload().
QCoro::Task<> MapLoader::runUseSample(QPointer<QWidget> context) {
  if (busy() || _disposed) co_return;
  const std::shared_ptr<MapLoader> self = shared_from_this();
  const std::optional<SampleMap> sample = sampleMap();
  if (!sample || !context) co_return;
  const QString asset = sample->asset;
  if (sample->vtt) {
    const Reader reader = [asset]() -> QCoro::Task<std::string> { co_return co_await readUvttFile(asset); };
    co_await runImportFrom(context, sample->name, reader);
    co_return;
  }
  const MapUploadWork uploads = _options.uploads;
  const UploadWork work = [uploads, asset](MapUploadWork::OnStage onStage,
                                           MapUploadWork::OnProgress onProgress) -> QCoro::Task<MapUpload> {
    // Opened inside the work, so a failure to read becomes an error line with a retry like a
    // failed upload.
    QFile file(asset);
    if (!file.open(QIODevice::ReadOnly)) throw MapLoaderProblem("The sample map can't be read.");
    QByteArray bytes = file.readAll();
    co_return co_await uploads.uploadMapBytes(std::move(bytes), onProgress, onStage);
  };
  co_await upload(sample->name, work);
}

void MapLoader::importVtt(QWidget* context) { platform::detach(runImportVtt(context), "Importing a map", {}); }

QCoro::Task<> MapLoader::runImportVtt(QPointer<QWidget> context) {
  if (busy() || _disposed) co_return;
  const std::shared_ptr<MapLoader> self = shared_from_this();
  FileTypeGroup maps{.label = QStringLiteral("Universal VTT maps"),
                     .extensions = {QStringLiteral("dd2vtt"), QStringLiteral("df2vtt"), QStringLiteral("uvtt")}};
  const std::optional<QString> path = co_await choose(std::move(maps));
  if (!path || !context || _disposed) co_return;
  const QString chosen = *path;
  const Reader reader = [chosen]() -> QCoro::Task<std::string> { co_return co_await readUvttFile(chosen); };
  co_await runImportFrom(context, QFileInfo(chosen).fileName(), reader);
}

// Works in three stages: read and parse under its own progress line, ask in the dialog, then
// upload and apply through run(). The first stage does without run() because it ends in a dialog
// and not in an outcome line.
QCoro::Task<> MapLoader::runImportFrom(QPointer<QWidget> context, QString name, Reader reader) {
  if (busy() || _disposed) co_return;
  const std::shared_ptr<MapLoader> self = shared_from_this();
  const std::weak_ptr<MapLoader> weak = self;
  const std::optional<std::string> startedOn = sceneId();
  _progress = QStringLiteral("Reading ") + name + QStringLiteral("…");
  _outcome.reset();
  _error.reset();
  notify();
  std::optional<tabletop::UniversalVtt> parsed;
  try {
    std::string text = co_await reader();
    const std::stop_token stop = _stop.get_token();
    // Shared so that copying the parse function copies a pointer and not the whole text, which can
    // be very large.
    const std::shared_ptr<const std::string> shared = std::make_shared<const std::string>(std::move(text));
    const std::function<tabletop::UniversalVtt()> parse = [shared, stop] { return parseUvttText(*shared, stop); };
    parsed = co_await inWorker(parse);
  } catch (...) {
    // Disposal also stops the parse, which may surface here as an exception; nobody is left to
    // read an error, so it ends quietly.
    if (_disposed) co_return;
    // A retry of this stage starts from the beginning: it reads the file again and notes the scene
    // open at that time.
    fail(std::current_exception(), [weak, context, name, reader] {
      const std::shared_ptr<MapLoader> loader = weak.lock();
      if (loader && context) platform::detach(loader->runImportFrom(context, name, reader), "Importing a map again", {});
    });
    co_return;
  }
  // Ends the busy state while the dialog is open, so other operations may start; run() refuses the
  // import if one is still going when the choice is made.
  _progress.reset();
  notify();
  if (!context || _disposed) co_return;

  const std::optional<tabletop::SceneModel> scene = _game.scene().value();
  const std::size_t walls = scene ? scene->walls()->size() : 0;
  const std::size_t lights = scene ? scene->lights()->size() : 0;
  UvttImportInputs inputs{.name = name,
                          .file = *parsed,
                          .sceneHasWallsOrLights = walls > 0 || lights > 0,
                          .sceneWalls = walls,
                          .sceneLights = lights,
                          .feetPerCell = scene ? scene->grid().distancePerCell() : 5.0};
  // The inputs hold their own copy of the file, so this one, picture included, is freed before the
  // dialog waits for the user.
  parsed.reset();
  const UvttImportDialogRunner dialog = _options.importDialog ? _options.importDialog : UvttImportDialogRunner(showUvttImportDialog);
  const std::optional<UvttImportChoice> choice = co_await dialog(context, inputs);
  if (!choice || _disposed) co_return;

  const UvttImportChoice chosen = *choice;
  const tabletop::UniversalVtt& file = inputs.file;
  // Copies the picture out of the parsed file, so the work and any retry own their bytes after
  // this function has returned.
  const QByteArray picture(reinterpret_cast<const char*>(file.image().data()), static_cast<qsizetype>(file.image().size()));
  const MapUploadWork uploads = _options.uploads;
  // `startedOn` is captured here, not read in the work: the scene must be the one open when the
  // import began, through the dialog and through every retry of the upload.
  const Work importWork = [this, chosen, picture, name, startedOn, uploads](
                              MapUploadWork::OnStage onStage, MapUploadWork::OnProgress onProgress) -> QCoro::Task<QString> {
    const MapUpload map = co_await uploads.uploadMapBytes(picture, onProgress, onStage);
    checkScene(startedOn);
    applyUvttImport(_game, chosen, map.assetId, map.map.width(), map.map.height());
    _game.tabletopCamera().fitScene();
    if (onImported) onImported(chosen);
    const tabletop::UvttScene& imported = chosen.scene;
    // Doors are stored among the walls, so they are subtracted: 120 walls of which 8 are doors
    // read "112 walls, 8 doors".
    co_return QStringLiteral("Imported %1: %2 walls, %3 doors, %4 lights")
        .arg(name, groupedNumber(static_cast<std::int64_t>(imported.walls().size() - imported.doorCount())),
             groupedNumber(static_cast<std::int64_t>(imported.doorCount())),
             groupedNumber(static_cast<std::int64_t>(imported.lights().size())));
  };
  const QString label = QStringLiteral("Tiling ") + name + QStringLiteral("…");
  co_await run(label, importWork);
}

// An upload already running is not stopped and still sets its map when it ends. With no map left,
// the next upload keeps the grid's cell size instead of scaling it.
void MapLoader::removeMap() {
  if (_disposed) return;
  _game.scene().update([](const tabletop::SceneModel& scene) { return scene.copyWith({.mapAssetId = std::nullopt}); });
}

}  // namespace app
