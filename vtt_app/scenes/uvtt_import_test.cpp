#include "vtt_app/scenes/uvtt_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/uuid.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/wall_edit.h"
#include "testing/uvtt_files.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

using tabletop::PlacedLight;
using tabletop::SceneLight;
using tabletop::SceneModel;
using tabletop::UvttScene;
using tabletop::Wall;
using tabletop::WorldRect;
using ::testing::ElementsAre;

SceneModel importTarget(std::size_t walls, std::size_t lights, SceneLight light = SceneLight::bright) {
  std::vector<Wall> present;
  for (std::size_t i = 0; i < walls; ++i) {
    present.emplace_back("old-wall-" + std::to_string(i), tabletop::WorldPoint(0, double(i)),
                         tabletop::WorldPoint(10, double(i)));
  }
  std::vector<PlacedLight> shining;
  for (std::size_t i = 0; i < lights; ++i) shining.emplace_back("old-light-" + std::to_string(i), tabletop::WorldPoint(5, 5), 10, 10);
  tabletop::GridConfiguration grid({.cellSize = 70, .origin = {12, 7}, .distancePerCell = 1.5});
  return SceneModel("s1", "Crypt", WorldRect::fromLTRB(0, 0, 2800, 2100), grid,
                    {.lights = tabletop::LightList(shining),
                     .vision = tabletop::SceneVision({.light = light}),
                     .walls = tabletop::WallList(present)});
}

UvttScene importedLights(std::size_t lights) {
  std::vector<PlacedLight> made;
  for (std::size_t i = 0; i < lights; ++i) made.emplace_back("new-light-" + std::to_string(i), tabletop::WorldPoint(50, 50), 20, 20);
  std::vector<Wall> walls = {Wall("new-wall", {0, 0}, {100, 0})};
  return UvttScene(1000, 500, 100, walls, 0, 1, made, std::nullopt);
}

struct ImportTable {
  explicit ImportTable(SceneModel scene) : game({.scene = std::make_shared<app::SceneStore>(std::move(scene))}) {
    game.onCommitWall = [this](const tabletop::WallEdit& edit) {
      edits.push_back(edit.toString());
      game.scene().update([&](const SceneModel& s) { return s.copyWith({.walls = edit.applyTo(s.walls())}); });
    };
    game.onCommitLight = [this](const tabletop::LightEdit& edit) {
      edits.push_back(edit.toString());
      game.scene().update([&](const SceneModel& s) { return s.copyWith({.lights = edit.applyTo(s.lights())}); });
    };
  }
  const SceneModel& scene() const { return *game.scene().value(); }
  app::TabletopGame game;
  std::vector<std::string> edits;
};

TEST(UvttImportApply, FollowsTheUploadedWidthAndSetsMapBoundsAndGrid) {
  testing_support::UvttFileSpec spec;
  const tabletop::UniversalVtt file = tabletop::UniversalVtt::parse(testing_support::uvttFileText(spec));
  const UvttScene fromFile = file.toScene(false, 1.5, base::newUuid);
  struct Case {
    int uploadedWidth;
    double factor;
  };
  for (const Case& c : {Case{500, 0.5}, Case{1000, 1.0}}) {
    SCOPED_TRACE(c.uploadedWidth);
    ImportTable table(importTarget(0, 0));
    const int height = c.uploadedWidth / 2;
    app::applyUvttImport(table.game, {.replace = true, .scene = fromFile, .setVision = false}, "map-1", c.uploadedWidth,
                         height);
    const SceneModel& scene = table.scene();
    EXPECT_EQ(scene.mapAssetId(), "map-1");
    EXPECT_EQ(scene.bounds(), WorldRect::fromLTRB(0, 0, c.uploadedWidth, height));
    EXPECT_EQ(scene.grid().cellSize(), 100 * c.factor);
    EXPECT_EQ(scene.grid().origin(), tabletop::WorldPoint::origin);
    EXPECT_EQ(scene.grid().distancePerCell(), 1.5);  // the grid's other settings stay
    ASSERT_EQ(scene.walls()->size(), fromFile.walls().size());
    for (std::size_t i = 0; i < fromFile.walls().size(); ++i) {
      EXPECT_EQ(scene.walls()->at(i).a().x(), fromFile.walls()[i].a().x() * c.factor);
      EXPECT_EQ(scene.walls()->at(i).b().y(), fromFile.walls()[i].b().y() * c.factor);
    }
    ASSERT_EQ(scene.lights()->size(), 2u);
    EXPECT_EQ(scene.lights()->at(0).position().x(), fromFile.lights()[0].position().x() * c.factor);
    EXPECT_EQ(scene.lights()->at(1).dim(), fromFile.lights()[1].dim());  // feet stay
    EXPECT_EQ(scene.vision().mode(), tabletop::VisionMode::manual);
  }
}

TEST(UvttImportApply, ReplacesWallsAndLightsInEditsOfAtMostTwoHundredLights) {
  ImportTable table(importTarget(3, 201));
  app::applyUvttImport(table.game, {.replace = true, .scene = importedLights(450), .setVision = false}, "map-1", 1000, 500);
  EXPECT_THAT(table.edits, ElementsAre("WallRemove(3)", "LightRemove(200)", "LightRemove(1)", "WallAdd(1)",
                                       "LightAdd(200)", "LightAdd(200)", "LightAdd(50)"));
  EXPECT_EQ(table.scene().walls()->size(), 1u);
  EXPECT_EQ(table.scene().lights()->size(), 450u);

  ImportTable adding(importTarget(3, 2));
  app::applyUvttImport(adding.game, {.replace = false, .scene = importedLights(1), .setVision = false}, "map-1", 1000, 500);
  EXPECT_THAT(adding.edits, ElementsAre("WallAdd(1)", "LightAdd(1)"));
  EXPECT_EQ(adding.scene().walls()->size(), 4u);
}

TEST(UvttImportApply, DynamicVisionTakesTheFilesLightElseKeepsTheScenes) {
  testing_support::UvttFileSpec dark;
  dark.ambientLight = std::nullopt;
  testing_support::UvttFileSpec bright;
  struct Case {
    testing_support::UvttFileSpec spec;
    SceneLight expected;
  };
  for (const Case& c : {Case{dark, SceneLight::dim}, Case{bright, SceneLight::bright}}) {
    const UvttScene scene = tabletop::UniversalVtt::parse(testing_support::uvttFileText(c.spec)).toScene(false, 5, base::newUuid);
    ImportTable table(importTarget(0, 0, SceneLight::dim));
    std::vector<tabletop::SceneVision> sent;
    table.game.onSetVision = [&sent](const tabletop::SceneVision& v) { sent.push_back(v); };
    app::applyUvttImport(table.game, {.replace = true, .scene = scene, .setVision = true}, "map-1", 1000, 500);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode(), tabletop::VisionMode::dynamic);
    EXPECT_EQ(sent[0].light(), c.expected);
  }
}

TEST(UvttImportApply, DoesNothingWithoutAScene) {
  app::TabletopGame game({.scene = std::make_shared<app::SceneStore>()});
  int edits = 0;
  game.onCommitWall = [&edits](const tabletop::WallEdit&) { ++edits; };
  app::applyUvttImport(game, {.replace = true, .scene = importedLights(3), .setVision = true}, "map-1", 1000, 500);
  EXPECT_EQ(edits, 0);
  EXPECT_FALSE(game.scene().value());
}

TEST(UvttImportProblem, CountsTheScenesOwnOnlyWhenAdding) {
  std::vector<Wall> twenty;
  for (int i = 0; i < 20; ++i) twenty.emplace_back("w" + std::to_string(i), tabletop::WorldPoint(0, i), tabletop::WorldPoint(1, i));
  const UvttScene walls(100, 100, 10, twenty, 0, 20, {}, std::nullopt);
  EXPECT_EQ(app::uvttImportProblem(walls, true, 4990, 0), QStringLiteral("That's 5,010 walls after simplifying; a scene holds 5,000."));
  EXPECT_EQ(app::uvttImportProblem(walls, false, 4990, 0), std::nullopt);
  EXPECT_EQ(app::uvttImportProblem(importedLights(450), true, 0, 51),
            QStringLiteral("That's 501 lights; a scene holds 500."));
  EXPECT_EQ(app::uvttImportProblem(importedLights(500), true, 0, 0), std::nullopt);
  EXPECT_EQ(app::groupedNumber(1234567), QStringLiteral("1,234,567"));
  EXPECT_EQ(app::groupedNumber(999), QStringLiteral("999"));
}

}  // namespace
