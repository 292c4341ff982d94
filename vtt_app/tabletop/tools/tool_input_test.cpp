// The tools as the table's input reaches them: real mouse and key events sent into the camera controls
// around the game's view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/pan_tool.h"

namespace app {
namespace {

// A whole table at 800 by 600 with the demo village, driven by events sent to the camera controls
// rather than by calls to the controller. Each helper makes a fresh sender, and the key helpers
// return whether the key was taken.
struct InputTable {
  explicit InputTable(bool gm) {
    auto made = std::make_unique<TabletopGame>(TabletopGameOptions{
        .gm = gm, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = "u1"});
    // The widget takes over the game, so a plain pointer is kept. The call below reads the tools
    // and the camera through it, which works whether or not `made` has been moved from by then.
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    game->resize({800, 600});
    changes = game->tools().listen([this] { ++toolChanges; });
  }

  void press(QPointF at) { send().press(at); }
  void drag(QPointF to) { send().drag(to); }
  void hover(QPointF to) { send().hover(to); }
  void release(QPointF at) { send().release(at); }
  bool down(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    return send().down(k, modifiers, repeat);
  }
  bool up(int k) { return send().up(k); }
  testing_input::TableEventSender send() const { return {controls.get()}; }

  tabletop::WorldPoint cameraAt() const { return game->tabletopCamera().state().position(); }

  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  int toolChanges = 0;
  platform::Subscription changes;
};

TEST(ToolInputTest, HAndALeftDragPanTheMapAndVComesBack) {
  InputTable t(true);
  EXPECT_TRUE(t.down(Qt::Key_H));
  t.up(Qt::Key_H);
  EXPECT_EQ(t.game->tools().activeId(), "pan");
  EXPECT_EQ(t.game->toolContext().cursor.value(), Qt::OpenHandCursor);
  const tabletop::WorldPoint start = t.cameraAt();
  const double zoom = t.game->tabletopCamera().state().zoom();
  t.press({400, 300});
  t.drag({430, 300});
  t.release({430, 300});
  // Dragging right pulls the map along, so the camera goes left: 30 screen pixels are 30 / zoom
  // world units.
  EXPECT_NEAR(t.cameraAt().x(), start.x() - 30 / zoom, 1e-9);
  EXPECT_TRUE(t.down(Qt::Key_V));
  EXPECT_EQ(t.game->tools().activeId(), "select");
}

TEST(ToolInputTest, VHeldDownPicksTheSelectToolOnceAndCtrlVNotAtAll) {
  InputTable t(true);
  t.game->tools().activate("pan");
  // Zeroed because switching to the pan tool above was itself counted.
  t.toolChanges = 0;
  EXPECT_FALSE(t.down(Qt::Key_V, Qt::ControlModifier)) << "left for the page's own keys";
  EXPECT_EQ(t.game->tools().activeId(), "pan");
  EXPECT_TRUE(t.down(Qt::Key_V));
  t.down(Qt::Key_V, Qt::NoModifier, true);
  t.down(Qt::Key_V, Qt::NoModifier, true);
  t.up(Qt::Key_V);
  EXPECT_EQ(t.game->tools().activeId(), "select");
  // Activating the tool that is already active tells no listener, so one change for a held key
  // means that V switched once and nothing switched back.
  EXPECT_EQ(t.toolChanges, 1);
}

TEST(ToolInputTest, AToolKeyDuringADragEndsItAndTheRestOfThatDragReachesNoTool) {
  InputTable t(true);
  t.game->tools().activate("pan");
  // The cast relies on the pan tool having just been activated. The reference stays good after the
  // switch to the draw tool, since the controller keeps its tools until it goes.
  auto& pan = static_cast<PanTool&>(t.game->tools().active());
  t.press({400, 300});
  t.drag({420, 300});
  ASSERT_TRUE(pan.dragging());
  EXPECT_TRUE(t.down(Qt::Key_D));
  EXPECT_FALSE(pan.dragging());
  EXPECT_EQ(t.game->tools().activeId(), "draw");
  // Taken after the switch, so the comparison below covers only the part of the drag that should
  // move nothing.
  const tabletop::WorldPoint stopped = t.cameraAt();
  t.drag({480, 300});
  t.release({480, 300});
  EXPECT_EQ(t.cameraAt(), stopped);
  // The next press is the draw tool's own.
  t.game->tools().activate("pan");
  t.press({400, 300});
  EXPECT_TRUE(pan.dragging());
  t.release({400, 300});
}

TEST(ToolInputTest, PPingsWhereThePointerIsAndEscDisarmsAnArmedPingWithoutGoingFurther) {
  InputTable t(true);
  t.hover({300, 200});
  EXPECT_TRUE(t.down(Qt::Key_P));
  ASSERT_EQ(t.game->activity().pings().size(), 1u);
  EXPECT_EQ(t.game->activity().pings()[0].point, t.game->tabletopCamera().state().screenToWorld({300, 200}));
  EXPECT_FALSE(t.game->activity().pings()[0].pull);

  t.game->layers()->setFocus(LayerRow::tokens);
  // Installed as the extra commands, which are dispatched last, so an Esc that got past the
  // disarming could still reach them and change the focus.
  t.game->tools().extraCommands = layerCommands(*t.game);
  t.game->tools().armPing();
  EXPECT_TRUE(t.down(Qt::Key_Escape));
  EXPECT_FALSE(t.game->tools().armedPing.value());
  EXPECT_EQ(t.game->layers()->focus(), LayerRow::tokens) << "the Esc that disarmed goes no further";
  // Undo needs the onUndo hook, which this table does not install, so the key is left unused.
  EXPECT_FALSE(t.down(Qt::Key_Z, Qt::ControlModifier)) << "no undo outside the live table";
}

TEST(ToolInputTest, APlayersShiftPPingsWithoutPullingAndTheGmToolKeysAreNotTheirs) {
  InputTable t(false);
  t.hover({300, 200});
  EXPECT_TRUE(t.down(Qt::Key_P, Qt::ShiftModifier));
  ASSERT_EQ(t.game->activity().pings().size(), 1u);
  EXPECT_FALSE(t.game->activity().pings()[0].pull);
  // L and N find no taker on a player's table, so the select tool stays active; the light tool is
  // not even in the list. H still works, so it is not that keys fail to arrive.
  EXPECT_FALSE(t.down(Qt::Key_L));
  EXPECT_FALSE(t.down(Qt::Key_N));
  EXPECT_EQ(t.game->tools().activeId(), "select");
  EXPECT_EQ(t.game->tools().tool("light"), nullptr);
  EXPECT_TRUE(t.down(Qt::Key_H));
  EXPECT_EQ(t.game->tools().activeId(), "pan");
}

}  // namespace
}  // namespace app
