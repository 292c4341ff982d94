/*
 * Merges the user's campaign and roster rows into one list, and turns session signals into reloads
 * of a campaign's list. The merged list is fetched through the repository, joined and then sorted.
 * The sync provider holds no data of its own: it connects to the campaign's session and calls
 * `refresh` on the notifier behind `charactersProvider`.
 */
#include "vtt_app/characters/character_providers.h"

#include <QObject>
#include <algorithm>
#include <memory>

#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app::characters {

void sortNewestFirst(std::vector<MyCharacter>& rows) {
  const auto when = [](const MyCharacter& row) { return row.updatedAt.value_or(base::Timestamp()); };
  // Stable, so rows with equal dates keep their order: campaign rows stay ahead of roster rows.
  // Dates 5, none, 9 come out as 9, 5, none.
  std::stable_sort(rows.begin(), rows.end(), [&](const MyCharacter& a, const MyCharacter& b) { return when(a) > when(b); });
}

const platform::AsyncProvider<std::vector<MyCharacter>> yourCharactersProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<std::vector<MyCharacter>> {
      std::shared_ptr<CharacterRepository> characters = ref.watch(characterRepositoryProvider);
      // Both asked at once; either failing fails the value.
      auto campaignRows = characters->mine();
      auto rosterRows = characters->roster();
      std::vector<MyCharacter> rows = co_await std::move(campaignRows);
      std::vector<MyCharacter> roster = co_await std::move(rosterRows);
      rows.insert(rows.end(), roster.begin(), roster.end());
      sortNewestFirst(rows);
      co_return rows;
    }};

const platform::Family<bool, QString> characterSyncProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) {
      std::shared_ptr<CampaignSession> session = ref.watch(campaignSessionProvider(campaignId));
      const auto reload = [ref, campaignId] {
        // A signal can still arrive once the provider is gone, and `ref` must not be read then.
        if (!ref.mounted()) return;
        auto& list = ref.read(charactersProvider(CampaignKey(campaignId)).notifier());
        platform::detach(list.refresh(), "reloading characters", AppLog::shared().failureSink("characters"));
      };
      auto changes = std::make_shared<QMetaObject::Connection>(
          QObject::connect(session.get(), &CampaignSession::changes, session.get(), [reload](CampaignChange change) {
            if (change == CampaignChange::characters) reload();
          }));
      auto live = std::make_shared<QMetaObject::Connection>(
          QObject::connect(session.get(), &CampaignSession::wentLive, session.get(), reload));
      // The session is the context object of both connections, so without this they would last as
      // long as the session and not just as long as this provider.
      ref.onDispose([changes, live] {
        QObject::disconnect(*changes);
        QObject::disconnect(*live);
      });
      return true;
    }};

}  // namespace app::characters
