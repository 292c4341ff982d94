// Content changes reaching an open live table: the service's "CONTENT_CHANGED" makes the player's
// campaign content fetch again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/realtime/campaign_session.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

class TableContentOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    // The GM's session has to list "dev-player" as online before a test goes on; otherwise a
    // change could be announced while the player is not yet connected to hear it.
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }, 10s));
  }

  // The player's GET requests of the path.
  std::size_t playerGets(const QString& path) {
    // Both tables talk to the same service, so the player's access token is what tells the
    // player's requests from the GM's.
    const QByteArray bearer = "Bearer " + (*tables->player.read(authProvider).value())->accessToken().toUtf8();
    std::size_t count = 0;
    for (const testing_support::RecordedRequest& request : local.service().requests("GET", path)) {
      if (request.header("Authorization") == bearer) ++count;
    }
    return count;
  }

  // Members are destroyed in reverse order: the tables go while the service still exists, and the
  // drain goes last.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
};

TEST_F(TableContentOnLocalService, AGmsChangeReachesThePlayersOpenList) {
  const ContentScope playerScope = ContentScope::ofCampaign(*tables->playerCampaign);
  const QString id = tables->campaign->id();
  // The empty listeners stand in for an open list: they keep both providers watched for the whole
  // test.
  const platform::Subscription list = tables->player.listen(contentProvider(playerScope), [](const auto&) {});
  const platform::Subscription entries = tables->player.listen(campaignEntriesProvider(id), [](const auto&) {});
  await(tables->player.read(contentProvider(playerScope).future()));
  await(tables->player.read(campaignEntriesProvider(id).future()));
  const QString base = QStringLiteral("/api/campaigns/") + id + QStringLiteral("/content");
  // Counted after both first loads have finished, so the checks at the end measure only what the
  // GM's change adds.
  const std::size_t listed = playerGets(base);
  const std::size_t loaded = playerGets(base + QStringLiteral("/entries"));

  const base::Json item = {{"category", "GEAR"}};
  ContentController& gm = tables->gm.read(contentProvider(ContentScope::ofCampaign(*tables->campaign)).notifier());
  await(gm.create(item, rules::ContentKind::item, "Rope", std::nullopt));
  // Creating the item completes on the GM's side, so the player's list is polled for up to 10
  // seconds. It may hold no value while it loads, hence the check before the search.
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto& shown = tables->player.read(contentProvider(playerScope)).value();
        return shown && std::any_of(shown->begin(), shown->end(), [](const rules::ContentSummary& s) { return s.name() == "Rope"; });
      },
      10s));
  // "Rope" in the list says nothing about the entries' own fetch, so that one is awaited before it
  // is counted.
  await(tables->player.read(campaignEntriesProvider(id).future()));
  // Exactly one more request each: a missed notice would leave the count at its old value, a list
  // fetched twice would give listed + 2.
  EXPECT_EQ(playerGets(base), listed + 1);
  EXPECT_EQ(playerGets(base + QStringLiteral("/entries")), loaded + 1);
}

}  // namespace
}  // namespace app
