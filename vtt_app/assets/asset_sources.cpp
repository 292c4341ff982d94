/*
 * Wires the shared asset sources: each gets the cache root, the HTTP client, its scope's
 * repository and the signed-in user. The token picture provider picks the source by whether its
 * key has a campaign, then reads the asset's "image" file through it.
 */
#include "vtt_app/assets/asset_sources.h"

#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_repository.h"

namespace app {

const platform::Family<std::shared_ptr<RemoteAssetSource>, QString> campaignAssetsProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) {
      return std::make_shared<RemoteAssetSource>(ref.watch(assetCacheRootProvider), campaignId,
                                                 ref.watch(httpClientProvider), ref.watch(assetRepositoryProvider),
                                                 nullptr, signedInAssetUser(ref));
    }};

const platform::Provider<std::shared_ptr<RemoteAssetSource>> homebrewAssetsProvider{
    platform::autoDispose, [](platform::Ref& ref) {
      return std::make_shared<RemoteAssetSource>(ref.watch(assetCacheRootProvider), QString(),
                                                 ref.watch(httpClientProvider),
                                                 ref.watch(homebrewAssetRepositoryProvider), nullptr,
                                                 signedInAssetUser(ref));
    }};

const platform::AsyncFamily<QByteArray, TokenImageKey> tokenImageBytesProvider{
    [](platform::Ref& ref, const TokenImageKey& key) -> QCoro::Task<QByteArray> {
      const std::shared_ptr<RemoteAssetSource> source =
          key.campaignId ? ref.watch(campaignAssetsProvider(*key.campaignId)) : ref.watch(homebrewAssetsProvider);
      tabletop::AssetKey file(key.assetId.toStdString(), "image");
      // The coroutine lambda captures nothing and takes its values as parameters. Parameters are
      // kept in the coroutine's own frame, while captures would die with this temporary lambda at
      // the end of the statement. The frame also keeps the source alive until the read is done.
      return [](std::shared_ptr<RemoteAssetSource> held, tabletop::AssetKey wanted) -> QCoro::Task<QByteArray> {
        co_return co_await held->read(std::move(wanted));
      }(source, std::move(file));
    }};

}  // namespace app
