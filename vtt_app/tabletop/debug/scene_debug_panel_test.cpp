/*
 * Drives the debug scene panel against a real game and asset library, with no mocks: each test
 * builds a ScenePanelTable, presses the panel's widgets or changes the game directly, then reads
 * back both the labels and the game's own state. Scene switches, commits and layer toggles take
 * effect at once, so those tests need no waiting. Benchmark loads are coroutines that go on in
 * workers, so their tests run the event loop until the status text changes. The status text is
 * also the lock under test: while one is shown, further loads are ignored and the buttons are off.
 */
#include "vtt_app/tabletop/debug/scene_debug_panel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "tabletop_core/token_commit.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/debug/frame_rate_line.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app {
namespace {

// A GM game over a local asset library in a temporary folder (or over `assets`), its world loaded, and
// its scene panel shown.
struct ScenePanelTable {
  // Null assets mean a fresh LocalAssetLibrary over the temporary folder; a given source is used
  // as it is, which lets tests pass a failing library or one that is not local.
  explicit ScenePanelTable(std::shared_ptr<DirectoryAssetSource> assets = nullptr)
      : game({.assets = assets ? std::move(assets) : std::make_shared<LocalAssetLibrary>(rootOf(folder))}),
        panel(game, {.describeError = [](const std::exception_ptr& error) { return describeError(error); }}) {
    // The benchmark test's zoom check relies on this viewport size.
    game.resize(QSizeF(1280, 720));
    game.attach();
    panel.show();
  }
  // The path is copied into the resolver, so the resolver keeps no reference to the folder object.
  static DirectoryAssetSource::RootResolver rootOf(const QTemporaryDir& dir) {
    return [path = dir.path()]() -> QCoro::Task<QString> { co_return path; };
  }
  // True only when every button can be pressed; a false result proves just that at least one is
  // off. Needs a table that has the benchmark row, since each button is dereferenced unchecked.
  bool buttonsEnabled() const {
    for (BenchmarkScene kind : allBenchmarkScenes)
      if (!panel.benchmarkButton(kind)->isEnabledPress()) return false;
    return true;
  }

  // The order of these members matters: the game's initializer reads the folder, and the panel is
  // built over the game and refers to it. Destruction runs backwards, so the panel goes before the
  // game, and the folder is removed last.
  QTemporaryDir folder;
  TabletopGame game;
  SceneDebugPanel panel;
};

TEST(SceneDebugPanelTest, CountersAndTheCommitsLineNameWhatTheTableHolds) {
  // A megabyte here is 1048576 bytes: 3 * 1048576 / 2 = 1572864 bytes, shown as 1.5 MB.
  EXPECT_EQ(SceneDebugPanel::countersText(8, {.components = 40, .textures = 3, .bytes = 3 * 1048576 / 2}),
            QStringLiteral("8 tokens · 40 components · 3 textures (1.5 MB)"));
  EXPECT_EQ(SceneDebugPanel::commitsText(0, std::nullopt), QStringLiteral("No commits yet"));
  const tabletop::TokenModel a("a", "A", {35, 35});
  const tabletop::TokenModel b("b", "B", {105, 35});
  const tabletop::TokenModel c("c", "C", {175, 35});
  // One commit with three changes: the number after × counts the changes, while the leading number
  // counts commits.
  const tabletop::TokenCommit move(tabletop::TokenCommitKind::move,
                                   {tabletop::TokenChange(a, a.copyWith({.position = tabletop::WorldPoint(35, 105)})),
                                    tabletop::TokenChange(b, b.copyWith({.position = tabletop::WorldPoint(105, 105)})),
                                    tabletop::TokenChange(c, c.copyWith({.position = tabletop::WorldPoint(175, 105)}))});
  EXPECT_EQ(SceneDebugPanel::commitsText(1, move), QStringLiteral("1 commit, last: move ×3"));
  EXPECT_EQ(SceneDebugPanel::commitsText(2, move), QStringLiteral("2 commits, last: move ×3"));

  ScenePanelTable table;
  EXPECT_EQ(table.panel.commitsLine()->text(), QStringLiteral("No commits yet"));
  // The starting scene holds eight tokens, so deleting the ogre leaves the seven expected below.
  // The panel is not told of the commit; it has to notice it by itself.
  table.game.commitTokens(tabletop::TokenCommit::delete_({*table.game.scene().value()->tokens().find("ogre")}));
  EXPECT_EQ(table.panel.commitsLine()->text(), QStringLiteral("1 commit, last: delete ×1"));
  EXPECT_TRUE(table.panel.countersLine()->text().startsWith(QStringLiteral("7 tokens · ")));
  EXPECT_TRUE(table.panel.frameRateLine()->monitor().started());
}

TEST(SceneDebugPanelTest, TheSceneControlSwitchesDemoScenesAndUnloads) {
  ScenePanelTable table;
  BrindleSegmented& scenes = *table.panel.sceneControl();
  EXPECT_EQ(scenes.selected(), QVariant(QStringLiteral("demo-village")));
  // Segment 0 is the village, 1 the field and 2 None.
  scenes.segmentWidgets()[1]->press();
  EXPECT_EQ(table.game.scene().value()->id(), "demo-field");
  EXPECT_EQ(scenes.selected(), QVariant(QStringLiteral("demo-field")));
  EXPECT_TRUE(table.panel.countersLine()->text().startsWith(QStringLiteral("4 tokens")));
  scenes.segmentWidgets()[2]->press();
  EXPECT_FALSE(table.game.scene().value());
  // None is a choice with a valid value of its own, unlike the invalid variant expected below when
  // no segment matches the scene.
  EXPECT_EQ(scenes.selected(), QVariant(QString())) << "None shows as selected";
  EXPECT_TRUE(table.panel.countersLine()->text().startsWith(QStringLiteral("0 tokens")));
  // Set on the game, past the control, to show that the selection follows the game's scene and not
  // just the last press.
  table.game.scene().set(tabletop::SceneModel("other", "Other", tabletop::WorldRect::fromLTRB(0, 0, 70, 70), {}));
  EXPECT_FALSE(scenes.selected().isValid()) << "no segment for a scene that is not a demo";
}

TEST(SceneDebugPanelTest, TenLayerChipsSwitchTheirLayersComponents) {
  ScenePanelTable table;
  int chips = 0;
  // layerChip() gives null for a layer without a chip, so this counts the layers that have one.
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) chips += table.panel.layerChip(layer) ? 1 : 0;
  EXPECT_EQ(chips, 10);
  EXPECT_FALSE(table.panel.layerChip(tabletop::SceneLayer::vision));
  BrindleChip& grid = *table.panel.layerChip(tabletop::SceneLayer::grid);
  EXPECT_EQ(grid.label(), QStringLiteral("grid"));
  EXPECT_TRUE(grid.isSelected());
  // Both sides are checked after the press: the world's layer is hidden, and the chip shows it.
  grid.press();
  EXPECT_FALSE(table.game.tabletopWorld().isLayerVisible(tabletop::SceneLayer::grid));
  EXPECT_FALSE(grid.isSelected());
}

TEST(SceneDebugPanelTest, ABenchmarkLoadsOnceIntoTheStoreWithTheCameraOnItsTokens) {
  ScenePanelTable table;
  // A stored map is only planned again, so the test skips painting one.
  ASSERT_TRUE(QDir(table.folder.path()).mkdir(QStringLiteral("test-map-4096")));
  ASSERT_TRUE(table.panel.benchmarkRow());
  EXPECT_EQ(table.panel.benchmarkButton(BenchmarkScene::stress)->label(), QStringLiteral("Stress"));
  // The status is set before the press returns, so it can be read without running the event loop.
  table.panel.benchmarkButton(BenchmarkScene::normal)->press();
  EXPECT_EQ(table.panel.status(), QStringLiteral("Preparing Normal…"));
  EXPECT_FALSE(table.buttonsEnabled());
  // Called directly because the buttons are off by now; this reaches the panel's own check of the
  // status.
  table.panel.loadBenchmark(BenchmarkScene::large);
  EXPECT_EQ(table.panel.status(), QStringLiteral("Preparing Normal…")) << "a second press is ignored";
  // The wait runs the event loop, which the load needs to go on. The token pictures are still made
  // here, as the folder holds nothing but the map, hence the long limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !table.panel.status(); }, 20000));
  const tabletop::SceneModel& scene = *table.game.scene().value();
  EXPECT_EQ(scene.id(), "benchmark-normal");
  EXPECT_TRUE(table.buttonsEnabled());
  EXPECT_FALSE(table.panel.sceneControl()->selected().isValid());
  const tabletop::WorldPoint centre = BenchmarkScenes::encounterArea(scene).center();
  EXPECT_NEAR(table.game.tabletopCamera().state().position().x(), centre.x(), 1);
  EXPECT_NEAR(table.game.tabletopCamera().state().position().y(), centre.y(), 1);
  // Fitting a square of 4096 into a viewport 720 high would give a zoom of at most 720 / 4096,
  // about 0.18, so 0.3 tells the two fits apart.
  EXPECT_GT(table.game.tabletopCamera().state().zoom(), 0.3) << "fitted to the tokens, not to the map";
}

TEST(SceneDebugPanelTest, AFailedLoadStaysAsTheStatusWithTheButtonsOff) {
  // The resolver is a plain function, not a coroutine, so it throws as soon as it is called,
  // before there is a task to await.
  auto broken = std::make_shared<LocalAssetLibrary>(
      []() -> QCoro::Task<QString> { throw std::runtime_error("no disk at /home/someone"); });
  ScenePanelTable table(broken);
  table.panel.loadBenchmark(BenchmarkScene::dungeon);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return table.panel.status() && table.panel.status()->startsWith(QStringLiteral("Failed: ")); }, 5000));
  // The wording comes from describeError; the exception's own text, with its path, must not reach
  // the panel.
  EXPECT_EQ(table.panel.status(), QStringLiteral("Failed: Something went wrong. Try again."));
  EXPECT_EQ(table.panel.statusLine()->text(), *table.panel.status());
  // A failure stays as the status, and a shown status blocks loading, so the buttons remain off
  // and the scene stays the one from before.
  EXPECT_FALSE(table.buttonsEnabled());
  EXPECT_EQ(table.game.scene().value()->id(), "demo-village");
}

TEST(SceneDebugPanelTest, WithoutTheLocalLibraryThereIsNoBenchmarkRow) {
  // A plain DirectoryAssetSource can serve assets but is no LocalAssetLibrary, so the panel has
  // nowhere to put generated maps.
  ScenePanelTable table(std::make_shared<DirectoryAssetSource>([]() -> QCoro::Task<QString> { co_return "/nowhere"; }));
  EXPECT_FALSE(table.panel.benchmarkRow());
  // Without a library the call returns with no status set, so nothing is left waiting.
  table.panel.loadBenchmark(BenchmarkScene::normal);
  EXPECT_FALSE(table.panel.status());
}

}  // namespace
}  // namespace app
