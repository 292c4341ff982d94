/*
 * Drives the three guide views through a real guide controller and map loader over a test table,
 * finding buttons, rows and labels by key and pressing them as a GM would. One fixture owns the
 * controllers and stands in for what lies outside: the record store, the file chooser, the upload
 * and the move of the players. A press goes through the view to a controller or callback, and the
 * checks then read the controller, the game or the views again. Sample files must be in place
 * before the section is first made, and uploads end only when the test says so.
 */
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/state/completion.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_testing.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app {
namespace {

using enum PrepStepId;
using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;
using testing_panels::panelScene;
using testing_panels::PanelTable;

// A GM's table in the kit's window with a guide over it, and a map loader whose uploads wait for the test.
struct GuideViews : PanelTable {
  // `record` is what the store holds for scene "s1" before the guide reads it. With nullopt the
  // store stays empty, which is how the tests get a scene the guide has never seen. The
  // constructor returns only after waiting for the records, so a test can use the guide at once.
  explicit GuideViews(tabletop::SceneModel scene, std::optional<PrepRecord> record = PrepRecord::defaults())
      : PanelTable(std::move(scene)) {
    // Writes a vision change back into the store's scene, so a light level pressed in the section
    // can be read from the store and ticks its step.
    game.onSetVision = [this](const SceneVision& vision) {
      store->update([&vision](const tabletop::SceneModel& s) { return s.copyWith({.vision = vision}); });
    };
    auto records = std::make_shared<testing_prep::MemoryPrepStore>();
    if (record) records->held.insert_or_assign(QStringLiteral("s1"), *record);
    // The guide gets the active scene through a callback, so changing `active` alone tells it
    // nothing: a test must then call `activeSceneChanged()`.
    guide = std::make_shared<PrepGuideController>(PrepGuideControllerOptions{
        .activeSceneId = [this] { return active; },
        .campaignId = QStringLiteral("c1"),
        .game = game,
        .newScenes = nullptr,
        .showTab = [this](const QString& tab, bool) { tabs.push_back(tab); },
        .store = records});
    MapLoaderOptions options;
    // The upload is suspended on `upload`, which keeps the loader busy until the test settles that
    // completion. This lets the busy state be checked without timing.
    options.uploads.uploadMap = [this](QString, MapUploadWork::OnProgress,
                                       MapUploadWork::OnStage) -> QCoro::Task<MapUpload> {
      co_return co_await upload->wait();
    };
    // Answers with a fixed path and opens no dialog, so one press on the upload button runs
    // straight on to the upload.
    options.chooseFile = [](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("/maps/cave.png");
    };
    options.samplesFolder = samples.path();
    // Ignores the exception, so the problem line must show this sentence and not the "disk full"
    // that the test throws.
    options.describeError = [](const std::exception_ptr&) { return QStringLiteral("The upload failed: no room left."); };
    loader = std::make_shared<MapLoader>(game, std::move(options));
    // Spins the event loop for up to a second while the records load. It is an EXPECT because
    // GoogleTest's fatal assertions return from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitFor([this] { return guide->recordsLoaded(); }, 1000));
  }
  // Disposes both while the table's game and store still exist: those belong to the base, which is
  // destroyed after this body and this struct's own members.
  ~GuideViews() {
    loader->dispose();
    guide->dispose();
  }

  // Made on the first call and reused after that, so a test can set players, the scene or a sample
  // file first and have the section built from them.
  PrepGuideSection* section() {
    if (!_section) {
      _section = host(new PrepGuideSection(guide, [this] { ++moves; }, loader));
    }
    return _section;
  }
  // Searches the page afresh on every call and gives null when nothing has that key and type.
  // Don't keep the result across a change of the guide, as the section may have made its content
  // again.
  template <class View = BrindleButton>
  View* find(const QString& key) const {
    return page->findChild<View*>(key);
  }
  BrindleButton* button(const QString& key) const { return find<BrindleButton>(key); }
  // False for a missing button as well as a disabled one; check `button(key)` too where the
  // difference matters.
  bool enabled(const QString& key) const { return button(key) && button(key)->isEnabledPress(); }
  PrepStepRow* row(PrepStepId id) const { return find<PrepStepRow>(QStringLiteral("prep-step-") + prepStepName(id)); }

  QTemporaryDir samples;
  std::shared_ptr<PrepGuideController> guide;
  std::shared_ptr<MapLoader> loader;
  std::shared_ptr<platform::Completion<MapUpload>> upload = std::make_shared<platform::Completion<MapUpload>>();
  std::optional<QString> active;
  std::vector<QString> tabs;
  int moves = 0;

 private:
  PrepGuideSection* _section = nullptr;
};

// Puts a map asset on the given contents, replacing one already set, so that the guide's first
// step counts as done.
tabletop::SceneModel mappedScene(tabletop::SceneContents contents = {}) {
  contents.mapAssetId = std::string("map-1");
  return panelScene(std::move(contents));
}

TEST(PrepGuideSection, ANewScenesMapStepUploadsAndShowsTheLoadersProblem) {
  GuideViews t(panelScene(), std::nullopt);
  t.section();
  EXPECT_TRUE(t.guide->shown());
  EXPECT_TRUE(t.row(map)->expanded());
  // The total depends on the scene: six steps here, but eight for the scene with dynamic vision,
  // walls and lights further down.
  EXPECT_EQ(t.row(map)->semantics()->label, QStringLiteral("Step 1 of 6, Add a map, not done"));
  EXPECT_EQ(t.row(monsters)->semantics()->label, QStringLiteral("Step 4 of 6, Add monsters, optional, not done"));
  EXPECT_EQ(t.find<QLabel>(QStringLiteral("prep-guide-count")), nullptr);
  EXPECT_EQ(t.button(QStringLiteral("prep-upload-map"))->label(), QStringLiteral("Upload map…"));
  EXPECT_EQ(t.button(QStringLiteral("prep-upload-map"))->kind(), BrindleButtonKind::primary);
  EXPECT_EQ(t.button(QStringLiteral("prep-sample-map")), nullptr);  // no sample in the folder

  // While the upload runs the buttons wait and the text is the loader's progress.
  t.button(QStringLiteral("prep-upload-map"))->press();
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.loader->busy(); }, 1000));
  // Gives the event loop a turn so that work queued by the loader's change is finished before the
  // section is searched.
  QTest::qWait(1);
  EXPECT_FALSE(t.enabled(QStringLiteral("prep-upload-map")));
  EXPECT_FALSE(t.enabled(QStringLiteral("prep-import-map")));
  QLabel* text = nullptr;
  // The progress label is found by its text, compared with the loader's progress at this moment.
  // Reading that progress needs the loader to be busy, which the wait above made sure of.
  for (QLabel* label : t.find<QWidget>(QStringLiteral("prep-block-map"))->findChildren<QLabel*>()) {
    if (label->text() == *t.loader->progress()) text = label;
  }
  EXPECT_NE(text, nullptr);

  // A failed upload: the problem line and "Try again", not the help text.
  t.upload->fail(std::make_exception_ptr(std::runtime_error("disk full")));
  // The failure resumes the suspended upload, which throws inside the loader; only then is there
  // an error to show.
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.loader->error().has_value(); }, 1000));
  QTest::qWait(1);
  EXPECT_EQ(t.find<QLabel>(QStringLiteral("prep-map-problem"))->text(),
            QStringLiteral("The upload failed: no room left."));
  EXPECT_NE(t.button(QStringLiteral("prep-map-retry")), nullptr);
  EXPECT_TRUE(t.enabled(QStringLiteral("prep-upload-map")));
  // A hidden label may still hold the help text, so only labels not explicitly hidden count.
  for (QLabel* label : t.find<QWidget>(QStringLiteral("prep-block-map"))->findChildren<QLabel*>()) {
    if (!label->isHidden()) EXPECT_NE(label->text(), prepStepInfo(map).help);
  }
  QTest::qWait(1);
  testing_support::saveSnapshot(*t.section(), "prep-guide-upload-failed");

  // With a sample, its button too; the section is tall enough for every button.
  GuideViews u(panelScene(), std::nullopt);
  // An empty file is enough for the sample button to appear, but it must exist before `section()`
  // builds the map step.
  QFile sample(u.samples.filePath(QStringLiteral("sample_map.png")));
  ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
  sample.close();
  u.section();
  QTest::qWait(1);
  BrindleButton* use = u.button(QStringLiteral("prep-sample-map"));
  ASSERT_NE(use, nullptr);
  // Moves the button's rectangle into the section's coordinates, so `contains` fails if even its
  // last row of pixels lies below the section.
  const QRect inSection(use->mapTo(u.section(), QPoint(0, 0)), use->size());
  EXPECT_TRUE(u.section()->rect().contains(inSection)) << inSection.bottom() << " in " << u.section()->height();
  // The visible region leaves out what parents clip, so an equal height means that no part of the
  // button is cut off from top to bottom.
  EXPECT_TRUE(use->visibleRegion().boundingRect().height() == use->height());
  testing_support::saveSnapshot(*u.section(), "prep-guide-map-step");
}

TEST(PrepGuideSection, LightAndViewStepsFollowTheSceneAndThePlayers) {
  GuideViews t(mappedScene({.vision = SceneVision({.mode = VisionMode::dynamic})}),
               PrepRecord::defaults().copyWith({.gridConfirmed = true}));
  t.section();
  t.guide->open(light);
  ASSERT_NE(t.button(QStringLiteral("prep-light-confirm")), nullptr);
  auto* level = t.find<BrindleSegmented>(QStringLiteral("prep-light"));
  EXPECT_EQ(level->selected().toString(), QStringLiteral("bright"));
  // Picking a level is itself a confirmation: the press stores "dim", ticks the step and removes
  // the confirm button, all before `press()` returns.
  testing_panels::segmentNamed(*level, QStringLiteral("Dim"))->press();
  EXPECT_EQ(t.store->value()->vision().light(), SceneLight::dim);
  EXPECT_EQ(t.button(QStringLiteral("prep-light-confirm")), nullptr);
  EXPECT_TRUE(t.guide->guide()->step(light)->done);

  struct Case {
    const char* name;
    int players;
    bool menu;
  };
  // Up to three players get a button of their own. With four, u1 to u3 keep theirs and u4 is
  // reached through the menu. The name list below has four entries, so a case with more players
  // needs more names.
  for (const Case& c : {Case{"three players, no menu", 3, false}, Case{"four players, one in the menu", 4, true}}) {
    std::vector<PrepPlayer> players;
    for (int i = 1; i <= c.players; ++i) {
      players.push_back({QStringLiteral("u%1").arg(i), QStringList{"Ann", "Bo", "Cy", "Di"}.at(i - 1)});
    }
    t.guide->setPlayers(players);
    t.guide->open(view);
    for (int i = 1; i <= 3; ++i) EXPECT_NE(t.button(QStringLiteral("prep-view-as-u%1").arg(i)), nullptr) << c.name;
    EXPECT_EQ(t.button(QStringLiteral("prep-view-as-u4")), nullptr) << c.name;
    auto* more = t.find<BrindleMenuButton>(QStringLiteral("prep-view-more"));
    EXPECT_EQ(more != nullptr, c.menu) << c.name;
    // `open` toggles, so leaving the step open here would make the next round's `open(view)` fold
    // it and its buttons would not be found.
    t.guide->open(view);  // folds it again
  }
  t.guide->open(view);
  t.button(QStringLiteral("prep-view-as-u2"))->press();
  EXPECT_EQ(t.game.vision().viewingAs.value(), std::optional<std::string>("u2"));
  // The step ticked, so it folded for the next one; opened again it stays open.
  EXPECT_NE(t.guide->openStep(), view);
  t.guide->open(view);
  // The player being viewed as can't be chosen again, while the others can, and a button back to
  // the GM's own view is now there.
  EXPECT_FALSE(t.enabled(QStringLiteral("prep-view-as-u2")));
  EXPECT_TRUE(t.enabled(QStringLiteral("prep-view-as-u1")));
  ASSERT_NE(t.button(QStringLiteral("prep-view-as-gm")), nullptr);
  QTest::qWait(1);
  testing_support::saveSnapshot(*t.section(), "prep-guide-view-as");
  // Going back clears the view but not the record: having looked once as a player keeps the step
  // ticked.
  t.button(QStringLiteral("prep-view-as-gm"))->press();
  EXPECT_EQ(t.game.vision().viewingAs.value(), std::nullopt);
  EXPECT_TRUE(t.guide->record()->viewedAsPlayer());
}

TEST(PrepGuideSection, AFinishedGuideFoldsToReadyAndMovePlayersGoesWhenTheyAreHere) {
  const tabletop::TokenModel hero("t1", "Hero", {100, 100}, {.ownerIds = {"u1"}});
  // Everything but the move is already done: map, grid, walls, lights, a token owned by the one
  // player, and a look as a player. That gives "7 of 8" with `move` as the current step.
  GuideViews t(mappedScene({.lights = tabletop::LightList({tabletop::PlacedLight("l1", {100, 100}, 20, 40)}),
                            .tokens = {hero},
                            .vision = SceneVision({.mode = VisionMode::dynamic}),
                            .walls = tabletop::WallList({tabletop::Wall("w1", {0, 0}, {70, 0})})}),
               PrepRecord::defaults().copyWith({.gridConfirmed = true, .viewedAsPlayer = true}));
  t.guide->setPlayers({{QStringLiteral("u1"), QStringLiteral("Ann")}});
  t.section();
  EXPECT_EQ(t.guide->guide()->current()->id, move);
  EXPECT_EQ(t.find<QLabel>(QStringLiteral("prep-guide-count"))->text(), QStringLiteral("7 of 8"));
  ASSERT_NE(t.button(QStringLiteral("prep-move-players")), nullptr);
  // The press only runs the callback, so the count goes up while the step stays open; it ticks
  // once the guide hears that "s1" is the active scene.
  t.button(QStringLiteral("prep-move-players"))->press();
  EXPECT_EQ(t.moves, 1);
  // The table moves them and tells the guide.
  t.active = QStringLiteral("s1");
  t.guide->activeSceneChanged();
  EXPECT_EQ(t.button(QStringLiteral("prep-move-players")), nullptr);
  EXPECT_TRUE(t.guide->record()->done());
  // Ready to play: only the header; tapped, the steps with none expanded.
  EXPECT_NE(t.find<BrindlePress>(QStringLiteral("prep-guide-ready")), nullptr);
  EXPECT_EQ(t.row(map), nullptr);
  QTest::qWait(1);
  testing_support::saveSnapshot(*t.section(), "prep-guide-ready");
  ASSERT_NE(t.find<BrindlePress>(QStringLiteral("prep-guide-ready")), nullptr);
  t.find<BrindlePress>(QStringLiteral("prep-guide-ready"))->press();
  ASSERT_NE(t.row(map), nullptr);
  // A copy keeps the steps valid for the whole loop, whatever `guide()` hands out.
  const PrepGuide finished = *t.guide->guide();
  for (const PrepGuideStep& step : finished.steps()) {
    EXPECT_FALSE(t.row(step.id)->expanded()) << prepStepName(step.id).toStdString();
    // The comma matters: "…, not done" ends with " done" but not with ", done", so the two states
    // can't be confused.
    EXPECT_EQ(t.row(step.id)->semantics()->label.endsWith(QStringLiteral(", done")), step.done);
  }
  QTest::qWait(1);
  testing_support::saveSnapshot(*t.section(), "prep-guide-finished");
  // Closing takes the guide off the tab.
  t.find<BrindlePress>(QStringLiteral("prep-guide-close"))->press();
  EXPECT_FALSE(t.guide->shown());
}

TEST(PrepGuideLine, ShowsTheStepUnderWayInItsToolsDrawerUntilBackToGuide) {
  GuideViews t(panelScene());
  auto* align = t.host(new PrepGuideLine(t.guide, QStringLiteral("align")));
  auto* wall = t.host(new PrepGuideLine(t.guide, QStringLiteral("wall")));
  auto* library = t.host(new PrepGuideLine(t.guide, std::nullopt, true));
  auto* reopen = t.host(new PrepGuideReopen(t.guide));
  EXPECT_TRUE(align->isHidden());
  EXPECT_TRUE(reopen->isHidden());
  // Picks the tool that the step needs and puts the line in that tool's drawer alone; the wall and
  // library lines follow the same guide but stay hidden.
  t.guide->showMe(grid);
  EXPECT_EQ(t.game.tools().activeId(), "align");
  EXPECT_FALSE(align->isHidden());
  EXPECT_EQ(align->text().text(), QStringLiteral("Step 2 · Drag a box over one square printed on the map. A bigger box "
                                                 "over several squares is more exact."));
  EXPECT_TRUE(wall->isHidden());
  EXPECT_TRUE(library->isHidden());
  testing_support::saveSnapshot(*align, "prep-guide-line");
  // Going back also puts the select tool in hand and asks for the Scene tab, and the line hides
  // because no step is being shown any more.
  align->backButton().press();
  EXPECT_EQ(t.game.tools().activeId(), "select");
  EXPECT_EQ(t.tabs.back(), QStringLiteral("Scene"));
  EXPECT_TRUE(align->isHidden());
  t.guide->showMe(monsters);
  EXPECT_FALSE(library->isHidden());
  EXPECT_EQ(library->text().text(), QStringLiteral("Step 4 · Drag a monster onto the map."));

  // "Prep guide" while the guide is closed, and while no scene is loaded, where it does nothing.
  t.guide->close();
  EXPECT_FALSE(reopen->isHidden());
  t.store->unload();
  EXPECT_FALSE(reopen->isHidden());
  // With no scene there is no guide to open, so the press changes nothing and the button stays for
  // when a scene is set again.
  reopen->button().press();
  EXPECT_FALSE(t.guide->shown());
  t.store->set(panelScene());
  reopen->button().press();
  EXPECT_TRUE(t.guide->shown());
  EXPECT_TRUE(reopen->isHidden());
}

}  // namespace
}  // namespace app
