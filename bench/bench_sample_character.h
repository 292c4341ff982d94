#pragma once
// Signs the developer in on a local service and waits for one of their sample roster characters, held listed
// through `holding` for the benchmark's run. None when the sign-in fails or the character is not listed in time.
#include <QString>
#include <optional>
#include <vector>

#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/auth/auth_controller.h"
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
