#pragma once
// The pictures of small portraits (a companion's, a form's) by asset id, read through a campaign's assets or
// the user's homebrew assets: from the asset cache on disk, else downloaded into it, decoded once at a small
// size and handed to every portrait that asks for it. A portrait keeps its initials while the picture loads
// and when it cannot be read; a failed read is forgotten, so the next portrait tries again. At most 200
// decoded pictures are kept: the store is emptied before it would hold more.
//
//   container.read(portraitPicturesProvider)->show(campaignId, imageId, portrait);   // campaignId none: homebrew
#include <QImage>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/ui/portrait.h"

namespace app {

class PortraitPictures : public std::enable_shared_from_this<PortraitPictures> {
 public:
  static constexpr std::size_t maxPictures = 200;
  // Decoded this wide: a 48-pixel portrait at twice the pixel density.
  static constexpr int pictureWidth = 96;

  PortraitPictures(DirectoryAssetSource::RootResolver root, std::shared_ptr<QNetworkAccessManager> http,
                   std::shared_ptr<const AssetRepository> campaigns, std::shared_ptr<const AssetRepository> homebrew)
      : _root(std::move(root)), _http(std::move(http)), _campaigns(std::move(campaigns)), _homebrew(std::move(homebrew)) {}

  // The picture in `portrait` now when it is held, else once it is read; nothing for an empty asset id.
  void show(const std::optional<QString>& campaignId, const QString& assetId, Portrait* portrait);
  // The decoded picture when it is held.
  const QImage* held(const std::optional<QString>& campaignId, const QString& assetId) const;

 private:
  std::shared_ptr<RemoteAssetSource> sourceOf(const std::optional<QString>& campaignId);
  void arrived(const QString& key, QImage picture);

  DirectoryAssetSource::RootResolver _root;
  std::shared_ptr<QNetworkAccessManager> _http;
  std::shared_ptr<const AssetRepository> _campaigns;
  std::shared_ptr<const AssetRepository> _homebrew;
  // By campaign id; the homebrew one under the empty text.
  std::map<QString, std::shared_ptr<RemoteAssetSource>> _sources;
  // By "<scope>/<asset id>".
  std::map<QString, QImage> _pictures;
  std::map<QString, std::vector<QPointer<Portrait>>> _waiting;
};

// One store per container, made on first use; a new API or HTTP client makes a new, empty one.
extern const platform::Provider<std::shared_ptr<PortraitPictures>> portraitPicturesProvider;

}  // namespace app
