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

bool assetSegmentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, alone or before a dot, in any case.
bool windowsDeviceName(std::string_view segment) {
  const std::string_view stem = segment.substr(0, segment.find('.'));
  std::string lower;
  for (char c : stem) lower += asciiLower(c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '0' &&
         lower[3] <= '9';
}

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
  const bool allowed = !segment.empty() && segment.front() != '.' &&
                       std::all_of(segment.begin(), segment.end(), assetSegmentChar) && !windowsDeviceName(segment);
  if (!allowed) throw base::ArgumentError("asset path", "is not allowed", std::string(segment));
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
  const std::string& path = key.path();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    checkSegment(std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const QString file = co_await folderOf(QString::fromStdString(key.source())) + "/" + QString::fromStdString(path);
  const QFuture<AssetFileRead> running = QtConcurrent::run(&readAssetFile, file);
  const AssetFileRead result = co_await running;
  if (result.missing) throw AssetNotFoundException(key);
  if (!result.error.isEmpty()) throw std::runtime_error(("Could not read " + file + ": " + result.error).toStdString());
  co_return result.bytes;
}

}  // namespace app
