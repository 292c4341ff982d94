#pragma once
// Signs the developer in on a local service and waits for one of their sample roster characters, held listed
// through `holding` for the benchmark's run. None when the sign-in fails or the character is not listed in time.
// `BenchSampleSession` below does the whole start of a character benchmark with it.
#include <benchmark/benchmark.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/characters/characters_controller.h"

inline std::optional<app::characters::Character> benchSampleCharacter(platform::ProviderContainer& container,
                                                                      std::vector<platform::Subscription>& holding,
                                                                      const QString& name) {
  std::optional<app::characters::Character> found;
  try {
    benchAwait(container.read(app::authProvider.future()));
    benchAwait(container.read(app::authProvider.notifier()).signInDev(QStringLiteral("Developer")));
    holding.push_back(container.listen(app::characters::charactersProvider(std::nullopt), [](const auto&) {}));
    benchSpinUntil([&] {
      const auto& list = container.read(app::characters::charactersProvider(std::nullopt));
      if (!list.value()) return false;
      for (const app::characters::Character& character : *list.value()) {
        if (character.name() == name) found = character;
      }
      return found.has_value();
    });
  } catch (...) {
    return std::nullopt;
  }
  return found;
}

// What the character benchmarks start from: a local service in its own process, a container signed in to it
// as the developer (refresh token kept in memory) and one of their sample characters, listed for the run.
// The members go in reverse order: the subscriptions before the container, the container before the service.
struct BenchSampleSession {
  LocalServiceProcess service;
  std::optional<platform::ProviderContainer> container;
  std::vector<platform::Subscription> holding;
  std::optional<app::characters::Character> character;

  // False, with the benchmark skipped and the reason given, when the service did not start or the character
  // was not listed.
  bool open(benchmark::State& state, const QString& name) {
    if (service.url().isEmpty()) {
      state.SkipWithError("the local service did not start");
      return false;
    }
    container.emplace(std::vector<platform::Override>{
        platform::override(app::serverUrlProvider, service.url()),
        platform::override(app::refreshTokenStoreProvider,
                           std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>()))});
    character = benchSampleCharacter(*container, holding, name);
    if (!character) {
      state.SkipWithError("the sample character was not listed");
      return false;
    }
    return true;
  }
};
