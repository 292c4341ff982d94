#include "vtt_app/scenes/scene_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "testing/error_matchers.h"

namespace app {
namespace {

using testing_support::throwsArgumentError;

base::Json sceneRecord() {
  return base::Json::parse(R"({"id": "s1", "campaignId": "c1", "name": "Crypt", "mapAssetId": "a1",
      "width": 1400, "height": 1050.5, "sortOrder": 3,
      "grid": {"type": "SQUARE", "cellSize": 50, "originX": 10, "originY": -5, "diagonalRule": "ALTERNATING",
               "distancePerCell": 1.5, "unit": "m", "visible": false, "snap": true},
      "builtWith": "import 2"})");
}

// The message of the reader error of kind E for `json`.
template <class E>
std::string readErrorOf(const base::Json& json) {
  try {
    SceneInfo::fromJson(json);
  } catch (const E& e) {
    return e.what();
  }
  return "no such error";
}

TEST(SceneInfoTest, ReadsEveryFieldOfARecord) {
  const SceneInfo scene = SceneInfo::fromJson(sceneRecord());
  EXPECT_EQ(scene.id(), "s1");
  EXPECT_EQ(scene.campaignId(), "c1");
  EXPECT_EQ(scene.name(), "Crypt");
  EXPECT_EQ(scene.mapAssetId(), QString("a1"));
  EXPECT_EQ(scene.width(), 1400.0);
  EXPECT_EQ(scene.height(), 1050.5);
  EXPECT_EQ(scene.sortOrder(), 3);
  EXPECT_EQ(scene.builtWith(), QString("import 2"));
  EXPECT_EQ(scene.grid(), tabletop::GridConfiguration({.cellSize = 50,
                                                       .origin = {10, -5},
                                                       .diagonalRule = tabletop::DiagonalRule::alternating,
                                                       .distancePerCell = 1.5,
                                                       .unit = "m",
                                                       .visible = false}));
  EXPECT_EQ(scene.toString(), "SceneInfo(s1, \"Crypt\", 1400.0x1050.5)");
}

TEST(SceneInfoTest, WritesTheSettingsInTheirOrderWithEveryNumberAReal) {
  // "width": 1400 reads as 1400.0 and is written back as 1400.0.
  EXPECT_EQ(SceneInfo::fromJson(sceneRecord()).settingsJson().dump(),
            R"({"name":"Crypt","mapAssetId":"a1","width":1400.0,"height":1050.5,"grid":{"type":"SQUARE",)"
            R"("cellSize":50.0,"originX":10.0,"originY":-5.0,"diagonalRule":"ALTERNATING","distancePerCell":1.5,)"
            R"("unit":"m","visible":false,"snap":true}})");
  EXPECT_EQ(SceneInfo::defaultSettings("Cellar").dump(),
            R"({"name":"Cellar","mapAssetId":null,"width":2800.0,"height":2100.0,"grid":{"type":"SQUARE",)"
            R"("cellSize":70.0,"originX":0.0,"originY":0.0,"diagonalRule":"EQUAL","distancePerCell":5.0,)"
            R"("unit":"ft","visible":true,"snap":true}})");
  EXPECT_EQ(SceneInfo::gridToJson(tabletop::GridConfiguration({.type = tabletop::GridType::none}))["type"], "NONE");
}

TEST(SceneInfoTest, ANullOrMissingMapIsASceneWithoutAMapThatStillWritesNull) {
  base::Json withNull = sceneRecord();
  withNull["mapAssetId"] = nullptr;
  base::Json without = sceneRecord();
  without.erase("mapAssetId");
  without.erase("builtWith");
  for (const base::Json& json : {withNull, without}) {
    const SceneInfo scene = SceneInfo::fromJson(json);
    EXPECT_EQ(scene.mapAssetId(), std::nullopt);
    ASSERT_TRUE(scene.settingsJson().contains("mapAssetId"));
    EXPECT_TRUE(scene.settingsJson()["mapAssetId"].is_null());
  }
}

TEST(SceneInfoTest, AMissingOrMistypedFieldIsATypeErrorNamingTheExpectedType) {
  const struct {
    const char* key;
    base::Json value;  // null with `remove`: the key is taken out
    bool remove;
    const char* message;
  } cases[] = {
      {"id", nullptr, true, "\"id\" must be a string, found nothing"},
      {"name", nullptr, false, "\"name\" must be a string, found null"},
      {"campaignId", 7, false, "\"campaignId\" must be a string, found an integer"},
      {"width", "wide", false, "\"width\" must be a number, found a string"},
      {"height", nullptr, true, "\"height\" must be a number, found nothing"},
      {"sortOrder", 2.5, false, "\"sortOrder\" must be an integer, found a number"},
      {"grid", base::Json::array(), false, "\"grid\" must be an object, found an array"},
      {"mapAssetId", 4, false, "\"mapAssetId\" must be a string, found an integer"},
      {"builtWith", true, false, "\"builtWith\" must be a string, found a boolean"},
  };
  for (const auto& c : cases) {
    base::Json json = sceneRecord();
    if (c.remove) {
      json.erase(c.key);
    } else {
      json[c.key] = c.value;
    }
    EXPECT_THAT(readErrorOf<base::TypeError>(json), ::testing::HasSubstr(c.message)) << c.key;
  }
  base::Json grid = sceneRecord();
  grid["grid"].erase("snap");
  EXPECT_EQ(readErrorOf<base::TypeError>(grid), "\"snap\" must be a boolean, found nothing");
  EXPECT_EQ(readErrorOf<base::TypeError>(base::Json::array()), "A scene record must be an object, found an array");
}

TEST(SceneInfoTest, UnknownGridTypesAndDiagonalRulesAreFormatErrors) {
  base::Json hex = sceneRecord();
  hex["grid"]["type"] = "HEX";
  hex["grid"]["cellSize"] = "big";  // the type is read first
  EXPECT_EQ(readErrorOf<base::FormatError>(hex), "Unknown grid type: HEX");
  base::Json noType = sceneRecord();
  noType["grid"].erase("type");
  EXPECT_EQ(readErrorOf<base::FormatError>(noType), "Unknown grid type: null");
  base::Json lower = sceneRecord();
  lower["grid"]["type"] = "square";
  EXPECT_EQ(readErrorOf<base::FormatError>(lower), "Unknown grid type: square");
  base::Json rule = sceneRecord();
  rule["grid"]["diagonalRule"] = "MANHATTAN";
  EXPECT_EQ(readErrorOf<base::FormatError>(rule), "Unknown diagonal rule: MANHATTAN");
  base::Json distance = sceneRecord();
  distance["grid"]["distancePerCell"] = 0;
  EXPECT_THAT([&] { SceneInfo::fromJson(distance); }, throwsArgumentError("distancePerCell", "must be finite and > 0"));
}

TEST(SceneInfoTest, BuiltWithTakesNoPartInEqualityOrHash) {
  base::Json other = sceneRecord();
  other["builtWith"] = "something else";
  const SceneInfo a = SceneInfo::fromJson(sceneRecord());
  const SceneInfo b = SceneInfo::fromJson(other);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SceneInfo>{}(a), std::hash<SceneInfo>{}(b));
  base::Json renamed = sceneRecord();
  renamed["sortOrder"] = 4;
  EXPECT_NE(a, SceneInfo::fromJson(renamed));
}

TEST(SceneInfoTest, CopyWithKeepsIdentityAndClearMapWins) {
  const SceneInfo scene = SceneInfo::fromJson(sceneRecord());
  const SceneInfo copy = scene.copyWith("Vault", {.mapAssetId = "a2", .clearMap = true, .width = 10});
  EXPECT_EQ(copy.name(), "Vault");
  EXPECT_EQ(copy.mapAssetId(), std::nullopt);
  EXPECT_EQ(copy.width(), 10.0);
  EXPECT_EQ(copy.height(), scene.height());
  EXPECT_EQ(copy.grid(), scene.grid());
  EXPECT_EQ(copy.id(), "s1");
  EXPECT_EQ(copy.campaignId(), "c1");
  EXPECT_EQ(copy.sortOrder(), 3);
  EXPECT_EQ(copy.builtWith(), QString("import 2"));
  EXPECT_EQ(scene.copyWith("Vault", {.mapAssetId = "a2"}).mapAssetId(), QString("a2"));
  EXPECT_EQ(scene.copyWith("Vault").mapAssetId(), QString("a1"));
}

TEST(SceneInfoTest, ConvertsToAndFromTheTableModel) {
  const SceneInfo scene = SceneInfo::fromJson(sceneRecord());
  const tabletop::SceneModel model = scene.toModel();
  EXPECT_EQ(model.id(), "s1");
  EXPECT_EQ(model.name(), "Crypt");
  EXPECT_EQ(model.mapAssetId(), std::optional<std::string>("a1"));
  EXPECT_EQ(model.bounds(), tabletop::WorldRect::fromLTRB(0, 0, 1400, 1050.5));
  EXPECT_EQ(model.grid(), scene.grid());
  EXPECT_TRUE(model.tokens().empty());
  EXPECT_FALSE(scene.differsFrom(model));
  EXPECT_EQ(scene.withModel(model), scene);

  // A removed map goes with the model; the bounds give the size.
  const tabletop::SceneModel edited =
      model.copyWith({.bounds = tabletop::WorldRect::fromLTRB(100, 100, 600, 400), .mapAssetId = std::nullopt});
  const SceneInfo saved = scene.withModel(edited);
  EXPECT_EQ(saved.mapAssetId(), std::nullopt);
  EXPECT_EQ(saved.width(), 500.0);
  EXPECT_EQ(saved.height(), 300.0);
  EXPECT_EQ(saved.sortOrder(), 3);
}

TEST(SceneInfoTest, DiffersFromCountsOnlyTheSettings) {
  const SceneInfo scene = SceneInfo::fromJson(sceneRecord());
  const tabletop::SceneModel model = scene.toModel();
  EXPECT_FALSE(scene.differsFrom(model.copyWith({.bounds = tabletop::WorldRect::fromLTWH(-200, 30, 1400, 1050.5)})));
  EXPECT_TRUE(scene.differsFrom(model.copyWith({.grid = scene.grid().copyWith({.snap = false})})));
  EXPECT_TRUE(scene.differsFrom(model.copyWith({.bounds = tabletop::WorldRect::fromLTRB(0, 0, 1400, 1050.25)})));
  EXPECT_TRUE(scene.differsFrom(model.copyWith({.mapAssetId = std::string("a2")})));
  EXPECT_TRUE(scene.differsFrom(model.copyWith({.mapAssetId = std::nullopt})));
  EXPECT_TRUE(scene.copyWith("Vault").differsFrom(model));
}

TEST(SceneInfoTest, ANegativeSizeFailsToModelWithTheRectanglesError) {
  base::Json json = sceneRecord();
  json["width"] = -1;
  const SceneInfo scene = SceneInfo::fromJson(json);
  try {
    scene.toModel();
    ADD_FAILURE() << "no error";
  } catch (const base::ArgumentError& e) {
    EXPECT_THAT(std::string(e.what()), ::testing::StartsWith("WorldRect edges are inverted: "));
  }
}

}  // namespace
}  // namespace app
