#pragma once
// For the live table's tests: the container over the local service with the sign-in kept in memory and no
// table files, the GM "Game Master" signed in with the campaign "Ash" of scenes A, B and C, and that campaign
// as one of its players sees it.
//
//   container = std::make_unique<platform::ProviderContainer>(tableTestOverrides(local.url()));
//   const GmTableCampaign made = signInTheGmWithScenes(*container, holding);
#include <QUrl>
#include <optional>
#include <vector>

#include "testing/await.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"

namespace app {

inline std::vector<platform::Override> tableTestOverrides(const QUrl& service,
                                                          std::vector<platform::Override> more = {}) {
  std::vector<platform::Override> overrides{
      platform::override(serverUrlProvider, service),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
      platform::override(tableFilesRememberedProvider, false)};
  for (platform::Override& override : more) overrides.push_back(std::move(override));
  return overrides;
}

struct GmTableCampaign {
  Campaign campaign;
  std::vector<SceneInfo> scenes;
};

// `holding` keeps the campaign and scene lists loaded.
inline GmTableCampaign signInTheGmWithScenes(platform::ProviderContainer& container,
                                             std::vector<platform::Subscription>& holding) {
  using testing_support::await;
  await(container.read(authProvider.future()));
  await(container.read(authProvider.notifier()).signInDev("Game Master"));
  holding.push_back(container.listen(campaignsProvider, [](const auto&) {}));
  GmTableCampaign made{await(container.read(campaignsProvider.notifier()).create("Ash")), {}};
  holding.push_back(container.listen(scenesProvider(made.campaign.id()), [](const auto&) {}));
  // Loaded first: a list holder skips a create answered while it still loads, and the list would miss a scene.
  await(container.read(scenesProvider(made.campaign.id()).future()));
  auto& scenes = container.read(scenesProvider(made.campaign.id()).notifier());
  for (const char* name : {"A", "B", "C"}) made.scenes.push_back(await(scenes.create(name)));
  return made;
}

// The campaign as a player sees it.
inline Campaign playerViewOf(const Campaign& campaign, std::optional<QString> activeSceneId = std::nullopt) {
  return Campaign::fromJson({{"id", campaign.id().toStdString()},
                             {"name", campaign.name().toStdString()},
                             {"ownerId", "someone"},
                             {"activeSceneId", activeSceneId ? base::Json(activeSceneId->toStdString()) : nullptr},
                             {"role", "PLAYER"},
                             {"createdAt", "2026-01-02T10:00:00Z"}});
}

}  // namespace app
