#include "vtt_app/assets/portrait_pictures.h"

#include <functional>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {

namespace {

QString pictureKey(const std::optional<QString>& campaignId, const QString& assetId) {
  return campaignId.value_or(QString()) + QLatin1Char('/') + assetId;
}

QCoro::Task<> readPortraitPicture(std::weak_ptr<PortraitPictures> store, std::shared_ptr<RemoteAssetSource> source,
                                  QString key, QString assetId,
                                  std::function<void(PortraitPictures&, const QString&, QImage)> arrived) {
  QImage picture;
  try {
    tabletop::AssetKey file(assetId.toStdString(), "image");
    const QByteArray bytes = co_await source->read(std::move(file));
    picture = decodePicture(bytes, PortraitPictures::pictureWidth);
  } catch (...) {
    // Unreadable or gone: the portraits keep their initials.
    picture = QImage();
  }
  if (const std::shared_ptr<PortraitPictures> alive = store.lock()) arrived(*alive, key, std::move(picture));
}

}  // namespace

void PortraitPictures::show(const std::optional<QString>& campaignId, const QString& assetId, Portrait* portrait) {
  if (assetId.isEmpty() || !portrait) return;
  const QString key = pictureKey(campaignId, assetId);
  if (const auto found = _pictures.find(key); found != _pictures.end()) {
    portrait->setPicture(found->second);
    return;
  }
  std::vector<QPointer<Portrait>>& waiting = _waiting[key];
  waiting.emplace_back(portrait);
  if (waiting.size() > 1) return;
  platform::detach(readPortraitPicture(weak_from_this(), sourceOf(campaignId), key, assetId,
                                       [](PortraitPictures& store, const QString& done, QImage picture) {
                                         store.arrived(done, std::move(picture));
                                       }),
                   "Reading a portrait picture", {});
}

const QImage* PortraitPictures::held(const std::optional<QString>& campaignId, const QString& assetId) const {
  const auto found = _pictures.find(pictureKey(campaignId, assetId));
  return found == _pictures.end() ? nullptr : &found->second;
}

std::shared_ptr<RemoteAssetSource> PortraitPictures::sourceOf(const std::optional<QString>& campaignId) {
  std::shared_ptr<RemoteAssetSource>& source = _sources[campaignId.value_or(QString())];
  if (!source) {
    source = std::make_shared<RemoteAssetSource>(_root, campaignId.value_or(QString()), _http,
                                                 campaignId ? _campaigns : _homebrew);
  }
  return source;
}

void PortraitPictures::arrived(const QString& key, QImage picture) {
  std::vector<QPointer<Portrait>> waiting = std::move(_waiting[key]);
  _waiting.erase(key);
  if (picture.isNull()) return;
  if (_pictures.size() >= maxPictures) _pictures.clear();
  _pictures.insert_or_assign(key, picture);
  for (const QPointer<Portrait>& portrait : waiting) {
    if (portrait) portrait->setPicture(picture);
  }
}

const platform::Provider<std::shared_ptr<PortraitPictures>> portraitPicturesProvider{[](platform::Ref& ref) {
  return std::make_shared<PortraitPictures>(ref.read(assetCacheRootProvider), ref.watch(httpClientProvider),
                                            ref.watch(assetRepositoryProvider), ref.watch(homebrewAssetRepositoryProvider));
}};

}  // namespace app
