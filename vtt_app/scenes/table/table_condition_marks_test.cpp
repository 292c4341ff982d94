#include "vtt_app/scenes/table/table_condition_marks.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using tabletop::SceneLayer;
using tabletop::TokenCondition;
using tabletop::TokenModel;

TokenModel markToken(const std::string& id, SceneLayer layer, std::vector<TokenCondition> conditions = {},
                     std::string character = "c-hero") {
  return TokenModel(id, id, {0, 0},
                    {.layer = layer, .characterId = std::move(character), .conditions = std::move(conditions)});
}

class TableConditionMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.showCharacters({Character{.id = "c-hero", .ownerId = "u1", .name = "Hero"},
                         Character{.id = "c-other", .ownerId = "u2", .name = "Other"}});
    game.vision().characterOwner = [this](const std::string& id) { return link.ownerOf(id); };
    game.tokenInteraction().owns = [this](const std::string& id) { return link.owns(id); };
    game.onCommitTokens = [this](const tabletop::TokenCommit& commit) { commits.push_back(commit); };
  }

  void show(std::vector<TokenModel> tokens) {
    store->set(tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {},
                                    {.tokens = std::move(tokens)}));
  }

  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(std::nullopt);
  TabletopGame game{TabletopGameOptions{.gm = false, .scene = store, .userId = "u1"}};
  CampaignTokenLink link{{.isGm = false, .ownUserId = "u1"}};
  TableConditionMarks marks{game, link};
  std::vector<tabletop::TokenCommit> commits;
};

TEST_F(TableConditionMarksTest, TokenOfPrefersTheSelectedMovableTokenOnTheTokenLayer) {
  EXPECT_EQ(marks.tokenOf("c-hero"), std::nullopt) << "no scene";
  show({markToken("map", SceneLayer::map), markToken("t1", SceneLayer::token), markToken("t2", SceneLayer::token)});
  EXPECT_EQ(marks.tokenOf("c-hero"), "t1");
  game.toolContext().selection.set(tabletop::Selection::only("t2"));
  EXPECT_EQ(marks.tokenOf("c-hero"), "t2");

  show({markToken("map", SceneLayer::map)});
  EXPECT_EQ(marks.tokenOf("c-hero"), std::nullopt) << "a map-layer token only";
  show({markToken("theirs", SceneLayer::token, {}, "c-other")});
  EXPECT_EQ(marks.tokenOf("c-other"), std::nullopt) << "a token the player may not move";
}

TEST_F(TableConditionMarksTest, ClearTakesTheKeyOffEveryMovableTokenAsOneEditEach) {
  const TokenCondition prone("prone");
  const TokenCondition tired("exhaustion", 2);
  show({markToken("t1", SceneLayer::token, {prone, tired, prone}), markToken("t2", SceneLayer::map, {prone}),
        markToken("t3", SceneLayer::token, {tired}), markToken("t4", SceneLayer::token, {prone}, "c-other")});
  marks.clear("c-hero", "prone");
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].changes()[0].after()->conditions(), std::vector<TokenCondition>{tired});
  EXPECT_EQ(commits[1].changes()[0].id(), "t2");
  EXPECT_TRUE(commits[1].changes()[0].after()->conditions().empty());

  marks.mark("t3", {tired});
  marks.mark("t4", {});
  marks.mark("gone", {});
  EXPECT_EQ(commits.size(), 2u) << "unchanged, not movable or missing: no edit";
}

TEST_F(TableConditionMarksTest, ReadsOfATokenThatLeftTheSceneAreEmpty) {
  show({TokenModel("t1", "Hero", {0, 0}, {.conditions = {TokenCondition("prone")}, .dead = true})});
  EXPECT_TRUE(marks.deadOf("t1"));
  EXPECT_EQ(marks.conditionsOf("t1").size(), 1u);
  int told = 0;
  const platform::Subscription listening = marks.listen([&] { ++told; });
  show({});
  EXPECT_FALSE(marks.deadOf("t1"));
  EXPECT_TRUE(marks.conditionsOf("t1").empty());
  link.showWaiting({"c-hero"});
  EXPECT_EQ(told, 2) << "scene and link changes both reach the listeners";
}

}  // namespace
}  // namespace app
