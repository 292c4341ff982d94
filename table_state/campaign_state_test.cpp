/*
 * Exercises CampaignState through its public interface: states are built from snapshot JSON,
 * advanced with events or local edits, and compared with what they came from. The small builders
 * at the top make records that differ only in an id and perhaps one value, and campaign() and
 * sceneSnapshot() supply the two larger starting states. Because a state never changes, a test can
 * branch many results from one base without their order mattering. Two comparisons carry different
 * meanings: isSameAs demands shared storage and proves that work was skipped, while == compares by
 * value.
 */
#include "table_state/campaign_state.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "vtt_protocol/adapters/drawing_wire.h"
#include "vtt_protocol/adapters/fog_wire.h"
#include "vtt_protocol/adapters/light_wire.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/vision_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"

namespace table_state {
namespace {

using base::Json;
using tabletop::WorldPoint;
using tabletop::WorldRect;

// Builds equal regions for equal ids, since the operation and the rectangle are fixed; tests that
// tell regions apart do so by id or by count.
tabletop::FogRegion region(const std::string& id) {
  return tabletop::FogRegion(id, tabletop::FogOperation::reveal, tabletop::FogRect(WorldRect::fromLTRB(0, 0, 10, 10)));
}

// A vertical wall from (x, 0) to (x, 100). Passing another x with a known id gives a different
// wall under the same id, which is how the tests see whether the old or the new record won.
tabletop::Wall wall(const std::string& id, double x = 0) { return tabletop::Wall(id, {x, 0}, {x, 100}); }

// Depends on the id alone, so light("l1") built twice is equal by value; the case that updates a
// light to what it already is needs this.
tabletop::PlacedLight light(const std::string& id) { return tabletop::PlacedLight(id, {10, 10}, 20, 40); }

tabletop::Drawing drawing(const std::string& id) {
  return tabletop::Drawing(id, tabletop::DrawingKind::line, {{0, 0}, {10, 10}}, 0xff000000, 2, std::nullopt,
                           tabletop::DrawingVisibility::everyone);
}

// The record names scene s1 whatever scene the event is sent to, and its active entry is its only
// entry. Only the id and the round vary, so a raised round is the smallest change that makes two
// encounters unequal.
Json encounterJson(const std::string& id, int round = 1) {
  return Json{
      {"id", id},
      {"sceneId", "s1"},
      {"round", round},
      {"started", true},
      {"activeEntryId", "c1"},
      {"entries", Json::array({Json{{"id", "c1"}, {"tokenId", "t1"}, {"name", "Goblin"}, {"initiative", 12}}})}};
}

Json blockJson(const std::string& id) {
  return Json{{"id", id},
              {"type", "TEXT"},
              {"body", Json::object()},
              {"chapterTitle", "One"},
              {"sectionTitle", "Gate"},
              {"path", Json::array({0, 1})}};
}

// Carries the source, asset id and title together. A record with the asset id alone is used
// further down as the unreadable picture, so a readable one has to come from here.
Json tableJson(const std::string& assetId, const std::string& title = "") {
  return Json{{"source", {{"kind", "HANDOUT"}, {"id", "h1"}}}, {"assetId", assetId}, {"title", title}};
}

// Tokens sit on the line y = 0 and move along x only, so one number in a test fixes the whole
// position.
tabletop::TokenModel token(const std::string& id, double x = 0, const std::string& name = "Goblin") {
  return tabletop::TokenModel(id, name, {x, 0});
}

// Goes through the wire adapter, so the JSON has the shape the protocol writes. Tests that need a
// broken or partial record start from this and erase or overwrite single keys.
Json tokenJson(const tabletop::TokenModel& t) { return protocol::TokenWire::toDto(t).toJson(); }

// The area is always 10 wide and 10 high: minX 20 gives a span from 20 to 30. Moving minX
// therefore changes the record without making it invalid.
Json areaJson(const std::string& id, double minX = 0, const std::string& name = "Door") {
  return Json{{"id", id}, {"minX", minX}, {"minY", 0}, {"maxX", minX + 10}, {"maxY", 10}, {"name", name}};
}

// These four writers turn table values into wire records, so a test can send a value and then
// compare the state with that same value.
Json wallJson(const tabletop::Wall& w) { return protocol::WallWire::toDto(w).toJson(); }
Json lightJson(const tabletop::PlacedLight& l) { return protocol::LightWire::toDto(l).toJson(); }
Json drawingJson(const tabletop::Drawing& d) { return protocol::DrawingWire::toDto(d).toJson(); }
Json regionJson(const tabletop::FogRegion& r) { return protocol::FogWire::toDto(r).toJson(); }

// Produces the bits text of an explored chunk: exactly ExploredChunk::byteCount bytes of one
// value, compressed with zlib and then base64 encoded. Different fill values give chunks with
// different contents.
std::string chunkBits(std::uint8_t fill) {
  const std::vector<std::uint8_t> bytes(tabletop::ExploredChunk::byteCount, fill);
  // The upper bound for the compressed length. The buffer must have this size before the call,
  // because the real length is known only afterwards.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6);
  // compress2 has overwritten size with the length it really used. Without this cut the unused
  // zero bytes at the end of the buffer would be encoded as part of the chunk.
  out.resize(size);
  return base::base64Encode(out);
}

// Missing and empty are kept apart: std::nullopt means the envelope has no payload, scene id or
// view at all, while Json::object() is one that is present but has no keys. Tests use both, since
// the fold must cope with either.
protocol::Envelope event(const std::string& type, std::optional<Json> payload,
                         std::optional<std::string> sceneId = "s1", std::optional<Json> view = std::nullopt) {
  // Every envelope has sequence number 1, yet tests apply several in a row and expect each to
  // count. The state itself therefore does not drop events by their number.
  return protocol::Envelope({.kind = protocol::MessageKind::event,
                             .type = type,
                             .seq = 1,
                             .sceneId = std::move(sceneId),
                             .payload = std::move(payload),
                             .view = std::move(view)});
}

// Keeps the map's own iteration order, so comparing the result also checks the order of the tokens
// and not just which are present.
std::vector<std::string> ids(const tabletop::TokenMap& tokens) {
  std::vector<std::string> out;
  for (const tabletop::TokenModel& t : tokens) out.push_back(t.id());
  return out;
}

// Joins the id and the whole part of minX, so a2 starting at 20 becomes "a2:20". One comparison
// then covers the order of the list and which version of each record is in it.
std::vector<std::string> areaIds(const std::vector<protocol::SpawnAreaDto>& areas) {
  std::vector<std::string> out;
  for (const protocol::SpawnAreaDto& area : areas) out.push_back(area.id() + ":" + std::to_string(int(area.minX())));
  return out;
}

// Two scenes: s1 with goblin t1 and wolf t2, an encounter and two spawn areas; s2 with one token.
CampaignState campaign() {
  // Keys left out of the payload read as empty collections. Tests count on that for the book, the
  // handouts and the picture, where hiding or taking down something must find nothing to do.
  return CampaignState::fromSnapshot(Json{
      {"tokens",
       {{"s1", Json::array({tokenJson(token("t1")), tokenJson(token("t2", 70, "Wolf"))})},
        {"s2", Json::array({tokenJson(token("t9"))})}}},
      {"encounters", {{"s1", encounterJson("e1")}}},
      {"spawnAreas", {{"s1", Json::array({areaJson("a1"), areaJson("a2", 20)})}}},
  });
}

// Readers must answer for a scene that has no entry, without a snapshot ever having been read. The
// encounter is the one reader that answers with a null pointer, so its callers have to check.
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

// Loading an empty campaign is not the same as not having loaded: both hold nothing, but the flag
// takes part in equality.
TEST(CampaignState, EmptySnapshotsAreEqualAndDifferFromTheEmptyStateOnlyByLoaded) {
  const CampaignState a = CampaignState::fromSnapshot(Json::object());
  const CampaignState b = CampaignState::fromSnapshot(Json::object());
  EXPECT_TRUE(a.loaded());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(std::hash<CampaignState>{}(a), std::hash<CampaignState>{}(b));
  EXPECT_FALSE(a == CampaignState());
  // The payload itself must be an object; even an empty array is refused rather than read as an
  // empty campaign.
  EXPECT_THROW(CampaignState::fromSnapshot(Json::array()), base::TypeError);
}

// The picture arrives under the key "table" and is read through onTable(). The other keys here
// have the names of their accessors.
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
  // The second state is parsed anew and shares nothing with the first, so this holds only through
  // comparison by value.
  EXPECT_TRUE(state == CampaignState::fromSnapshot(payload));
}

// Leniency depends on the level. A book that is a string reads as empty, but a book object whose
// "revealed" is a number throws; handouts that are null read as none, but an object in their place
// throws.
TEST(CampaignState, SnapshotIsLenientOnlyWhereTheRecordsAre) {
  // A book that is no object and an unreadable picture read as nothing.
  const CampaignState lenient =
      CampaignState::fromSnapshot(Json{{"book", "nope"}, {"table", {{"assetId", 3}}}, {"handouts", nullptr}});
  EXPECT_EQ(lenient.book(), RevealedBook());
  EXPECT_FALSE(lenient.onTable().has_value());
  EXPECT_TRUE(lenient.handouts().empty());
  // Everything else of the wrong shape is an error of the reader.
  for (const Json& payload : {Json{{"encounters", Json::array()}}, Json{{"encounters", {{"s1", 3}}}},
                              Json{{"encounters", {{"s1", {{"id", "e1"}}}}}}, Json{{"handouts", Json::object()}},
                              Json{{"book", {{"revealed", 3}}}}}) {
    // Prints the payload on failure, because the loop would otherwise not tell which of the shapes
    // was accepted.
    EXPECT_THROW(CampaignState::fromSnapshot(payload), base::TypeError) << payload.dump();
  }
}

// Each step builds on the state before it, so the test can check both that the edit landed and
// that what it did not touch is still the same storage.
TEST(CampaignState, SceneEditsChangeOneSceneAndShareTheRest) {
  const CampaignState empty = CampaignState::fromSnapshot(Json::object());
  // The scene has no walls entry yet; the edit starts from the empty list and creates the entry.
  const CampaignState one = empty.applyEdit("s1", tabletop::WallAdd({wall("w1")}));
  const CampaignState two = one.applyEdit("s2", tabletop::WallAdd({wall("w2")}));
  ASSERT_EQ(two.wallsOn("s1")->size(), 1u);
  ASSERT_EQ(two.wallsOn("s2")->size(), 1u);
  // Adding to s2 copies the outer map of the walls, but the list of s1 inside it must stay the
  // same object. Adapters that compare by identity would otherwise redo s1 for a change in s2.
  EXPECT_TRUE(two.wallsOn("s1").isSameAs(one.wallsOn("s1")));
  EXPECT_TRUE(two.fog().empty());
  EXPECT_FALSE(two == one);

  const CampaignState lit = two.applyEdit("s1", tabletop::LightAdd({light("l1")}));
  EXPECT_EQ(lit.lightsOn("s1")->at(0).id(), "l1");
  EXPECT_TRUE(lit.wallsOn("s1").isSameAs(two.wallsOn("s1")));
  const CampaignState drawn = lit.applyEdit("s1", tabletop::DrawingAdd({drawing("d1")}));
  EXPECT_EQ(drawn.drawingsOn("s1")->size(), 1u);
  const CampaignState fogged = drawn.applyEdit("s1", tabletop::FogAdd({region("f1")}));
  EXPECT_EQ(fogged.fogOn("s1").regions().size(), 1u);
  const CampaignState enabled = fogged.applyEdit("s1", tabletop::FogEnable(true));
  EXPECT_TRUE(enabled.fogOn("s1").enabled());
  EXPECT_EQ(enabled.fogOn("s1").regions().size(), 1u);
  // Clearing drops the regions but not the switch: fog that was on stays on, now with nothing
  // revealed in it.
  EXPECT_TRUE(enabled.applyEdit("s1", tabletop::FogClear()).fogOn("s1").enabled());
}

// Equal contents are not enough here. The result must share the storage of every collection, so an
// edit that rebuilds an identical list, or adds an empty entry for s2, fails.
TEST(CampaignState, EditsThatChangeNothingReturnTheSameState) {
  const CampaignState state = CampaignState::fromSnapshot(Json::object())
                                  .applyEdit("s1", tabletop::WallAdd({wall("w1")}))
                                  .applyEdit("s1", tabletop::LightAdd({light("l1")}))
                                  .applyEdit("s1", tabletop::DrawingAdd({drawing("d1")}))
                                  .applyEdit("s1", tabletop::FogEnable(true));
  // Adding and updating treat known ids in opposite ways. Adding w1 at x 50 is ignored because w1
  // exists at x 0, and updating w9 is ignored because it does not exist; neither falls back to the
  // other.
  const std::vector<std::pair<const char*, CampaignState>> cases = {
      {"fog clear without regions", state.applyEdit("s1", tabletop::FogClear())},
      {"fog clear on a scene without fog", state.applyEdit("s2", tabletop::FogClear())},
      {"fog enable as it is", state.applyEdit("s1", tabletop::FogEnable(true))},
      {"fog removal of unknown ids", state.applyEdit("s1", tabletop::FogRemove({"nope"}))},
      {"wall removal of unknown ids", state.applyEdit("s1", tabletop::WallRemove({"nope"}))},
      {"wall update as it is", state.applyEdit("s1", tabletop::WallUpdate({wall("w1")}))},
      {"wall update of an unknown id", state.applyEdit("s1", tabletop::WallUpdate({wall("w9")}))},
      {"wall add of a known id", state.applyEdit("s1", tabletop::WallAdd({wall("w1", 50)}))},
      {"light removal on another scene", state.applyEdit("s2", tabletop::LightRemove({"l1"}))},
      {"drawing clear on an empty scene", state.applyEdit("s2", tabletop::DrawingClear())},
      {"drawing removal of unknown ids", state.applyEdit("s1", tabletop::DrawingRemove({"nope"}))},
      {"vision as it is", state.applyVision("s2", tabletop::SceneVision())},
      {"book as it is", state.applyBook(RevealedBook())},
      {"handouts as they are", state.applyHandouts(ShownHandouts())},
      {"no picture as before", state.applyOnTable(std::nullopt)},
  };
  // The label is printed on failure, since the line number alone would not say which case broke.
  for (const auto& [name, after] : cases) EXPECT_TRUE(after.isSameAs(state)) << name;
}

TEST(CampaignState, VisionBookHandoutsAndPictureReplaceUnlessEqual) {
  const CampaignState state = CampaignState::fromSnapshot(Json::object());
  // Starts from the default vision and changes one field, so the result differs from what visionOn
  // gives for a scene without an entry and must be stored.
  const tabletop::SceneVision dynamic = tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic});
  const CampaignState seen = state.applyVision("s1", dynamic);
  EXPECT_EQ(seen.visionOn("s1"), dynamic);
  EXPECT_TRUE(seen.applyVision("s1", dynamic).isSameAs(seen));

  const RevealedBook book = RevealedBook::fromSnapshot(Json{{"revealed", Json::array({"b1"})}});
  const CampaignState revealed = state.applyBook(book);
  EXPECT_TRUE(revealed.book().isRevealed("b1"));
  // The book is parsed a second time, so it is a separate object with equal contents. The
  // comparison has to be by value for the state to be returned as it is.
  EXPECT_TRUE(
      revealed.applyBook(RevealedBook::fromSnapshot(Json{{"revealed", Json::array({"b1"})}})).isSameAs(revealed));

  const ShownHandouts shown({protocol::ShownHandoutDto("h1", "Map", "")});
  const CampaignState showing = state.applyHandouts(shown);
  EXPECT_EQ(showing.handouts(), shown);
  EXPECT_TRUE(showing.applyHandouts(ShownHandouts({protocol::ShownHandoutDto("h1", "Map", "")})).isSameAs(showing));

  const CampaignState pictured = state.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1")));
  ASSERT_TRUE(pictured.onTable().has_value());
  EXPECT_TRUE(pictured.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1"))).isSameAs(pictured));
  // The asset is still a1 and only the title differs, which is enough to count as another picture.
  const CampaignState retitled = pictured.applyOnTable(protocol::OnTableDto::tryParse(tableJson("a1", "New")));
  EXPECT_EQ(retitled.onTable()->title(), "New");
  // Applying no picture is how a shown one is taken down; it counts as a change only while
  // something is on the table.
  EXPECT_FALSE(retitled.applyOnTable(std::nullopt).onTable().has_value());
}

// Walks through what equality has to notice: the value of a wall, the scene it belongs to,
// contents behind equal sizes, and whether a scene has an entry at all.
TEST(CampaignState, EqualityIsByValueAndHashesAgree) {
  const CampaignState base = CampaignState::fromSnapshot(Json::object());
  const CampaignState a = base.applyEdit("s1", tabletop::WallAdd({wall("w1")}));
  const CampaignState b = base.applyEdit("s1", tabletop::WallAdd({wall("w1")}));
  // Both states started from one base but built their wall lists separately, so they are equal
  // without sharing storage. This keeps the next checks from passing through a shortcut on
  // identity.
  EXPECT_FALSE(a.isSameAs(b));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(std::hash<CampaignState>{}(a), std::hash<CampaignState>{}(b));
  EXPECT_FALSE(a == base.applyEdit("s1", tabletop::WallAdd({wall("w1", 5)})));
  // The same wall under another scene id: the sizes of all collections match, so the difference
  // shows only when the keys are compared.
  EXPECT_FALSE(a == base.applyEdit("s2", tabletop::WallAdd({wall("w1")})));
  // Same sizes, other contents.
  EXPECT_FALSE(a.applyVision("s1", tabletop::SceneVision().copyWith({.partyVision = true})) ==
               a.applyVision("s1", tabletop::SceneVision().copyWith({.exploration = true})));
  // An emptied list is still an entry of its scene.
  EXPECT_FALSE(a.applyEdit("s1", tabletop::WallRemove({"w1"})) == base);
}

TEST(CampaignState, SnapshotReadsTokensAndSpawnAreasPerScene) {
  const CampaignState state = campaign();
  EXPECT_EQ(ids(state.tokensOn("s1")), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(state.tokensOn("s1").find("t2")->name(), "Wolf");
  EXPECT_EQ(ids(state.tokensOn("s2")), std::vector<std::string>{"t9"});
  EXPECT_EQ(areaIds(state.spawnAreasOn("s1")), (std::vector<std::string>{"a1:0", "a2:20"}));
  EXPECT_TRUE(state.spawnAreasOn("s2").empty());
  // A repeated id keeps the first record rather than failing the whole snapshot.
  const CampaignState repeated = CampaignState::fromSnapshot(
      Json{{"tokens", {{"s1", Json::array({tokenJson(token("t1")), tokenJson(token("t1", 5, "Other"))})}}}});
  // Both records have the id t1. The first, named Goblin, is kept and the later one named Other is
  // dropped.
  EXPECT_EQ(repeated.tokensOn("s1").find("t1")->name(), "Goblin");
  // Each payload breaks one level: the scene's tokens are not a list, a list element is not a
  // record, or a spawn area lacks its bounds.
  for (const Json& payload : {Json{{"tokens", {{"s1", Json::object()}}}}, Json{{"tokens", {{"s1", Json::array({3})}}}},
                              Json{{"spawnAreas", {{"s1", Json::array({Json{{"id", "a1"}}})}}}}}) {
    EXPECT_THROW(CampaignState::fromSnapshot(payload), base::TypeError) << payload.dump();
  }
}

// One scene with something of every collection, as the service sends it.
Json sceneSnapshot() {
  // Sends w1 twice, at x 0 and again at x 20 after w2, to show which record wins. The map view
  // starts at revision 3 with one tile, and the explored map with the one chunk (0, 0); the event
  // tests count on from these numbers.
  return Json{
      {"fog", {{"s1", {{"enabled", true}, {"regions", Json::array({regionJson(region("f1"))})}}}}},
      {"drawings", {{"s1", Json::array({drawingJson(drawing("d1"))})}}},
      {"walls", {{"s1", Json::array({wallJson(wall("w1")), wallJson(wall("w2", 10)), wallJson(wall("w1", 20))})}}},
      {"sceneVision",
       {{"s1", protocol::VisionWire::toDto(tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic,
                                                                             .light = tabletop::SceneLight::dim}))
                   .toJson()}}},
      {"lights", {{"s1", Json::array({lightJson(light("l1"))})}}},
      {"explored",
       {{"s1", {{"texelSize", 10}, {"chunks", Json::array({{{"cx", 0}, {"cy", 0}, {"bits", chunkBits(1)}}})}}}}},
      {"mapView", {{"s1", {{"assetId", "m1"}, {"rev", 3}, {"tiles", {{"0_0", 3}}}}}}},
  };
}

TEST(CampaignState, SnapshotReadsEverySceneCollection) {
  const CampaignState state = CampaignState::fromSnapshot(sceneSnapshot());
  EXPECT_TRUE(state.fogOn("s1").enabled());
  EXPECT_EQ(state.fogOn("s1").regions().at(0).id(), "f1");
  EXPECT_EQ(state.drawingsOn("s1")->at(0).id(), "d1");
  ASSERT_EQ(state.wallsOn("s1")->size(), 2u);  // the first w1 counts
  // Compares the whole wall, so it proves that the w1 at x 0 was kept and not the one at x 20.
  EXPECT_EQ(state.wallsOn("s1")->at(0), wall("w1"));
  EXPECT_EQ(state.visionOn("s1").mode(), tabletop::VisionMode::dynamic);
  EXPECT_EQ(state.visionOn("s1").light(), tabletop::SceneLight::dim);
  EXPECT_EQ(state.lightsOn("s1")->at(0).id(), "l1");
  EXPECT_EQ(state.exploredOn("s1").texelSize(), 10);
  EXPECT_EQ(state.exploredOn("s1").chunks().size(), 1u);
  EXPECT_EQ(state.mapViews().at("s1").map(), "m1");
  // Explored chunks compare by identity, so two decodings of the same snapshot differ only there.
  Json unexplored = sceneSnapshot();
  // Without the explored key the rest of the snapshot compares by value, and two separate readings
  // must be equal and hash alike.
  unexplored.erase("explored");
  EXPECT_TRUE(CampaignState::fromSnapshot(unexplored) == CampaignState::fromSnapshot(unexplored));
  EXPECT_EQ(std::hash<CampaignState>{}(CampaignState::fromSnapshot(unexplored)),
            std::hash<CampaignState>{}(CampaignState::fromSnapshot(unexplored)));
  EXPECT_FALSE(state == CampaignState::fromSnapshot(unexplored));
  for (const char* key : {"fog", "drawings", "walls", "sceneVision", "lights", "explored", "mapView"}) {
    // A fresh copy for each key, so exactly one collection is malformed at a time and an error
    // cannot come from a key broken in an earlier round.
    Json payload = sceneSnapshot();
    payload[key]["s1"] = 3;
    EXPECT_THROW(CampaignState::fromSnapshot(payload), base::TypeError) << key;
  }
}

TEST(CampaignState, SceneCollectionEventsGoThroughTheirEdits) {
  const CampaignState state = CampaignState::fromSnapshot(sceneSnapshot());
  // Every call folds one event into the same starting state. Results do not build on each other,
  // so each expected count is the starting count with one event applied.
  const auto after = [&](const std::string& type, const Json& payload) { return state.apply(event(type, payload)); };

  EXPECT_EQ(after("FOG_ADDED", Json{{"regions", Json::array({regionJson(region("f2"))})}}).fogOn("s1").regions().size(),
            2u);
  EXPECT_TRUE(after("FOG_REMOVED", Json{{"ids", Json::array({"f1"})}}).fogOn("s1").regions().empty());
  EXPECT_TRUE(after("FOG_REMOVED", Json{{"ids", Json::array({"f1"})}}).fogOn("s1").enabled());
  EXPECT_TRUE(after("FOG_CLEARED", Json::object()).fogOn("s1").enabled());
  // A payload without "enabled" reads as off, so this event switches the fog off even though it
  // does not say so.
  EXPECT_FALSE(after("FOG_ENABLED", Json::object()).fogOn("s1").enabled());

  EXPECT_EQ(
      after("DRAWING_CREATED", Json{{"drawings", Json::array({drawingJson(drawing("d2"))})}}).drawingsOn("s1")->size(),
      2u);
  EXPECT_TRUE(after("DRAWING_DELETED", Json{{"ids", Json::array({"d1"})}}).drawingsOn("s1")->empty());
  EXPECT_TRUE(after("DRAWING_CLEARED", Json::object()).drawingsOn("s1")->empty());
  // The update names d1 under "before" and gives nothing to replace it, so the drawing disappears.
  // An update can thus remove drawings and is not limited to changing them.
  EXPECT_TRUE(
      after("DRAWING_UPDATED", Json{{"drawings", Json::array()}, {"before", Json::array({drawingJson(drawing("d1"))})}})
          .drawingsOn("s1")
          ->empty());

  EXPECT_EQ(after("WALLS_ADDED", Json{{"walls", Json::array({wallJson(wall("w3"))})}}).wallsOn("s1")->size(), 3u);
  // The changed wall is still at index 0: an update replaces in place and keeps the order of the
  // list.
  EXPECT_EQ(after("WALLS_UPDATED", Json{{"walls", Json::array({wallJson(wall("w1", 40))})}}).wallsOn("s1")->at(0),
            wall("w1", 40));
  EXPECT_EQ(after("WALLS_REMOVED", Json{{"ids", Json::array({"w1"})}}).wallsOn("s1")->size(), 1u);

  EXPECT_EQ(after("LIGHTS_ADDED", Json{{"lights", Json::array({lightJson(light("l2"))})}}).lightsOn("s1")->size(), 2u);
  EXPECT_TRUE(after("LIGHTS_REMOVED", Json{{"ids", Json::array({"l1"})}}).lightsOn("s1")->empty());

  const Json manual = protocol::VisionWire::toDto(tabletop::SceneVision()).toJson();
  EXPECT_EQ(after("SCENE_VISION_CHANGED", manual).visionOn("s1"), tabletop::SceneVision());

  const CampaignState explored =
      after("EXPLORED_ADDED",
            Json{{"texelSize", 10}, {"chunks", Json::array({{{"cx", 1}, {"cy", 0}, {"bits", chunkBits(2)}}})}});
  EXPECT_EQ(explored.exploredOn("s1").chunks().size(), 2u);
  // Chunk (1, 0) was added, and chunk (0, 0) must still be the very same object. Chunks compare by
  // identity, so a copy would look like changed exploration.
  EXPECT_TRUE(explored.exploredOn("s1").chunks().at({0, 0}).isSameAs(state.exploredOn("s1").chunks().at({0, 0})));
  EXPECT_EQ(after("EXPLORED_CLEARED", Json::object()).exploredOn("s1"), tabletop::ExploredMap::none());

  // Same asset, so the tiles are merged: 0_0 from the snapshot and 1_0 from the event make two,
  // and the revision goes from 3 to 4.
  const CampaignState grown = after("MAP_VIEW_GREW", Json{{"assetId", "m1"}, {"rev", 4}, {"tiles", {{"1_0", 4}}}});
  EXPECT_EQ(grown.mapViews().at("s1").tiles().size(), 2u);
  EXPECT_EQ(grown.mapViews().at("s1").rev(), 4);
  // Another asset id means another map image, so the tile known for m1 is dropped instead of being
  // carried over.
  EXPECT_EQ(after("MAP_VIEW_GREW", Json{{"assetId", "m2"}, {"rev", 1}}).mapViews().at("s1").tiles().size(), 0u);

  // Every other collection is shared with the state before.
  EXPECT_TRUE(grown.wallsOn("s1").isSameAs(state.wallsOn("s1")));
  EXPECT_TRUE(grown.exploredOn("s1").isSameAs(state.exploredOn("s1")));

  // An absent payload, an empty one and one that repeats the current value must all come to the
  // same thing, the state itself. Several cases use s2, which has no data, to show that clearing
  // does not create an entry.
  const std::vector<std::pair<const char*, protocol::Envelope>> unchanged = {
      {"fog clear without regions", event("FOG_CLEARED", std::nullopt, "s2")},
      {"fog enabled as it is", event("FOG_ENABLED", Json{{"enabled", true}})},
      {"drawing clear on an empty scene", event("DRAWING_CLEARED", std::nullopt, "s2")},
      {"walls removed that are not there", event("WALLS_REMOVED", Json{{"ids", Json::array({"w9"})}})},
      {"walls added without a list", event("WALLS_ADDED", Json::object())},
      {"lights updated as they are", event("LIGHTS_UPDATED", Json{{"lights", Json::array({lightJson(light("l1"))})}})},
      {"vision without payload", event("SCENE_VISION_CHANGED", std::nullopt)},
      {"explored cleared without data", event("EXPLORED_CLEARED", std::nullopt, "s2")},
      {"explored added with nothing new", event("EXPLORED_ADDED", Json{{"texelSize", 10}})},
      {"map view without payload", event("MAP_VIEW_GREW", std::nullopt)},
      {"map view with an empty payload", event("MAP_VIEW_GREW", Json::object())},
      {"map view as it is", event("MAP_VIEW_GREW", Json{{"assetId", "m1"}, {"rev", 3}, {"tiles", {{"0_0", 3}}}})},
  };
  for (const auto& [name, envelope] : unchanged) EXPECT_TRUE(state.apply(envelope).isSameAs(state)) << name;

  EXPECT_THROW(after("EXPLORED_ADDED", Json{{"texelSize", 0}}), base::FormatError);
  EXPECT_THROW(after("WALLS_ADDED", Json{{"walls", Json::array({3})}}), base::TypeError);
}

// These events act on the whole campaign. Some are sent without a scene id and some with s1, and
// both must work, because the fold does not need a scene for them.
TEST(CampaignState, CampaignWideEventsChangeTheBookHandoutsAndPicture) {
  const CampaignState state = campaign();
  const CampaignState revealed = state.apply(
      event("BOOK_REVEALED", Json{{"target", "BLOCK"}, {"id", "b1"}, {"block", blockJson("b1")}}, std::nullopt));
  EXPECT_TRUE(revealed.book().isRevealed("b1"));
  EXPECT_EQ(revealed.book().blocks().count("b1"), 1u);
  EXPECT_TRUE(revealed.tokens() == state.tokens());
  // Hiding a block takes away its contents as well as its revealed mark, so the text does not stay
  // behind in the state.
  const CampaignState hidden = revealed.apply(event("BOOK_HIDDEN", Json{{"target", "BLOCK"}, {"id", "b1"}}));
  EXPECT_FALSE(hidden.book().isRevealed("b1"));
  EXPECT_TRUE(hidden.book().blocks().empty());

  const CampaignState shown =
      state.apply(event("HANDOUT_SHOWN", Json{{"id", "h1"}, {"title", "Map"}, {"body", "x"}}, std::nullopt));
  ASSERT_EQ(shown.handouts().size(), 1u);
  // The handout is already shown, so the event replaces its record. The list keeps one entry, now
  // with the new title.
  const CampaignState reshown = shown.apply(event("HANDOUT_SHOWN", Json{{"id", "h1"}, {"title", "New"}, {"body", ""}}));
  ASSERT_EQ(reshown.handouts().size(), 1u);
  EXPECT_EQ(reshown.handouts().list()[0].title(), "New");
  EXPECT_TRUE(reshown.apply(event("HANDOUT_HIDDEN", Json{{"id", "h1"}})).handouts().empty());

  const CampaignState pictured = state.apply(event("TABLE_SHOWN", tableJson("a1"), std::nullopt));
  ASSERT_TRUE(pictured.onTable().has_value());
  EXPECT_FALSE(pictured.apply(event("TABLE_TAKEN_DOWN", std::nullopt)).onTable().has_value());

  // A picture that does not read leaves the table as it was, and a handout without an id is
  // ignored rather than refused.
  const std::vector<std::pair<const char*, protocol::Envelope>> unchanged = {
      {"reveal without payload", event("BOOK_REVEALED", std::nullopt)},
      {"reveal that is no reveal event", event("BOOK_REVEALED", Json{{"id", "b1"}})},
      {"hiding what is not revealed", event("BOOK_HIDDEN", Json{{"target", "PIN"}, {"id", "p1"}})},
      {"handout without id", event("HANDOUT_SHOWN", Json{{"title", "Map"}})},
      {"hiding a handout not shown", event("HANDOUT_HIDDEN", Json{{"id", "h9"}})},
      {"unreadable picture", event("TABLE_SHOWN", Json{{"assetId", "a1"}})},
      {"taking down nothing", event("TABLE_TAKEN_DOWN", std::nullopt)},
  };
  for (const auto& [name, envelope] : unchanged) EXPECT_TRUE(state.apply(envelope).isSameAs(state)) << name;
  // With an id the record counts as a handout, and the missing title and body are then an error;
  // only a record without an id is passed over.
  EXPECT_THROW(state.apply(event("HANDOUT_SHOWN", Json{{"id", "h1"}})), base::TypeError);
}

TEST(CampaignState, SceneEventsWithoutASceneOrOfUnknownTypeChangeNothing) {
  const CampaignState state = campaign();
  // A real move to x 500, so the state would change if the event were folded despite its missing
  // scene or unknown type.
  const Json moved{{"tokens", Json::array({tokenJson(token("t1", 500))})}};
  EXPECT_TRUE(state.apply(event("TOKEN_MOVED", moved, std::nullopt)).isSameAs(state));
  EXPECT_TRUE(state.apply(event("SOMETHING_NEW", moved)).isSameAs(state));
  EXPECT_TRUE(state.apply(event("TOKEN_MOVED", Json::object())).isSameAs(state));
  // The record repeats t1 exactly as it stands. An event that arrives but brings nothing new must
  // not give a new state.
  EXPECT_TRUE(
      state.apply(event("TOKEN_MOVED", Json{{"tokens", Json::array({tokenJson(token("t1"))})}})).isSameAs(state));
}

TEST(CampaignState, TokenEventsPutWholeTokensAndRemoveByIds) {
  const CampaignState state = campaign();
  // The event carries a known token and an unknown one. t1 is replaced at its place in the order
  // and t3, which the scene lacks, is added at the end.
  const CampaignState moved = state.apply(
      event("TOKEN_MOVED", Json{{"tokens", Json::array({tokenJson(token("t1", 500)), tokenJson(token("t3", 9))})}}));
  EXPECT_EQ(ids(moved.tokensOn("s1")), (std::vector<std::string>{"t1", "t2", "t3"}));
  EXPECT_EQ(moved.tokensOn("s1").find("t1")->position(), WorldPoint(500, 0));
  // The token map of the other scene is still the same object, though the outer map around it was
  // copied.
  EXPECT_TRUE(moved.tokens().at("s2").isSameAs(state.tokens().at("s2")));
  EXPECT_TRUE(moved.spawnAreas() == state.spawnAreas());

  const CampaignState created =
      state.apply(event("TOKEN_CREATED", Json{{"tokens", Json::array({tokenJson(token("n1"))})}}, "s3"));
  EXPECT_EQ(ids(created.tokensOn("s3")), std::vector<std::string>{"n1"});

  // t9 exists, but on s2. Ids are looked up only in the scene of the event, so it is ignored here
  // while t1 is removed.
  const CampaignState deleted = moved.apply(event("TOKEN_DELETED", Json{{"ids", Json::array({"t1", "t9"})}}));
  EXPECT_EQ(ids(deleted.tokensOn("s1")), (std::vector<std::string>{"t2", "t3"}));
  EXPECT_TRUE(state.apply(event("TOKEN_DELETED", Json{{"ids", Json::array({"t9"})}})).isSameAs(state));
  EXPECT_TRUE(state.apply(event("TOKEN_DELETED", std::nullopt)).isSameAs(state));
}

TEST(CampaignState, AMovedTokenIsPutWholeAndKeepsOnlyTheTextsItsRecordRepeats) {
  const tabletop::TokenModel owned("t1", "Goblin", {0, 0}, {.ownerIds = {"u1"}, .monsterId = "goblin"});
  const CampaignState state =
      CampaignState::fromSnapshot(Json{{"tokens", {{"s1", Json::array({tokenJson(owned), tokenJson(token("t2"))})}}}});
  // A reference into the state rather than a copy, because the checks below compare addresses. The
  // state stays alive to the end of the test, so these addresses cannot be reused by a later
  // token.
  const tabletop::TokenModel& before = *state.tokensOn("s1").find("t1");

  const CampaignState moved = state.apply(
      event("TOKEN_MOVED", Json{{"tokens", Json::array({tokenJson(owned.copyWith({.position = WorldPoint(70, 0)}))})}}));
  const tabletop::TokenModel& after = *moved.tokensOn("s1").find("t1");
  EXPECT_EQ(after, owned.copyWith({.position = WorldPoint(70, 0)}));
  // Compares addresses, not contents: a move that repeats the owners must take over the stored
  // list instead of keeping a second copy of it.
  EXPECT_EQ(&after.ownerIds(), &before.ownerIds());

  // A record without the owners and the monster clears them: the record is the whole token.
  Json partial = tokenJson(owned.copyWith({.position = WorldPoint(140, 0)}));
  // Leaves out two keys while the name stays Goblin. An absent key means an empty value and not
  // "unchanged", so a sender must always write the full token.
  partial.erase("ownerIds");
  partial.erase("monsterId");
  const CampaignState cleared = moved.apply(event("TOKEN_MOVED", Json{{"tokens", Json::array({partial})}}));
  const tabletop::TokenModel& bare = *cleared.tokensOn("s1").find("t1");
  EXPECT_EQ(bare, tabletop::TokenModel("t1", "Goblin", {140, 0}));
  // The name reads the same but lives at another address, so the stored texts are not taken over
  // once the owners and the monster differ.
  EXPECT_NE(&bare.name(), &before.name());
}

TEST(CampaignState, EncounterEventsReplaceOrEndTheScenesEncounter) {
  const CampaignState state = campaign();
  const CampaignState turned = state.apply(event("TURN_CHANGED", Json{{"encounter", encounterJson("e1", 2)}}));
  EXPECT_EQ(turned.encounterOn("s1")->round(), 2);
  EXPECT_TRUE(state.apply(event("ENCOUNTER_CHANGED", Json{{"encounter", encounterJson("e1")}})).isSameAs(state));
  // A payload without an encounter is no instruction to end the running one; only the ended event
  // does that.
  EXPECT_TRUE(state.apply(event("ENCOUNTER_CHANGED", Json::object())).isSameAs(state));
  // Ending needs the id of the encounter. Without one the event is ignored and e1 keeps running.
  EXPECT_TRUE(state.apply(event("ENCOUNTER_ENDED", Json::object())).isSameAs(state));
  EXPECT_EQ(state.apply(event("ENCOUNTER_ENDED", Json{{"id", "e1"}})).encounterOn("s1"), nullptr);
  EXPECT_TRUE(state.apply(event("ENCOUNTER_ENDED", Json{{"id", "e1"}}, "s2")).isSameAs(state));
  // The record says scene s1 but the event was sent for s2, and the state now has two encounters.
  // The scene id of the event decides where it is stored, not the one inside the record.
  EXPECT_EQ(state.apply(event("ENCOUNTER_STARTED", Json{{"encounter", encounterJson("e2")}}, "s2")).encounters().size(),
            2u);
}

TEST(CampaignState, SpawnAreaEvents) {
  const CampaignState state = campaign();
  const auto areasAfter = [&](const std::string& type, const Json& payload) {
    // The new state is a temporary and spawnAreasOn refers into it, so the list is turned into
    // strings within the same expression, before the state is gone.
    return areaIds(state.apply(event(type, payload)).spawnAreasOn("s1"));
  };
  using Ids = std::vector<std::string>;
  // Adding a known id moves it: the old a1 is taken out and the new one goes to the end with a3,
  // so a1:0, a2:20 becomes a2:20, a1:50, a3:60.
  EXPECT_EQ(areasAfter("SPAWN_AREAS_ADDED", Json{{"areas", Json::array({areaJson("a1", 50), areaJson("a3", 60)})}}),
            (Ids{"a2:20", "a1:50", "a3:60"}));
  // An update keeps a1 in first place and ignores a9, which the scene does not have; the order
  // matters to anyone who shows the areas as a list.
  EXPECT_EQ(areasAfter("SPAWN_AREAS_UPDATED", Json{{"areas", Json::array({areaJson("a1", 50), areaJson("a9", 60)})}}),
            (Ids{"a1:50", "a2:20"}));
  EXPECT_EQ(areasAfter("SPAWN_AREAS_REMOVED", Json{{"ids", Json::array({"a1"})}}), Ids{"a2:20"});
  EXPECT_TRUE(
      state.apply(event("SPAWN_AREAS_UPDATED", Json{{"areas", Json::array({areaJson("a9")})}})).isSameAs(state));
  EXPECT_TRUE(state.apply(event("SPAWN_AREAS_REMOVED", Json{{"ids", Json::array({"a9"})}})).isSameAs(state));
  EXPECT_TRUE(state.apply(event("SPAWN_AREAS_ADDED", Json::object())).isSameAs(state));

  // The change receives the current list as const and has to return a full new one, so it copies
  // first and edits the copy. Here only the name differs from the stored a1.
  const CampaignState renamed = state.applySpawnAreas("s1", [](const std::vector<protocol::SpawnAreaDto>& areas) {
    std::vector<protocol::SpawnAreaDto> next = areas;
    next[0] = protocol::SpawnAreaDto("a1", 0, 0, 10, 10, "Gate");
    return next;
  });
  EXPECT_EQ(renamed.spawnAreasOn("s1")[0].name(), "Gate");
  // Returns a copy with equal elements. The copy is compared with the current list and dropped, so
  // the state keeps its storage.
  EXPECT_TRUE(renamed.applySpawnAreas("s1", [](const auto& areas) { return areas; }).isSameAs(renamed));
}

TEST(CampaignState, ViewChangeSetsFoldAfterThePayload) {
  const CampaignState state = campaign();
  // t1 is listed both to put and to remove. Removals are folded first, so t1 ends up at x 300 and
  // only t2 is gone.
  const Json view{
      {"tokens", {{"put", Json::array({tokenJson(token("t1", 300))})}, {"remove", Json::array({"t1", "t2"})}}},
      {"encounters", {{"remove", Json::array({"e1"})}}}};
  const CampaignState seen = state.apply(event("TOKEN_MOVED", Json::object(), "s1", view));
  EXPECT_EQ(ids(seen.tokensOn("s1")), std::vector<std::string>{"t1"});
  EXPECT_EQ(seen.tokensOn("s1").find("t1")->position(), WorldPoint(300, 0));
  EXPECT_EQ(seen.encounterOn("s1"), nullptr);

  // The view of an event of any type counts, and an encounter put after the removal stays.
  const Json encounterView{
      {"encounters", {{"remove", Json::array({"e1"})}, {"put", Json::array({encounterJson("e2")})}}}};
  // The type is unknown and there is no payload, yet the view is folded. Skipping an event by its
  // type alone would lose these changes.
  const CampaignState other = state.apply(event("SOMETHING_NEW", std::nullopt, "s1", encounterView));
  EXPECT_EQ(other.encounterOn("s1")->id(), "e2");
  EXPECT_TRUE(state.apply(event("SOMETHING_NEW", std::nullopt, "s1", Json::object())).isSameAs(state));
}

TEST(CampaignState, BadRecordsThrowAndLeaveNothingHalfApplied) {
  const CampaignState state = campaign();
  // Copying a state shares its storage, so comparing with isSameAs at the end shows that none of
  // the failed events touched a collection.
  const CampaignState before = state;
  // The payload folds, but the view is unreadable: the whole event fails.
  EXPECT_THROW(state.apply(event("TOKEN_MOVED", Json{{"tokens", Json::array({tokenJson(token("t1", 500))})}}, "s1",
                                 Json{{"tokens", {{"put", Json::array({Json{{"id", "x"}}})}}}})),
               base::FormatError);
  EXPECT_THROW(state.apply(event("TOKEN_MOVED",
                                 Json{{"tokens", Json::array({Json{{"layer", "TOKEN"}, {"visibility", "VISIBLE"}}})}})),
               base::TypeError);
  // A single id must still come in a list; a bare string is refused and not read as one id.
  EXPECT_THROW(state.apply(event("TOKEN_DELETED", Json{{"ids", "t1"}})), base::TypeError);
  EXPECT_THROW(state.apply(event("TOKEN_MOVED", Json{{"tokens", 17}})), base::TypeError);
  EXPECT_THROW(state.apply(event("ENCOUNTER_STARTED", Json{{"encounter", {{"id", "e1"}}}})), base::TypeError);
  Json tiny = tokenJson(token("t1"));
  // Starts from a valid record and breaks one value, so the error can only come from the width.
  tiny["width"] = 0;
  EXPECT_THROW(state.apply(event("TOKEN_UPDATED", Json{{"tokens", Json::array({tiny})}})), base::FormatError);
  EXPECT_TRUE(state.isSameAs(before));
  EXPECT_EQ(state.tokensOn("s1").find("t1")->position(), WorldPoint(0, 0));
}

TEST(CampaignState, TokenCommitMergesOnlyTheChangedFields) {
  const CampaignState state = campaign();
  // Copied out as the user saw the token when the drag began; it is the base from which the commit
  // works out which fields changed.
  const tabletop::TokenModel before = *state.tokensOn("s1").find("t1");
  const tabletop::TokenModel after = before.copyWith({.position = WorldPoint(140, 70)});
  // Meanwhile another user renamed the token.
  const CampaignState renamed = state.apply(
      event("TOKEN_UPDATED", Json{{"tokens", Json::array({tokenJson(before.copyWith({.name = "Boss"}))})}}));
  // The change pairs the token before with the token after. They differ only in position, so the
  // position is all that this commit may write.
  const tabletop::TokenCommit moved(tabletop::TokenCommitKind::move, {tabletop::TokenChange(before, after)});
  // The commit's own tokens are still named Goblin. Merged into the renamed token it sets the
  // position to (140, 70) and leaves Boss, where writing the whole token would undo the other
  // user's rename.
  const CampaignState merged = renamed.applyCommit("s1", moved);
  EXPECT_EQ(merged.tokensOn("s1").find("t1")->name(), "Boss");
  EXPECT_EQ(merged.tokensOn("s1").find("t1")->position(), WorldPoint(140, 70));
  // A token deleted meanwhile stays deleted; creations and deletions apply whole.
  const CampaignState gone = state.apply(event("TOKEN_DELETED", Json{{"ids", Json::array({"t1"})}}));
  // A move finds no t1 to merge into and must not bring it back, although the commit holds a
  // complete copy of it.
  EXPECT_FALSE(gone.applyCommit("s1", moved).tokensOn("s1").contains("t1"));
  EXPECT_TRUE(state.applyCommit("s1", tabletop::TokenCommit::create(token("n1"))).tokensOn("s1").contains("n1"));
  EXPECT_FALSE(state.applyCommit("s1", tabletop::TokenCommit::delete_({before})).tokensOn("s1").contains("t1"));
}

}  // namespace
}  // namespace table_state
