// The eraser as the table's input reaches it: mouse and key events sent into the camera controls around
// the game's view, with the host's drawing hook catching what it commits.
#include "vtt_app/tabletop/tools/erase_tool.h"

#include <gtest/gtest.h>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

// Width 2 puts the visible edge 1 unit from the line, which the reach test below adds to the
// eraser's radius.
tabletop::Drawing eraseLine(const std::string& id, tabletop::WorldPoint a, tabletop::WorldPoint b,
                            std::optional<std::string> author = "gm") {
  return tabletop::Drawing(id, tabletop::DrawingKind::line, {a, b}, 0xFFD32F2F, 2, std::move(author),
                           tabletop::DrawingVisibility::everyone);
}

// Passed straight to the tool's onKeyEvent, so a test can check whether the tool claims the key.
platform::KeyEvent eraseEsc() {
  return {.key = Qt::Key_Escape, .modifiers = Qt::NoModifier, .text = {}, .down = true, .autoRepeat = false};
}

// A game with the eraser active and its commits and refusals recorded. The two hooks capture this,
// so a table has to stay where it was built.
struct EraseTable {
  EraseTable(bool gm, std::vector<tabletop::Drawing> drawings) {
    tabletop::SceneModel scene = DemoScenes::village();
    scene = scene.copyWith({.drawings = tabletop::DrawingList(std::move(drawings))});
    auto made = std::make_unique<TabletopGame>(TabletopGameOptions{
        .gm = gm, .scene = std::make_shared<SceneStore>(scene), .userId = gm ? "gm" : "p1"});
    // Taken before made is moved into the widget; the calls below reach the game through this
    // pointer.
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    // The widget is not shown here, and Qt holds back the resize event of a hidden widget, so the
    // game is given its size directly.
    game->resize({800, 600});
    // Only records the edit as text. The scene keeps the drawing, so a later stroke can touch it
    // again.
    game->onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { edits.push_back(edit.toString()); };
    refusals = game->toolContext().refusal.listen([this](const auto& refusal) {
      // The refusal can also be empty, which is no message to record.
      if (refusal) refused.push_back(*refusal);
    });
    // Selects the tool by its shortcut, through the same input path as the strokes; tool() relies
    // on it.
    EXPECT_TRUE(send().down(Qt::Key_E));
    send().up(Qt::Key_E);
  }

  // Tests give world points while events need pixels, so the point goes through the camera's
  // current state, zoom included.
  QPointF at(tabletop::WorldPoint point) const {
    const tabletop::ScreenPoint screen = game->tabletopCamera().state().worldToScreen(point);
    return {screen.x(), screen.y()};
  }
  double zoom() const { return game->tabletopCamera().state().zoom(); }
  // The list must not be empty. One point makes a click: a press and a release with no drag
  // between.
  void stroke(const std::vector<tabletop::WorldPoint>& points) {
    send().press(at(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) send().drag(at(points[i]));
    send().release(at(points.back()));
  }
  testing_input::TableEventSender send() const { return {controls.get()}; }
  // The cast holds only while the eraser is the active tool.
  EraseTool& tool() const { return static_cast<EraseTool&>(game->tools().active()); }

  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<std::string> edits;
  std::vector<std::string> refused;
  platform::Subscription refusals;
};

TEST(EraseToolTest, EIsTheEraserWithNoButtonOfItsOwn) {
  EraseTable t(true, {});
  EXPECT_EQ(t.game->tools().activeId(), "erase");
  EXPECT_FALSE(t.tool().onToolBar());
  EXPECT_FALSE(t.tool().gmTool());
  EXPECT_EQ(t.tool().tooltip(), QStringLiteral("Erase drawings (E)"));
  // Registered right after the draw tool.
  const auto& tools = t.game->tools().tools();
  EXPECT_EQ(tools[3]->id(), "draw");
  EXPECT_EQ(tools[4]->id(), "erase");
}

TEST(EraseToolTest, AFastDragSamplesEveryRadiusButAFilledInsideIsNoHit) {
  // A thin vertical line at x = 100 and a big filled rectangle around (500, 300).
  const tabletop::Drawing line = eraseLine("thin", {100, 0}, {100, 400});
  const tabletop::Drawing box(
      "box", tabletop::DrawingKind::rect, {{300, 100}, {700, 500}}, 0xFF1976D2, 2, "gm",
      tabletop::DrawingVisibility::everyone, {.fill = true});
  EraseTable t(true, {line, box});
  // Two samples 160 px apart on either side of the line.
  const double step = 80 / t.zoom();
  // Both ends lie 80 px from the line, ten times the 8 px reach, so only the samples dragTo adds
  // between them can hit it.
  t.stroke({{100 - step, 200}, {100 + step, 200}});
  EXPECT_EQ(t.edits, std::vector<std::string>{"DrawingRemove({thin})"});

  t.edits.clear();
  // Stays at least 120 units from each edge of the box, so only its fill lies under the eraser.
  t.stroke({{420, 300}, {580, 300}});
  EXPECT_TRUE(t.edits.empty());
  EXPECT_EQ(t.refused, std::vector<std::string>{"No drawing there to erase"});
}

TEST(EraseToolTest, AClickErasesWhatItTouchesAndAStrokeOverTenIsOneRemoval) {
  std::vector<tabletop::Drawing> lines;
  for (int i = 0; i < 10; ++i)
    lines.push_back(eraseLine("l" + std::to_string(i), {100.0 + i * 30, 100}, {100.0 + i * 30, 300}));
  EraseTable t(true, lines);
  t.stroke({{100, 200}});
  EXPECT_EQ(t.edits, std::vector<std::string>{"DrawingRemove({l0})"});
  t.edits.clear();
  // The path runs from x = 90 to 400 and the lines stand at 100 to 370, so it crosses all ten. l0
  // is among them again because the click's edit was only recorded.
  t.stroke({{90, 150}, {250, 150}, {400, 250}});
  ASSERT_EQ(t.edits.size(), 1u);
  EXPECT_EQ(t.edits[0], "DrawingRemove({l0, l1, l2, l3, l4, l5, l6, l7, l8, l9})");
  // The lines end at y = 300, far above this click, so a refusal comes instead of an edit.
  t.stroke({{100, 600}});
  EXPECT_EQ(t.refused, std::vector<std::string>{"No drawing there to erase"});
  EXPECT_FALSE(t.tool().erasing());
}

TEST(EraseToolTest, APlayerErasesOnlyTheirOwnDrawings) {
  // A table that is not the GM's plays as p1, so only "mine" matches; a drawing with no author is
  // not the player's either.
  EraseTable t(false, {eraseLine("gms", {100, 100}, {100, 300}, "gm"), eraseLine("mine", {140, 100}, {140, 300}, "p1"),
                       eraseLine("nobodys", {180, 100}, {180, 300}, std::nullopt)});
  t.stroke({{80, 200}, {200, 200}});
  EXPECT_EQ(t.edits, std::vector<std::string>{"DrawingRemove({mine})"});
  t.edits.clear();
  // A drawing the player may not erase is treated like empty table, with the same refusal.
  t.stroke({{100, 200}});
  EXPECT_TRUE(t.edits.empty());
  EXPECT_EQ(t.refused, std::vector<std::string>{"No drawing there to erase"});
}

TEST(EraseToolTest, EscCancelsAStrokeAndIsLeftAloneWhenIdle) {
  EraseTable t(true, {eraseLine("a", {100, 100}, {100, 300})});
  t.send().press(t.at({100, 200}));
  EXPECT_TRUE(t.tool().erasing());
  // The press alone touches the line, before the pointer moves.
  EXPECT_EQ(t.tool().touched(), std::vector<std::string>{"a"});
  EXPECT_EQ(t.tool().onKeyEvent(eraseEsc()), KeyResult::handled);
  EXPECT_FALSE(t.tool().erasing());
  // The stroke is already gone, so this release neither erases nor refuses.
  t.send().release(t.at({100, 200}));
  EXPECT_TRUE(t.edits.empty());
  EXPECT_EQ(t.tool().onKeyEvent(eraseEsc()), KeyResult::ignored);
  EXPECT_TRUE(t.refused.empty());
}

TEST(EraseToolTest, TheReachIsEightScreenPixelsPlusHalfTheStrokeAtEveryZoom) {
  for (const double zoom : {0.5, 2.0}) {
    SCOPED_TRACE(zoom);
    EraseTable t(true, {eraseLine("a", {100, 100}, {100, 300})});
    t.game->tabletopCamera().zoomTo(zoom);
    const double reach = 8 / t.zoom() + 1;  // the line is 2 wide
    // One pixel outside the reach. At zoom 0.5 the reach is 8 / 0.5 + 1 = 17 and the click lands
    // 19 units away; at zoom 2 it is 5 against 5.5.
    t.stroke({{100 + reach + 1 / t.zoom(), 200}});
    EXPECT_TRUE(t.edits.empty());
    // Half a pixel inside: 16 units away at zoom 0.5, 4.75 at zoom 2.
    t.stroke({{100 + reach - 0.5 / t.zoom(), 200}});
    EXPECT_EQ(t.edits, std::vector<std::string>{"DrawingRemove({a})"});
  }
}

}  // namespace
}  // namespace app
