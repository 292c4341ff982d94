// The live table's quick bars roll through the character's and the monster's rolls against the local
// service with two users: a character's attack and a monster's attack reach the campaign's roll history with
// the token's conditions and the roll settings kept under the right key.
#include <gtest/gtest.h>

#include "tabletop_core/token_commit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/character_quick_bar.h"
#include "vtt_app/scenes/table/table_quick_bar.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

constexpr auto rollBound = 10s;

class QuickBarRollsOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, rollBound));
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }, rollBound));
    ASSERT_TRUE(waitUntil([&] { return gm().link().monsterEntry("goblin") != nullptr; }, rollBound));
    for (SceneTableScreen* table : {&gm(), &player()}) {
      holding.push_back(table->container().listen(rollHistoryProvider(campaignId()), [](const auto&) {}));
    }
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  SceneTableScreen& player() { return *tables->playerTable; }
  QString campaignId() const { return tables->campaign->id(); }

  // A token the GM adds with these changes, once the player's table holds it too.
  tabletop::TokenModel placed(tabletop::TokenChanges changes) {
    const std::optional<tabletop::TokenModel> added = gm().game().addToken();
    EXPECT_TRUE(added.has_value());
    const tabletop::TokenModel held = *gm().game().scene().value()->tokens().find(added->id());
    const tabletop::TokenModel changed = held.copyWith(changes);
    gm().game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, changed)}));
    EXPECT_TRUE(waitUntil(
        [&] {
          const auto& shown = player().game().scene().value();
          const tabletop::TokenModel* token = shown ? shown->tokens().find(added->id()) : nullptr;
          return token && token->monsterId() == changed.monsterId() && token->characterId() == changed.characterId() &&
                 token->ownerIds() == changed.ownerIds() && token->conditions().size() == changed.conditions().size();
        },
        rollBound));
    return *gm().game().scene().value()->tokens().find(added->id());
  }

  // The bar the table's HUD would show for the token.
  std::unique_ptr<QWidget> barOf(SceneTableScreen& table, const tabletop::TokenModel& token) {
    return std::unique_ptr<QWidget>(tableQuickBars(table.link(), table.game(), tableQuickBarInputs(table))(&table, token, false));
  }

  static const QuickItem* itemOf(const std::vector<QuickItemGroup>& groups, const QString& label) {
    for (const QuickItemGroup& group : groups) {
      for (const QuickItemSection& section : group.sections()) {
        for (const QuickItem& item : section.items) {
          if (item.label == label) return &item;
        }
      }
    }
    return nullptr;
  }

  // The newest roll of the campaign's history on `table` titled `title`.
  std::optional<protocol::DiceRoll> rolled(SceneTableScreen& table, const std::string& title) {
    const auto& history = table.container().read(rollHistoryProvider(campaignId()));
    if (!history.value()) return std::nullopt;
    for (const protocol::DiceRoll& roll : history.value()->rolls()) {
      if (roll.label() && roll.label()->title() == title) return roll;
    }
    return std::nullopt;
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::vector<platform::Subscription> holding;
};

TEST_F(QuickBarRollsOnLocalService, ACharactersAttackItemRollsTheSheetsAttackWithTheTokensConditions) {
  auto& roster = gm().container().read(characters::charactersProvider(std::optional<QString>(campaignId())).notifier());
  const characters::Character hero = await(roster.create(
      QStringLiteral("Vell"), rules::CharacterBuild::fromJson(base::Json::parse(R"({"items":[{"itemId":"dagger","equipped":true}]})"))));
  const std::string heroId = hero.id().toStdString();
  ASSERT_TRUE(waitUntil([&] { return gm().link().character(heroId) != nullptr; }, rollBound));
  const tabletop::TokenModel token =
      placed({.characterId = heroId, .conditions = std::vector<tabletop::TokenCondition>{tabletop::TokenCondition("poisoned")}});

  std::unique_ptr<QWidget> bar = barOf(gm(), token);
  auto* characterBar = qobject_cast<CharacterQuickBar*>(bar.get());
  ASSERT_NE(characterBar, nullptr);
  const QuickItem* dagger = itemOf(characterBar->groups(), QStringLiteral("Dagger"));
  ASSERT_NE(dagger, nullptr);
  EXPECT_EQ(dagger->hint, QStringLiteral("Roll a Dagger attack"));
  ASSERT_TRUE(dagger->onUse) << "bound to the character's rolls";
  const SheetShareScope* share = SheetShareScope::of(&characterBar->bar());
  ASSERT_NE(share, nullptr);
  EXPECT_TRUE(share->share().share) << "its rows share in the campaign's chat";

  dagger->onUse();
  ASSERT_TRUE(waitUntil([&] { return rolled(player(), "Dagger").has_value(); }, rollBound))
      << "the roll reaches the roll history on both tables";
  const protocol::DiceRoll roll = *rolled(gm(), "Dagger");
  EXPECT_EQ(roll.label()->kind(), protocol::RollKind::attack);
  EXPECT_EQ(roll.label()->characterId(), heroId);
  EXPECT_EQ(roll.label()->characterName(), "Vell");
  EXPECT_TRUE(roll.expression().starts_with("2d20kl1")) << "poisoned: " << roll.expression();
  EXPECT_FALSE(roll.label()->damage().empty()) << "its damage options travel with it";
}

TEST_F(QuickBarRollsOnLocalService, AMonstersAttackItemRollsUnderTheTokensOrThePlayersOwnSettings) {
  const tabletop::TokenModel snik = placed({.name = "Snik",
                                            .conditions = std::vector<tabletop::TokenCondition>{tabletop::TokenCondition("poisoned")},
                                            .monsterId = std::string("goblin")});
  std::unique_ptr<QWidget> bar = barOf(gm(), snik);
  auto* monsterBar = qobject_cast<MonsterQuickBar*>(bar.get());
  ASSERT_NE(monsterBar, nullptr);
  const QuickItem* scimitar = itemOf(monsterBar->groups(), QStringLiteral("Scimitar"));
  ASSERT_NE(scimitar, nullptr);
  EXPECT_EQ(scimitar->hint, QStringLiteral("Roll a Scimitar attack"));
  ASSERT_TRUE(scimitar->onUse);
  EXPECT_NE(SheetShareScope::of(&monsterBar->bar()), nullptr);
  scimitar->onUse();
  ASSERT_TRUE(waitUntil([&] { return rolled(gm(), "Scimitar").has_value(); }, rollBound));
  const protocol::DiceRoll poisoned = *rolled(gm(), "Scimitar");
  EXPECT_EQ(poisoned.expression(), "2d20kl1+4");
  EXPECT_EQ(poisoned.label()->characterName(), "Snik");
  EXPECT_EQ(poisoned.label()->damage().size(), 1u);

  // A goblin the player runs: its rolls follow the player's own settings, kept under "player:<token id>".
  const tabletop::TokenModel mine =
      placed({.name = "Grub", .ownerIds = std::vector<std::string>{"dev-player"}, .monsterId = std::string("goblin")});
  ASSERT_TRUE(waitUntil([&] { return player().link().runsStatBlock(*player().game().scene().value()->tokens().find(mine.id())); },
                        rollBound));
  player().container()
      .read(statBlockRollSettingsProvider(playerRollsKey(QString::fromStdString(mine.id()))).notifier())
      .setMode(rules::RollMode::advantage);
  std::unique_ptr<QWidget> own = barOf(player(), *player().game().scene().value()->tokens().find(mine.id()));
  auto* ownBar = qobject_cast<MonsterQuickBar*>(own.get());
  ASSERT_NE(ownBar, nullptr);
  itemOf(ownBar->groups(), QStringLiteral("Scimitar"))->onUse();
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::optional<protocol::DiceRoll> roll = rolled(player(), "Scimitar");
        return roll && roll->label()->characterName() == "Grub";
      },
      rollBound));
  EXPECT_EQ(rolled(player(), "Scimitar")->expression(), "2d20kh1+4");
  EXPECT_EQ(player().container().read(statBlockRollSettingsProvider(playerRollsKey(QString::fromStdString(mine.id())))).mode(),
            rules::RollMode::normal)
      << "a one-shot advantage goes back to normal";
}

}  // namespace
}  // namespace app
