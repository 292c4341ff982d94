/*
 * Runs the controller's token edits on a small scene in memory and checks what is committed, what
 * the scene then holds and what is selected. A call enters through the game's token interaction,
 * and its commit comes back through a callback that records it and applies it to the store, so the
 * next call works on the changed scene. Drawing edits are recorded as text and not applied. Commit
 * counts add up over a whole test, so the order of the calls matters to the expected numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

namespace app {
namespace {

using tabletop::SceneLayer;
using tabletop::SceneModel;
using tabletop::TokenCommit;
using tabletop::TokenCommitKind;
using tabletop::TokenModel;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has both ranges and a source, so it passes the check in `setLit` as well as the one in
// `lightFrom`.
const tabletop::TokenLight editTorch(
    tabletop::TokenLightSettings{.bright = 20, .dim = 20, .source = tabletop::LightSource(
                                                                        tabletop::LightSourceKind::item, "torch")});

// The GM's or the player u1's table of one scene; commits are recorded and applied.
struct EditHand {
  // The `gm` flag also picks the user id: "u1" for a player, which the tests put into `ownerIds`
  // to give that player a token.
  explicit EditHand(std::vector<TokenModel> tokens, bool gm = true, std::vector<tabletop::Drawing> drawings = {})
      : store(std::make_shared<SceneStore>(
            SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
                       {.tokens = std::move(tokens)})
                .copyWith({.drawings = tabletop::DrawingList(std::move(drawings))}))),
        game({.gm = gm, .scene = store, .userId = gm ? "gm" : "u1"}) {
    game.onCommitTokens = [this](const TokenCommit& commit) {
      commits.push_back(commit);
      // Applying the commit lets a test repeat an edit and see that the second call finds nothing
      // to change.
      store->update([&](const SceneModel& s) { return commit.applyTo(s); });
    };
    game.onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { drawingEdits.push_back(edit.toString()); };
  }
  TokenInteractionController& hand() { return game.tokenInteraction(); }
  // Ids are added in the given order, which decides the order of duplicates and, by the last one,
  // the primary token.
  void select(const std::vector<std::string>& ids) {
    tabletop::Selection selection = tabletop::Selection::empty;
    for (const std::string& id : ids) selection = selection.add(id);
    game.toolContext().selection.set(selection);
  }
  // The id must be in the scene, since the result of the search is dereferenced unchecked.
  const TokenModel& token(const std::string& id) const { return *store->value()->tokens().find(id); }

  // Must stay ahead of `game`, which is constructed with this store.
  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  std::vector<TokenCommit> commits;
  std::vector<std::string> drawingEdits;
};

// Everything but the id and the author is fixed, as the author is what tells the two drawings
// apart for a player.
tabletop::Drawing editDrawing(const std::string& id, const std::string& author) {
  return tabletop::Drawing(id, tabletop::DrawingKind::line, {{0, 0}, {10, 10}}, 0xFF000000, 2, author,
                           tabletop::DrawingVisibility::everyone);
}

TEST(TokenEditsTest, DeleteTakesTheGmsTokensAndTheDrawingsTheUserMayEditAsOneCommitEach) {
  struct Case {
    bool gm;
    std::size_t tokenCommits;
    const char* removal;
  };
  // The player owns the selected token and still makes no token commit; of the drawings just their
  // own goes. The GM removes all three items, and the drawings come out in scene order although
  // "d-theirs" was selected first.
  for (const Case& c : {Case{false, 0, "DrawingRemove({d-mine})"}, Case{true, 1, "DrawingRemove({d-mine, d-theirs})"}}) {
    EditHand t({TokenModel("t1", "Wolf", {105, 105}, {.ownerIds = {"u1"}})}, c.gm,
               {editDrawing("d-mine", "u1"), editDrawing("d-theirs", "u2")});
    t.select({"t1", "d-theirs", "d-mine"});
    t.hand().deleteSelection();
    EXPECT_EQ(t.commits.size(), c.tokenCommits) << c.gm;
    if (c.gm) {
      EXPECT_EQ(t.commits[0].kind(), TokenCommitKind::delete_);
    }
    EXPECT_THAT(t.drawingEdits, ElementsAre(c.removal)) << c.gm;
    EXPECT_EQ(t.game.toolContext().selection.value().ids().size(), 3u) << "the selection stays";
  }
  // With a single token selected a player has nothing to delete, so neither callback is reached.
  EditHand none({TokenModel("t1", "Wolf", {105, 105})}, false);
  none.select({"t1"});
  none.hand().deleteSelection();
  EXPECT_TRUE(none.commits.empty() && none.drawingEdits.empty());
}

TEST(TokenEditsTest, DuplicatesLieAboveEverythingOneCellRightWithoutLightOrLinksAndAreSelected) {
  // The ids 1 and 3 are taken to make the local counter step over them, and the unselected roof
  // holds the highest z, so the copies must start at 13 and not at 4 or 10.
  EditHand t({TokenModel("token-1", "Ogre", {105, 105},
                         {.z = 3,
                          .currentHp = 7,
                          .ownerIds = {"u1"},
                          .conditions = {tabletop::TokenCondition("prone")},
                          .light = editTorch,
                          .dead = true,
                          .companion = tabletop::TokenCompanion("c1", "wolf"),
                          .formMonsterId = "bear"}),
              TokenModel("token-3", "Imp", {120, 300}, {.z = 9}), TokenModel("top", "Roof", {700, 700}, {.z = 12})});
  t.select({"token-1", "token-3"});
  t.hand().duplicateSelection();
  ASSERT_EQ(t.commits.size(), 1u);
  const TokenCommit& commit = t.commits[0];
  EXPECT_EQ(commit.kind(), TokenCommitKind::duplicate);
  EXPECT_EQ(commit.sources().at("token-2"), "token-1");
  EXPECT_EQ(commit.sources().at("token-4"), "token-3") << "local ids skip those in use";
  EXPECT_THAT(t.game.toolContext().selection.value().ids(), ElementsAre("token-2", "token-4"));
  EXPECT_EQ(t.game.toolContext().selection.value().primary(), "token-4");
  const TokenModel& ogre = t.token("token-2");
  EXPECT_EQ(ogre.z(), 13);
  EXPECT_EQ(ogre.position(), WorldPoint(175, 105));
  EXPECT_EQ(ogre.currentHp(), 7);
  EXPECT_THAT(ogre.ownerIds(), ElementsAre("u1"));
  EXPECT_EQ(ogre.conditions().size(), 1u);
  // The source has a torch, is dead and has a companion and a form; its copy must have none of
  // them.
  EXPECT_EQ(ogre.light(), tabletop::TokenLight());
  EXPECT_FALSE(ogre.dead() || ogre.companion() || ogre.formMonsterId());
  EXPECT_EQ(t.token("token-4").z(), 14);
  EXPECT_EQ(t.token("token-4").position(), WorldPoint(175, 315)) << "snapped onto the cell centre";
  // The counter goes on from the copies' "token-4" and does not start again for a new call.
  EXPECT_EQ(t.hand().create({0, 0}, "Bat")->id(), "token-5");
}

TEST(TokenEditsTest, CreateSnapsTokensButLeavesMapAndOverheadPropsWhereDropped) {
  struct Case {
    SceneLayer layer;
    double size;
    WorldPoint landed;
  };
  // With cells of 70 the point (123, 131) lies in the cell from 70 to 140 both ways, centre (105,
  // 105), where a token of size 1 lands. A size of 2 needs a grid crossing as its centre, and the
  // nearest is (140, 140). The two props keep the point as it is.
  const Case cases[] = {{SceneLayer::token, 2, {140, 140}},
                        {SceneLayer::token, 1, {105, 105}},
                        {SceneLayer::map, 2, {123, 131}},
                        {SceneLayer::overhead, 1, {123, 131}}};
  for (const Case& c : cases) {
    EditHand t({TokenModel("old", "Old", {0, 0}, {.z = 4})});
    const std::optional<TokenModel> made =
        t.hand().create({123, 131}, "Bear", {.ac = 11, .height = c.size, .hp = 34, .layer = c.layer, .width = c.size});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->position(), c.landed) << name(c.layer) << " " << c.size;
    // One above the old token's 4.
    EXPECT_EQ(made->z(), 5);
    EXPECT_EQ(made->currentHp(), 34);
    EXPECT_EQ(made->maxHp(), 34);
    ASSERT_EQ(t.commits.size(), 1u);
    EXPECT_EQ(t.commits[0].kind(), TokenCommitKind::create);
    EXPECT_THAT(t.game.toolContext().selection.value().ids(), ElementsAre(made->id()));
  }
  // A player gets no token back and leaves no commit behind.
  EditHand player({}, false);
  EXPECT_FALSE(player.hand().create({0, 0}, "Bear"));
  EXPECT_TRUE(player.commits.empty());
}

TEST(TokenEditsTest, HitPointsAreTheGmsOrTheirsToWhomAMonsterIsGiven) {
  // Both tokens belong to u1; what separates them is that the hero has a character and the wolf a
  // monster id.
  const std::vector<TokenModel> tokens{
      TokenModel("hero", "Hero", {0, 0}, {.characterId = "c-hero", .currentHp = 5, .ownerIds = {"u1"}}),
      TokenModel("given", "Wolf", {0, 0}, {.currentHp = 5, .ownerIds = {"u1"}, .monsterId = "wolf"})};
  EditHand player(tokens, false);
  player.hand().setHp("hero", 2);
  EXPECT_TRUE(player.commits.empty()) << "a character's own hit points live on its sheet";
  player.hand().setHp("given", 2);
  player.hand().setHp("given", 2);
  ASSERT_EQ(player.commits.size(), 1u) << "the same value again changes nothing";
  EXPECT_EQ(player.token("given").currentHp(), 2);
  // The GM starts from the same unchanged tokens and may even clear a character's hit points.
  EditHand gm(tokens);
  gm.hand().setHp("hero", std::nullopt);
  ASSERT_EQ(gm.commits.size(), 1u);
  EXPECT_EQ(gm.commits[0].kind(), TokenCommitKind::edit);
  EXPECT_EQ(gm.token("hero").currentHp(), std::nullopt);
}

TEST(TokenEditsTest, MultiTokenEditsSkipWhatAlreadyHoldsAndWhatTheRuleLeavesOut) {
  // Each token but the goblin is left out for its own reason: "given" has an owner, "hero" a
  // character and "hidden" the value already, while "gone" is not in the scene at all.
  EditHand t({TokenModel("goblin", "Goblin", {0, 0}, {.imageAssetId = "img"}),
              TokenModel("given", "Wolf", {0, 0}, {.ownerIds = {"u1"}}),
              TokenModel("hero", "Hero", {0, 0}, {.imageAssetId = "img", .characterId = "c-hero"}),
              TokenModel("hidden", "Ghost", {0, 0}, {.hpVisibility = tabletop::HpVisibility::hidden})});
  t.hand().setHpVisibility({"goblin", "given", "hero", "hidden", "gone"}, tabletop::HpVisibility::hidden);
  ASSERT_EQ(t.commits.size(), 1u);
  ASSERT_EQ(t.commits[0].changes().size(), 1u) << "only the monster without owners or character";
  EXPECT_EQ(t.commits[0].changes()[0].id(), "goblin");
  // The hero counts this time, because this edit has no exception for owners or characters.
  // Repeating it finds both tokens already changed and the count stays at two.
  t.hand().setVisibility({"goblin", "hero"}, tabletop::TokenVisibility::gmOnly);
  EXPECT_EQ(t.commits.back().changes().size(), 2u);
  t.hand().setVisibility({"goblin", "hero"}, tabletop::TokenVisibility::gmOnly);
  EXPECT_EQ(t.commits.size(), 2u);

  t.select({"goblin", "hero"});
  t.hand().setSelectionImage("img");
  EXPECT_EQ(t.commits.size(), 2u) << "they have that image already";
  t.hand().setSelectionImage(std::nullopt);
  ASSERT_EQ(t.commits.size(), 3u);
  EXPECT_EQ(t.commits.back().changes().size(), 2u);
  EXPECT_EQ(t.token("hero").imageAssetId(), std::nullopt);

  // The goblin would change under each of these three calls if the GM made them, so the empty list
  // comes from the role alone.
  EditHand player({TokenModel("goblin", "Goblin", {0, 0})}, false);
  player.hand().setVisibility({"goblin"}, tabletop::TokenVisibility::gmOnly);
  player.hand().setHpVisibility({"goblin"}, tabletop::HpVisibility::exact);
  player.select({"goblin"});
  player.hand().setSelectionImage("img");
  EXPECT_TRUE(player.commits.empty());
}

TEST(TokenEditsTest, LightsAndConditionsFollowWhoMayMoveTheToken) {
  // The three tokens cover the cases: owned with a light, owned without one, and not owned.
  EditHand player({TokenModel("mine", "Hero", {0, 0}, {.ownerIds = {"u1"}, .light = editTorch}),
                   TokenModel("dark", "Imp", {0, 0}, {.ownerIds = {"u1"}}), TokenModel("wolf", "Wolf", {0, 0})},
                  false);
  TokenInteractionController& hand = player.hand();
  hand.setLit("dark", false);
  EXPECT_TRUE(player.commits.empty()) << "a token without a light has nothing to douse";
  hand.setLit("mine", false);
  EXPECT_FALSE(player.token("mine").light().lit());
  // Its ranges are fine and the token is the player's, so the missing source is the reason for the
  // refusal. The one commit counted is the dousing before.
  hand.lightFrom("dark", tabletop::TokenLight(tabletop::TokenLightSettings{.bright = 20, .dim = 20}));
  EXPECT_EQ(player.commits.size(), 1u) << "a light without a source is not lit from a sheet";
  hand.lightFrom("dark", editTorch);
  EXPECT_EQ(player.token("dark").light(), editTorch);
  // The wolf fails because the player may not move it; the other two calls are kept for the GM
  // even on the player's own token.
  hand.lightFrom("wolf", editTorch);
  hand.setLight("mine", tabletop::TokenLight());
  hand.edit(player.token("mine").copyWith({.name = "Renamed"}));
  EXPECT_EQ(player.commits.size(), 2u) << "not theirs, or the GM's own edits";
  // Of these three calls one commits: the wolf is not theirs, and the second "prone" equals the
  // list already set. Dousing, lighting and marking make the three commits.
  hand.markConditions("mine", {tabletop::TokenCondition("prone")});
  hand.markConditions("wolf", {tabletop::TokenCondition("prone")});
  hand.markConditions("mine", {tabletop::TokenCondition("prone")});
  ASSERT_EQ(player.commits.size(), 3u);
  EXPECT_EQ(player.token("mine").conditions().size(), 1u);

  // Four calls give two commits, as the unchanged wolf and the unknown token are dropped.
  EditHand gm({TokenModel("wolf", "Wolf", {0, 0})});
  gm.hand().setLight("wolf", editTorch);
  gm.hand().edit(gm.token("wolf").copyWith({.name = "Dire wolf"}));
  gm.hand().edit(gm.token("wolf"));
  gm.hand().edit(TokenModel("gone", "Gone", {0, 0}));
  ASSERT_EQ(gm.commits.size(), 2u);
  EXPECT_EQ(gm.token("wolf").name(), "Dire wolf");
}

TEST(TokenEditsTest, AHostIdSourceNamesEveryNewToken) {
  EditHand t({TokenModel("a", "A", {105, 105})});
  int made = 0;
  // The running number shows that creating, duplicating and the game's own command draw on this
  // one source, in call order.
  t.hand().idSource = [&made] { return "uuid-" + std::to_string(++made); };
  EXPECT_EQ(t.hand().create({0, 0}, "Bat")->id(), "uuid-1");
  t.select({"a"});
  t.hand().duplicateSelection();
  EXPECT_THAT(t.game.toolContext().selection.value().ids(), ElementsAre("uuid-2"));
  EXPECT_EQ(t.game.addToken()->id(), "uuid-3") << "the game's add-token command makes tokens the same way";
  // An id that matches no token leaves no sources, so the call returns before it commits.
  EditHand none({});
  none.select({"nothing"});
  none.hand().duplicateSelection();
  EXPECT_THAT(none.commits, IsEmpty());
}

}  // namespace
}  // namespace app
