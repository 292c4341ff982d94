#include "vtt_app/tabletop/assets/directory_asset_source.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <string>

#include "base/errors.h"
#include "platform/state/detached_task.h"

namespace app {

namespace {

struct AssetFileRead {
  QByteArray bytes;
  bool missing = false;
  QString error;
};

AssetFileRead readAssetFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (!QFileInfo::exists(path)) return {{}, true, {}};
    return {{}, false, file.errorString()};
  }
  AssetFileRead result;
  result.bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) result.error = file.errorString();
  return result;
}

QCoro::Task<> resolveAssetRoot(DirectoryAssetSource::RootResolver resolver,
                               std::shared_ptr<QPromise<QString>> promise) {
  try {
    promise->addResult(co_await resolver());
  } catch (...) {
    promise->setException(std::current_exception());
  }
  promise->finish();
}

}  // namespace

AssetNotFoundException::AssetNotFoundException(tabletop::AssetKey key)
    : std::runtime_error("AssetNotFoundException: " + key.toString()), _key(std::move(key)) {}

DirectoryAssetSource::DirectoryAssetSource(RootResolver resolver) : _resolver(std::move(resolver)) {}

void DirectoryAssetSource::checkSegment(std::string_view segment) {
  if (!tabletop::isAssetPathSegment(segment)) throw base::ArgumentError("asset path", "is not allowed", std::string(segment));
}

void DirectoryAssetSource::checkKey(const tabletop::AssetKey& key) {
  const std::string& path = key.path();
  if (key.source().size() + path.size() > tabletop::AssetKey::maxLength) {
    throw base::ArgumentError("asset path", "is too long", std::to_string(key.source().size() + path.size()) + " bytes");
  }
  checkSegment(key.source());
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    checkSegment(std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

QCoro::Task<QString> DirectoryAssetSource::root() {
  if (!_root) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    _root = std::make_shared<QFuture<QString>>(promise->future());
    platform::detach(resolveAssetRoot(_resolver, promise), "Resolving the asset folder", {});
  }
  const QFuture<QString> root = *_root;
  co_return co_await root;
}

QCoro::Task<QString> DirectoryAssetSource::folderOf(QString id) {
  checkSegment(id.toStdString());
  co_return co_await root() + "/" + id;
}

QCoro::Task<QByteArray> DirectoryAssetSource::read(tabletop::AssetKey key) {
  checkKey(key);
  const std::string& path = key.path();
  const QString file = co_await folderOf(QString::fromStdString(key.source())) + "/" + QString::fromStdString(path);
  const QFuture<AssetFileRead> running = QtConcurrent::run(&readAssetFile, file);
  const AssetFileRead result = co_await running;
  if (result.missing) throw AssetNotFoundException(key);
  if (!result.error.isEmpty()) throw std::runtime_error(("Could not read " + file + ": " + result.error).toStdString());
  co_return result.bytes;
}

}  // namespace app
