/*
 * Drives the controller with hand-made pointer and key events and checks which tool hears what,
 * and in which order. The tools are recorders that append a line per call to one shared log, so a
 * single comparison shows both the calls made and the order between tools. Tests clear the log
 * after setup to leave out the lines of activation and of earlier presses. Pings, reactivations
 * and extra commands are caught by hooks that the tests install themselves.
 */
#include "vtt_app/tabletop/tools/tool_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

using ::testing::ElementsAre;

// Writes down what reaches it.
class RecordingTool final : public app::TabletopTool {
 public:
  // The log is held by reference and shared by the tools of a table, so it must outlive them: they
  // still write to it when the controller shuts them down.
  RecordingTool(app::ToolContext& context, std::string id, int key, std::vector<std::string>& log)
      : TabletopTool(context), _id(std::move(id)), _key(key), _log(log) {}
  std::string id() const override { return _id; }
  std::string label() const override { return _id; }
  char32_t icon() const override { return 0xE026; }
  int shortcut() const override { return _key; }
  void activate() override { _log.push_back(_id + " on"); }
  void deactivate() override { _log.push_back(_id + " off"); }
  void onPointerDown(const app::ToolPointerEvent& e) override {
    _log.push_back(_id + " down " + std::to_string(e.buttons));
  }
  void onPointerMove(const app::ToolPointerEvent&) override { _log.push_back(_id + " move"); }
  void onPointerUp(const app::ToolPointerEvent&) override { _log.push_back(_id + " up"); }
  void onPointerCancel() override { _log.push_back(_id + " cancel"); }
  void onModifiersChanged() override { _log.push_back(_id + " modifiers"); }
  // Writes the line before deciding, so the log shows that a key reached the tool even when the
  // tool lets it pass. With takesKey at 0 it passes on the keys these tests send.
  app::KeyResult onKeyEvent(const platform::KeyEvent& e) override {
    _log.push_back(_id + " key");
    return e.key == takesKey ? app::KeyResult::handled : app::KeyResult::ignored;
  }

  int takesKey = 0;

 private:
  std::string _id;
  int _key;
  std::vector<std::string>& _log;
};

app::TablePointerEvent pointerAt(double x, double y, Qt::MouseButtons buttons = Qt::LeftButton,
                                 std::int64_t pointer = 1) {
  app::TablePointerEvent event;
  event.pointer = pointer;
  event.position = QPointF(x, y);
  event.buttons = buttons;
  return event;
}

platform::KeyEvent controllerKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool down = true) {
  return {.key = key, .modifiers = modifiers, .text = {}, .down = down, .autoRepeat = false};
}

platform::KeyEvent escapeDown() { return controllerKey(Qt::Key_Escape); }

struct ControllerTable {
  ControllerTable() {
    game.resize({800, 600});
    std::vector<std::unique_ptr<app::TabletopTool>> list;
    auto select = std::make_unique<RecordingTool>(game.toolContext(), "select", Qt::Key_V, log);
    // Taken before the move into the list, because the controller owns the tool afterwards; it
    // lets a test set takesKey later.
    selectTool = select.get();
    list.push_back(std::move(select));
    list.push_back(std::make_unique<RecordingTool>(game.toolContext(), "draw", Qt::Key_D, log));
    tools = std::make_unique<app::ToolController>(game.toolContext(), gm, std::move(list));
    changes = tools->listen([this] { ++told; });
  }

  bool gm = true;
  app::TabletopGame game;
  std::vector<std::string> log;
  RecordingTool* selectTool = nullptr;
  // Declared after the game and the log, so it is destroyed before them: its destructor cancels,
  // deactivates and disposes the tools, which uses the context and writes to the log.
  std::unique_ptr<app::ToolController> tools;
  int told = 0;
  platform::Subscription changes;
};

TEST(ToolControllerTest, TheFirstToolStartsActiveAndUnknownIdsAreRefused) {
  ControllerTable t;
  EXPECT_EQ(t.tools->activeId(), "select");
  EXPECT_THAT(t.log, ElementsAre("select on"));
  // Caught by hand instead of with EXPECT_THROW, so that the name and the message of the error can
  // be checked too.
  try {
    t.tools->activate("wall");
    FAIL() << "activated a tool that is not there";
  } catch (const base::ArgumentError& error) {
    EXPECT_EQ(error.name(), "id");
    EXPECT_EQ(error.message(), "no such tool");
  }
  // The unknown id is found before anything is cancelled or deactivated, so the old tool simply
  // stays and no listener is told.
  EXPECT_EQ(t.tools->activeId(), "select");
  EXPECT_EQ(t.told, 0);
}

TEST(ToolControllerTest, ReactivatingOnlyCallsTheHookAndSwitchingCancelsTheDrag) {
  ControllerTable t;
  std::vector<std::string> reactivated;
  t.tools->onToolReactivated = [&](const std::string& id) { reactivated.push_back(id); };
  t.tools->activate("select");
  EXPECT_THAT(reactivated, ElementsAre("select"));
  EXPECT_EQ(t.told, 0);

  t.log.clear();
  t.tools->pointerDown(pointerAt(10, 10));
  t.tools->pointerDown(pointerAt(20, 20, Qt::LeftButton, 2));  // a second pointer reaches nobody
  t.tools->activate("draw");
  t.tools->pointerMove(pointerAt(30, 30));
  t.tools->pointerUp(pointerAt(30, 30));
  // The second press is dropped because pointer 1 holds the capture. The switch then ends that
  // capture, so the later move and release of pointer 1 match nothing and add no lines.
  EXPECT_THAT(t.log, ElementsAre("select down 1", "select cancel", "select off", "draw on"));
  EXPECT_EQ(t.told, 1);
}

TEST(ToolControllerTest, AnArmedPingTakesOnlyAPlainPrimaryClick) {
  ControllerTable t;
  std::vector<std::pair<tabletop::WorldPoint, bool>> pings;
  t.tools->armPing();
  // Arming does nothing while there is no onPing hook, so this call leaves the value empty.
  EXPECT_FALSE(t.tools->armedPing.value()) << "nothing to ping with yet";
  t.tools->onPing = [&](tabletop::WorldPoint p, bool pull) { pings.emplace_back(p, pull); };

  t.tools->armPing(true);
  EXPECT_EQ(t.tools->armedPing.value(), true);
  t.log.clear();
  t.tools->pointerDown(pointerAt(400, 300, Qt::RightButton));
  t.tools->pointerUp(pointerAt(400, 300, Qt::NoButton));
  // The right press arrives as buttons 2, not 1, so it passes the armed ping by and becomes an
  // ordinary gesture of the tool.
  EXPECT_THAT(t.log, ElementsAre("select down 2", "select up"));
  EXPECT_EQ(t.tools->armedPing.value(), true) << "a right click leaves it armed";
  t.tools->pointerDown(pointerAt(400, 300));
  ASSERT_EQ(pings.size(), 1u);
  // The ping carries world coordinates, so the expected point goes through the same camera
  // conversion as the click.
  EXPECT_EQ(pings[0].first, t.game.tabletopCamera().state().screenToWorld({400, 300}));
  EXPECT_TRUE(pings[0].second);
  EXPECT_FALSE(t.tools->armedPing.value());

  t.tools->armPing();
  t.tools->armPing();
  // An optional converts to true whenever it holds a value, even false, so this proves that
  // nothing is armed rather than that a plain ping is.
  EXPECT_FALSE(t.tools->armedPing.value()) << "a second press disarms";
  t.tools->armPing();
  t.log.clear();
  EXPECT_EQ(t.tools->keyEvent(escapeDown()), app::KeyResult::handled);
  EXPECT_FALSE(t.tools->armedPing.value());
  // Esc is taken before the active tool's key handler, which would otherwise have written a key
  // line.
  EXPECT_TRUE(t.log.empty()) << "Esc that disarms goes no further";
}

TEST(ToolControllerTest, APlayerAskingForAPullArmsAPlainPing) {
  app::TabletopGame game({.gm = false});
  std::vector<std::unique_ptr<app::TabletopTool>> list;
  std::vector<std::string> log;
  list.push_back(std::make_unique<RecordingTool>(game.toolContext(), "select", Qt::Key_V, log));
  app::ToolController tools(game.toolContext(), false, std::move(list));
  tools.onPing = [](tabletop::WorldPoint, bool) {};
  tools.armPing(true);
  // Compared with false on purpose: an empty optional does not equal false, so this passes only if
  // a plain ping really is armed.
  EXPECT_EQ(tools.armedPing.value(), false);
}

TEST(ToolControllerTest, AnotherSceneCancelsTheGestureAndDropsWhatItLacks) {
  ControllerTable t;
  // The id belongs to neither scene, but setting the selection does not check it; pruning runs
  // only when the scene changes.
  t.game.toolContext().selection.set(tabletop::Selection::only("gone"));
  t.tools->pointerDown(pointerAt(10, 10));
  t.log.clear();
  t.game.scene().set(tabletop::SceneModel("other", "Other", tabletop::WorldRect::fromLTRB(0, 0, 700, 700), {}));
  // The tool gets a cancel but no off and on: another scene ends the gesture and leaves the active
  // tool as it is.
  EXPECT_THAT(t.log, ElementsAre("select cancel"));
  EXPECT_TRUE(t.game.toolContext().selection.value().isEmpty());
}

TEST(ToolControllerTest, KeysTellTheToolOfModifiersThenReachTheToolThenTheToolCommandsThenTheExtraOnes) {
  ControllerTable t;
  std::vector<std::string> ran;
  t.tools->extraCommands = {
      {.id = "extra.d", .activators = {app::SingleKeyActivator{.key = Qt::Key_D}}, .run = [&] { ran.push_back("extra.d"); }},
      {.id = "extra.x", .activators = {app::SingleKeyActivator{.key = Qt::Key_X}}, .run = [&] { ran.push_back("extra.x"); }}};
  t.log.clear();

  // One Shift press gives two lines: the modifier notice and then the ordinary key call. No
  // command takes it either, so the result is ignored.
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_Shift, Qt::ShiftModifier)), app::KeyResult::ignored);
  EXPECT_THAT(t.log, ElementsAre("select modifiers", "select key"));

  // A key the tool takes goes no further.
  t.selectTool->takesKey = Qt::Key_D;
  t.log.clear();
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_D)), app::KeyResult::handled);
  EXPECT_THAT(t.log, ElementsAre("select key"));
  EXPECT_EQ(t.tools->activeId(), "select");

  // Else the tool's own key wins over a later command of the same key.
  t.selectTool->takesKey = 0;
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_D)), app::KeyResult::handled);
  EXPECT_EQ(t.tools->activeId(), "draw");
  // D is both the draw tool's key and an extra command. The tool commands are dispatched first and
  // take it, so the extra one does not run.
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_X)), app::KeyResult::handled);
  EXPECT_THAT(ran, ElementsAre("extra.x"));
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_Q)), app::KeyResult::ignored);
}

TEST(ToolControllerTest, AToolKeyDuringADragCancelsItAndTheReleaseReachesNoTool) {
  ControllerTable t;
  t.tools->pointerDown(pointerAt(10, 10));
  t.tools->pointerMove(pointerAt(20, 20));
  t.log.clear();
  EXPECT_EQ(t.tools->keyEvent(controllerKey(Qt::Key_D)), app::KeyResult::handled);
  t.tools->pointerMove(pointerAt(30, 30));
  t.tools->pointerUp(pointerAt(30, 30));
  // The dragging tool sees the key first and passes it on; the tool command then switches, which
  // cancels the drag before the off and on. The remaining move and release find no capture.
  EXPECT_THAT(t.log, ElementsAre("select key", "select cancel", "select off", "draw on"));
}

TEST(ToolControllerTest, PingingAtThePointerNeedsAPointerOverTheTable) {
  ControllerTable t;
  std::vector<tabletop::WorldPoint> pings;
  t.tools->ping();  // no hook: nothing to call
  t.tools->onPing = [&](tabletop::WorldPoint p, bool) { pings.push_back(p); };
  t.tools->ping();
  EXPECT_TRUE(pings.empty()) << "no pointer seen yet";
  // A hover is enough to give ping() a place, since each converted pointer event records its
  // position, with or without a button.
  t.tools->pointerHover(pointerAt(200, 100, Qt::NoButton));
  t.tools->ping();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0], t.game.tabletopCamera().state().screenToWorld({200, 100}));
  t.tools->pointerExit();
  t.tools->ping();
  // The exit cleared the position, so the count stays at one instead of a second ping landing at
  // the old place.
  EXPECT_EQ(pings.size(), 1u);
}

}  // namespace
