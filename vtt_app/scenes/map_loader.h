#pragma once
// The one object per open table that changes the scene's map: it uploads a picture, uses the sample map
// that ships with the app, runs the Universal VTT import and removes the map. One operation at a time; while
// `progress()` is set every other is refused. The GM's map card and the preparation guide show its lines.
//
//   auto loader = std::make_shared<MapLoader>(game, MapLoaderOptions{.uploads = uploads, .chooseFile = choose});
//   platform::Subscription s = loader->listen([&] { card->refresh(); });
//   loader->uploadMap();                       // "Tiling <name>…", then "Uploaded 2800×2100 (6 tiles) in 1.2 s"
//
// What an operation writes is pinned to the scene that was open when it started: one that ends after the GM
// opened another scene fails and applies nothing. After `dispose` (the table is going) nothing more is told
// and nothing is applied, since the game may already be gone; a parse still running is asked to stop.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "platform/state/change_notice.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "tabletop_core/maps/map_image.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/scenes/uvtt_import.h"
#include "vtt_app/ui/file_chooser.h"

namespace app {

class TabletopGame;

// A map the app ships among its own assets: its resource path, the name shown and whether it is a
// Universal VTT file.
struct SampleMap {
  QString asset;
  QString name;
  bool vtt = false;
  friend bool operator==(const SampleMap&, const SampleMap&) = default;
};

// The first of "<folder>/sample_map." + dd2vtt, uvtt, webp, jpg, jpeg, png that `exists`; none otherwise.
std::optional<SampleMap> findSampleMap(const QString& folder, const std::function<bool(const QString&)>& exists);

// The map uploads of the campaign (its `SceneUploads`), as the loader calls them.
struct MapUploadWork {
  using OnProgress = std::function<void(const UploadProgress&)>;
  using OnStage = std::function<void(UploadStage)>;
  std::function<QCoro::Task<MapUpload>(QString path, OnProgress, OnStage)> uploadMap;
  std::function<QCoro::Task<MapUpload>(QByteArray bytes, OnProgress, OnStage)> uploadMapBytes;
};

// The loader's uploads through the campaign's `SceneUploads`.
MapUploadWork mapUploadsOf(std::shared_ptr<SceneUploads> uploads);

// The map uploads of one campaign's table, reading and writing through the table's asset cache; none while
// the campaign has no uploads (the table then offers no map card).
using TableMapUploads =
    std::function<std::optional<MapUploadWork>(const QString& campaignId, std::shared_ptr<RemoteAssetSource> cache)>;
extern const platform::Provider<TableMapUploads> tableMapUploadsProvider;

// The file dialog of the map card; the system's unless overridden.
using MapFileChooser = std::function<QCoro::Task<std::optional<QString>>(FileTypeGroup)>;
extern const platform::Provider<MapFileChooser> mapFileChooserProvider;

// The parsed file and what the open scene has, as the import dialog shows them.
struct UvttImportInputs {
  QString name;
  tabletop::UniversalVtt file;
  bool sceneHasWallsOrLights = false;
  std::size_t sceneWalls = 0;
  std::size_t sceneLights = 0;
  double feetPerCell = 5;
};

using UvttImportDialogRunner =
    std::function<QCoro::Task<std::optional<UvttImportChoice>>(QWidget* context, UvttImportInputs inputs)>;

struct MapLoaderOptions {
  MapUploadWork uploads;
  // The file dialog; none: the system's.
  MapFileChooser chooseFile = nullptr;
  // The import dialog; none: `showUvttImportDialog`.
  UvttImportDialogRunner importDialog = nullptr;
  // Where the app's own assets are; the sample map is looked up there.
  QString samplesFolder = QStringLiteral(":/assets/samples");
  // One line for a failure; none: `describeError`.
  std::function<QString(const std::exception_ptr&)> describeError = nullptr;
};

// An operation that ended after the GM had opened another scene than the one it started on.
class MapSceneChanged : public std::runtime_error {
 public:
  MapSceneChanged();
};

class MapLoader : public std::enable_shared_from_this<MapLoader> {
 public:
  MapLoader(TabletopGame& game, MapLoaderOptions options);
  MapLoader(const MapLoader&) = delete;
  MapLoader& operator=(const MapLoader&) = delete;

  // Told after the import was applied, with the choice; the table tells the preparation guide.
  std::function<void(const UvttImportChoice&)> onImported;

  const std::optional<QString>& progress() const { return _progress; }
  const std::optional<QString>& outcome() const { return _outcome; }
  const std::optional<QString>& error() const { return _error; }
  bool busy() const { return _progress.has_value(); }
  // Runs the last failed operation again; offered only while `error()` is set.
  void retry();
  bool canRetry() const { return _error && _retry; }
  bool disposed() const { return _disposed; }

  void uploadMap();
  // The sample map, looked up once and kept.
  const std::optional<SampleMap>& sampleMap();
  void useSample(QWidget* context);
  void importVtt(QWidget* context);
  // The scene without map; its bounds stay. Not refused while busy.
  void removeMap();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) { return _changes.add(std::move(onChange)); }
  void dispose();

  // The operations as tasks, for tests and hosts that wait for them.
  QCoro::Task<> runUploadMap();
  QCoro::Task<> runUseSample(QPointer<QWidget> context);
  QCoro::Task<> runImportVtt(QPointer<QWidget> context);
  // The import of a file named `name` whose text `reader` gives, as the file and the sample run it.
  using Reader = std::function<QCoro::Task<std::string>()>;
  QCoro::Task<> runImportFrom(QPointer<QWidget> context, QString name, Reader reader);

 private:
  using Work = std::function<QCoro::Task<QString>(MapUploadWork::OnStage, MapUploadWork::OnProgress)>;

  QCoro::Task<> run(QString label, Work work);
  using UploadWork = std::function<QCoro::Task<MapUpload>(MapUploadWork::OnStage, MapUploadWork::OnProgress)>;
  QCoro::Task<> upload(QString name, UploadWork work);
  QCoro::Task<std::optional<QString>> choose(FileTypeGroup types);
  void fail(const std::exception_ptr& error, std::function<void()> again);
  QString describe(const std::exception_ptr& error) const;
  // The open scene's id, or none.
  std::optional<std::string> sceneId() const;
  // Throws MapSceneChanged unless the scene `id` is still the open one; MapLoaderGone once disposed.
  void checkScene(const std::optional<std::string>& id) const;
  void notify();

  TabletopGame& _game;
  MapLoaderOptions _options;
  std::optional<QString> _progress;
  std::optional<QString> _outcome;
  std::optional<QString> _error;
  std::function<void()> _retry;
  bool _disposed = false;
  bool _sampleLooked = false;
  std::optional<SampleMap> _sample;
  std::stop_source _stop;
  platform::ChangeNotice _changes;
};

}  // namespace app
