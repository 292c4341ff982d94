/*
 * Drives TableCharacters in memory, over a scene store, game, token link and floating panels that
 * the fixture builds for a player or for the GM. A test replaces the whole scene with show(),
 * calls the open, toggle and dock methods, and reads back what the dock and the floating list
 * hold. Effects are expected as soon as each call returns, so nothing waits. Notices and committed
 * hit points are gathered in fixture lists. The controller starts listening only after the link
 * has its characters and library, and is disposed before the panels it works with.
 */
#include "vtt_app/scenes/table_characters.h"

#include <gtest/gtest.h>

#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using rules::ContentKind;
using rules::walk_fixtures::buildOf;
using rules::walk_fixtures::entryOf;
using tabletop::FloatingKind;
using tabletop::TokenCondition;
using tabletop::TokenModel;

// The wolf has art and 11 hit points while the rat has no image, so tests can tell an entry's
// values from missing ones.
rules::ContentLibrary tableCharactersLibrary() {
  return rules::ContentLibrary({
      entryOf(ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","hitPoints":11,"imageId":"wolf-art"})"),
      entryOf(ContentKind::monster, "rat", "Rat", R"({"type":"Beast","hitPoints":1})"),
  });
}

// The companions argument is raw JSON pasted into the build, so it has to be a valid array. Any id
// other than "c-ada" gets the name Bram, "c-other" included; tests tell characters apart by id.
Character tableOwnCharacter(const std::string& id, const std::string& owner = "u1", const std::string& companions = "[]") {
  return Character{.id = id,
                   .ownerId = owner,
                   .name = id == "c-ada" ? "Ada" : "Bram",
                   .build = std::make_shared<const rules::CharacterBuild>(buildOf(R"({"companions":)" + companions + "}"))};
}

// A character's token: its name is its own id, and it has neither owners nor a monster, so it
// can't count as a given creature.
TokenModel tableHeroToken(const std::string& id, const std::string& character, std::vector<TokenCondition> conditions = {},
                     bool dead = false) {
  return TokenModel(id, id, {0, 0}, {.characterId = character, .conditions = std::move(conditions), .dead = dead});
}

// A monster's token, given to the player "u1" by default. An empty owner list leaves it to the GM,
// and {"u2"} gives it to someone else.
TokenModel tableGivenToken(const std::string& id, const std::string& name, const std::string& monster,
                      std::vector<std::string> owners = {"u1"}) {
  return TokenModel(id, name, {0, 0}, {.ownerIds = std::move(owners), .monsterId = monster});
}

class TableCharactersTest : public ::testing::Test {
 protected:
  explicit TableCharactersTest(bool gm = false) : gm(gm) {}

  void SetUp() override {
    // The player "u1" owns Ada, who has the wolf companion "p1", and Bram. The third character
    // belongs to "u2" and shows what must not count as the player's own.
    link.showCharacters({tableOwnCharacter("c-ada", "u1", R"([{"id":"p1","monsterId":"wolf"}])"), tableOwnCharacter("c-bram"),
                         tableOwnCharacter("c-other", "u2")});
    link.useLibrary(tableCharactersLibrary());
    game.tokenInteraction().owns = [this](const std::string& id) { return link.owns(id); };
    game.onCommitTokens = [this](const tabletop::TokenCommit& commit) {
      for (const tabletop::TokenChange& change : commit.changes()) {
        // Deleted tokens have no after value and are skipped, so hpSet holds one entry for each
        // token that a commit leaves in the scene.
        if (change.after()) hpSet.push_back(change.after()->currentHp());
      }
    };
    characters.listen();
  }

  // The controller goes first, as it works with the eyes and the floating panels. One test has
  // already disposed it by then, so dispose() must bear a second call.
  void TearDown() override {
    characters.dispose();
    eyes.dispose();
    floating.dispose();
  }

  // Replaces the scene under the same id "s1". A token left out of the list is therefore a deleted
  // token to whoever compares it with the scene before.
  void show(std::vector<TokenModel> tokens) {
    store->set(tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {},
                                    {.tokens = std::move(tokens)}));
  }

  // Has to stay the first member: the initialisers of the game, the link, the eyes and the
  // controller below all read it.
  bool gm;
  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(std::nullopt);
  TabletopGame game{TabletopGameOptions{.gm = gm, .scene = store, .userId = gm ? "gm" : "u1"}};
  CampaignTokenLink link{{.isGm = gm, .ownUserId = gm ? "gm" : "u1"}};
  FloatingPanels floating{game.settings()};
  ClosedEyes eyes{QStringLiteral("camp"), game.settings(), gm ? "gm" : "u1"};
  // Set by hand in the tests. Switching tools in the game does not change it, so a test that
  // closes the drawer must also clear this flag.
  bool drawer = false;
  std::vector<QString> notices;
  std::vector<std::optional<std::int64_t>> hpSet;
  // Declared last, so that it is built after everything its host names and its callbacks write to,
  // and destroyed before them.
  TableCharacters characters{TableCharactersHost{.game = game,
                                                 .link = link,
                                                 .floating = floating,
                                                 .closedEyes = eyes,
                                                 .userId = gm ? "gm" : "u1",
                                                 .drawerOpen = [this] { return drawer; },
                                                 .notice = [this](const QString& text) { notices.push_back(text); }}};
};

// The same fixture seen by the GM: the user is "gm", who owns none of the three characters.
class GmTableCharactersTest : public TableCharactersTest {
 protected:
  GmTableCharactersTest() : TableCharactersTest(true) {}
};

TEST_F(TableCharactersTest, DockingOneFloatingSheetMakesLaterSheetsOpenDockedAndTheDockedOneStaysDocked) {
  characters.openSheet("c-ada");
  EXPECT_EQ(characters.dockedSheet(), "c-ada");
  EXPECT_EQ(characters.mySheet(), "c-ada");

  // Popping out does two things: it moves the open sheet to the floating list and makes floating
  // the way later sheets open, which is why Bram's floats next.
  characters.popOutSheet();
  EXPECT_EQ(characters.dockedSheet(), std::nullopt);
  EXPECT_EQ(floating.sheets(), std::vector<QString>{QStringLiteral("c-ada")});
  characters.openSheet("c-bram");
  EXPECT_EQ(floating.sheets(), (std::vector<QString>{QStringLiteral("c-ada"), QStringLiteral("c-bram")}))
      << "popped out: later sheets float";

  // Docking reverses both. Only Ada's sheet leaves the floating list, and Bram's stays where it is
  // although new sheets now open docked.
  characters.dockSheet("c-ada");
  EXPECT_EQ(characters.dockedSheet(), "c-ada");
  EXPECT_FALSE(floating.floats(FloatingKind::sheet));
  characters.openSheet("c-other");
  EXPECT_EQ(characters.dockedSheet(), "c-other") << "docked again: the next sheet opens docked";
  EXPECT_EQ(floating.sheets(), std::vector<QString>{QStringLiteral("c-bram")});
  // Bram was the last own sheet opened through openSheet(). Docking Ada's did not change that, and
  // "c-other" belongs to another player.
  EXPECT_EQ(characters.mySheet(), "c-bram") << "not the player's own character";

  // With floating on again, a sheet that is already docked is not moved by opening it, while
  // Ada's, open nowhere by now, joins the end of the floating list.
  floating.setFloats(FloatingKind::sheet, true);
  characters.openSheet("c-other");
  EXPECT_EQ(characters.dockedSheet(), "c-other") << "the docked character's sheet stays docked";
  EXPECT_EQ(floating.sheets(), std::vector<QString>{QStringLiteral("c-bram")});
  characters.openSheet("c-ada");
  EXPECT_EQ(floating.sheets(), (std::vector<QString>{QStringLiteral("c-bram"), QStringLiteral("c-ada")}));
}

TEST_F(TableCharactersTest, ADrawerHidesTheDockedSheetAndTheRailsPressGivesItBack) {
  game.tools().activate("draw");
  drawer = true;
  // Opening a sheet while a drawer is open also selects the first tool, as the drawer would
  // otherwise cover the sheet just asked for.
  characters.toggleSheet("c-ada");
  EXPECT_EQ(characters.dockedSheet(), "c-ada");
  EXPECT_EQ(game.tools().activeId(), game.tools().tools().front()->id()) << "the drawer gives way";
  drawer = false;
  EXPECT_TRUE(characters.sheetOpen("c-ada"));

  game.tools().activate("draw");
  drawer = true;
  // The sheet is still docked here but does not count as open. toggleSheet() has to go by what is
  // visible; going by dockedSheet() alone, the next press would close a sheet the player cannot
  // see.
  EXPECT_FALSE(characters.sheetOpen("c-ada")) << "behind the drawer";
  characters.toggleSheet("c-ada");
  EXPECT_EQ(characters.dockedSheet(), "c-ada") << "pressed again: the select tool, not a close";
  EXPECT_EQ(game.tools().activeId(), game.tools().tools().front()->id());
  drawer = false;
  characters.toggleSheet("c-ada");
  EXPECT_EQ(characters.dockedSheet(), std::nullopt);
}

TEST_F(TableCharactersTest, ADockedSheetCoversTheCompanionPanelWhichComesBackWhenItCloses) {
  characters.toggleCompanion("c-ada", "p1");
  EXPECT_TRUE(characters.companionOpen("p1"));
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::companion, "p1"}));

  // Opening Bram's sheet drops the companion, so the toggle two lines down opens it anew instead
  // of closing it. Popping the sheet out first leaves the dock free for it.
  characters.openSheet("c-bram");
  characters.popOutSheet();
  characters.toggleCompanion("c-ada", "p1");
  // Unlike openSheet(), dockSheet() only covers the companion: it no longer counts as open but is
  // remembered, and closing the sheet brings it back.
  characters.dockSheet("c-bram");
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::sheet, "c-bram"}));
  EXPECT_FALSE(characters.companionOpen("p1"));
  characters.closeDockedSheet();
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::companion, "p1"}));

  characters.openSheet("c-bram");
  characters.closeDockedSheet();
  EXPECT_EQ(characters.dockPanel(), DockPanelChoice{}) << "opening a sheet let the companion go";
}

TEST_F(TableCharactersTest, MarksGatherEveryTokenOfTheCharacterAndTellOnlyChanges) {
  const TokenCondition prone("prone");
  const TokenCondition tired("exhaustion", 1);
  show({tableHeroToken("t1", "c-ada", {prone}), tableHeroToken("t2", "c-bram", {tired}), tableHeroToken("t3", "c-ada", {tired}, true)});
  // Ada's marks are joined from t1 and t3 in token order, giving prone then exhaustion. One dead
  // token, t3, is enough to make the character dead.
  EXPECT_EQ(characters.marksOf("c-ada"), std::pair(std::vector<TokenCondition>{prone, tired}, true));

  characters.openSheet("c-ada");
  EXPECT_EQ(characters.dockedMarks()->value(), (std::vector<TokenCondition>{prone, tired}));
  EXPECT_TRUE(characters.dockedDead()->value());
  // Asking for a character's marks keeps a pair of live values for it until closeFloatingSheet()
  // lets them go, which the count of 0 further down checks.
  auto [marks, dead] = characters.marksFor("c-bram");
  int told = 0;
  const platform::Subscription a = characters.dockedMarks()->listen([&](const auto&) { ++told; });
  const platform::Subscription b = marks->listen([&](const auto&) { ++told; });
  const platform::Subscription c = dead->listen([&](bool) { ++told; });

  // A move changes no marks: nobody hears of it.
  show({tableHeroToken("t1", "c-ada", {prone}), tableHeroToken("t2", "c-bram", {tired}),
        tableHeroToken("t3", "c-ada", {tired}, true).copyWith({.position = tabletop::WorldPoint(50, 50)})});
  EXPECT_EQ(told, 0);
  // Ada loses t3, so her list shrinks to prone and is told once. Bram's conditions stay the same
  // and only his dead flag changes, which makes two. Ada's dead flag falls back as well, but
  // nothing here listens to it.
  show({tableHeroToken("t1", "c-ada", {prone}), tableHeroToken("t2", "c-bram", {tired}, true)});
  EXPECT_EQ(told, 2) << "Ada's list and Bram's dead flag";
  EXPECT_TRUE(dead->value());

  characters.closeFloatingSheet("c-bram");
  EXPECT_EQ(characters.floatingMarkCount(), 0u);
  characters.closeDockedSheet();
  EXPECT_TRUE(characters.dockedMarks()->value().empty());
}

TEST_F(TableCharactersTest, GivenCreaturesAreNamedByTokenMonsterOrTheCreatureAndSetOnlyOnChange) {
  int told = 0;
  const platform::Subscription counting = characters.given()->listen([&](const auto&) { ++told; });
  // Covers each way to a name: the token's own, then the monster's, then "the creature" when the
  // library does not know the monster. The token owned by "u2" and the character's token are left
  // out.
  show({tableGivenToken("g1", "Fang", "wolf"), tableGivenToken("g2", "", "wolf"), tableGivenToken("g3", "", "unknown"),
        tableGivenToken("g4", "Not mine", "rat", {"u2"}), tableHeroToken("t1", "c-ada")});
  EXPECT_EQ(characters.given()->value(),
            (std::vector<GivenCreature>{{"g1", "wolf-art", "Fang"}, {"g2", "wolf-art", "Wolf"}, {"g3", std::nullopt, "the creature"}}));
  EXPECT_EQ(told, 1);
  // The token owned by "u2" is gone here too. It was never in the list, so its leaving tells
  // nobody either.
  show({tableGivenToken("g1", "Fang", "wolf").copyWith({.position = tabletop::WorldPoint(9, 9)}), tableGivenToken("g2", "", "wolf"),
        tableGivenToken("g3", "", "unknown"), tableHeroToken("t1", "c-ada")});
  EXPECT_EQ(told, 1) << "a move changes no given creature";
  // The player's eyes are the own characters, their companions and the given creatures: Ada with
  // "p1", Bram, and the three tokens. The other player's character is absent.
  EXPECT_EQ(characters.myEyeIds(), (std::set<std::string>{"c-ada", "p1", "c-bram", "g1", "g2", "g3"}));
  // One creature is renamed and another removed in the same scene, yet the list is told once,
  // because it is compared and set as a whole.
  show({tableGivenToken("g1", "", "wolf"), tableGivenToken("g3", "", "unknown")});
  EXPECT_EQ(characters.given()->value(),
            (std::vector<GivenCreature>{{"g1", "wolf-art", "Wolf"}, {"g3", std::nullopt, "the creature"}}))
      << "renamed to nothing: the monster's name";
  EXPECT_EQ(told, 2);
}

TEST_F(TableCharactersTest, TakingBackAGivenCreatureClosesItsPanelWithANoticeAndDeletingItWithout) {
  show({tableGivenToken("g1", "Wolf", "wolf"), tableGivenToken("g2", "Rat", "rat")});
  characters.toggleGiven("g1");
  ASSERT_TRUE(characters.givenOpen("g1"));
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::given, "g1"}));

  // The token is still in the scene but has lost its owner, which is how a taking back is told
  // from a deletion. The other given creature stays in the list.
  show({tableGivenToken("g1", "Wolf", "wolf", {}), tableGivenToken("g2", "Rat", "rat")});
  EXPECT_FALSE(characters.givenOpen("g1"));
  EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("The GM took back Wolf.")});

  characters.toggleGiven("g2");
  ASSERT_TRUE(characters.givenOpen("g2"));
  show({});
  EXPECT_FALSE(characters.givenOpen("g2"));
  EXPECT_EQ(notices.size(), 1u) << "a token that left the scene goes without a word";

  show({tableGivenToken("g1", "Wolf", "wolf", {})});
  EXPECT_EQ(notices.size(), 1u) << "no panel open: nothing to close, no notice";
  characters.toggleGiven("g1");
  EXPECT_EQ(characters.openGiven(), std::nullopt) << "not given: ignored";
}

TEST_F(TableCharactersTest, AReloadedSceneJudgedAfterTheAdaptersKeepsTheGivenPanel) {
  // Stands in for the adapters, which fill a new bare scene as soon as they hear it.
  characters.dispose();
  TableCharacters late{TableCharactersHost{.game = game,
                                           .link = link,
                                           .floating = floating,
                                           .closedEyes = eyes,
                                           .userId = "u1",
                                           .notice = [this](const QString& text) { notices.push_back(text); }}};
  // Subscribed before late.listen(), so that it is first in line for a new scene. It sets a filled
  // scene from inside the telling, and stops there because the filled scene has tokens.
  const platform::Subscription filling = store->listen([this](const std::optional<tabletop::SceneModel>& now) {
    if (now && now->tokens().empty()) show({tableGivenToken("g1", "Wolf", "wolf")});
  });
  late.listen();
  show({tableGivenToken("g1", "Wolf", "wolf")});
  late.toggleGiven("g1");
  // The bare scene has no tokens for a moment. Judged by that moment, the creature would count as
  // deleted and its panel would close without a notice, so the open panel is the check that
  // matters here.
  store->set(tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {}, {}));
  EXPECT_TRUE(late.givenOpen("g1"));
  EXPECT_TRUE(notices.empty());
  late.dispose();
}

TEST_F(TableCharactersTest, HitPointsOfAGivenCreatureStartFromItsMaximumAndOfACompanionAreStoredWhole) {
  show({tableGivenToken("g1", "Wolf", "wolf"), tableGivenToken("g2", "Wolf", "wolf").copyWith({.currentHp = 4, .maxHp = 20})});
  // The first token stores no hit points, so both numbers come from the wolf's entry, 11 of 11.
  // The second has its own 4 and 20, which win over the entry.
  EXPECT_EQ(characters.givenHitPoints(*characters.givenToken("g1")), std::pair(11, 11));
  EXPECT_EQ(characters.givenHitPoints(*characters.givenToken("g2")), std::pair(4, 20));
  // Damage is taken from the full 11, as the token stores no current value, and 8 is committed.
  // Healing 30 from 4 would give 34 and is held at the maximum of 20. An id without a token
  // commits nothing, so two entries remain.
  characters.changeGivenHp("g1", 11, HpChange::damage, 3);
  characters.changeGivenHp("g2", 20, HpChange::heal, 30);
  characters.changeGivenHp("gone", 20, HpChange::heal, 30);
  EXPECT_EQ(hpSet, (std::vector<std::optional<std::int64_t>>{8, 20}));
  EXPECT_EQ(characters.givenToken("gone"), std::nullopt);
}

TEST_F(TableCharactersTest, MySheetTogglesTheOwnCharacterOpenedLastAndFallsBackToTheFirst) {
  // Nothing has been opened yet, so the first of the player's own characters is chosen.
  EXPECT_EQ(characters.myShown()->id, "c-ada");
  characters.openSheet("c-bram");
  characters.closeDockedSheet();
  characters.toggleMySheet();
  EXPECT_EQ(characters.dockedSheet(), "c-bram");
  characters.toggleMySheet();
  EXPECT_EQ(characters.dockedSheet(), std::nullopt);

  // Bram, the sheet opened last, is no longer among the characters, so the remembered id is passed
  // over for the first own one.
  link.showCharacters({tableOwnCharacter("c-ada"), tableOwnCharacter("c-other", "u2")});
  characters.toggleMySheet();
  EXPECT_EQ(characters.dockedSheet(), "c-ada");

  int opened = 0;
  link.showCharacters({});
  // Built over the same link, now without characters. Neither this controller nor the next one
  // calls listen(), so the toggle must read the link at the moment it is pressed.
  TableCharacters none{TableCharactersHost{.game = game, .link = link, .floating = floating, .closedEyes = eyes,
                                           .userId = "u1", .openCharacters = [&] { ++opened; }}};
  none.toggleMySheet();
  EXPECT_EQ(opened, 1) << "no character: the characters page";
  TableCharacters testPlayer{TableCharactersHost{.game = game, .link = link, .floating = floating, .closedEyes = eyes,
                                                 .userId = "u1", .testPlayer = true, .openCharacters = [&] { ++opened; }}};
  testPlayer.toggleMySheet();
  EXPECT_EQ(opened, 1) << "a test player's table opens nothing";
  EXPECT_FALSE(testPlayer.offersCharacters());
}

TEST_F(TableCharactersTest, OnlyCharacterIsThePlayersOneCharacterOnTheScene) {
  // Two tokens of the same character count once, and the token of the other player's character
  // does not count, so Ada is the only one. With Bram on the scene as well there is no single
  // answer.
  show({tableHeroToken("t1", "c-ada"), tableHeroToken("t2", "c-ada"), tableHeroToken("t3", "c-other")});
  EXPECT_EQ(characters.onlyCharacter(), "c-ada");
  show({tableHeroToken("t1", "c-ada"), tableHeroToken("t2", "c-bram")});
  EXPECT_EQ(characters.onlyCharacter(), std::nullopt);
  EXPECT_TRUE(characters.eyes()->value().empty()) << "no dynamic vision: no eyes";
  EXPECT_EQ(characters.railEyes(), std::nullopt);
}

TEST_F(GmTableCharactersTest, TheDockShowsTheSelectedMonsterUnlessASheetIsDockedOrItFloatsOrWasDismissed) {
  show({tableGivenToken("m1", "Goblin", "wolf", {}), tableGivenToken("m2", "", "rat", {})});
  EXPECT_TRUE(characters.given()->value().empty()) << "the GM is given nothing";
  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  // Nobody opened this panel: for the GM it follows from the selection, and docking a sheet merely
  // covers it, as the steps after this show.
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::monster, "m1"}));

  characters.openSheet("c-ada");
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::sheet, "c-ada"}));
  characters.closeDockedSheet();
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::monster, "m1"}));

  // The dismissal belongs to the token. Selecting m1 again does not undo it, while selecting m2
  // shows that one's block at once.
  characters.dismissStatBlock("m1");
  EXPECT_EQ(characters.dockPanel(), DockPanelChoice{});
  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  EXPECT_EQ(characters.dockPanel(), DockPanelChoice{}) << "the same token again stays dismissed";
  game.toolContext().selection.set(tabletop::Selection::only("m2"));
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::monster, "m2"}));

  // Once the stat block floats, the dock stops following the selection. A creature from the book
  // still goes to the dock, as the next steps show.
  floating.setFloats(FloatingKind::statBlock, true);
  EXPECT_EQ(characters.dockPanel(), DockPanelChoice{});
  EXPECT_TRUE(characters.floatingStatBlockShown());
  characters.showBookCreature("rat");
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::book, "rat"}));
  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  EXPECT_EQ(characters.bookCreature(), std::nullopt) << "a selection lets the book's creature go";
}

TEST_F(GmTableCharactersTest, ShowingTheMonsterStatBlockLetsTheSheetTheBookAndADismissalGoInOneChange) {
  show({tableGivenToken("m1", "Goblin", "wolf", {}), tableHeroToken("h1", "c-ada")});
  // Sets up all that can stand in the way of the monster's block: a dismissal, a book creature and
  // a docked sheet.
  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  characters.dismissStatBlock("m1");
  characters.showBookCreature("rat");
  characters.openSheet("c-ada");
  ASSERT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::sheet, "c-ada"}));
  int changes = 0;
  const platform::Subscription counting = characters.listenChanges([&] { ++changes; });
  // Listeners must hear of this once. A change for each cleared part would let them see
  // half-cleared states, such as the book's creature after the sheet has gone.
  characters.showMonsterStatBlock();
  EXPECT_EQ(characters.dockPanel(), (DockPanelChoice{DockPanelKind::monster, "m1"}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(characters.dockedSheet(), std::nullopt);
  EXPECT_EQ(characters.bookCreature(), std::nullopt);

  // While the stat block floats, the floating panel shows it again instead.
  floating.setFloats(FloatingKind::statBlock, true);
  // A dismissal hides the floating stat block as well as the docked one, so the call after it has
  // something to bring back.
  characters.dismissStatBlock("m1");
  ASSERT_FALSE(characters.floatingStatBlockShown());
  characters.showMonsterStatBlock();
  EXPECT_TRUE(characters.floatingStatBlockShown());
  EXPECT_EQ(characters.dockPanel(), DockPanelChoice{});
}

}  // namespace
}  // namespace app
