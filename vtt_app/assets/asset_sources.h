#pragma once
// The app's shared readers of the asset cache: one `RemoteAssetSource` per scope over the one cache root, so
// every page that shows a picture of an asset shares its one address request. The live table keeps a source
// of its own (a player's has seen maps); every other reader goes through these.
//
//   std::shared_ptr<RemoteAssetSource> assets = container.read(campaignAssetsProvider(campaignId));
//   _sub = container.listen(tokenImageBytesProvider({assetId, campaignId}), show, {.fireImmediately = true});
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/assets/remote_asset_source.h"

namespace app {

// One token picture: its asset id and its campaign, none for the user's homebrew.
struct TokenImageKey {
  QString assetId;
  std::optional<QString> campaignId;
  friend bool operator==(const TokenImageKey&, const TokenImageKey&) = default;
};

// The campaign's source, without seen maps; disposed when nothing watches it.
extern const platform::Family<std::shared_ptr<RemoteAssetSource>, QString> campaignAssetsProvider;
// The homebrew source (campaign id ""); disposed when nothing watches it.
extern const platform::Provider<std::shared_ptr<RemoteAssetSource>> homebrewAssetsProvider;
// The bytes of a token picture's "image" file, through the homebrew source or the campaign's; kept per key
// until a page invalidates it.
extern const platform::AsyncFamily<QByteArray, TokenImageKey> tokenImageBytesProvider;

}  // namespace app
