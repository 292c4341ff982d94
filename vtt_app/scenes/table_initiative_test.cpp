// The table's initiative glue against the local service with two users: the encounter the GM starts opens
// the panel on both tables, a tuck holds for that encounter only, turns move, and the HUD's initiative and
// light actions; and the quick bars over a selected token, whose attacks roll into the campaign's roll history
// with the token's conditions and the roll settings kept under the right key.
#include "vtt_app/scenes/table_initiative.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tabletop_core/token_commit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/character_quick_bar.h"
#include "vtt_app/scenes/table/table_quick_bar.h"
#include "vtt_app/scenes/table_notices.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Upper limit handed to each waitUntil of the first fixture. What a test waits for travels through
// the local service and back, so it arrives some time after the call that caused it.
constexpr auto initiativeBound = 10s;

// Runs a GM's and a player's table against one local service. Tests act mostly on the GM's table
// and then wait on the state of either table, because an action's effect arrives asynchronously.
// The helpers read state afresh on each call and do not cache it.
class TableInitiativeOnLocalService : public ::testing::Test {
 protected:
  // The order matters: the service must run before its URL can be given to the tables, and the
  // tables must be open before players can be moved to the scene. The last two waits make sure the
  // player has the scene and the GM's session lists "dev-player" as online before a test places
  // tokens. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, initiativeBound));
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); },
                          initiativeBound));
    // Keeps a listener on the GM's roll history for the whole test. initiativeRoll() and rolls()
    // merely read that provider and take a history without a value as "no rolls".
    holding = gm().container().listen(rollHistoryProvider(gm().campaign().id()), [](const auto&) {});
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  SceneTableScreen& player() { return *tables->playerTable; }
  std::string sceneId() const { return tables->scene->id().toStdString(); }

  // Reads the encounter out of the session's current state; null when the scene has none. Call it
  // again after each wait, and copy what must survive a change, as the first test does with the
  // encounter's id.
  const protocol::EncounterDto* encounterOf(SceneTableScreen& table) {
    return table.session().state().value().encounterOn(sceneId());
  }

  // A token on the GM's table, seen by the player's, given to the player when `owned`.
  tabletop::TokenModel placedToken(bool owned, std::optional<std::string> monsterId = std::nullopt,
                                   tabletop::TokenChanges changes = {}) {
    // Adding and editing are two steps: the token is first made with its defaults, then an edit
    // commit carries the requested changes. An empty result from addToken() is recorded as a
    // failure here.
    const std::optional<tabletop::TokenModel> added = gm().game().addToken();
    EXPECT_TRUE(added.has_value());
    // A copy of the token as the scene holds it. The commit below needs both this state and the
    // changed one.
    const tabletop::TokenModel held = *gm().game().scene().value()->tokens().find(added->id());
    // Replaces owners already given in `changes`. "dev-player" is the user id under which the
    // player's table is online.
    if (owned) changes.ownerIds = std::vector<std::string>{"dev-player"};
    if (monsterId) changes.monsterId = monsterId;
    gm().game().commitTokens(
        tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, held.copyWith(changes))}));
    // Waits until the player's table holds the token and, for an owned one, until its owners have
    // arrived too. Conditions, name and monster id are not part of this wait, so a test that needs
    // them on the player's table has to wait for them itself.
    EXPECT_TRUE(waitUntil(
        [&] {
          const auto& shown = player().game().scene().value();
          const tabletop::TokenModel* token = shown ? shown->tokens().find(added->id()) : nullptr;
          return token && (!owned || !token->ownerIds().empty());
        },
        initiativeBound));
    // Looks the token up again, so that the returned copy includes the edit and not just the
    // defaults of addToken().
    return *gm().game().scene().value()->tokens().find(added->id());
  }

  // The campaign's newest "Initiative" roll of that roller on `table`.
  std::optional<protocol::DiceRoll> initiativeRoll(SceneTableScreen& table, const std::string& roller) {
    // Returns the first roll whose title and roller both match, so "newest" rests on the history
    // listing the newest roll first. The roller is the label's character name: for a monster that
    // is its token's name, for a character the sheet's name, so the token "Hero" in a later test
    // is looked up as "Sage".
    const auto& history = table.container().read(rollHistoryProvider(table.campaign().id()));
    if (!history.value()) return std::nullopt;
    for (const protocol::DiceRoll& roll : history.value()->rolls()) {
      if (roll.label() && roll.label()->title() == "Initiative" && roll.label()->characterName() == roller) return roll;
    }
    return std::nullopt;
  }
  // Gives 0 both for an empty history and for one that has no value yet.
  std::size_t rolls(SceneTableScreen& table) {
    const auto& history = table.container().read(rollHistoryProvider(table.campaign().id()));
    return history.value() ? history.value()->size() : 0;
  }

  // Makes the token the whole selection, then adds the selection to the order, which starts an
  // encounter when the scene has none. It does not wait, so callers follow it with a waitUntil on
  // the encounter or the panel.
  void startWith(const tabletop::TokenModel& token) {
    gm().game().toolContext().selection.set(tabletop::Selection::only(token.id()));
    gm().initiative().addSelectedToInitiative();
  }

  // Members are destroyed in reverse order: settle, holding, tables, local, and this one last.
  // Moving a declaration changes what still stands when another goes.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  // Declared after the service whose URL it uses, so the tables go while the service still exists.
  std::unique_ptr<testing_support::TwoTables> tables;
  // Declared after the tables, so the subscription ends before the container it listens to is
  // destroyed.
  platform::Subscription holding;
  // A roll's own answer can come with the broadcast a test waits for: its coroutine finishes here, while the
  // table's container it records the roll in still stands.
  testing_support::EventDrain settle;
};

// Follows one encounter through its life: started, tucked away by the player, moved to its first
// turn, ended, and replaced by a new one on the same scene. The player's open flag, title and
// tucked set are checked at each stage.
TEST_F(TableInitiativeOnLocalService, AStartedEncounterOpensThePanelForBothAndATuckHoldsOnlyForThatEncounter) {
  EXPECT_FALSE(player().initiative().open().value());
  const tabletop::TokenModel goblin = placedToken(false);
  startWith(goblin);
  ASSERT_TRUE(waitUntil([&] { return player().initiative().open().value() && gm().initiative().open().value(); },
                        initiativeBound));
  // Copied as a string because the encounter itself is gone by the time its id is compared with
  // the new one's.
  const std::string first = encounterOf(player())->id();
  EXPECT_EQ(encounterOf(gm())->entries().size(), 1u);
  // The title's second part comes from the encounter's state: "Not started" before the first turn,
  // "Round 1" after it, and nothing but "Initiative" once the scene has no encounter.
  EXPECT_EQ(player().initiative().title().value(), QStringLiteral("Initiative \u00b7 Not started"));

  // Tucking acts on one user's table: it closes the panel there at once and remembers the
  // encounter's id.
  player().initiative().tuckInitiative();
  EXPECT_FALSE(player().initiative().open().value());
  EXPECT_TRUE(player().initiative().tuckedEncounters().contains(first));

  // The next turn: the tucked panel stays tucked and its chip calls for attention.
  gm().initiative().nextTurn(*encounterOf(gm()));
  // Waits for the encounter to have started rather than for the panel, since the panel is expected
  // not to change. The check on open() below then runs after the update has reached the player's
  // session.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(player()) && encounterOf(player())->started(); }, initiativeBound));
  EXPECT_EQ(player().initiative().title().value(), QStringLiteral("Initiative \u00b7 Round 1"));
  EXPECT_FALSE(player().initiative().open().value());
  // With a single entry, the first turn can only fall to the goblin.
  EXPECT_EQ(gm().game().turnTokenId.value(), goblin.id());

  // The GM ends it and starts a new one on the same scene: the player's panel opens again.
  await([](std::shared_ptr<CampaignSession> session, std::string scene) -> QCoro::Task<> {
    // The session and scene come in as parameters by value, so the coroutine's frame owns them
    // while it is suspended. A lambda capture would live in the temporary closure instead.
    co_await EncounterCommands(std::move(session), std::move(scene)).end();
  }(gm().container().read(campaignSessionProvider(gm().campaign().id())), sceneId()));
  // The encounter has to be gone on the player's side before a new one starts; otherwise the id
  // comparison further down could still see the old one.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(player()) == nullptr; }, initiativeBound));
  EXPECT_FALSE(player().initiative().open().value());
  EXPECT_EQ(player().initiative().title().value(), QStringLiteral("Initiative"));
  startWith(goblin);
  ASSERT_TRUE(waitUntil([&] { return player().initiative().open().value(); }, initiativeBound));
  // A fresh id is what lets the panel open again, because a tuck is remembered by encounter id and
  // not by scene.
  EXPECT_NE(encounterOf(player())->id(), first);
  EXPECT_FALSE(player().initiative().tuckedEncounters().contains(first)) << "ended on the same scene: forgotten";
}

// Covers the selection filter of addSelectedToInitiative(): tokens already in the order are left
// out, new ones join, and a selection with nothing new leaves the order alone.
TEST_F(TableInitiativeOnLocalService, AddingKeepsTokensAlreadyInTheOrderOutAndNamesBlankTokens) {
  const tabletop::TokenModel first = placedToken(false);
  startWith(first);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != nullptr; }, initiativeBound));
  // The expected name follows the token's own, so the check holds whether or not new tokens come
  // with a name. An empty one must show as "Unnamed token".
  EXPECT_EQ(encounterOf(gm())->entries()[0].name(), first.name().empty() ? "Unnamed token" : first.name());
  const tabletop::TokenModel second = placedToken(false);
  // The selection mixes a token in the order with a new one. One entry plus one new token gives 2;
  // adding both blindly would give 3.
  gm().game().toolContext().selection.set(tabletop::Selection::only(first.id()).add(second.id()));
  gm().initiative().addSelectedToInitiative();
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entries().size() == 2u; }, initiativeBound));
  gm().initiative().addSelectedToInitiative();  // both in already: nothing is sent
  // An order that must stay the same offers nothing to wait for, so the event loop is run once
  // before the count is checked again.
  QCoreApplication::processEvents();
  EXPECT_EQ(encounterOf(gm())->entries().size(), 2u);
}

// Follows a monster's HUD roll from the dice expression into the order, and shows the two cases
// that add no entry: a monster the library lacks and a token already in the order at a total.
TEST_F(TableInitiativeOnLocalService, TheHudRollsAMonstersInitiativeWithItsModifierOrZeroAndJoinsItToTheOrder) {
  // Puts a library with a single monster in place. The ogre's data has no initiative value, and
  // the id "unknown" finds no entry.
  gm().link().useLibrary(rules::ContentLibrary({rules::sheet_test::entryOf("MONSTER", "ogre", "Ogre", R"({"type":"Giant"})")}));
  const tabletop::TokenModel ogre = placedToken(false, "ogre");
  const tabletop::TokenModel stray = placedToken(false, "unknown");
  // Rolling needs an encounter to join, and starting it with the stray leaves the ogre outside the
  // order for its roll to add.
  startWith(stray);  // an encounter without the ogre
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != nullptr; }, initiativeBound));
  const std::string name = ogre.name().empty() ? "Ogre" : ogre.name();
  // Called ahead of the ogre's roll, so the later count of one roll covers this call as well.
  gm().initiative().rollInitiativeFromHud(stray);  // no such monster in the library: nothing
  gm().initiative().rollInitiativeFromHud(ogre);
  ASSERT_TRUE(waitUntil([&] { return initiativeRoll(gm(), name).has_value(); }, initiativeBound));
  const protocol::DiceRoll roll = *initiativeRoll(gm(), name);
  EXPECT_EQ(roll.expression(), "1d20") << "no initiative value: a modifier of 0";
  EXPECT_EQ(roll.label()->kind(), protocol::RollKind::initiative);
  EXPECT_EQ(rolls(gm()), 1u) << "the stray token rolled nothing";
  // The roll's arrival in the history and the change of the order are separate events, so each has
  // its own wait.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm())->entries().size() == 2u; }, initiativeBound));
  const auto joined = std::find_if(encounterOf(gm())->entries().begin(), encounterOf(gm())->entries().end(),
                                   [&](const protocol::EncounterEntryDto& e) { return e.tokenId() == ogre.id(); });
  ASSERT_NE(joined, encounterOf(gm())->entries().end());
  // The entry must carry the result that was posted: a posted 14 has to appear as initiative 14,
  // not as a second, different throw.
  EXPECT_EQ(joined->initiative(), roll.result().total());

  // The toast must quote the total of the first roll. If that was 14, its message ends in " is
  // already in the order at 14."; the subject before it is left out of the comparison.
  gm().initiative().rollInitiativeFromHud(ogre);  // in the order at that total already
  const QString already = QStringLiteral(" is already in the order at %1.").arg(roll.result().total());
  ASSERT_TRUE(waitUntil(
      [&] {
        const BrindleToast* toast = BrindleToast::current(&gm());
        return toast && toast->message().endsWith(already);
      },
      initiativeBound));
}

// Compares three sources of a roll's mode: a monster token's condition, the GM's chosen setting
// for a stat block, and a character token's condition applied to the sheet's initiative.
TEST_F(TableInitiativeOnLocalService, TheHudsInitiativeRollTakesTheTokensConditionsAndItsRollSettings) {
  // Monster content arrives after the table opens; without the goblin's entry the HUD has no
  // modifier to roll with.
  ASSERT_TRUE(waitUntil([&] { return gm().link().monsterEntry("goblin") != nullptr; }, initiativeBound));
  const std::optional<QString> home(tables->scene->campaignId());
  auto& roster = gm().container().read(characters::charactersProvider(home).notifier());
  // The roster must be held before the character is made: a change made while it first loads is not patched in.
  await(gm().container().read(characters::charactersProvider(home).future()));
  // An empty build gives Sage no initiative bonus, which is why the expected expression below has
  // no "+" part.
  const characters::Character sage = await(roster.create(QStringLiteral("Sage"), rules::CharacterBuild()));
  // The HUD rolls a character from its derived sheet, so the sheet has to exist on the GM's link
  // before the roll.
  ASSERT_TRUE(waitUntil([&] { return gm().link().sheetOf(sage.id().toStdString()).has_value(); }, initiativeBound));
  const std::vector<tabletop::TokenCondition> poisoned{tabletop::TokenCondition("poisoned")};
  const auto named = [&](std::string name, tabletop::TokenChanges changes) {
    changes.name = std::move(name);
    return placedToken(false, std::nullopt, std::move(changes));
  };
  // Designated initialisers must follow the order in which TokenChanges declares its fields, here
  // conditions before monsterId. The name is filled in by `named`.
  const tabletop::TokenModel sick = named("Sick", {.conditions = poisoned, .monsterId = std::string("goblin")});
  const tabletop::TokenModel keen = named("Keen", {.monsterId = std::string("goblin")});
  const tabletop::TokenModel hero = named("Hero", {.characterId = sage.id().toStdString(), .conditions = poisoned});
  startWith(sick);
  ASSERT_TRUE(waitUntil([&] { return encounterOf(gm()) != nullptr; }, initiativeBound));
  // The GM's settings for a monster are kept under its token's id.
  gm().container().read(statBlockRollSettingsProvider(QString::fromStdString(keen.id())).notifier())
      .setMode(rules::RollMode::advantage);

  // `roller` is the character name expected on the roll's label, and `expression` is the start of
  // the dice expression.
  struct Case {
    tabletop::TokenModel token;
    std::string roller;
    std::string expression;
  };
  // "kl1" keeps the lowest of the two dice and "kh1" the highest. With dice of 7 and 15, Sick gets
  // 7 + 2 = 9 and Keen 15 + 2 = 17.
  for (const Case& c : std::vector<Case>{{sick, "Sick", "2d20kl1+2"},  // poisoned: disadvantage on checks
                                         {keen, "Keen", "2d20kh1+2"},  // the stat block's chosen advantage
                                         {hero, "Sage", "2d20kl1"}}) {  // the sheet's initiative with its conditions
    gm().initiative().rollInitiativeFromHud(c.token);
    ASSERT_TRUE(waitUntil([&] { return initiativeRoll(gm(), c.roller).has_value(); }, initiativeBound)) << c.roller;
    const protocol::DiceRoll roll = *initiativeRoll(gm(), c.roller);
    // Only the beginning is compared, so the check is about the dice, the kept one and, for the
    // goblins, the modifier.
    EXPECT_TRUE(roll.expression().starts_with(c.expression)) << c.roller << ": " << roll.expression();
    EXPECT_EQ(roll.label()->title(), "Initiative");
  }
  // A character's roll is tied to the record through its id, not just through the displayed name.
  EXPECT_EQ(initiativeRoll(gm(), "Sage")->label()->characterId(), sage.id().toStdString());
  EXPECT_EQ(gm().container().read(statBlockRollSettingsProvider(QString::fromStdString(keen.id()))).mode(),
            rules::RollMode::normal)
      << "a one-shot advantage goes back to normal";
}

// Uses the real button of the GM's docked stat block and checks the outcome on both tables: an
// entry without initiative is filled in, and a token outside the order is added with its total.
TEST_F(TableInitiativeOnLocalService, TheStatBlocksInitiativeRollPutsItsTokenIntoTheOrderOnBothTables) {
  ASSERT_TRUE(waitUntil([&] { return gm().link().monsterEntry("goblin") != nullptr; }, initiativeBound));
  const auto goblin = [&](std::string name) {
    return placedToken(false, std::nullopt, {.name = std::move(name), .monsterId = std::string("goblin")});
  };
  const tabletop::TokenModel inOrder = goblin("Snik");
  const tabletop::TokenModel outside = goblin("Grub");
  startWith(inOrder);  // an entry without an initiative yet
  // Waits on the player's side because the totals are later compared there as well as on the GM's.
  ASSERT_TRUE(waitUntil([&] { return encounterOf(player()) != nullptr; }, initiativeBound));

  // The entry that waits takes the total; the token not yet in the order joins with it.
  for (const tabletop::TokenModel& token : {inOrder, outside}) {
    // Selecting the token is what brings its stat block into the dock, so the button searched for
    // below belongs to this token.
    gm().game().toolContext().selection.set(tabletop::Selection::only(token.id()));
    BrindleButton* roll = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          // Cleared on each pass, so a button found earlier that has since been hidden or replaced
          // is not clicked.
          roll = nullptr;
          // More than one button can bear this object name, so hidden ones and those in another
          // window are passed over.
          for (auto* each : gm().findChildren<BrindleButton*>(QStringLiteral("stat-initiative")))
            if (each->isVisible() && each->window() == gm().window()) roll = each;
          return roll != nullptr;
        },
        initiativeBound))
        << token.name() << "'s stat block in the GM's dock";
    QTest::mouseClick(roll, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return initiativeRoll(gm(), token.name()).has_value(); }, initiativeBound));
    // Taken from the posted roll, which makes the history the reference that both tables' entries
    // are measured against.
    const std::int64_t total = initiativeRoll(gm(), token.name())->result().total();
    for (SceneTableScreen* table : {&gm(), &player()}) {
      EXPECT_TRUE(waitUntil(
          [&] {
            // Fetched anew on each pass. A missing encounter, a missing entry or an entry without
            // this total counts as "not yet", and the wait goes on until its limit.
            const protocol::EncounterDto* now = encounterOf(*table);
            if (now == nullptr) return false;
            for (const protocol::EncounterEntryDto& entry : now->entries())
              if (entry.tokenId() == token.id()) return entry.initiative() == total;
            return false;
          },
          initiativeBound))
          << token.name() << (table == &gm() ? " on the GM's table" : " on the player's table");
    }
  }
  // Still two: Snik's entry was updated in place, and only Grub was added.
  EXPECT_EQ(encounterOf(gm())->entries().size(), 2u);
}

// The inset is worked out when the panel is shown, so showInitiative() is called again after the
// sidebar changes.
TEST_F(TableInitiativeOnLocalService, TheInitiativePanelFirstPlaceKeepsTheRailAndTheOpenSidebarFree) {
  gm().sidebarController().hide();
  gm().initiative().showInitiative();
  // With the sidebar hidden only railInset counts, which is 56.
  EXPECT_EQ(gm().floating().rightInset(), 56);
  gm().sidebarController().show(QStringLiteral("Chat"), false);
  gm().initiative().showInitiative();
  // With a sidebar panel open both parts count: railInset 56 + sidebarInset 340 = 396.
  EXPECT_EQ(gm().floating().rightInset(), 396);
  EXPECT_TRUE(gm().initiative().open().value());
  gm().initiative().toggleInitiative();
  EXPECT_FALSE(gm().initiative().open().value());
}

// Lights from a derived sheet: a wizard with the Light cantrip and a levelled light spell.
rules::CharacterSheet lightSheet(int slotsOfThird) {
  // The tail of a spell's JSON. It starts with a comma and closes the outer object, so the spells
  // below leave their own object open and append it.
  const std::string light = R"(,"light":{"bright":20,"dim":20,"color":"#ffaa00"}})";
  rules::CharacterSheet::Fields fields;
  fields.classes = {rules::SheetClass{.entry = rules::sheet_test::entryOf("CLASS", "wizard-id", "Wizard",
                                                                           R"({"primaryAbility":{},"skills":{}})"),
                                      .subclass = std::nullopt,
                                      .level = 5}};
  // Maps spell level 3 to its number of slots. With 0 the map stays empty, so the sheet has no
  // slot of any level, whatever the class level says.
  if (slotsOfThird > 0) fields.spellSlots = {{3, slotsOfThird}};
  // The positions matter to lightOption(): index 0 is the cantrip Light, index 1 the third-level
  // Daylight.
  fields.spells = {rules::sheet_test::spellOf("Light", R"({"school":"EVOCATION","level":0)" + light),
                   rules::sheet_test::spellOf("Daylight", R"({"school":"EVOCATION","level":3)" + light)};
  return rules::CharacterSheet(fields);
}

rules::LightSourceOption lightOption(const rules::CharacterSheet& sheet, int index) {
  // `index` is used unchecked and must be 0 or 1 for a sheet made by lightSheet().
  const rules::SheetSpell& spell = sheet.fields().spells[index];
  // Repeats by hand the 20/20 radii and the colour from the spells' JSON. The spell's level goes
  // along because it decides the cost: 0 spends nothing, 3 needs a slot of level 3 or higher.
  return rules::LightSourceOption(rules::SheetLightKind::spell, spell.entry->id(), spell.name,
                                  rules::ContentLight(20, 20, "#ffaa00"), spell.level());
}

// Runs lightWith() through its three outcomes in turn: refused for want of a slot, lit at no cost,
// and lit by spending a slot. The recorded saves and casts show how far each one got.
TEST_F(TableInitiativeOnLocalService, ACantripLightSpendsNothingAndALevelledSpellWithoutASlotChangesNothing) {
  const tabletop::TokenModel torchbearer = placedToken(false);
  TableInitiative& initiative = gm().initiative();
  std::vector<Character> saved;
  std::vector<std::string> casts;
  // Stands in for the table's own save and finishes at once. It writes to the local `saved` by
  // reference, so it is meant to be called only while this test runs.
  initiative.saveState = [&](Character character) -> QCoro::Task<> {
    saved.push_back(character);
    co_return;
  };
  initiative.postCast = [&](const Character&, const rules::SheetSpell& spell, const rules::CastSlot&) {
    casts.push_back(spell.name);
  };
  const Character sage{.id = "c-sage", .ownerId = "dev-game-master", .name = "Sage"};
  // Looks the token up on each call instead of keeping a pointer, since a commit changes what the
  // scene holds. The radius is checked too, so that a light other than the spell's does not count.
  const auto lit = [&] {
    const tabletop::TokenModel* token = gm().game().scene().value()->tokens().find(torchbearer.id());
    return token && token->light().lit() && token->light().bright() == 20;
  };

  const rules::CharacterSheet noSlots = lightSheet(0);
  // Daylight with no slots: the refusal comes before the save, the light and the chat post, so all
  // three must be untouched.
  await(initiative.lightWith(torchbearer, sage, noSlots, lightOption(noSlots, 1)));
  const BrindleToast* toast = BrindleToast::current(&gm());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("No slots left for Daylight"));
  EXPECT_TRUE(saved.empty());
  EXPECT_FALSE(lit());
  EXPECT_TRUE(casts.empty());

  // Same sheet, but the cantrip at index 0: it needs no slot, so the lack of slots does not stop
  // it.
  await(initiative.lightWith(torchbearer, sage, noSlots, lightOption(noSlots, 0)));
  EXPECT_TRUE(saved.empty()) << "a cantrip spends nothing";
  EXPECT_EQ(casts, std::vector<std::string>{"Light"}) << "the cast is still posted";
  ASSERT_TRUE(waitUntil(lit, initiativeBound));
  const tabletop::TokenLight& light = gm().game().scene().value()->tokens().find(torchbearer.id())->light();
  // The six digits of "#ffaa00" get a full alpha byte in front: FF + FFAA00.
  EXPECT_EQ(light.color(), 0xFFFFAA00u);
  EXPECT_EQ(light.source(), tabletop::LightSource(tabletop::LightSourceKind::spell, noSlots.fields().spells[0].entry->id()));

  const rules::CharacterSheet oneSlot = lightSheet(1);
  await(initiative.lightWith(torchbearer, sage, oneSlot, lightOption(oneSlot, 1)));
  // The list was empty until here, so one element means that this cast alone saved a state.
  ASSERT_EQ(saved.size(), 1u) << "the third-level slot is spent first";
  // withSlots(3, 1) reads as one third-level slot spent, not one left: the sheet had a single slot
  // and this cast used it.
  EXPECT_EQ(*saved[0].uses, rules::CharacterUses().withSlots(3, 1));
}

// Checks the save that the live table itself puts into saveState, where the previous test used its
// own: the uses reach the campaign's record, and an id the roster does not know ends in an error.
TEST_F(TableInitiativeOnLocalService, TheLiveTableSavesSpentUsesOverTheCampaignsRecordAndRefusesAGoneCharacter) {
  const std::optional<QString> home(tables->scene->campaignId());
  auto& roster = gm().container().read(characters::charactersProvider(home).notifier());
  // Loads the roster before the character is made, so that its creation is patched into the list
  // listedUses() reads.
  await(gm().container().read(characters::charactersProvider(home).future()));
  const characters::Character sage = await(roster.create(QStringLiteral("Sage"), rules::CharacterBuild()));
  // None while the roster does not list the character, which also makes the comparison with the
  // expected uses false and keeps the wait going.
  const auto listedUses = [&]() -> std::optional<rules::CharacterUses> {
    const std::optional<characters::Character> now = roster.listed(sage.id());
    return now ? std::optional<rules::CharacterUses>(now->uses()) : std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return listedUses().has_value(); }, initiativeBound));
  // The table's own view of the character, already holding one spent third-level slot, while the
  // roster's record still has the uses it was created with. Saving has to bring the second in line
  // with the first.
  const Character shown{.id = sage.id().toStdString(),
                        .ownerId = sage.ownerId().toStdString(),
                        .name = "Sage",
                        .uses = std::make_shared<const rules::CharacterUses>(rules::CharacterUses().withSlots(3, 1))};
  // Calling an empty std::function throws std::bad_function_call, so the test stops here if
  // nothing is bound.
  ASSERT_TRUE(gm().initiative().saveState) << "the live table binds the save";
  await(gm().initiative().saveState(shown));
  ASSERT_TRUE(waitUntil([&] { return listedUses() == rules::CharacterUses().withSlots(3, 1); }, initiativeBound));
  EXPECT_EQ(roster.listed(sage.id())->name(), QStringLiteral("Sage")) << "nothing else of the record changes";

  Character gone = shown;
  // Only the id differs from the save that worked, so the error comes from the lookup of the
  // character. The exception leaves the coroutine through await().
  gone.id = "c-gone";
  EXPECT_THROW(await(gm().initiative().saveState(gone)), base::StateError);
}

// The rejected colours miss the rule in different ways: "#ff880" has five digits, "ff8800" has no
// "#", and the last case has no colour at all. The rest of the light must come through in each
// case.
TEST(TokenLightOf, ColourOnlyFromHashAndSixHexDigits) {
  for (const auto& [colour, expected] : std::vector<std::pair<std::optional<std::string>, std::optional<std::uint32_t>>>{
           {"#ff8800", 0xFFFF8800u}, {"#ff880", std::nullopt}, {"ff8800", std::nullopt}, {std::nullopt, std::nullopt}}) {
    // Bright and dim radii differ, 20 and 40, so a mix-up of the two would show. The closing
    // nullopt is the spell level, which an item does not have.
    const rules::LightSourceOption torch(rules::SheetLightKind::item, "torch", "Torch",
                                         rules::ContentLight(20, 40, colour, rules::ContentLightAnimation::torch), std::nullopt);
    const tabletop::TokenLight light = tokenLightOf(torch);
    EXPECT_EQ(light.color(), expected) << colour.value_or("none");
    EXPECT_EQ(light.bright(), 20);
    EXPECT_EQ(light.dim(), 40);
    EXPECT_EQ(light.animation(), tabletop::LightAnimation::torch);
    EXPECT_EQ(light.source(), tabletop::LightSource(tabletop::LightSourceKind::item, "torch"));
  }
}

// The second argument chooses between "add" and "set" wording. The third is the subject: without
// one the text speaks to the player as "you", with one it names the token for the GM.
TEST(InitiativeRefusal, PlayersTextsAndTheGmsWithTheSubject) {
  const protocol::Problem conflict("CONFLICT", "Already there");
  const protocol::Problem refused("FORBIDDEN", "Not yours");
  EXPECT_EQ(initiativeRefusal(conflict, true, std::nullopt), QStringLiteral("You're already in the initiative order."));
  // The service's own message, "Not yours", is left out of the player's text, which says what to
  // do next instead.
  EXPECT_EQ(initiativeRefusal(refused, true, std::nullopt),
            QStringLiteral("Couldn't add you to the initiative order. Ask the GM to add you."));
  EXPECT_EQ(initiativeRefusal(std::nullopt, false, std::nullopt),
            QStringLiteral("Couldn't set your initiative. Ask the GM to set it."));
  // A subject of nothing but spaces counts as nameless and becomes "the token". The GM's text does
  // carry the service's message, after a colon.
  EXPECT_EQ(initiativeRefusal(refused, true, std::string("  ")),
            QStringLiteral("Couldn't add the token to the initiative order: Not yours"));
  // Without a problem there is no reason to append, so the text ends after the subject.
  EXPECT_EQ(initiativeRefusal(std::nullopt, false, std::string("Ogre")), QStringLiteral("Couldn't set Ogre's initiative"));
}

// Upper limit for the waits of the quick bar fixture, which depend on the service in the same way
// as those above.
constexpr auto rollBound = 10s;

// Sets up the same pair of tables for rolls made from a quick bar. Bars are built directly through
// the table's own factory, their items are triggered through onUse, and the results are read from
// the roll history.
class QuickBarRollsOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, rollBound));
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }, rollBound));
    // A monster's bar takes its attacks from the library entry, so the goblin has to be loaded
    // before a bar is built.
    ASSERT_TRUE(waitUntil([&] { return gm().link().monsterEntry("goblin") != nullptr; }, rollBound));
    // Both tables' histories are kept listened to, because rolled() reads the player's as well as
    // the GM's.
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
    // Kept apart from the commit because the wait below compares the player's copy with it.
    const tabletop::TokenModel changed = held.copyWith(changes);
    gm().game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, changed)}));
    EXPECT_TRUE(waitUntil(
        [&] {
          const auto& shown = player().game().scene().value();
          const tabletop::TokenModel* token = shown ? shown->tokens().find(added->id()) : nullptr;
          // Compares monster, character and owners by value, but conditions only by their number.
          // That is enough here, as a new token is given one condition at most.
          return token && token->monsterId() == changed.monsterId() && token->characterId() == changed.characterId() &&
                 token->ownerIds() == changed.ownerIds() && token->conditions().size() == changed.conditions().size();
        },
        rollBound));
    return *gm().game().scene().value()->tokens().find(added->id());
  }

  // The bar the table's HUD would show for the token.
  std::unique_ptr<QWidget> barOf(SceneTableScreen& table, const tabletop::TokenModel& token) {
    // The table is the bar's Qt parent while the unique_ptr owns it. Deleting a child widget first
    // takes it off its parent, so the bar must go before the table does; as a local of the test
    // body it does.
    return std::unique_ptr<QWidget>(tableQuickBars(table.link(), table.game(), tableQuickBarInputs(table))(&table, token, false));
  }

  // Returns the first item with that label, or null. The pointer leads into `groups`, so it is
  // good only as long as that list stands unchanged.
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
    // None when the history has no value yet. The title alone decides, so a test with several
    // rolls of one title also has to look at the roller's name.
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
  // Declared after the tables, so the subscriptions end before the containers they listen to.
  std::vector<platform::Subscription> holding;
  // A roll's own answer can come with the broadcast a test waits for: it finishes while the tables stand.
  testing_support::EventDrain settle;
};

// Follows a character's weapon from the build to the chat: the equipped dagger becomes a bar item,
// and using it posts an attack that carries the character, the token's condition and the damage
// options.
TEST_F(QuickBarRollsOnLocalService, ACharactersAttackItemRollsTheSheetsAttackWithTheTokensConditions) {
  auto& roster = gm().container().read(characters::charactersProvider(std::optional<QString>(campaignId())).notifier());
  const characters::Character hero = await(roster.create(
      QStringLiteral("Vell"), rules::CharacterBuild::fromJson(base::Json::parse(R"({"items":[{"itemId":"dagger","equipped":true}]})"))));
  const std::string heroId = hero.id().toStdString();
  // The bar is built from the link's view of the character, which learns of a new roster entry
  // only after a while.
  ASSERT_TRUE(waitUntil([&] { return gm().link().character(heroId) != nullptr; }, rollBound));
  const tabletop::TokenModel token =
      placed({.characterId = heroId, .conditions = std::vector<tabletop::TokenCondition>{tabletop::TokenCondition("poisoned")}});

  std::unique_ptr<QWidget> bar = barOf(gm(), token);
  // The factory returns a plain QWidget; the cast shows that a token with a character id got the
  // character's kind of bar.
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
  // The poisoned token turns the attack into two dice with the lowest kept. Only the start is
  // compared, which leaves the sheet's attack bonus open.
  EXPECT_TRUE(roll.expression().starts_with("2d20kl1")) << "poisoned: " << roll.expression();
  EXPECT_FALSE(roll.label()->damage().empty()) << "its damage options travel with it";
}

// The same monster attack under two sets of rules: the GM's roll takes its disadvantage from the
// token's condition, the player's roll its advantage from the settings under that player's key.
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
  // Two dice, the lowest kept, plus 4: dice of 6 and 17 give 6 + 4 = 10.
  EXPECT_EQ(poisoned.expression(), "2d20kl1+4");
  EXPECT_EQ(poisoned.label()->characterName(), "Snik");
  EXPECT_EQ(poisoned.label()->damage().size(), 1u);

  // A goblin the player runs: its rolls follow the player's own settings, kept under "player:<token id>".
  const tabletop::TokenModel mine =
      placed({.name = "Grub", .ownerIds = std::vector<std::string>{"dev-player"}, .monsterId = std::string("goblin")});
  // The player may use the stat block only once the player's own link agrees, so the wait asks
  // that link about that table's copy of the token.
  ASSERT_TRUE(waitUntil([&] { return player().link().runsStatBlock(*player().game().scene().value()->tokens().find(mine.id())); },
                        rollBound));
  player().container()
      .read(statBlockRollSettingsProvider(playerRollsKey(QString::fromStdString(mine.id()))).notifier())
      .setMode(rules::RollMode::advantage);
  std::unique_ptr<QWidget> own = barOf(player(), *player().game().scene().value()->tokens().find(mine.id()));
  auto* ownBar = qobject_cast<MonsterQuickBar*>(own.get());
  ASSERT_NE(ownBar, nullptr);
  // The player has no condition on Grub, so the advantage set above is the only thing that can
  // change the dice.
  itemOf(ownBar->groups(), QStringLiteral("Scimitar"))->onUse();
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::optional<protocol::DiceRoll> roll = rolled(player(), "Scimitar");
        // Snik's roll has the title "Scimitar" too and may already be in this history, so the
        // roller's name tells the new roll from the old one.
        return roll && roll->label()->characterName() == "Grub";
      },
      rollBound));
  // Here the highest is kept: dice of 6 and 17 would give 17 + 4 = 21.
  EXPECT_EQ(rolled(player(), "Scimitar")->expression(), "2d20kh1+4");
  EXPECT_EQ(player().container().read(statBlockRollSettingsProvider(playerRollsKey(QString::fromStdString(mine.id())))).mode(),
            rules::RollMode::normal)
      << "a one-shot advantage goes back to normal";
}

}  // namespace
}  // namespace app
