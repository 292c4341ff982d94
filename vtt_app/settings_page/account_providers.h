#pragma once
// The user's account records behind auto-disposed providers that fetch when first watched and again for a
// new REST client: the storage use ("api/me/storage") and the deletion preview ("api/me/deletion").
//
//   const auto& storage = container.read(app::storageProvider);   // AsyncValue<StorageUse>
#include "platform/state/state.h"
#include "vtt_app/settings_page/account_records.h"

namespace app {

extern const platform::AsyncProvider<StorageUse> storageProvider;
extern const platform::AsyncProvider<DeletionPreview> deletionPreviewProvider;

}  // namespace app
