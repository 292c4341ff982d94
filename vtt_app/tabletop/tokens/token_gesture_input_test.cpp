// Real pointer and key events through the camera controls around the game's view, offscreen, down to the
// token controller's commits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/game/game_widget.h"
#include "platform/state/fake_clock.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using tabletop::TokenCommit;
using tabletop::WorldPoint;
using namespace std::chrono_literals;

// A GM's table with two tokens, whose commits are both recorded and applied to the scene, so a
// test can check what was sent and where the tokens ended up. The commit callback holds `this`, so
// a fixture has to stay where it was built.
struct GestureInputTable {
  GestureInputTable() {
    auto made = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = true, .scene = store, .clock = clock});
    // The raw pointer is taken before `made` is moved into the game widget, which leaves `made`
    // empty.
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    controls->show();
    game->resize({800, 600});
    // Zoom 1 with world (400, 300) at the middle of the 800 by 600 view makes a pointer position
    // equal to the world position under it, so the tests use one set of numbers for both.
    game->tabletopCamera().zoomTo(1);
    game->tabletopCamera().centerOn({400, 300});
    game->onCommitTokens = [this](const TokenCommit& commit) {
      commits.push_back(commit);
      // Without this step a token would stay at its old place in the store, and the next press of
      // the same test would look for it in the wrong spot.
      store->update([&](const tabletop::SceneModel& s) { return commit.applyTo(s); });
    };
  }

  testing_input::TableEventSender send() const { return {controls.get()}; }
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers) {
    send().mouse(type, at, button, buttons, modifiers);
  }
  void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { send().press(at, modifiers); }
  void move(QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { send().drag(to, modifiers); }
  void release(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { send().release(at, modifiers); }
  bool key(QEvent::Type type, int k, bool repeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return send().key(type, k, modifiers, repeat);
  }
  WorldPoint positionOf(const std::string& id) const { return store->value()->tokens().find(id)->position(); }

  // The clock and the store exist before the constructor's body runs, which hands both to the
  // game.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(tabletop::SceneModel(
      "s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
      {.tokens = {tabletop::TokenModel("fighter", "Fighter", {105, 105}),
                  tabletop::TokenModel("rogue", "Rogue", {245, 105})}}));
  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<TokenCommit> commits;
};

TEST(TokenGestureInputTest, ADragLandsOnACellCentreAndWithAltWhereItWasDropped) {
  GestureInputTable t;
  t.press({105, 105});
  t.move({107, 106});
  t.move({130, 110});
  t.move({158, 118}, Qt::AltModifier);
  ASSERT_TRUE(t.game->tokenInteraction().gesture());
  EXPECT_TRUE(t.game->tokenInteraction().gesture()->dragging);
  t.release({158, 118}, Qt::AltModifier);
  ASSERT_EQ(t.commits.size(), 1u);
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(158, 118)) << "Alt at the release: where it was dropped";

  // The press is on the token's own centre, so no grab offset enters the result. Alt is let go
  // before the release: (200, 118) lies in the cell from (140, 70) to (210, 140), whose centre is
  // (175, 105).
  t.press({158, 118});
  t.move({170, 118}, Qt::AltModifier);
  t.move({200, 118});
  t.release({200, 118});
  ASSERT_EQ(t.commits.size(), 2u);
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(175, 105)) << "Alt let go: the anchor snaps";
  EXPECT_FALSE(t.game->tokenInteraction().gesture());
}

TEST(TokenGestureInputTest, ShiftClicksMakeAGroupThatMovesAsOneAndEscapeDropsADrag) {
  GestureInputTable t;
  t.press({105, 105});
  t.release({105, 105});
  t.press({245, 105}, Qt::ShiftModifier);
  t.release({245, 105}, Qt::ShiftModifier);
  EXPECT_THAT(t.game->toolContext().selection.value().ids(), ::testing::ElementsAre("fighter", "rogue"));
  EXPECT_TRUE(t.commits.empty()) << "clicks move nothing";

  // A press without Shift on a token already selected has to leave the group whole. Rogue is
  // dropped at (290, 160), in the cell centred on (315, 175), so it moves by (70, 70), and fighter
  // goes from (105, 105) to (175, 175).
  t.press({245, 105});
  t.move({290, 160}, Qt::ShiftModifier);
  t.release({290, 160}, Qt::ShiftModifier);
  ASSERT_EQ(t.commits.size(), 1u);
  EXPECT_EQ(t.commits[0].changes().size(), 2u) << "one commit for the group";
  EXPECT_EQ(t.positionOf("rogue"), WorldPoint(315, 175));
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(175, 175));
  EXPECT_EQ(t.game->toolContext().selection.value().ids().size(), 2u) << "a drag keeps the selection";

  t.press({315, 175});
  t.move({400, 175});
  // Escape comes while the button is still down. The release after it must find no drag to commit,
  // or rogue would land on (385, 175).
  EXPECT_TRUE(t.key(QEvent::KeyPress, Qt::Key_Escape));
  t.release({400, 175});
  EXPECT_EQ(t.commits.size(), 1u) << "Escape dropped the drag";
  EXPECT_EQ(t.positionOf("rogue"), WorldPoint(315, 175));
}

TEST(TokenGestureInputTest, CtrlCountsTheMoveRulerCellToCellAndTheRightButtonAddsATurn) {
  GestureInputTable t;
  t.press({105, 105});
  t.move({175, 105}, Qt::ControlModifier);
  ASSERT_TRUE(t.game->tokenInteraction().gesture());
  EXPECT_TRUE(t.game->tokenInteraction().gesture()->cellToCell);
  // Both buttons are named because Qt reports the state after the press, including the left button
  // still held by the drag.
  t.mouse(QEvent::MouseButtonPress, {175, 105}, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
          Qt::ControlModifier);
  EXPECT_EQ(t.game->tokenInteraction().gesture()->turns.size(), 1u);
  t.move({245, 175});
  EXPECT_FALSE(t.game->tokenInteraction().gesture()->cellToCell) << "Ctrl let go";
  t.release({245, 175});
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(245, 175));
}

TEST(TokenGestureInputTest, ArrowsStepOnTheTablesClockNotTheKeyboardsRepeat) {
  GestureInputTable t;
  t.press({105, 105});
  t.release({105, 105});
  EXPECT_TRUE(t.key(QEvent::KeyPress, Qt::Key_Right));
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(175, 105));
  // The repeats are still accepted as handled, though they move nothing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.key(QEvent::KeyPress, Qt::Key_Right, true));
  EXPECT_EQ(t.commits.size(), 1u) << "the keyboard's repeat steps nothing";
  // The press itself stepped from 105 to 175; these 450 ms of fake time bring two more steps of
  // 70, to 315.
  t.clock->advance(300ms);
  t.clock->advance(150ms);
  EXPECT_EQ(t.positionOf("fighter"), WorldPoint(315, 105));
  EXPECT_TRUE(t.key(QEvent::KeyRelease, Qt::Key_Right));
  // A repeat still running after the key release would show here as a fourth commit.
  t.clock->advance(600ms);
  EXPECT_EQ(t.commits.size(), 3u);
  for (const TokenCommit& commit : t.commits) EXPECT_TRUE(commit.step());

  // The key counts as handled, yet the token must not step.
  EXPECT_TRUE(t.key(QEvent::KeyPress, Qt::Key_Down, false, Qt::ControlModifier));
  EXPECT_EQ(t.commits.size(), 3u) << "Ctrl+Arrow is another command's";
}

}  // namespace
}  // namespace app
