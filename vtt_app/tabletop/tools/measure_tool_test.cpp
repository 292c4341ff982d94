#include "vtt_app/tabletop/tools/measure_tool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "platform/game/game_widget.h"
#include "platform/state/fake_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/ruler_overlay.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using tabletop::WorldPoint;
using MeasureReport = std::pair<std::string, std::optional<tabletop::Ruler>>;

tabletop::SceneModel measureScene(const std::string& id) {
  return tabletop::SceneModel(id, "Road", tabletop::WorldRect::fromLTRB(0, 0, 640, 360), tabletop::GridConfiguration());
}

// A table on the measure tool, driven through the camera controls around its game view; at zoom 1 a screen
// point is its own world point. Every report of the tool is kept.
struct MeasureTable {
  MeasureTable() {
    auto owned = std::make_unique<TabletopGame>(TabletopGameOptions{.scene = store, .userId = "me", .clock = clock});
    game = owned.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(owned)));
    controls->resize(640, 360);
    controls->show();
    game->tabletopCamera().zoomTo(1);
    game->tabletopCamera().centerOn({320, 180});
    game->tools().activate("measure");
    tool().onRuler = [this](const std::string& scene, const std::optional<tabletop::Ruler>& ruler) {
      reports.emplace_back(scene, ruler);
    };
  }
  ~MeasureTable() {
    // The game outlives the reports and would report its ruler's end into them.
    tool().onRuler = nullptr;
    // Nothing of one test's keys stays held for the next.
    QTest::keyRelease(controls.get(), Qt::Key_Control, Qt::NoModifier);
  }

  MeasureTool& tool() { return game->measureTool(); }
  const tabletop::Ruler& ruler() { return tool().overlay()->ruler(); }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, controls->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(controls.get(), &event);
  }
  void press(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton) {
    mouse(QEvent::MouseButtonPress, at, button, held | button);
  }
  void drag(QPointF to, Qt::MouseButtons held = Qt::LeftButton) { mouse(QEvent::MouseMove, to, Qt::NoButton, held); }
  void release(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(QEvent::MouseButtonRelease, at, button, held, modifiers);
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(controls.get(), key, modifiers);
  }

  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(measureScene("s1"));
  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<MeasureReport> reports;
};

TEST(MeasureToolTest, ADragLaysARulerWithTurnsFromWAndTheRightButtonAndReleasingPutsItAway) {
  MeasureTable t;
  EXPECT_EQ(t.tool().statusHint().text, "Drag to measure");
  t.press({35, 35});
  ASSERT_NE(t.tool().overlay(), nullptr);
  EXPECT_TRUE(t.tool().measuring());
  EXPECT_EQ(t.tool().statusHint().text, "W or right-click adds a turn \u00b7 release to finish");
  t.drag({175, 35});
  t.key(Qt::Key_W);
  t.drag({175, 175});
  // The right button pressed at the pointer adds a turn there; pressed again on the same spot, none more.
  t.press({175, 175}, Qt::RightButton, Qt::LeftButton);
  t.release({175, 175}, Qt::RightButton, Qt::LeftButton);
  t.press({175, 175}, Qt::RightButton, Qt::LeftButton);
  t.release({175, 175}, Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(t.ruler().waypoints(), (std::vector<WorldPoint>{{35, 35}, {175, 35}, {175, 175}}));
  t.drag({315, 175});
  EXPECT_EQ(t.ruler().end(), WorldPoint(315, 175));
  EXPECT_EQ(t.ruler().labels(t.store->value()->grid()).back(), "30.0 ft");
  // Backspace takes back turns, never the start, and stays handled.
  t.key(Qt::Key_Backspace);
  t.key(Qt::Key_Backspace);
  t.key(Qt::Key_Backspace);
  EXPECT_EQ(t.ruler().waypoints(), (std::vector<WorldPoint>{{35, 35}}));
  ASSERT_FALSE(t.reports.empty());
  EXPECT_EQ(t.reports.back(), MeasureReport("s1", t.ruler()));

  t.release({315, 175});
  EXPECT_EQ(t.tool().overlay(), nullptr);
  EXPECT_FALSE(t.tool().measuring());
  EXPECT_EQ(t.reports.back(), MeasureReport("s1", std::nullopt));
}

TEST(MeasureToolTest, ARightOrMiddleOnlyPressStartsNoRuler) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    MeasureTable t;
    t.press({100, 100}, button);
    t.drag({200, 100}, button);
    t.release({200, 100}, button);
    EXPECT_EQ(t.tool().overlay(), nullptr) << button;
    EXPECT_TRUE(t.reports.empty()) << button;
  }
}

TEST(MeasureToolTest, CtrlPressedAndLetGoMidDragResnapsTheRulerWithoutAMove) {
  MeasureTable t;
  t.press({10, 10});
  t.drag({150, 20});
  ASSERT_FALSE(t.ruler().snapped());
  const std::size_t before = t.reports.size();
  QTest::keyPress(t.controls.get(), Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(t.ruler().snapped());
  EXPECT_EQ(t.ruler().points(t.store->value()->grid()),
            (std::vector<WorldPoint>{{35, 35}, {175, 35}}))
      << "cell centres";
  EXPECT_GT(t.reports.size(), before);
  EXPECT_TRUE(t.reports.back().second->snapped());
  QTest::keyRelease(t.controls.get(), Qt::Key_Control, Qt::NoModifier);
  EXPECT_FALSE(t.ruler().snapped());
  EXPECT_EQ(t.ruler().end(), WorldPoint(150, 20));
}

TEST(MeasureToolTest, ShiftAtTheReleaseKeepsTheRulerDashedAndReportedEveryFourSecondsUntilEsc) {
  MeasureTable t;
  t.press({35, 35});
  t.drag({245, 105});
  t.release({245, 105}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  ASSERT_NE(t.tool().overlay(), nullptr);
  EXPECT_TRUE(t.tool().overlay()->kept());
  EXPECT_FALSE(t.tool().measuring());
  EXPECT_EQ(t.tool().statusHint().text, "Drag to measure again");
  const tabletop::Ruler kept = t.ruler();
  if (!testing_support::snapshotFolder().isEmpty()) {
    t.game->requestRender();
    testing_support::saveSnapshot(*t.controls, QStringLiteral("measure_kept_ruler"));
  }
  t.reports.clear();
  t.clock->advance(3999ms);
  EXPECT_TRUE(t.reports.empty());
  t.clock->advance(1ms);
  t.clock->advance(4s);
  ASSERT_EQ(t.reports.size(), 2u);
  EXPECT_EQ(t.reports[1], MeasureReport("s1", kept));
  // Shift+W and Alt+W are not the tool's; Ctrl+Esc does not put the ruler away.
  t.key(Qt::Key_Escape, Qt::ControlModifier);
  EXPECT_NE(t.tool().overlay(), nullptr);

  t.key(Qt::Key_Escape);
  EXPECT_EQ(t.tool().overlay(), nullptr);
  EXPECT_EQ(t.reports.back(), MeasureReport("s1", std::nullopt));
  t.reports.clear();
  t.clock->advance(8s);
  EXPECT_TRUE(t.reports.empty()) << "no reports once it is put away";
}

TEST(MeasureToolTest, ANewPressAnotherToolOrAnotherSceneTakesTheKeptRulerAway) {
  {
    MeasureTable t;
    t.press({35, 35});
    t.drag({245, 35});
    t.release({245, 35}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    t.press({105, 105});
    ASSERT_NE(t.tool().overlay(), nullptr);
    EXPECT_FALSE(t.tool().overlay()->kept());
    EXPECT_EQ(t.ruler().end(), WorldPoint(105, 105));
    t.release({105, 105});
  }
  {
    MeasureTable t;
    t.press({35, 35});
    t.drag({245, 35});
    t.release({245, 35}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    t.game->tools().activate("select");
    EXPECT_EQ(t.game->measureTool().overlay(), nullptr);
    EXPECT_FALSE(t.reports.back().second.has_value());
  }
  {
    MeasureTable t;
    t.press({35, 35});
    t.drag({245, 35});
    t.store->set(measureScene("s2"));
    EXPECT_EQ(t.tool().overlay(), nullptr);
    EXPECT_FALSE(t.tool().measuring());
    EXPECT_EQ(t.reports.back(), MeasureReport("s1", std::nullopt))
        << "none, for the scene it was on";
    t.release({245, 35});
  }
}

TEST(MeasureToolTest, ShiftOrAltWIsNotTheToolsAndEscMidDragRemovesTheRulerAtOnce) {
  MeasureTable t;
  t.press({35, 35});
  t.drag({175, 35});
  for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::AltModifier}) {
    platform::KeyEvent event{Qt::Key_W, held, QStringLiteral("W"), true, false};
    EXPECT_EQ(t.tool().onKeyEvent(event), KeyResult::ignored);
  }
  EXPECT_EQ(t.ruler().waypoints().size(), 1u);
  t.key(Qt::Key_Escape);
  EXPECT_EQ(t.tool().overlay(), nullptr);
  EXPECT_TRUE(t.tool().measuring()) << "the drag itself ends at the release";
  EXPECT_EQ(t.tool().onKeyEvent({Qt::Key_W, Qt::NoModifier, QStringLiteral("w"), true, false}), KeyResult::handled);
  t.release({175, 35});
  EXPECT_FALSE(t.tool().measuring());
}

}  // namespace
}  // namespace app
