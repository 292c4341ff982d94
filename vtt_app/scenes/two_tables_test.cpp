// A GM and a player at one live table through the local service, each with their own provider container.
#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "tabletop_core/token_commit.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Generous, so that a loaded machine stays green; the figures come from the benchmark.
constexpr auto twoTablesBound = 2s;

TEST(TwoTablesOnLocalService, TheGmMovesThePlayersThereAndTheirTokenEditsReachThePlayersTable) {
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url());
  await(tables.open(QStringLiteral("Crossroads")));
  SceneTableScreen& gm = *tables.gmTable;
  SceneTableScreen& player = *tables.playerTable;
  ASSERT_TRUE(waitUntil([&] { return player.session().role()->value() == CampaignRole::player; }, twoTablesBound));
  ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }, twoTablesBound));
  EXPECT_TRUE(player.waiting());

  await(gm.movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] { return player.shownScene() && player.shownScene()->id() == tables.scene->id(); },
                        twoTablesBound));
  ASSERT_TRUE(waitUntil(
      [&] {
        const BrindleToast* toast = BrindleToast::current(&player);
        return toast && toast->message() == QStringLiteral("The GM moved you to Crossroads");
      },
      twoTablesBound));
  EXPECT_FALSE(player.waiting());

  const std::optional<tabletop::TokenModel> added = gm.game().addToken();
  ASSERT_TRUE(added.has_value());
  const auto playerHolds = [&](const tabletop::WorldPoint& at) {
    const auto& shown = player.game().scene().value();
    const tabletop::TokenModel* token = shown ? shown->tokens().find(added->id()) : nullptr;
    return token && token->position() == at;
  };
  ASSERT_TRUE(waitUntil([&] { return playerHolds(added->position()); }, twoTablesBound));

  const tabletop::WorldPoint to(added->position().x() + 140, added->position().y() + 70);
  const tabletop::TokenModel held = *gm.game().scene().value()->tokens().find(added->id());
  gm.game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                               {tabletop::TokenChange(held, held.copyWith({.position = to}))}));
  ASSERT_TRUE(waitUntil([&] { return playerHolds(to); }, twoTablesBound));
  EXPECT_EQ(player.session().state().value().tokensOn(tables.scene->id().toStdString()).find(added->id())->position(), to);
}

}  // namespace
}  // namespace app
