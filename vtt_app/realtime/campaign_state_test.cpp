/*
 * Checks the campaign state as an immutable value: reading a snapshot or applying an edit gives a
 * state, and the one it started from stays as it was. Two comparisons carry the tests. `==`
 * compares contents, while `isSameAs` asks whether two states or lists are the same shared object,
 * which shows that an edit changed nothing or left other parts uncopied. Small helpers build valid
 * parts that a test can tell apart by id, and the tests go from the empty state through snapshots
 * to edits and equality.
 */
#include "vtt_app/realtime/campaign_state.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"

namespace app {
namespace {

using base::Json;
using tabletop::WorldPoint;
using tabletop::WorldRect;

tabletop::FogRegion region(const std::string& id) {
  return tabletop::FogRegion(id, tabletop::FogOperation::reveal, tabletop::FogRect(WorldRect::fromLTRB(0, 0, 10, 10)));
}

// A vertical wall from (x, 0) to (x, 100). `x` lets two walls share an id and still differ, as
// `wall("w1")` and `wall("w1", 50)` do.
tabletop::Wall wall(const std::string& id, double x = 0) { return tabletop::Wall(id, {x, 0}, {x, 100}); }

tabletop::PlacedLight light(const std::string& id) { return tabletop::PlacedLight(id, {10, 10}, 20, 40); }

tabletop::Drawing drawing(const std::string& id) {
  return tabletop::Drawing(id, tabletop::DrawingKind::line, {{0, 0}, {10, 10}}, 0xff000000, 2, std::nullopt,
                           tabletop::DrawingVisibility::everyone);
}

Json encounterJson(const std::string& id, int round = 1) {
  return Json{{"id", id},
              {"sceneId", "s1"},
              {"round", round},
              {"started", true},
              {"activeEntryId", "c1"},
              {"entries", Json::array({Json{{"id", "c1"}, {"tokenId", "t1"}, {"name", "Goblin"}, {"initiative", 12}}})}};
}

Json blockJson(const std::string& id) {
  return Json{{"id", id},         {"type", "TEXT"}, {"body", Json::object()}, {"chapterTitle", "One"},
              {"sectionTitle", "Gate"}, {"path", Json::array({0, 1})}};
}

// The title can be set apart from the asset id, so two pictures may show the same asset and still
// be unequal.
Json tableJson(const std::string& assetId, const std::string& title = "") {
  return Json{{"source", {{"kind", "HANDOUT"}, {"id", "h1"}}}, {"assetId", assetId}, {"title", title}};
}

// A scene that was never mentioned reads as defaults and is no error. Walls, lights and drawings
// still give a list that can be dereferenced, while a missing encounter is a null pointer that
// callers have to check.
TEST(CampaignState, EmptyStateReadsDefaultsForEveryScene) {
  const CampaignState state;
  EXPECT_FALSE(state.loaded());
  EXPECT_TRUE(state.tokensOn("s1").empty());
  EXPECT_EQ(state.fogOn("s1"), tabletop::FogModel::none());
  EXPECT_TRUE(state.drawingsOn("s1")->empty());
  EXPECT_EQ(state.encounterOn("s1"), nullptr);
  EXPECT_TRUE(state.wallsOn("s1")->empty());
  EXPECT_TRUE(state.lightsOn("s1")->empty());
  const tabletop::SceneVision vision = state.visionOn("s1");
  EXPECT_EQ(vision.mode(), tabletop::VisionMode::manual);
  EXPECT_FALSE(vision.partyVision());
  EXPECT_EQ(vision.light(), tabletop::SceneLight::bright);
  EXPECT_FALSE(vision.exploration());
  EXPECT_EQ(state.exploredOn("s1"), tabletop::ExploredMap::none());
  EXPECT_TRUE(state.mapViews().empty());
  EXPECT_EQ(state.book(), RevealedBook());
  EXPECT_TRUE(state.handouts().empty());
  EXPECT_FALSE(state.onTable().has_value());
}

TEST(CampaignState, EmptySnapshotsAreEqualAndDifferFromTheEmptyStateOnlyByLoaded) {
  const CampaignState a = CampaignState::fromSnapshot(Json::object());
  const CampaignState b = CampaignState::fromSnapshot(Json::object());
  EXPECT_TRUE(a.loaded());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(std::hash<CampaignState>{}(a), std::hash<CampaignState>{}(b));
  // Both sides are empty and differ only in `loaded`, so equality has to include it. Otherwise the
  // arrival of an empty campaign would look like no change.
  EXPECT_FALSE(a == CampaignState());
  EXPECT_THROW(CampaignState::fromSnapshot(Json::array()), base::TypeError);
}

TEST(CampaignState, SnapshotReadsCampaignWideValuesAndEncounters) {
  const Json payload{{"encounters", {{"s1", encounterJson("e1")}}},
                     {"book", {{"revealed", Json::array({"b1"})}, {"blocks", Json::array({blockJson("b1")})}}},
                     {"handouts", Json::array({Json{{"id", "h1"}, {"title", "Map"}, {"body", ""}}})},
                     {"table", tableJson("a1", "Gate")}};
  const CampaignState state = CampaignState::fromSnapshot(payload);
  ASSERT_NE(state.encounterOn("s1"), nullptr);
  EXPECT_EQ(state.encounterOn("s1")->round(), 1);
  EXPECT_EQ(state.encounterOn("s1")->entries().at(0).name(), "Goblin");
  EXPECT_EQ(state.encounterOn("s2"), nullptr);
  EXPECT_TRUE(state.book().isRevealed("b1"));
  EXPECT_EQ(state.book().blocks().at("b1").sectionTitle(), "Gate");
  ASSERT_EQ(state.handouts().size(), 1u);
  EXPECT_EQ(state.handouts().list()[0].title(), "Map");
  ASSERT_TRUE(state.onTable().has_value());
  EXPECT_EQ(state.onTable()->assetId(), "a1");
  // Reading the payload twice gives separate objects, so equality has to reach into the encounter,
  // the book, the handouts and the picture.
  EXPECT_TRUE(state == CampaignState::fromSnapshot(payload));
}

TEST(CampaignState, SnapshotIsLenientOnlyWhereTheRecordsAre) {
  // A book that is no object and an unreadable picture read as nothing.
  const CampaignState lenient =
      CampaignState::fromSnapshot(Json{{"book", "nope"}, {"table", {{"assetId", 3}}}, {"handouts", nullptr}});
  // The leniency is narrow. A "book" that is a string reads as an empty book, but a book object
  // whose "revealed" is 3 throws below. In the same way null "handouts" read as none, while an
  // object in their place throws.
  EXPECT_EQ(lenient.book(), RevealedBook());
  EXPECT_FALSE(lenient.onTable().has_value());
  EXPECT_TRUE(lenient.handouts().empty());
  // Everything else of the wrong shape is an error of the reader.
  for (const Json& payload : {Json{{"encounters", Json::array()}}, Json{{"encounters", {{"s1", 3}}}},
                              Json{{"encounters", {{"s1", {{"id", "e1"}}}}}}, Json{{"handouts", Json::object()}},
                              Json{{"book", {{"revealed", 3}}}}}) {
    EXPECT_THROW(CampaignState::fromSnapshot(payload), base::TypeError) << payload.dump();
  }
}

TEST(CampaignState, SceneEditsChangeOneSceneAndShareTheRest) {
  const CampaignState empty = CampaignState::fromSnapshot(Json::object());
  const CampaignState one = empty.applyWall("s1", tabletop::WallAdd({wall("w1")}));
  const CampaignState two = one.applyWall("s2", tabletop::WallAdd({wall("w2")}));
  ASSERT_EQ(two.wallsOn("s1")->size(), 1u);
  ASSERT_EQ(two.wallsOn("s2")->size(), 1u);
  // An edit of s2 must pass on the very list that s1 had. An equal copy would satisfy `==` but
  // fail here.
  EXPECT_TRUE(two.wallsOn("s1").isSameAs(one.wallsOn("s1")));
  EXPECT_TRUE(two.fog().empty());
  EXPECT_FALSE(two == one);

  const CampaignState lit = two.applyLight("s1", tabletop::LightAdd({light("l1")}));
  EXPECT_EQ(lit.lightsOn("s1")->at(0).id(), "l1");
  EXPECT_TRUE(lit.wallsOn("s1").isSameAs(two.wallsOn("s1")));
  const CampaignState drawn = lit.applyDrawing("s1", tabletop::DrawingAdd({drawing("d1")}));
  EXPECT_EQ(drawn.drawingsOn("s1")->size(), 1u);
  const CampaignState fogged = drawn.applyFog("s1", tabletop::FogAdd({region("f1")}));
  EXPECT_EQ(fogged.fogOn("s1").regions().size(), 1u);
  // The flag and the regions are independent: turning the fog on keeps region f1.
  const CampaignState enabled = fogged.applyFog("s1", tabletop::FogEnable(true));
  EXPECT_TRUE(enabled.fogOn("s1").enabled());
  EXPECT_EQ(enabled.fogOn("s1").regions().size(), 1u);
  // Clearing works the other way round, removing the regions and leaving the fog enabled.
  EXPECT_TRUE(enabled.applyFog("s1", tabletop::FogClear()).fogOn("s1").enabled());
}

TEST(CampaignState, EditsThatChangeNothingReturnTheSameState) {
  // Scene s1 holds one wall, one light, one drawing and enabled fog without regions. Scene s2
  // holds nothing, so its cases also show that an edit without effect adds no empty entry for a
  // scene.
  const CampaignState state = CampaignState::fromSnapshot(Json::object())
                                  .applyWall("s1", tabletop::WallAdd({wall("w1")}))
                                  .applyLight("s1", tabletop::LightAdd({light("l1")}))
                                  .applyDrawing("s1", tabletop::DrawingAdd({drawing("d1")}))
                                  .applyFog("s1", tabletop::FogEnable(true));
  // Adding w1 at x = 50 does not move the wall that stands at x = 0: an add with a known id is
  // ignored, not taken as an update.
  const std::vector<std::pair<const char*, CampaignState>> cases = {
      {"fog clear without regions", state.applyFog("s1", tabletop::FogClear())},
      {"fog clear on a scene without fog", state.applyFog("s2", tabletop::FogClear())},
      {"fog enable as it is", state.applyFog("s1", tabletop::FogEnable(true))},
      {"fog removal of unknown ids", state.applyFog("s1", tabletop::FogRemove({"nope"}))},
      {"wall removal of unknown ids", state.applyWall("s1", tabletop::WallRemove({"nope"}))},
      {"wall update as it is", state.applyWall("s1", tabletop::WallUpdate({wall("w1")}))},
      {"wall update of an unknown id", state.applyWall("s1", tabletop::WallUpdate({wall("w9")}))},
      {"wall add of a known id", state.applyWall("s1", tabletop::WallAdd({wall("w1", 50)}))},
      {"light removal on another scene", state.applyLight("s2", tabletop::LightRemove({"l1"}))},
      {"drawing clear on an empty scene", state.applyDrawing("s2", tabletop::DrawingClear())},
      {"drawing removal of unknown ids", state.applyDrawing("s1", tabletop::DrawingRemove({"nope"}))},
      {"vision as it is", state.applyVision("s2", tabletop::SceneVision())},
      {"book as it is", state.applyBook(RevealedBook())},
      {"handouts as they are", state.applyHandouts(ShownHandouts())},
      {"no picture as before", state.applyOnTable(std::nullopt)},
  };
  // Asks for the same object and not just an equal one, so a caller can tell "no change" without
  // comparing contents.
  for (const auto& [name, after] : cases) EXPECT_TRUE(after.isSameAs(state)) << name;
}

TEST(CampaignState, VisionBookHandoutsAndPictureReplaceUnlessEqual) {
  const CampaignState state = CampaignState::fromSnapshot(Json::object());
  const tabletop::SceneVision dynamic = tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic});
  const CampaignState seen = state.applyVision("s1", dynamic);
  EXPECT_EQ(seen.visionOn("s1"), dynamic);
  EXPECT_TRUE(seen.applyVision("s1", dynamic).isSameAs(seen));

  const RevealedBook book = RevealedBook::fromSnapshot(Json{{"revealed", Json::array({"b1"})}});
  const CampaignState revealed = state.applyBook(book);
  EXPECT_TRUE(revealed.book().isRevealed("b1"));
  // Read afresh, this book is another object with the same contents, so the check before replacing
  // has to compare by value.
  EXPECT_TRUE(revealed.applyBook(RevealedBook::fromSnapshot(Json{{"revealed", Json::array({"b1"})}})).isSameAs(revealed));

  const ShownHandouts shown({protocol::ShownHandoutDto("h1", "Map", "")});
  const CampaignState showing = state.applyHandouts(shown);
  EXPECT_EQ(showing.handouts(), shown);
  EXPECT_TRUE(showing.applyHandouts(ShownHandouts({protocol::ShownHandoutDto("h1", "Map", "")})).isSameAs(showing));

  const CampaignState pictured = state.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1")));
  ASSERT_TRUE(pictured.onTable().has_value());
  EXPECT_TRUE(pictured.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1"))).isSameAs(pictured));
  // The asset is the same and only the title differs, which is enough to replace the picture.
  const CampaignState retitled = pictured.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1", "New")));
  EXPECT_EQ(retitled.onTable()->title(), "New");
  EXPECT_FALSE(retitled.applyOnTable(std::nullopt).onTable().has_value());
}

TEST(CampaignState, EqualityIsByValueAndHashesAgree) {
  const CampaignState base = CampaignState::fromSnapshot(Json::object());
  const CampaignState a = base.applyWall("s1", tabletop::WallAdd({wall("w1")}));
  const CampaignState b = base.applyWall("s1", tabletop::WallAdd({wall("w1")}));
  // Equal edits of one base were made separately, so the contents match but the objects do not.
  EXPECT_FALSE(a.isSameAs(b));
  EXPECT_TRUE(a == b);
  // Equal states must hash alike, or a hashed container could hold both. The reverse is not asked
  // for, since different states may share a hash.
  EXPECT_EQ(std::hash<CampaignState>{}(a), std::hash<CampaignState>{}(b));
  // Id and list size agree and only x differs, 5 against 0, so comparing ids or sizes would not be
  // enough.
  EXPECT_FALSE(a == base.applyWall("s1", tabletop::WallAdd({wall("w1", 5)})));
  EXPECT_FALSE(a == base.applyWall("s2", tabletop::WallAdd({wall("w1")})));
  // Same sizes, other contents.
  EXPECT_FALSE(a.applyVision("s1", tabletop::SceneVision().copyWith({.partyVision = true})) ==
               a.applyVision("s1", tabletop::SceneVision().copyWith({.exploration = true})));
  // An emptied list is still an entry of its scene.
  EXPECT_FALSE(a.applyWall("s1", tabletop::WallRemove({"w1"})) == base);
}

}  // namespace
}  // namespace app
