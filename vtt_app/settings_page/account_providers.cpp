#include "vtt_app/settings_page/account_providers.h"

#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

const platform::AsyncProvider<StorageUse> storageProvider{platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<StorageUse> {
  std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
  co_return StorageUse::fromJson(co_await api->get(QStringLiteral("api/me/storage")));
}};

const platform::AsyncProvider<DeletionPreview> deletionPreviewProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<DeletionPreview> {
      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
      co_return DeletionPreview::fromJson(co_await api->get(QStringLiteral("api/me/deletion")));
    }};

}  // namespace app
