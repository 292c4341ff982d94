// The select tool as the table's input reaches it: real mouse and key events into the camera controls
// around the game's view, offscreen, down to the selection, the token commits and the note editor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/game/game_widget.h"
#include "platform/state/fake_clock.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tokens/token_overlay.h"

namespace app {
namespace {

using tabletop::DrawingKind;
using tabletop::Selection;
using tabletop::TokenCommit;
using tabletop::WorldPoint;
using namespace std::chrono_literals;

// Fixes what the tests do not vary: colour, stroke width, visibility, and the owner "u1", which is
// also the user id of the game in `SelectTable`.
tabletop::Drawing selectSketch(const std::string& id, DrawingKind kind, std::vector<WorldPoint> points,
                               tabletop::DrawingOptions options = {}) {
  return tabletop::Drawing(id, kind, std::move(points), 0xFFD32F2F, 3, "u1", tabletop::DrawingVisibility::everyone,
                           std::move(options));
}

// Two heroes in the top row, two stacked goblins below them, three overlapping rectangles to the right
// and a note; one world unit is one pixel.
tabletop::SceneModel selectScene() {
  tabletop::SceneModel scene(
      "s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
      {.tokens = {
           tabletop::TokenModel("fighter", "Fighter", {105, 105}), tabletop::TokenModel("rogue", "Rogue", {245, 105}),
           tabletop::TokenModel("low", "Low goblin", {105, 315}),
           tabletop::TokenModel("top", "Top goblin", {105, 315}, {.visibility = tabletop::TokenVisibility::gmOnly})}});
  // The three rectangles share the area from (520, 320) to (600, 400), so a click at (560, 360)
  // hits all of them. The note comes last in the list, and one test finds it by that.
  return scene.copyWith({.drawings = tabletop::DrawingList(
                             {selectSketch("r1", DrawingKind::rect, {{500, 300}, {600, 400}}, {.fill = true}),
                              selectSketch("r2", DrawingKind::rect, {{510, 310}, {610, 410}}, {.fill = true}),
                              selectSketch("r3", DrawingKind::rect, {{520, 320}, {620, 420}}, {.fill = true}),
                              selectSketch("n", DrawingKind::text, {{600, 100}}, {.text = std::string("Camp")})})});
}

// A whole game in a real widget, with a scene store that tests can read back and a fake clock that
// moves only when told to, so double-click timing is exact.
struct SelectTable {
  SelectTable() {
    auto made =
        std::make_unique<TabletopGame>(TabletopGameOptions{.gm = true, .scene = store, .userId = "u1", .clock = clock});
    // Taken before the move below hands the game to its widget, which owns it from then on.
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    controls->show();
    game->resize({800, 600});
    game->tabletopCamera().zoomTo(1);
    // Half of 800 by 600 is (400, 300), so at zoom 1 a widget position and the world point under
    // it have the same numbers, and the tests can use scene coordinates for the mouse.
    game->tabletopCamera().centerOn({400, 300});
    game->onCommitTokens = [this](const TokenCommit& commit) {
      commits.push_back(commit);
      // Commits are applied as well as recorded, so later steps in a test see the changed scene;
      // drawing edits below are just recorded.
      store->update([&](const tabletop::SceneModel& s) { return commit.applyTo(s); });
    };
    game->onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { drawingEdits.push_back(edit.toString()); };
  }

  testing_input::TableEventSender send() const { return {controls.get()}; }
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers m) const {
    send().mouse(type, at, button, buttons, m);
  }
  void press(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) const { send().press(at, m); }
  void move(QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) const { send().drag(to, m); }
  void release(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) const { send().release(at, m); }
  void click(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    press(at, m);
    release(at, m);
  }
  void boxDrag(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    press(from, m);
    // Stops halfway so the band sees a move before the one that ends at the release point.
    move((from + to) / 2, m);
    move(to, m);
    release(to, m);
  }
  bool key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, QEvent::Type type = QEvent::KeyPress) const {
    return send().key(type, k, m);
  }
  std::vector<std::string> selected() const { return game->toolContext().selection.value().ids(); }
  const std::optional<TokenGesture>& gesture() const { return game->tokenInteraction().gesture(); }
  SelectTool& tool() const { return game->selectTool(); }

  // Finds the overlay by its type among the layer's children and throws if there is none, so a
  // test fails with a message instead of using a null pointer.
  TokenOverlay& overlay() const {
    for (const auto& child : game->tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
      if (auto* found = dynamic_cast<TokenOverlay*>(child.get())) return *found;
    }
    throw std::logic_error("no token overlay");
  }
  TurnMarker& marker() const {
    for (const auto& child : game->tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
      if (auto* found = dynamic_cast<TurnMarker*>(child.get())) return *found;
    }
    throw std::logic_error("no turn marker");
  }
  template <class Painted>
  void paint(Painted& component) const {
    // A tiny image is enough: the tests read what the component noted while rendering, not the
    // pixels.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    component.render(painter);
  }

  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<SceneStore> store = std::make_shared<SceneStore>(selectScene());
  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<TokenCommit> commits;
  std::vector<std::string> drawingEdits;
};

TEST(SelectToolTest, ABoxSelectsWhatItCoversAndWithShiftOnlyAdds) {
  SelectTable t;
  // Both goblins stand on (105, 315); the click takes the upper one, which gives the next box
  // something to replace.
  t.click({105, 315});
  ASSERT_EQ(t.selected(), std::vector<std::string>{"top"});
  // Reaches down to y = 160, so it covers the heroes at y = 105 and leaves out the goblins at y =
  // 315.
  t.boxDrag({50, 50}, {300, 160});
  EXPECT_EQ(t.selected(), (std::vector<std::string>{"fighter", "rogue"})) << "a box without Shift starts afresh";
  // Now reaches y = 400 and takes in the goblins too. The rectangles start at x = 500 and stay
  // outside. The order of the ids is not what is tested here.
  t.boxDrag({50, 50}, {300, 400}, Qt::ShiftModifier);
  EXPECT_THAT(t.selected(), ::testing::UnorderedElementsAre("fighter", "rogue", "low", "top"));
  EXPECT_EQ(t.tool().box(), nullptr);
  // Taking the band away must leave the layer's other children in place.
  EXPECT_TRUE(t.game->tabletopWorld().layer(tabletop::SceneLayer::overlay).children().size() > 0);
}

TEST(SelectToolTest, EscapeBacksOutOneThingAtATimeAndThenLetsTheKeyGo) {
  SelectTable t;
  t.click({105, 105});
  // Escape during a Shift box gives back the selection from before it.
  t.press({700, 500}, Qt::ShiftModifier);
  // About 71 px from the press, well past the 4 px slop, so the band is put on the overlay.
  t.move({650, 450}, Qt::ShiftModifier);
  t.move({50, 50}, Qt::ShiftModifier);
  ASSERT_NE(t.tool().box(), nullptr);
  ASSERT_TRUE(t.tool().box()->shown);
  EXPECT_TRUE(t.key(Qt::Key_Escape));
  EXPECT_EQ(t.tool().box(), nullptr);
  // The button is still down when Escape ends the band, so this release arrives with no band and
  // must leave the restored selection alone.
  t.release({50, 50}, Qt::ShiftModifier);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"});
  // A pending move is cancelled before the selection goes.
  t.press({105, 105});
  // A press on a selected token opens a gesture before there is any drag.
  ASSERT_TRUE(t.gesture());
  EXPECT_TRUE(t.key(Qt::Key_Escape));
  EXPECT_FALSE(t.gesture());
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"});
  // Escape also dropped the parked click, so the release changes nothing, and the selection is
  // left for the next Escape to clear.
  t.release({105, 105});
  EXPECT_TRUE(t.key(Qt::Key_Escape));
  EXPECT_TRUE(t.selected().empty());
  EXPECT_FALSE(t.key(Qt::Key_Escape)) << "nothing to cancel and nothing selected";
  EXPECT_TRUE(t.commits.empty());
}

TEST(SelectToolTest, AClickOnEmptyGroundClearsWithoutShiftAndKeepsWithIt) {
  SelectTable t;
  t.click({105, 105});
  t.press({700, 500}, Qt::ShiftModifier);
  // The move is (3, 2), about 3.6 px long and so under the slop of 4.
  t.move({703, 502}, Qt::ShiftModifier);
  EXPECT_FALSE(t.tool().box()->shown) << "within 4 px it is still a click";
  t.release({703, 502}, Qt::ShiftModifier);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"});
  // Without Shift the press itself clears the selection, and the release has nothing to add.
  t.click({700, 500});
  EXPECT_TRUE(t.selected().empty());
}

TEST(SelectToolTest, AltClicksStepThroughWhatIsStackedUnderThePointer) {
  SelectTable t;
  t.click({105, 315});
  ASSERT_EQ(t.selected(), std::vector<std::string>{"top"});
  // The top goblin is first of two in the stack, so the one parked for the release is the second,
  // "low".
  t.press({105, 315}, Qt::AltModifier);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"top"}) << "the press keeps the selection for a drag";
  t.release({105, 315}, Qt::AltModifier);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"low"});

  // Drawings have no z order: from the latest drawn downwards, then back to the latest.
  t.click({560, 360});
  ASSERT_EQ(t.selected(), std::vector<std::string>{"r3"});
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    t.clock->advance(1s);
    t.click({560, 360}, Qt::AltModifier);
    seen.push_back(t.selected().at(0));
  }
  // The stack is r3, r2, r1 from the top. Starting on r3, the steps go to index 1, index 2 and
  // then 3 % 3 = 0, back at r3.
  EXPECT_EQ(seen, (std::vector<std::string>{"r2", "r1", "r3"}));
}

TEST(SelectToolTest, ShiftClicksToggleAndAClickOnOneOfManyKeepsOnlyItUnlessItDrags) {
  SelectTable t;
  t.click({105, 105});
  t.click({245, 105}, Qt::ShiftModifier);
  EXPECT_EQ(t.selected(), (std::vector<std::string>{"fighter", "rogue"}));
  // The fighter is already selected, so Shift takes it out and leaves the rogue.
  t.click({105, 105}, Qt::ShiftModifier);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"rogue"});
  EXPECT_FALSE(t.gesture()) << "a Shift-click that deselects starts no move";
  t.click({105, 105}, Qt::ShiftModifier);
  // Both are selected at the press, which keeps them for a possible drag; the release without one
  // narrows the selection to the rogue.
  t.click({245, 105});
  EXPECT_EQ(t.selected(), std::vector<std::string>{"rogue"});
}

TEST(SelectToolTest, ADragTakesTurnsFromWAndTheRightButtonAndBackspaceTakesOneBack) {
  SelectTable t;
  t.boxDrag({50, 50}, {300, 160});
  // The fighter is one of the two selected heroes, so the drag that follows moves both.
  t.press({105, 105});
  t.move({110, 105});
  // 70 units to the right of the press, which is one grid cell.
  t.move({175, 105});
  ASSERT_TRUE(t.gesture() && t.gesture()->dragging);
  EXPECT_EQ(t.tool().statusHint().text, QStringLiteral("Release to move \u00B7 W turn \u00B7 Backspace undo turn"));
  EXPECT_TRUE(t.key(Qt::Key_W));
  // The release of W is taken too, though it adds no turn: the count below is 1, not 2.
  EXPECT_TRUE(t.key(Qt::Key_W, Qt::NoModifier, QEvent::KeyRelease));
  EXPECT_EQ(t.gesture()->turns.size(), 1U);
  // The right button goes down while the left one holds the drag. The move after it reports the
  // same buttons, and the two events together must add exactly one turn.
  t.mouse(QEvent::MouseButtonPress, {175, 175}, Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
  t.mouse(QEvent::MouseMove, {175, 175}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(t.gesture()->turns.size(), 2U);
  EXPECT_TRUE(t.key(Qt::Key_Backspace));
  EXPECT_EQ(t.gesture()->turns.size(), 1U);
  EXPECT_TRUE(t.key(Qt::Key_Delete));
  EXPECT_EQ(t.selected().size(), 2U) << "Delete does nothing during the drag";

  t.paint(t.overlay());
  // One landing for each of the two dragged heroes.
  EXPECT_EQ(t.overlay().drawn().landings, 2U);
  EXPECT_TRUE(t.overlay().drawn().ruler);
  EXPECT_TRUE(t.overlay().moveRuler());
  EXPECT_FALSE(t.overlay().drawn().handles);

  // Letting go of the right button leaves the left one down, so the drag goes on until the release
  // below.
  t.mouse(QEvent::MouseButtonRelease, {245, 245}, Qt::RightButton, Qt::LeftButton, Qt::NoModifier);
  t.release({245, 245});
  // The whole drag is a single commit that holds a change for each hero.
  ASSERT_EQ(t.commits.size(), 1U);
  EXPECT_EQ(t.commits[0].changes().size(), 2U);
  EXPECT_FALSE(t.overlay().moveRuler());
}

TEST(SelectToolTest, DeleteRemovesAndCtrlDDuplicatesTheSelection) {
  SelectTable t;
  t.boxDrag({50, 50}, {300, 160});
  EXPECT_TRUE(t.key(Qt::Key_D, Qt::ControlModifier));
  ASSERT_EQ(t.commits.size(), 1U);
  // Four tokens and two copies make six.
  EXPECT_EQ(t.store->value()->tokens().size(), 6U);
  EXPECT_TRUE(t.key(Qt::Key_Delete));
  ASSERT_EQ(t.commits.size(), 2U);
  // Two of the six are removed, which leaves four.
  EXPECT_EQ(t.store->value()->tokens().size(), 4U);
}

TEST(SelectToolTest, ADoubleClickOnANoteWithin400MsOpensItSelectingOnlyIt) {
  SelectTable t;
  // The note is the last drawing in the scene, and its bounds give a point that surely lies on its
  // text.
  const tabletop::WorldRect& box = t.store->value()->drawings()->back().bounds();
  const QPointF note((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
  t.click(note);
  // 500 ms is beyond the window of 400 ms, so the second click counts as a new first one.
  t.clock->advance(500ms);
  t.click(note);
  EXPECT_FALSE(t.game->noteDraft.value()) << "too slow for a double click";
  // This time the interval is within the window, so Shift alone is what keeps the note closed.
  t.clock->advance(400ms);
  t.click(note, Qt::ShiftModifier);
  EXPECT_FALSE(t.game->noteDraft.value()) << "Shift toggles instead";
  t.clock->advance(1s);
  // A click on something else comes between, so the next click on the note starts a fresh pair.
  t.click({105, 105}, Qt::ShiftModifier);
  t.click(note);
  // Exactly at the limit, which still counts as a double click.
  t.clock->advance(400ms);
  // Only pressed: the note has to open on the second press, before any release.
  t.press(note);
  ASSERT_TRUE(t.game->noteDraft.value());
  ASSERT_TRUE(t.game->noteDraft.value()->existing);
  EXPECT_EQ(t.game->noteDraft.value()->existing->id(), "n");
  EXPECT_EQ(t.selected(), std::vector<std::string>{"n"});
  t.release(note);
}

// The GM's pins take the presses the scene leaves: a click opens a pin, a drag moves it, a right click asks
// for its menu; Esc drops a press and leaving the table forgets the hovered pin. A token over a pin wins,
// and a player's press on a pin is a press on empty ground.
TEST(SelectToolTest, ThePinsTakeAClickADragAndARightClickThatNothingUnderThePointerTakes) {
  SelectTable t;
  TablePins& pins = t.game->pins();
  // The second pin lies exactly on the fighter at (105, 105), so the two compete for the pointer
  // there.
  pins.pins.set({tabletop::MapPin("b3", {400, 500}, "B3", "Crypt", false),
                 tabletop::MapPin("b4", {105, 105}, "B4", "Hall", true)});
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, WorldPoint>> moved;
  pins.onOpen = [&](const std::string& id) { opened.push_back(id); };
  pins.onMove = [&](const std::string& id, WorldPoint to) { moved.emplace_back(id, to); };

  // About 9 px from the pin's point, which is still near enough to hover it.
  t.send().hover({408, 504});
  EXPECT_EQ(pins.hovered.value(), std::optional<std::string>("b3"));
  EXPECT_EQ(t.game->toolContext().cursor.value(), std::optional(Qt::PointingHandCursor));
  t.send().hover({105, 105});
  EXPECT_EQ(pins.hovered.value(), std::nullopt) << "the fighter claims the pointer";
  // Hovers the pin again, so that leaving the widget has something to forget.
  t.send().hover({405, 500});
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(t.controls.get(), &leave);
  EXPECT_EQ(pins.hovered.value(), std::nullopt);

  t.click({405, 500});
  EXPECT_EQ(opened, std::vector<std::string>{"b3"});
  EXPECT_EQ(t.tool().box(), nullptr) << "the press was the pin's, not a box's";
  t.click({105, 105});
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"});
  EXPECT_EQ(opened.size(), 1u);

  // A drag keeps the grab: pressed 5 px right of the pin, it lands 5 px left of the release.
  t.press({405, 500});
  // The move is (2, 2), about 2.8 px, and does not start a drag yet.
  t.move({407, 502});
  EXPECT_EQ(pins.dragTo.value(), std::nullopt) << "still a click";
  // The press was 5 px right of the pin, so the pointer at (505, 600) puts it at (500, 600).
  t.move({505, 600});
  EXPECT_EQ(pins.dragTo.value(), std::optional<WorldPoint>(WorldPoint(500, 600)));
  EXPECT_EQ(pins.shown()[0].position(), WorldPoint(500, 600));
  t.release({605, 700});
  ASSERT_EQ(moved.size(), 1u);
  // The release at (605, 700) less the same 5 px gives (600, 700).
  EXPECT_EQ(moved[0], (std::pair<std::string, WorldPoint>("b3", {600, 700})));
  EXPECT_EQ(pins.pins.value()[0].position(), WorldPoint(600, 700)) << "it stays where it was dropped";
  EXPECT_EQ(pins.dragTo.value(), std::nullopt);
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"}) << "a pin drag leaves the selection";

  // Esc drops a press; the release is then nobody's pin click.
  t.press({600, 700});
  t.move({650, 700});
  EXPECT_TRUE(t.key(Qt::Key_Escape));
  EXPECT_EQ(pins.dragTo.value(), std::nullopt);
  t.release({650, 700});
  // Both counts are unchanged: the release after Escape neither moves the pin nor opens it.
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(opened.size(), 1u);

  t.mouse(QEvent::MouseButtonPress, {600, 700}, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  t.mouse(QEvent::MouseButtonRelease, {600, 700}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  ASSERT_TRUE(pins.menu.value());
  EXPECT_EQ(pins.menu.value()->pin.id(), "b3");
  // The menu opens where the pointer was pressed, in screen coordinates.
  EXPECT_EQ(pins.menu.value()->at, tabletop::ScreenPoint(600, 700));
  // A right click on the pin does not touch the selection, since a secondary press returns before
  // the scene is looked at.
  EXPECT_EQ(t.selected(), std::vector<std::string>{"fighter"});
}

TEST(SelectToolTest, APlayersPressOnAPinIsAPressOnEmptyGround) {
  SelectTable t;
  // A second set of pins, made for a player, takes the place of the game's own in the tool.
  TablePins pins(t.game->tabletopCamera(), false);
  pins.pins.set({tabletop::MapPin("b3", {400, 500}, "B3", "Crypt", true)});
  int opened = 0;
  pins.onOpen = [&](const std::string&) { ++opened; };
  t.tool().pins = &pins;
  t.send().hover({400, 500});
  EXPECT_EQ(pins.hovered.value(), std::optional<std::string>("b3")) << "players hover pins for their tooltip";
  EXPECT_NE(t.game->toolContext().cursor.value(), std::optional(Qt::PointingHandCursor));
  t.press({400, 500});
  // The pin is hovered but declines the press, so the tool goes on to start a band.
  EXPECT_NE(t.tool().box(), nullptr);
  t.release({400, 500});
  t.mouse(QEvent::MouseButtonPress, {400, 500}, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  t.mouse(QEvent::MouseButtonRelease, {400, 500}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(pins.menu.value(), std::nullopt);
  // The local pins are destroyed before `t`, so the tool must not keep pointing at them.
  t.tool().pins = &t.game->pins();
}

TEST(SelectToolTest, TheHintAndLabelFollowWhatIsSelected) {
  SelectTable t;
  EXPECT_EQ(t.tool().tooltip(), QStringLiteral("Select (V)\nArrow keys move selected tokens"));
  EXPECT_EQ(t.tool().statusHint().text,
            QStringLiteral("Click a token or drawing to select it \u00B7 drag on empty ground to box-select"));
  int told = 0;
  const platform::Subscription counting = t.tool().hintRevision.listen([&](int) { ++told; });
  t.click({105, 105});
  EXPECT_GT(told, 0);
  EXPECT_EQ(t.tool().statusHint().text,
            QStringLiteral("Drag to move \u00B7 arrow keys step a cell \u00B7 Delete removes"));
  // Covers the singular, the plural, a mixture of kinds and nothing at all; the last matches the
  // token case first, as 0 of 0.
  const struct {
    std::vector<std::string> ids;
    std::string label;
  } cases[] = {{{"fighter"}, "1 token"},
               {{"fighter", "rogue", "r1"}, "3 selected"},
               {{"r1", "r2"}, "2 drawings"},
               {{}, "0 tokens"}};
  for (const auto& c : cases) {
    Selection selection = Selection::empty;
    for (const std::string& id : c.ids) selection = selection.add(id);
    // Set directly on the context, because the label reads the selection and not how it came
    // about.
    t.game->toolContext().selection.set(selection);
    EXPECT_EQ(t.tool().selectionLabel(), c.label);
  }
  // The last case left the selection empty.
  EXPECT_FALSE(t.tool().hasSelection());
}

TEST(SelectToolTest, TheOverlayOutlinesHoverAndSelectionAndTagsGmOnlyTokens) {
  SelectTable t;
  t.click({105, 315});  // the GM-only top goblin
  // A move without buttons is a hover, so the same token is now both hovered and selected.
  t.mouse(QEvent::MouseMove, {105, 315}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  t.paint(t.overlay());
  EXPECT_EQ(t.overlay().drawn().selected, std::vector<std::string>{"top"});
  EXPECT_FALSE(t.overlay().drawn().hovered) << "a selected token shows only its gold outline";
  ASSERT_EQ(t.overlay().drawn().hiddenTags.size(), 1U);
  // The token's left edge is half a 70 unit cell from its centre, 105 - 35 = 70, and the tag sits
  // 3 further left, at 67.
  EXPECT_NEAR(t.overlay().drawn().hiddenTags[0].x(), 105 - 35 - 3, 1e-9);
  EXPECT_TRUE(t.overlay().drawn().handles);

  t.game->tabletopWorld().setLayerVisible(tabletop::SceneLayer::token, false);
  // Published directly, since the test is about what the overlay draws for a hovered id and not
  // about how the pointer finds it.
  t.game->toolContext().hovered.set("fighter");
  t.paint(t.overlay());
  EXPECT_TRUE(t.overlay().drawn().selected.empty());
  EXPECT_TRUE(t.overlay().drawn().hiddenTags.empty());
  EXPECT_EQ(t.overlay().drawn().hovered, "fighter") << "a hovered token on a hidden layer keeps its outline";
}

TEST(SelectToolTest, TheTurnRingRingsTheTurnTokenBySizeAndPulses) {
  SelectTable t;
  t.paint(t.marker());
  // No token has the turn yet, so nothing is drawn.
  EXPECT_FALSE(t.marker().drawnRadius());
  t.store->update([](const tabletop::SceneModel& s) {
    return s.withTokens({tabletop::TokenModel("ogre", "Ogre", {400, 400}, {.width = 2, .height = 1})});
  });
  t.game->turnTokenId.set("ogre");
  t.game->tabletopCamera().zoomTo(2);
  t.marker().update(0.5);
  t.paint(t.marker());
  ASSERT_TRUE(t.marker().drawnRadius());
  // The ogre is two cells wide, 140 units, so its half width is 70. The gap of 4 screen pixels is
  // 2 units at zoom 2, which makes 72.
  EXPECT_NEAR(*t.marker().drawnRadius(), 70 + 4.0 / 2, 1e-9);
  EXPECT_DOUBLE_EQ(t.marker().seconds(), 0.5);
}

}  // namespace
}  // namespace app
