/*
 * Turns a chosen map or picture file into an asset on the service whose files are also in this
 * device's cache. An upload checks the size limit, fills a work folder of the cache, sends that
 * folder and then has the cache adopt it under the new asset id. inWorkFolder runs that sequence
 * and cleans up after a failure, while the action passed to it does the preparing and sending.
 * Maps are tiled into the folder; token, handout and cover pictures share uploadPicture and bring
 * their own prepare function.
 */
#include "vtt_app/assets/scene_uploads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>
#include <stdexcept>
#include <variant>

#include "platform/state/detached_task.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

constexpr std::int64_t kBytesPerMb = 1048576;
// Counted in UTF-16 units, as QString::size() does, so a character outside the basic plane takes
// two.
constexpr qsizetype kMaxUploadNameLength = 100;

QByteArray readChosenFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
  }
  return file.readAll();
}

// QFile buffers its writes, so an error such as a full disk may only appear at flush(); without
// that check a cut-off file could be uploaded.
void writeWorkFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
  }
}

// Strips only the plain space, unlike QString::trimmed(), which takes all white space. Text of
// nothing but spaces becomes empty.
QString trimmedOfSpaces(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from] == QLatin1Char(' ')) ++from;
  while (to > from && text[to - 1] == QLatin1Char(' ')) --to;
  return text.mid(from, to - from);
}

// The service keeps an asset that this device could not adopt; nobody else learns its id, so it goes.
QCoro::Task<> removeUnadoptedAsset(std::shared_ptr<const AssetRepository> repository, QString campaignId,
                                   QString assetId) {
  // This task runs detached, so it holds its own copies of the arguments and nobody receives an
  // error from it.
  try {
    co_await repository->remove(campaignId, assetId);
  } catch (...) {
    // Left on the service; nothing on this device refers to it.
  }
}

}  // namespace

// Makes a readable name from a file name: "maps/red__dragon-old.png" gives "red dragon old". A
// name with nothing but joiners, such as "___.png", gives nullopt.
std::optional<QString> tokenNameOf(const QString& path) {
  // Without a separator both searches give -1, so the name starts at 0 and the whole path is used.
  QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
  // Only the last extension goes, and a dot in first place is kept: "a.tar.gz" becomes "a.tar",
  // while ".png" stays whole.
  if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) name.truncate(dot);
  QString spaced;
  spaced.reserve(name.size());
  for (const QChar c : name) {
    const bool joiner = c == QLatin1Char('_') || c == QLatin1Char('-');
    if (!joiner) {
      spaced += c;
    } else if (!spaced.endsWith(QLatin1Char(' ')) || spaced.isEmpty()) {
      // A run of joiners adds one space, and none after a space that is already there. Spaces in
      // the name itself are copied as they are.
      spaced += QLatin1Char(' ');
    }
  }
  QString result = trimmedOfSpaces(spaced);
  if (result.isEmpty()) return std::nullopt;
  if (result.size() > kMaxUploadNameLength) {
    qsizetype cut = kMaxUploadNameLength;
    if (result[cut - 1].isHighSurrogate()) --cut;  // never half a character
    // The cut may fall just after a space, so the end is trimmed again.
    result = trimmedOfSpaces(result.left(cut));
  }
  return result;
}

// Members are initialized in the order the class declares them, so _repository has to be declared
// before _uploader: it copies the pointer that the uploader's initializer moves away.
SceneUploads::SceneUploads(QString campaignId, std::shared_ptr<const AssetRepository> repository,
                           std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<RemoteAssetSource> cache)
    : _campaignId(std::move(campaignId)),
      _repository(repository),
      _uploader(std::make_shared<const AssetUploader>(std::move(repository), std::move(http))),
      _cache(std::move(cache)) {}

void SceneUploads::checkSize(const QString& path, int limitMb) {
  // A file of exactly the limit passes. A missing file has size 0 and passes too; it fails later,
  // when it is opened.
  if (QFileInfo(path).size() > limitMb * kBytesPerMb) throw FileTooBig(limitMb);
}

template <class T>
QCoro::Task<SceneUploads::Uploaded<T>> SceneUploads::inWorkFolder(InFolder<T> action) {
  // Local copies keep the cache and repository alive across the suspensions below, and the rest of
  // this coroutine does not use `this`.
  const std::shared_ptr<RemoteAssetSource> cache = _cache;
  const std::shared_ptr<const AssetRepository> repository = _repository;
  const QString campaignId = _campaignId;
  const QString folder = co_await cache->newWorkFolder();
  // co_await is not allowed inside a catch block, so the exception is kept here and the folder is
  // removed after the handler.
  std::exception_ptr failure;
  try {
    Uploaded<T> done = co_await action(folder);
    try {
      co_await cache->adopt(folder, done.first);
    } catch (...) {
      // The upload has succeeded by now, so the asset exists on the service. Its deletion is
      // detached, and the adoption error goes on to the outer handler.
      platform::detach(removeUnadoptedAsset(repository, campaignId, done.first), "Deleting an unadopted asset", {});
      throw;
    }
    co_return done;
  } catch (...) {
    failure = std::current_exception();
  }
  // adopt() may already have moved or deleted the folder before failing, so an absent folder
  // counts as removed.
  const std::function<bool()> removal = [folder] { return !QFileInfo::exists(folder) || QDir(folder).removeRecursively(); };
  try {
    co_await inWorker(removal);
  } catch (...) {
    // The next run's first use of the cache sweeps what is left.
  }
  // The caller gets the original error even when the removal failed as well.
  std::rethrow_exception(failure);
}

QCoro::Task<MapUpload> SceneUploads::uploadMap(QString path, OnProgress onProgress, OnStage onStage) {
  checkSize(path, mapLimitMb);
  // The lambda below captures these locals by value; naming the members there would capture `this`
  // instead.
  const std::shared_ptr<const AssetUploader> uploader = _uploader;
  const QString campaignId = _campaignId;
  InFolder<tabletop::MapImage> action = [=](QString folder) -> QCoro::Task<Uploaded<tabletop::MapImage>> {
    if (onStage) onStage(UploadStage::preparing);
    const tabletop::MapImage map = co_await MapTiler::tileFile(path, folder);
    if (onStage) onStage(UploadStage::uploading);
    // The tiler has filled the folder by now, and its result supplies the declared size. A map is
    // sent without a name.
    const QString assetId = co_await uploader->uploadFolder(campaignId, folder, AssetKind::map, map.width(),
                                                            map.height(), std::nullopt, onProgress);
    co_return Uploaded<tabletop::MapImage>(assetId, map);
  };
  Uploaded<tabletop::MapImage> done = co_await inWorkFolder(std::move(action));
  co_return MapUpload{.assetId = std::move(done.first), .map = std::move(done.second)};
}

QCoro::Task<MapUpload> SceneUploads::uploadMapBytes(QByteArray bytes, OnProgress onProgress, OnStage onStage) {
  // The limit holds before anything is written.
  if (bytes.size() > mapLimitMb * kBytesPerMb) throw FileTooBig(mapLimitMb);
  // Deletes itself with its contents when destroyed, so it must live in this frame until uploadMap
  // has finished reading the file.
  const QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/vtt-import-XXXXXX"));
  if (!temporary.isValid()) throw std::runtime_error(("Could not make a temporary folder: " + temporary.errorString()).toStdString());
  const QString file = temporary.filePath(QStringLiteral("map"));
  const std::function<bool()> write = [file, bytes] {
    writeWorkFile(file, bytes);
    return true;
  };
  co_await inWorker(write);
  // The temporary folder goes with this frame, whether the upload succeeded or not.
  co_return co_await uploadMap(file, std::move(onProgress), std::move(onStage));
}

QCoro::Task<QString> SceneUploads::uploadPicture(QString path, AssetKind kind, std::function<PreparedPicture()> prepare,
                                                 OnProgress onProgress) {
  checkSize(path, pictureLimitMb);
  const std::shared_ptr<const AssetUploader> uploader = _uploader;
  const QString campaignId = _campaignId;
  InFolder<std::monostate> action = [=](QString folder) -> QCoro::Task<Uploaded<std::monostate>> {
    // Preparing and writing happen together in the worker. The file is called "image", the path
    // under which readers ask the cache for a picture, so the adopted folder can serve it without
    // a download.
    const std::function<PreparedPicture()> work = [prepare, folder] {
      PreparedPicture picture = prepare();
      writeWorkFile(folder + QStringLiteral("/image"), picture.bytes);
      return picture;
    };
    const PreparedPicture picture = co_await inWorker(work);
    const QString assetId = co_await uploader->uploadFolder(campaignId, folder, kind, picture.width, picture.height,
                                                            tokenNameOf(path), onProgress);
    co_return Uploaded<std::monostate>(assetId, std::monostate());
  };
  Uploaded<std::monostate> done = co_await inWorkFolder(std::move(action));
  co_return done.first;
}

QCoro::Task<QString> SceneUploads::uploadTokenImage(QString path) {
  // Declared at the chosen file's size, though the picture sent is smaller when the file is over 512 pixels.
  std::function<PreparedPicture()> prepare = [path] {
    const QByteArray chosen = readChosenFile(path);
    QByteArray token = MapTiler::prepareToken(chosen);
    const QSize size = MapTiler::sizeOf(chosen);
    return PreparedPicture{.bytes = std::move(token), .width = size.width(), .height = size.height()};
  };
  // The empty last argument means that a token upload reports no progress.
  co_return co_await uploadPicture(path, AssetKind::token, std::move(prepare), {});
}

QCoro::Task<QString> SceneUploads::uploadHandoutImage(QString path, OnProgress onProgress) {
  std::function<PreparedPicture()> prepare = [path] {
    QByteArray chosen = readChosenFile(path);
    // The size is taken before the bytes are moved into the result. A handout is sent exactly as
    // chosen.
    const QSize size = MapTiler::sizeOf(chosen);
    return PreparedPicture{.bytes = std::move(chosen), .width = size.width(), .height = size.height()};
  };
  co_return co_await uploadPicture(path, AssetKind::handout, std::move(prepare), std::move(onProgress));
}

QCoro::Task<QString> SceneUploads::uploadCoverImage(QString path, OnProgress onProgress) {
  std::function<PreparedPicture()> prepare = [path] {
    // Unlike a token, a cover is declared at the size of the prepared picture, not of the chosen
    // file.
    CoverPicture cover = MapTiler::prepareCover(readChosenFile(path));
    return PreparedPicture{.bytes = std::move(cover.bytes), .width = cover.width, .height = cover.height};
  };
  co_return co_await uploadPicture(path, AssetKind::cover, std::move(prepare), std::move(onProgress));
}

}  // namespace app
