#include "vtt_app/tabletop/assets/local_asset_library.h"

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/state/detached_task.h"
#include "vtt_app/app/whole_file.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {

namespace {

constexpr const char* kPartialPrefix = ".partial-";

std::filesystem::path localAssetPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// Deletes a folder and what is in it; a symbolic link inside is removed itself, never followed.
std::error_code removeAssetFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::remove_all(localAssetPath(folder), error);
  return error;
}

struct LeftoverSweep {
  std::vector<QString> undeletable;  // "<folder>: <reason>"
  QString listingError;
};

// The partial folders of earlier runs. Only real folders count: a link named like one is not ours to follow.
LeftoverSweep sweepAssetLeftovers(const QString& root) {
  LeftoverSweep sweep;
  std::error_code error;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(localAssetPath(root), error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::file_status status = it->symlink_status(error);
    if (error) break;
    if (status.type() != std::filesystem::file_type::directory) continue;
    if (QString::fromStdU16String(it->path().filename().u16string()).startsWith(kPartialPrefix)) {
      leftovers.push_back(it->path());
    }
  }
  if (error) {
    sweep.listingError = QString::fromStdString(error.message());
    return sweep;
  }
  for (const std::filesystem::path& leftover : leftovers) {
    const QString folder = QString::fromStdU16String(leftover.u16string());
    if (const std::error_code removal = removeAssetFolder(folder)) {
      sweep.undeletable.push_back(folder + ": " + QString::fromStdString(removal.message()));
    }
  }
  return sweep;
}

struct AssetFileWrite {
  QString error;
};

AssetFileWrite writeLocalAssetFile(const QString& path, const QByteArray& bytes) {
  if (const std::optional<QString> problem = saveWholeFile(path, bytes)) return {"Could not write " + path + ": " + *problem};
  return {};
}

QCoro::Task<> writeAssetFileOffThread(QString path, QByteArray bytes) {
  const QFuture<AssetFileWrite> running = QtConcurrent::run(&writeLocalAssetFile, path, bytes);
  const AssetFileWrite written = co_await running;
  if (!written.error.isEmpty()) throw std::runtime_error(written.error.toStdString());
}

// One sweep per root and run, shared by every store on that root: a second store (another campaign's cache,
// the other table of a test) sweeping again would delete the partial folders the first is filling.
struct RootSweeps {
  QMutex lock;
  QHash<QString, QFuture<LeftoverSweep>> byRoot;
};

RootSweeps& rootSweeps() {
  static RootSweeps sweeps;
  return sweeps;
}

QCoro::Task<QString> resolveWithoutLeftovers(DirectoryAssetSource::RootResolver resolver) {
  const QString root = co_await resolver();
  const QString key = QDir::cleanPath(QDir(root).absolutePath());
  RootSweeps& sweeps = rootSweeps();
  QFuture<LeftoverSweep> running;
  bool first = false;
  {
    const QMutexLocker locked(&sweeps.lock);
    const auto found = sweeps.byRoot.constFind(key);
    first = found == sweeps.byRoot.constEnd();
    running = first ? QtConcurrent::run(&sweepAssetLeftovers, root) : *found;
    if (first) sweeps.byRoot.insert(key, running);
  }
  const LeftoverSweep sweep = co_await running;
  if (!sweep.listingError.isEmpty()) {
    // Not swept: the next store on this root tries again.
    if (first) {
      const QMutexLocker locked(&sweeps.lock);
      sweeps.byRoot.remove(key);
    }
    throw std::runtime_error(("Could not list the asset folder " + root + ": " + sweep.listingError).toStdString());
  }
  if (first) {
    for (const QString& undeletable : sweep.undeletable) {
      AppLog::warn("app", "Could not delete an unfinished asset " + undeletable);
    }
  }
  co_return root;
}

QCoro::Task<QString> resolveSupportAssetFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/assets";
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Could not create the asset folder " + folder).toStdString());
  co_return folder;
}

}  // namespace

LocalAssetLibrary::LocalAssetLibrary(RootResolver resolver, RandomBytes random)
    : DirectoryAssetSource(withoutLeftovers(std::move(resolver))), _random(std::move(random)) {}

void LocalAssetLibrary::secureRandomBytes(unsigned char* bytes, std::size_t count) {
  if (sodium_init() < 0) throw std::runtime_error("The secure random source is not available");
  randombytes_buf(bytes, count);
}

DirectoryAssetSource::RootResolver LocalAssetLibrary::supportFolderRoot() { return &resolveSupportAssetFolder; }

DirectoryAssetSource::RootResolver LocalAssetLibrary::withoutLeftovers(RootResolver resolver) {
  return [resolver = std::move(resolver)]() { return resolveWithoutLeftovers(resolver); };
}

QString LocalAssetLibrary::newId(const QString& kind) const {
  unsigned char bytes[8];
  _random(bytes, sizeof bytes);
  return kind + "-" + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

QCoro::Task<bool> LocalAssetLibrary::contains(QString id) {
  const QString folder = co_await folderOf(id);
  co_return QFileInfo(folder).isDir();
}

QCoro::Task<ImportedMap> LocalAssetLibrary::importMap(QString picture) {
  const QString id = newId("map");
  auto map = std::make_shared<std::optional<tabletop::MapImage>>();
  // The creation functions are named, not written inside the co_await: g++ 12 destroys a lambda temporary
  // there twice.
  const Create tile = [picture, map](QString partial) -> QCoro::Task<> {
    map->emplace(co_await MapTiler::tileFile(picture, partial));
  };
  co_await createAsset(id, tile);
  co_return ImportedMap{id, std::move(**map)};
}

QCoro::Task<QString> LocalAssetLibrary::importTokenImage(QString picture) {
  const QString id = newId("token");
  const Create prepare = [picture](QString partial) -> QCoro::Task<> {
    const QByteArray bytes = co_await MapTiler::prepareTokenFile(picture);
    co_await writeAssetFileOffThread(partial + "/image", bytes);
  };
  co_await createAsset(id, prepare);
  co_return id;
}

QCoro::Task<> LocalAssetLibrary::putTokenImage(QString id, QByteArray bytes) {
  const Create write = [bytes](QString partial) -> QCoro::Task<> {
    co_await writeAssetFileOffThread(partial + "/image", bytes);
  };
  co_await putIfAbsent(id, write);
}

QCoro::Task<> LocalAssetLibrary::putIfAbsent(QString id, Create create) {
  checkSegment(id.toStdString());
  std::shared_ptr<QFuture<bool>> pending = _pending.value(id);
  if (pending) {
    const QFuture<bool> shared = *pending;
    co_await shared;
    co_return;
  }
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  pending = std::make_shared<QFuture<bool>>(promise->future());
  _pending.insert(id, pending);
  // The creation runs on its own, so callers that stop waiting never leave the others hanging.
  platform::detach(runCreation(this, id, std::move(create), promise), "Creating an asset", {});
  const QFuture<bool> mine = *pending;
  try {
    co_await mine;
  } catch (...) {
    if (_pending.value(id) == pending) _pending.remove(id);
    throw;
  }
  if (_pending.value(id) == pending) _pending.remove(id);
}

QCoro::Task<> LocalAssetLibrary::runCreation(LocalAssetLibrary* library, QString id, Create create,
                                             std::shared_ptr<QPromise<bool>> promise) {
  try {
    // Awaited in a statement of its own: g++ 12 miscompiles a co_await inside a condition.
    const bool present = co_await library->contains(id);
    if (!present) co_await library->createAsset(id, create);
    promise->addResult(true);
  } catch (...) {
    promise->setException(std::current_exception());
  }
  promise->finish();
}

QCoro::Task<> LocalAssetLibrary::createAsset(QString id, Create create) {
  const QString finalFolder = co_await folderOf(id);
  const QString partial = co_await root() + "/" + kPartialPrefix + newId(id);
  if (!QDir().mkpath(partial)) throw std::runtime_error(("Could not create the folder " + partial).toStdString());
  try {
    co_await create(partial);
    if (!QDir().rename(partial, finalFolder)) {
      throw std::runtime_error(("Could not move " + partial + " to " + finalFolder).toStdString());
    }
  } catch (...) {
    if (QFileInfo::exists(partial)) {
      if (const std::error_code removal = removeAssetFolder(partial)) {
        AppLog::warn("app", "Could not delete an unfinished asset " + partial + ": " +
                                QString::fromStdString(removal.message()));
      }
    }
    throw;
  }
}

}  // namespace app
