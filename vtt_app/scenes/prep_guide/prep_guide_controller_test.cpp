#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tabletop_core/fog_edit.h"
#include "tabletop_core/spawn_area.h"
#include "vtt_app/scenes/prep_guide/prep_guide_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/fog_tool.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/vision/table_vision.h"

namespace app {
namespace {

using enum PrepStepId;
using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;
using testing_prep::MemoryPrepStore;

tabletop::SceneModel prepTableScene(const std::string& id, tabletop::SceneContents contents = {}) {
  return tabletop::SceneModel(id, "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                              tabletop::GridConfiguration(), std::move(contents));
}

// A GM's game whose vision and fog hooks apply their changes as the live table's would, and a controller
// over it; the tabs it shows are kept as "<tab> remembered" or "<tab> once".
struct PrepControllerTable {
  explicit PrepControllerTable(std::optional<tabletop::SceneModel> scene, std::map<QString, PrepRecord> records = {},
                               std::set<QString> made = {})
      : store(std::make_shared<SceneStore>(std::move(scene))),
        game(TabletopGameOptions{.gm = true, .scene = store, .userId = "gm"}),
        records(std::make_shared<MemoryPrepStore>()),
        newScenes(std::make_shared<std::set<QString>>(std::move(made))) {
    game.tools();
    game.onSetVision = [this](const SceneVision& vision) {
      store->update([&vision](const tabletop::SceneModel& s) { return s.copyWith({.vision = vision}); });
    };
    game.onCommitFog = [this](const tabletop::FogEdit& edit) {
      store->update([&edit](const tabletop::SceneModel& s) { return s.copyWith({.fog = edit.applyTo(s.fog())}); });
    };
    this->records->held = std::move(records);
    guide = std::make_unique<PrepGuideController>(PrepGuideControllerOptions{
        .activeSceneId = [this] { return active; },
        .campaignId = QStringLiteral("c1"),
        .game = game,
        .newScenes = newScenes,
        .showTab = [this](const QString& tab, bool remember) {
          tabs.push_back(tab + (remember ? QStringLiteral(" remembered") : QStringLiteral(" once")));
        },
        .store = this->records});
    told = guide->listen([this] { ++notified; });
    EXPECT_TRUE(QTest::qWaitFor([this] { return guide->recordsLoaded(); }, 1000));
  }

  std::vector<PrepStepId> steps() const {
    std::vector<PrepStepId> ids;
    if (const std::optional<PrepGuide> now = guide->guide()) {
      for (const PrepGuideStep& step : now->steps()) ids.push_back(step.id);
    }
    return ids;
  }
  bool done(PrepStepId id) const {
    const std::optional<PrepGuide> now = guide->guide();
    return now && now->step(id) && now->step(id)->done;
  }
  PrepRecord written(const QString& sceneId = QStringLiteral("s1")) const {
    return records->writes.empty() ? PrepRecord::defaults() : records->writes.back().at(sceneId);
  }

  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  std::shared_ptr<MemoryPrepStore> records;
  std::shared_ptr<std::set<QString>> newScenes;
  std::optional<QString> active;
  std::vector<QString> tabs;
  std::unique_ptr<PrepGuideController> guide;
  int notified = 0;
  platform::Subscription told;
};

TEST(PrepGuideController, DecidesOncePerSceneWhetherTheGuideShows) {
  // A scene made in this run without a map: its record is written at once, the guide shows its six steps
  // and the Scene tab opens, once.
  PrepControllerTable t(prepTableScene("s1"), {}, {QStringLiteral("s1")});
  EXPECT_TRUE(t.guide->shown());
  EXPECT_TRUE(t.guide->shownNotifier().value());
  EXPECT_EQ(t.steps(), (std::vector<PrepStepId>{map, grid, discovery, monsters, view, move}));
  EXPECT_EQ(t.guide->guide()->current()->id, map);
  ASSERT_EQ(t.records->writes.size(), 1u);
  EXPECT_EQ(t.written(), PrepRecord::defaults());
  EXPECT_EQ(t.tabs, std::vector<QString>{QStringLiteral("Scene once")});
  EXPECT_TRUE(t.newScenes->empty());

  // A scene without a record that has a map: no guide, nothing written.
  t.store->set(prepTableScene("s2", {.mapAssetId = std::string("map-2")}));
  EXPECT_FALSE(t.guide->shown());
  EXPECT_FALSE(t.guide->shownNotifier().value());
  EXPECT_EQ(t.guide->guide(), std::nullopt);
  EXPECT_EQ(t.records->writes.size(), 1u);
  // Back on the first scene (not new any more): the guide shows without the tab.
  t.store->set(prepTableScene("s1"));
  EXPECT_TRUE(t.guide->shown());
  EXPECT_EQ(t.tabs.size(), 1u);

  // Closed and done records are not shown; "Prep guide" brings a done one back, still done.
  const PrepRecord closed = PrepRecord::defaults().copyWith({.closed = true});
  const PrepRecord done = PrepRecord::defaults().copyWith({.done = true});
  PrepControllerTable u(prepTableScene("s1"), {{QStringLiteral("s1"), closed}, {QStringLiteral("s2"), done}});
  EXPECT_FALSE(u.guide->shown());
  u.store->set(prepTableScene("s2"));
  EXPECT_FALSE(u.guide->shown());
  u.guide->reopen();
  EXPECT_TRUE(u.guide->shown());
  EXPECT_EQ(u.written(QStringLiteral("s2")), done);

  // Without a scene the guide is never shown, and reopening does nothing.
  PrepControllerTable none(std::nullopt);
  none.guide->reopen();
  EXPECT_FALSE(none.guide->shown());
  EXPECT_TRUE(none.records->writes.empty());
}

TEST(PrepGuideController, TellsItsViewsOnlyWhenWhatTheyShowChanged) {
  const tabletop::TokenModel wolf("t1", "Wolf", {100, 100}, {.monsterId = std::string("wolf")});
  PrepControllerTable t(prepTableScene("s1", {.tokens = {wolf}}));
  const int before = t.notified;
  // A token move changes no step.
  t.store->update([&wolf](const tabletop::SceneModel& s) { return s.withToken(wolf.copyWith({.position = tabletop::WorldPoint(300, 300)})); });
  EXPECT_EQ(t.notified, before);
  // The light level shows in the light step's control.
  t.guide->setLight(SceneLight::dim);
  EXPECT_EQ(t.notified, before + 1);
  // Closing hides the guide; closing it again still tells the views.
  t.guide->close();
  EXPECT_FALSE(t.guide->shownNotifier().value());
  EXPECT_TRUE(t.written().closed());
  const int closed = t.notified;
  t.guide->close();
  EXPECT_EQ(t.notified, closed + 1);
}

TEST(PrepGuideController, ChoosingAndFinishingWriteTheRecord) {
  PrepControllerTable t(prepTableScene("s1", {.fog = tabletop::FogModel(true), .mapAssetId = std::string("map-1")}),
                        {{QStringLiteral("s1"), PrepRecord::defaults()}});
  t.guide->setPlayers({{QStringLiteral("u1"), QStringLiteral("Ann")}});
  t.guide->confirmGrid();
  // Vision leaves the fog on and brings walls, light and start.
  t.guide->choose(PrepDiscovery::vision);
  EXPECT_EQ(t.store->value()->vision().mode(), VisionMode::dynamic);
  EXPECT_TRUE(t.store->value()->fog().enabled());
  EXPECT_EQ(t.written().discovery(), PrepDiscovery::vision);
  EXPECT_EQ(t.steps(), (std::vector<PrepStepId>{map, grid, discovery, walls, light, start, monsters, view, move}));
  EXPECT_EQ(t.guide->guide()->current()->id, walls);

  // The open step folds itself away once done, so the next one opens.
  t.guide->open(walls);
  EXPECT_EQ(t.guide->openStep(), walls);
  t.store->update([](const tabletop::SceneModel& s) {
    return s.copyWith({.walls = tabletop::WallList({tabletop::Wall("w1", {0, 0}, {70, 0})})});
  });
  EXPECT_EQ(t.guide->openStep(), std::nullopt);
  t.guide->confirmLight();
  t.game.spawns().areas().set(
      tabletop::SpawnAreaList({tabletop::SpawnArea("a", tabletop::WorldRect::fromLTRB(0, 0, 70, 70))}));
  EXPECT_TRUE(t.done(start));
  // Looking through a player's eyes is recorded.
  t.guide->setViewingAs(QStringLiteral("u1"));
  EXPECT_EQ(t.game.vision().viewingAs.value(), std::optional<std::string>("u1"));
  EXPECT_TRUE(t.written().viewedAsPlayer());
  t.guide->setViewingAs(std::nullopt);
  EXPECT_FALSE(t.written().done());
  // Moving the players here finishes the guide, and the record is done; away again, the step unticks but
  // the record stays done.
  t.active = QStringLiteral("s1");
  t.guide->activeSceneChanged();
  EXPECT_TRUE(t.guide->guide()->finished());
  EXPECT_TRUE(t.written().done());
  t.active = QStringLiteral("s9");
  t.guide->activeSceneChanged();
  EXPECT_FALSE(t.done(move));
  EXPECT_TRUE(t.written().done());
  // A second player does not undo it either.
  t.guide->setPlayers({{QStringLiteral("u1"), QStringLiteral("Ann")}, {QStringLiteral("u2"), QStringLiteral("Bo")}});
  EXPECT_TRUE(t.written().done());

  // An import with walls marks the scene imported and the grid confirmed.
  PrepControllerTable u(prepTableScene("s1"));
  EXPECT_FALSE(u.guide->imported());
  u.guide->importedMap(true);
  EXPECT_TRUE(u.guide->imported());
  EXPECT_TRUE(u.written().gridConfirmed());
}

TEST(PrepGuideController, ShowMeSendsTheGmToTheStepsToolAndLine) {
  PrepControllerTable t(prepTableScene("s1"));
  t.guide->showMe(grid);
  EXPECT_EQ(t.game.tools().activeId(), "align");
  EXPECT_EQ(t.guide->underway(), grid);
  EXPECT_TRUE(t.guide->showsLine(QStringLiteral("align")));
  EXPECT_FALSE(t.guide->showsLine(QStringLiteral("wall")));
  EXPECT_FALSE(t.guide->showsLine(std::nullopt, true));
  // Back to the guide: the select tool and the Scene tab, remembered.
  t.guide->backToGuide();
  EXPECT_EQ(t.game.tools().activeId(), "select");
  EXPECT_EQ(t.guide->underway(), std::nullopt);
  EXPECT_EQ(t.tabs.back(), QStringLiteral("Scene remembered"));

  // Another tool ends the step under way.
  t.guide->choose(PrepDiscovery::vision);
  t.guide->showMe(walls);
  EXPECT_EQ(t.game.tools().activeId(), "wall");
  EXPECT_TRUE(t.guide->showsLine(QStringLiteral("wall")));
  t.game.tools().activate("select");
  EXPECT_EQ(t.guide->underway(), std::nullopt);
  EXPECT_FALSE(t.guide->showsLine(QStringLiteral("wall")));

  // Reveal turns the fog brush to reveal first.
  t.guide->choose(PrepDiscovery::fog);
  t.game.fogTool()->operation.set(tabletop::FogOperation::hide);
  t.guide->showMe(reveal);
  EXPECT_EQ(t.game.tools().activeId(), "fog");
  EXPECT_EQ(t.game.fogTool()->operation.value(), tabletop::FogOperation::reveal);

  // Monsters: the Library, whose line lasts until another tab shows.
  t.guide->showMe(monsters);
  EXPECT_EQ(t.tabs.back(), QStringLiteral("Library remembered"));
  EXPECT_TRUE(t.guide->showsLine(std::nullopt, true));
  t.guide->tabShown(QStringLiteral("Library"));
  EXPECT_TRUE(t.guide->showsLine(std::nullopt, true));
  t.guide->tabShown(QStringLiteral("Chat"));
  EXPECT_FALSE(t.guide->showsLine(std::nullopt, true));

  // A new scene drops the step under way.
  t.guide->showMe(grid);
  t.store->set(prepTableScene("s2"));
  EXPECT_EQ(t.guide->underway(), std::nullopt);
}

}  // namespace
}  // namespace app
