#pragma once
// For benchmarks against the local service in its own process: the overrides of a provider container that
// talks to it (its address, tokens kept in memory) and the developer sign-in on such a container.
//
//   platform::ProviderContainer container(benchServiceOverrides(service.url()));
//   if (!benchSignInDev(container, QStringLiteral("Game Master"))) state.SkipWithError("the sign-in failed");
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"

inline std::vector<platform::Override> benchServiceOverrides(const QUrl& url) {
  return {platform::override(app::serverUrlProvider, url),
          platform::override(app::refreshTokenStoreProvider,
                             std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>()))};
}

// Whether `name` is signed in once it returns.
inline bool benchSignInDev(platform::ProviderContainer& container, const QString& name) {
  try {
    benchAwait(container.read(app::authProvider.future()));
    benchAwait(container.read(app::authProvider.notifier()).signInDev(name));
    return true;
  } catch (...) {
    return false;
  }
}
