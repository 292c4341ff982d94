#include "vtt_app/tabletop/assets/asset_textures.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImageReader>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <stdexcept>
#include <utility>

#include "base/errors.h"
#include "base/json_parse.h"
#include "platform/state/detached_task.h"

namespace app {

namespace {

struct DecodedAssetPicture {
  QImage image;
  std::exception_ptr error;
};

DecodedAssetPicture decodeAssetPicture(const AssetTextures::Decode& decode, const QByteArray& bytes) {
  DecodedAssetPicture result;
  try {
    result.image = decode(bytes);
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

// Decodes on a worker; the error travels back as a value, so every exception type reaches the caller whole.
// The worker's future is made in its own statement: g++ 12 destroys a temporary inside a co_await twice.
QCoro::Task<QImage> decodeAssetOffThread(AssetTextures::Decode decode, QByteArray bytes) {
  const QFuture<DecodedAssetPicture> running = QtConcurrent::run(&decodeAssetPicture, decode, bytes);
  const DecodedAssetPicture decoded = co_await running;
  if (decoded.error) std::rethrow_exception(decoded.error);
  co_return decoded.image;
}

QCoro::Task<> readAssetManifest(std::shared_ptr<DirectoryAssetSource> source, QString id,
                                std::shared_ptr<QPromise<tabletop::MapImage>> promise) {
  try {
    const QByteArray bytes = co_await source->read({id.toStdString(), "manifest.json"});
    const base::Json json = base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                            8, "A map manifest");
    if (!json.is_object()) throw base::FormatError("Not a MapImage manifest: not a JSON object");
    promise->addResult(tabletop::MapImage::fromJson(json));
  } catch (...) {
    promise->setException(std::current_exception());
  }
  promise->finish();
}

}  // namespace

AssetTextures::AssetTextures(std::shared_ptr<DirectoryAssetSource> source, TextureCache& cache, Decode decode)
    : _source(std::move(source)), _cache(cache), _decode(std::move(decode)) {}

QString AssetTextures::cacheKeyOf(const tabletop::AssetKey& key) {
  return "asset:" + QString::fromStdString(key.toString());
}

QFuture<QImage> AssetTextures::acquire(const tabletop::AssetKey& key) {
  return _cache.acquireAsync(cacheKeyOf(key), [source = _source, decode = _decode, key]() -> QCoro::Task<QImage> {
    const QByteArray bytes = co_await source->read(key);
    QImage image = co_await decodeAssetOffThread(decode, bytes);
    co_return image;
  });
}

void AssetTextures::release(const tabletop::AssetKey& key) { _cache.release(cacheKeyOf(key)); }

std::optional<QImage> AssetTextures::imageFor(const tabletop::AssetKey& key) const {
  return _cache.imageFor(cacheKeyOf(key));
}

bool AssetTextures::failed(const tabletop::AssetKey& key) const { return _cache.failed(cacheKeyOf(key)); }

QCoro::Task<tabletop::MapImage> AssetTextures::mapImage(QString id) {
  // Nothing of `this` is touched after the await: a map may stop waiting because its game is gone.
  const auto manifests = _manifests;
  std::shared_ptr<QFuture<tabletop::MapImage>> read = manifests->value(id);
  if (!read) {
    auto promise = std::make_shared<QPromise<tabletop::MapImage>>();
    promise->start();
    read = std::make_shared<QFuture<tabletop::MapImage>>(promise->future());
    manifests->insert(id, read);
    platform::detach(readAssetManifest(_source, id, promise), "Reading a map manifest", {});
  }
  const QFuture<tabletop::MapImage> future = *read;
  try {
    co_return co_await future;
  } catch (...) {
    // Only the read still stored is forgotten: a newer one may have started meanwhile.
    if (manifests->value(id) == read) manifests->remove(id);
    throw;
  }
}

QImage AssetTextures::decodeImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit) {
    throw std::runtime_error("The picture is too large: " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()));
  }
  QImage image = reader.read();
  if (image.isNull()) throw std::runtime_error(("Could not read the picture: " + reader.errorString()).toStdString());
  return image;
}

}  // namespace app
