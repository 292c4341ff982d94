// The wall tool as the GM's input reaches it: real mouse and key events sent into the camera controls
// around the game's view, at zoom 1 with world (0, 0) at the view's top left, so a world point is its own
// screen pixel.
#include "vtt_app/tabletop/tools/wall_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/tabletop/tools/wall_tool_overlay.h"
#include "vtt_app/tabletop/walls/wall_layer.h"

namespace app {
namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::SceneModel;
using tabletop::Wall;
using tabletop::WallDirection;
using tabletop::WallPreset;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The cases below rely on the default grid having its corners at multiples of 70. The id matters
// only to the cases that swap scenes, since the tool tells one scene from another by it.
SceneModel wallScene(std::vector<Wall> walls = {}, std::string id = "s1") {
  return SceneModel(std::move(id), "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                    tabletop::GridConfiguration(), {.walls = tabletop::WallList(std::move(walls))});
}

// Two walls that meet at (210, 70): a top wall and a right wall going down.
std::vector<Wall> cornerWalls() {
  return {Wall("top", {70, 70}, {210, 70}), Wall("side", {210, 70}, {210, 210})};
}

// The GM's table with the wall tool active. Single edits are recorded and applied; edits handed over
// together are recorded as one entry ("WallAdd(1)+WallUpdate(1)") and applied as one change.
struct WallDesk {
  explicit WallDesk(SceneModel scene = wallScene()) : store(std::make_shared<SceneStore>(std::move(scene))) {
    // The game is handed on to the widget below, and `game` keeps pointing at the same object. The
    // calls in that expression go through `game` and not `made`, because the order in which
    // arguments are evaluated is not fixed and `made` may already be empty.
    auto made = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = true, .scene = store, .userId = "gm"});
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    game->resize({800, 600});
    game->attach();
    // With a view of 800 by 600 centred on (400, 300) at zoom 1, the left edge is 400 - 800 / 2 =
    // 0 and the top is 300 - 600 / 2 = 0. A case that changes the zoom has to set both again
    // before it sends pointer events.
    game->tabletopCamera().zoomTo(1);
    game->tabletopCamera().centerOn({400, 300});
    // The hooks capture `this`, so a desk has to stay where it was built. Each edit is noted
    // before it is applied, which lets a case check both what was sent and what became of the
    // scene.
    game->onCommitWall = [this](const tabletop::WallEdit& edit) {
      edits.push_back(edit.toString());
      store->update([&edit](const SceneModel& s) { return s.copyWith({.walls = edit.applyTo(s.walls())}); });
    };
    game->onCommitWalls = [this](const std::vector<std::shared_ptr<const tabletop::WallEdit>>& steps) {
      std::string joined;
      for (const auto& step : steps) joined += (joined.empty() ? "" : "+") + step->toString();
      edits.push_back(joined);
      // The steps are folded inside a single update: each one sees the walls the step before it
      // left, and the store's listeners hear of one change.
      store->update([&steps](const SceneModel& s) {
        tabletop::WallList walls = s.walls();
        for (const auto& step : steps) walls = step->applyTo(walls);
        return s.copyWith({.walls = walls});
      });
    };
    // Door changes are only noted down; the scene's walls keep their door state.
    game->onSetDoor = [this](const Wall& wall, DoorState state) {
      doors.push_back(wall.id() + " " + std::to_string(static_cast<int>(state)));
    };
    game->tools().activate("wall");
    // Time stands still until a case adds to `micros`. Two clicks on one wall without such a step
    // are therefore zero microseconds apart and count as a double click.
    tool().clock = [this] { return micros; };
  }

  WallTool& tool() { return *game->wallTool(); }
  // Refers into the scene the store holds now. An edit puts another scene in its place, so read
  // the walls anew after each one.
  const std::vector<Wall>& walls() const { return *store->value()->walls(); }
  // The id must be in the scene: the search result is dereferenced without a check.
  const Wall& wall(const std::string& id) const {
    return *std::ranges::find_if(walls(), [&](const Wall& w) { return w.id() == id; });
  }

  static QPointF onView(WorldPoint at) { return {at.x(), at.y()}; }
  void press(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) { send().press(onView(at), m); }
  // A move with the button held, whereas `hover` below moves with no button down; the tool takes
  // the two through different handlers.
  void move(WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) { send().drag(onView(to), m); }
  void hover(WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) { send().hover(onView(to), m); }
  void release(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) { send().release(onView(at), m); }
  void click(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(at, m);
    release(at, m);
  }
  // The pointer jumps to the end in one move, so the drag threshold is judged on the whole
  // distance at once.
  void drag(WorldPoint from, WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(from, m);
    move(to, m);
    release(to, m);
  }
  // The result says whether the key was taken, which is how the cases tell a handled key from one
  // left to others.
  bool down(int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false) { return send().down(k, m, repeat); }
  bool up(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return send().up(k, m); }
  testing_input::TableEventSender send() const { return {controls.get()}; }
  // The tool's own answer, which the camera controls hide for arrow keys.
  KeyResult toolKey(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    platform::KeyEvent event;
    event.key = k;
    event.modifiers = m;
    return tool().onKeyEvent(event);
  }
  std::optional<std::string> refusal() const { return game->toolContext().refusal.value(); }
  // The whole table drawn as the view shows it.
  QImage frame() {
    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    game->render(painter);
    return image;
  }

  std::shared_ptr<SceneStore> store;
  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<std::string> edits;
  std::vector<std::string> doors;
  std::int64_t micros = 1'000'000'000;
};

TEST(WallToolTest, IsTheGmsSeventhToolUnderWWithTheCrosshairAndItsOverlay) {
  WallDesk desk;
  const auto& list = desk.game->tools().tools();
  const auto at = std::ranges::find_if(list, [](const auto& t) { return t->id() == "wall"; });
  ASSERT_NE(at, list.end());
  // The neighbour is dereferenced on the next line, so the wall tool must not be the last in the
  // list.
  ASSERT_NE(at + 1, list.end());
  EXPECT_EQ((*(at + 1))->id(), "light") << "registered just before the light tool";
  EXPECT_EQ((*at)->label(), "Walls");
  EXPECT_EQ((*at)->icon(), U'\uE02B');
  EXPECT_TRUE((*at)->gmTool());
  EXPECT_EQ(desk.game->toolContext().cursor.value(), Qt::CrossCursor);
  ASSERT_NE(desk.tool().overlay(), nullptr);
  TabletopGame player({.gm = false, .userId = "u1"});
  EXPECT_EQ(player.tools().tool("wall"), nullptr);

  // The open chain is there to prove that leaving the tool drops it, along with the overlay.
  desk.click({100, 100});  // a chain starts
  desk.down(Qt::Key_V);
  EXPECT_EQ(desk.tool().overlay(), nullptr) << "removed on deactivation";
  EXPECT_FALSE(desk.tool().chainOpen());
  EXPECT_TRUE(desk.down(Qt::Key_W));
  EXPECT_EQ(desk.game->tools().activeId(), "wall");
  EXPECT_NE(desk.tool().overlay(), nullptr);
}

// The third wall's click at (75, 78) lies 5 right and 8 down of the first corner, about 9.4 px
// away, so it closes the loop. A click that lands on the last corner again would make a wall
// without length, and ends the chain instead.
TEST(WallToolTest, AChainOfClicksCommitsOneWallPerCornerAndEndsOnTheFirstOrLastCorner) {
  WallDesk desk;
  desk.click({72, 68});
  EXPECT_TRUE(desk.tool().chainOpen());
  EXPECT_THAT(desk.edits, IsEmpty()) << "the first corner commits nothing";
  desk.click({212, 70});
  desk.click({210, 212});
  ASSERT_EQ(desk.walls().size(), 2u);
  EXPECT_EQ(desk.walls()[0], Wall("wall-0", {70, 70}, {210, 70})) << "corners snap to the grid";
  EXPECT_EQ(desk.walls()[1], Wall("wall-1", {210, 70}, {210, 210}));
  desk.click({75, 78});  // within 12 px of the first corner
  EXPECT_EQ(desk.walls()[2], Wall("wall-2", {210, 210}, {70, 70})) << "the closing wall";
  EXPECT_FALSE(desk.tool().chainOpen());

  desk.click({490, 490});
  desk.click({630, 490});
  desk.click({630, 490});  // the second click of a double click
  EXPECT_FALSE(desk.tool().chainOpen());
  // Three walls of the loop and one of the second chain: neither closing the loop nor the repeated
  // click adds an edit of its own.
  EXPECT_THAT(desk.edits, ElementsAre("WallAdd(1)", "WallAdd(1)", "WallAdd(1)", "WallAdd(1)"));

  desk.click({490, 630});
  desk.click({630, 630});
  EXPECT_TRUE(desk.down(Qt::Key_Return));
  EXPECT_FALSE(desk.tool().chainOpen());
  EXPECT_FALSE(desk.down(Qt::Key_Return)) << "Enter outside a chain is not the tool's";
  EXPECT_EQ(desk.walls().size(), 5u);
}

// From (70, 70) the click at (300, 140) runs 230 right and 70 down, about 17°, which is nearer to
// level than to 45°, and 300 goes to the grid corner at 280. From there (420, 200) runs 140 right
// and 130 down, about 43°, so it becomes the diagonal to (420, 210).
TEST(WallToolTest, ShiftKeepsAChainToFortyFiveDegreesExceptOntoTheFirstCornerOrAnEnd) {
  WallDesk desk;
  desk.click({70, 70});
  desk.click({300, 140}, Qt::ShiftModifier);
  desk.click({420, 200}, Qt::ShiftModifier);
  // The way back from (420, 210) to (70, 70) is 350 by 140, about 22° off level. Held to 45° steps
  // it could not meet the first corner, so joining has to win over Shift.
  desk.click({72, 74}, Qt::ShiftModifier);
  ASSERT_EQ(desk.walls().size(), 3u);
  EXPECT_EQ(desk.walls()[0].b(), WorldPoint(280, 70)) << "horizontal";
  EXPECT_EQ(desk.walls()[1].b(), WorldPoint(420, 210)) << "diagonal";
  EXPECT_EQ(desk.walls()[2].b(), WorldPoint(70, 70)) << "the loop closes unconstrained";
}

TEST(WallToolTest, ARoomDragMakesFourClockwiseWallsInOneAddAndAClickIsRefused) {
  WallDesk desk;
  desk.tool().shape.set(WallShape::room);
  EXPECT_EQ(desk.game->settings()[table_keys::wallsShape], QStringLiteral("room"));
  // The placed corners are (70, 70) and (350, 210). With y pointing down, the expected walls run
  // along the top, down the right, back along the bottom and up the left, each starting where the
  // one before it ends.
  desk.drag({72, 68}, {352, 218});
  ASSERT_THAT(desk.edits, ElementsAre("WallAdd(4)"));
  EXPECT_THAT(desk.walls(), ElementsAre(Wall("wall-0", {70, 70}, {350, 70}), Wall("wall-1", {350, 70}, {350, 210}),
                                        Wall("wall-2", {350, 210}, {70, 210}), Wall("wall-3", {70, 210}, {70, 70})));
  desk.press({490, 490});  // Shift at the press would box-select
  desk.move({632, 560}, Qt::ShiftModifier);
  desk.release({632, 560}, Qt::ShiftModifier);
  // Without Shift the box would be 140 by 70, from (490, 490) to (630, 560); the square takes the
  // longer side. Index 5 is the right-hand wall of the second room, whose end is the bottom right
  // corner.
  EXPECT_EQ(desk.walls()[5].b(), WorldPoint(630, 630)) << "Shift makes it square";
  desk.click({700, 550});
  EXPECT_EQ(desk.refusal(), "Drag a box to make a room");
  EXPECT_EQ(desk.edits.size(), 2u);

  // The other direction of the link checked above: the tool writes its shape to the settings and
  // also follows a change made there.
  desk.game->settings().set(table_keys::wallsShape, QStringLiteral("line"));
  EXPECT_EQ(desk.tool().shape.value(), WallShape::line) << "recalled from the settings";
}

TEST(WallToolTest, NewWallsTakeThePresetTheOneWayFlagAndTheIdSource) {
  WallDesk desk;
  desk.tool().oneWay.set(true);
  desk.tool().preset.set(WallPreset::door);
  desk.drag({70, 70}, {210, 70});
  // A copy, since the next drag changes the scene that `walls()` refers into.
  const Wall made = desk.walls().back();
  EXPECT_EQ(made.direction(), WallDirection::left);
  EXPECT_EQ(made.door(), DoorType::door);
  EXPECT_EQ(made.doorState(), DoorState::closed);
  // With a source set, the id no longer comes from the walls in the scene, which would have given
  // a name of the "wall-0" kind.
  desk.tool().idSource = [] { return std::string("uuid-1"); };
  desk.drag({70, 140}, {210, 140});
  EXPECT_EQ(desk.walls().back().id(), "uuid-1");
  desk.drag({300, 300}, {301, 302});
  EXPECT_EQ(desk.walls().size(), 2u) << "a drag whose placed ends are equal makes nothing";
}

// (308, 105) is 8 right and 5 down of the wall's end, about 9.4 px away, so it joins with the snap
// on or off. (402, 398) is near no end and goes to the nearest grid corner, 420 being closer than
// 350 on both axes. Alt turns off the join as well as the grid.
TEST(WallToolTest, PointsJoinEndsWithinTwelvePixelsElseSnapAndAltFreesThem) {
  struct Case {
    const char* what;
    WorldPoint to;
    Qt::KeyboardModifiers modifiers;
    bool snap;
    WorldPoint placed;
  };
  const Case cases[] = {
      {"joined", {308, 105}, Qt::NoModifier, true, {300, 100}},
      {"joined with the snap off", {308, 105}, Qt::NoModifier, false, {300, 100}},
      {"on the grid", {402, 398}, Qt::NoModifier, true, {420, 420}},
      {"raw with the snap off", {402, 398}, Qt::NoModifier, false, {402, 398}},
      {"Alt", {308, 105}, Qt::AltModifier, true, {308, 105}},
  };
  for (const Case& c : cases) {
    // A new desk for each case, because the wall a case draws would offer its own ends for the
    // next one to join.
    WallDesk desk(wallScene({Wall("a", {100, 100}, {300, 100})}));
    desk.game->toolContext().snap.set(c.snap);
    desk.drag({560, 560}, c.to, c.modifiers);
    ASSERT_EQ(desk.walls().size(), 2u) << c.what;
    EXPECT_EQ(desk.walls().back().b(), c.placed) << c.what;
  }
}

TEST(WallToolTest, ADraggedEndTakesItsJoinedWallsAlongAndJoinsAnotherEnd) {
  WallDesk desk(wallScene({Wall("top", {70, 70}, {210, 70}), Wall("side", {210, 70}, {210, 210}),
                           Wall("far", {420, 420}, {560, 420})}));
  // Both walls have an end at (210, 70), so grabbing that point takes hold of the two together;
  // the third wall stays out of the pending ids even while it is being joined.
  desk.press({212, 72});
  desk.move({300, 200});
  EXPECT_THAT(desk.tool().pendingIds(), UnorderedElementsAre("top", "side"));
  EXPECT_EQ(desk.tool().grabbedPoint(), WorldPoint(280, 210));
  desk.move({415, 425});
  EXPECT_EQ(desk.tool().joinRing(), WorldPoint(420, 420));
  EXPECT_EQ(desk.tool().statusHint().text, "Release to join these walls");
  desk.release({415, 425});
  EXPECT_THAT(desk.edits, ElementsAre("WallUpdate(2)"));
  EXPECT_EQ(desk.wall("top").b(), WorldPoint(420, 420));
  EXPECT_EQ(desk.wall("side").a(), WorldPoint(420, 420));
  EXPECT_THAT(desk.tool().pendingIds(), IsEmpty());

  // Onto the other end of one of its own walls: refused, nothing changes.
  desk.drag({420, 420}, {70, 70});
  EXPECT_EQ(desk.refusal(), "A wall needs two different ends");
  // Moving 10 right and 8 down passes the 4 px threshold, so this is a real drag, yet the point
  // goes back to the corner (70, 70). An unchanged end must not leave as an edit.
  desk.drag({70, 70}, {80, 78});
  EXPECT_EQ(desk.edits.size(), 1u) << "an end dropped back on its own grid corner";
}

TEST(WallToolTest, DraggingAWallStretchesItsNeighbourUnlessAltDetachesIt) {
  for (const bool alt : {false, true}) {
    WallDesk desk(wallScene(cornerWalls()));
    const Qt::KeyboardModifiers m = alt ? Qt::AltModifier : Qt::NoModifier;
    // (100, 70) is 30 px from the wall's end and 40 px from its "+" at (140, 70), so the press
    // takes the body. The press alone already selects the wall, before any move.
    desk.press({100, 70}, m);
    EXPECT_THAT(desk.tool().selected.value(), ElementsAre("top"));
    desk.move({100, 100}, m);
    const std::vector<PendingWall>& pending = desk.tool().pending();
    ASSERT_EQ(pending.size(), alt ? 1u : 2u);
    // The wall moves by the pointer's own travel of 30, to y 100, which is no grid line: a body
    // drag does not pull its ends to the corners.
    EXPECT_EQ(pending[0], (PendingWall{false, Wall("top", {70, 100}, {210, 100})}));
    if (!alt) {
      EXPECT_EQ(pending[1], (PendingWall{true, Wall("side", {210, 100}, {210, 210})}));
    }
    EXPECT_EQ(desk.tool().statusHint().text, "Release to move · joined walls stretch to follow");
    desk.release({100, 100}, m);
    EXPECT_THAT(desk.edits, ElementsAre(alt ? "WallUpdate(1)" : "WallUpdate(2)"));
    EXPECT_EQ(desk.wall("side").a(), alt ? WorldPoint(210, 70) : WorldPoint(210, 100));
  }
  // A stretched wall that would lose its length refuses the drag.
  WallDesk desk(wallScene(cornerWalls()));
  // Moving "top" down by 140 would bring the upper end of "side" to (210, 210), onto its lower
  // end. The refusal covers the dragged wall too, so no part of the move is kept.
  desk.drag({100, 70}, {100, 210});
  EXPECT_EQ(desk.refusal(), "A wall needs two different ends");
  EXPECT_THAT(desk.edits, IsEmpty());
}

TEST(WallToolTest, ADoubleClickSplitsAWallAsOneStepAndThePlusSplitsAtTheMidpoint) {
  WallDesk desk(wallScene({Wall("long", {70, 70}, {350, 70})}));
  desk.click({100, 72});
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("long"));
  // Exactly the longest pause allowed, which still counts; the later pair of clicks waits one
  // microsecond more and does not.
  desk.micros += WallTool::doubleClickMicros;
  // The split point is the click's foot on the wall, (103, 70): the 3 px to the side are dropped
  // and the grid plays no part. The old wall keeps its id and its first end, and the new one runs
  // on to the old second end.
  desk.click({103, 73});
  ASSERT_THAT(desk.edits, ElementsAre("WallAdd(1)+WallUpdate(1)")) << "one call, the new piece first";
  EXPECT_THAT(desk.walls(), ElementsAre(Wall("long", {70, 70}, {103, 70}), Wall("wall-0", {103, 70}, {350, 70})));
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("long", "wall-0")) << "the new piece joins the selection";

  // A pause well beyond the limit, so that the next click cannot pair with the last one.
  desk.micros += 1'000'000;
  desk.click({300, 71});
  desk.micros += WallTool::doubleClickMicros + 1;
  desk.click({300, 71});
  EXPECT_EQ(desk.edits.size(), 1u) << "too slow for a double click";
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("wall-0"));

  // The piece runs from 103 to 350, so its middle is (103 + 350) / 2 = 226.5. One click on the
  // mark is enough to split.
  desk.click({226.5, 70});  // the "+" of wall-0
  EXPECT_EQ(desk.edits.back(), "WallAdd(1)+WallUpdate(1)");
  EXPECT_EQ(desk.wall("wall-0").b(), WorldPoint(226.5, 70));
}

// With only the single-edit hook set, the two edits go through it one after the other and the
// store changes twice. With no hook at all the game applies the split itself, in one change, and
// nothing is recorded because the recorders are gone.
TEST(WallToolTest, ASplitReachesTheSceneAsOneChangeWithoutAHostAndInOneRunWithOne) {
  for (const bool host : {false, true}) {
    WallDesk desk(wallScene({Wall("long", {70, 70}, {350, 70})}));
    desk.game->onCommitWalls = nullptr;
    if (!host) desk.game->onCommitWall = nullptr;
    int changes = 0;
    const platform::Subscription counting = desk.store->listen([&](const auto&) { ++changes; });
    desk.click({210, 70});
    EXPECT_EQ(changes, host ? 2 : 1) << host;
    EXPECT_THAT(desk.walls(), ElementsAre(Wall("long", {70, 70}, {210, 70}), Wall("wall-0", {210, 70}, {350, 70})));
    const std::vector<std::string> sent = host ? std::vector<std::string>{"WallAdd(1)", "WallUpdate(1)"}
                                               : std::vector<std::string>();
    EXPECT_EQ(desk.edits, sent);
  }
}

TEST(WallToolTest, ThePlusShowsOnlyOnWallsAtLeastThirtyTwoPixelsLongOnScreen) {
  WallDesk desk(wallScene({Wall("short", {70, 70}, {100, 70}), Wall("longer", {70, 140}, {130, 140})}));
  // The middle of the 30 px wall is 15 px from both ends, outside their 12 px reach, and the wall
  // is under the 32 px a "+" needs, so the body is what remains.
  EXPECT_EQ(desk.tool().targetAt({85, 70}).kind, WallTargetKind::wall);
  EXPECT_EQ(desk.tool().targetAt({100, 140}).kind, WallTargetKind::plus);
  EXPECT_EQ(desk.tool().targetAt({100, 148}).kind, WallTargetKind::plus) << "8 px from the midpoint";
  EXPECT_EQ(desk.tool().targetAt({100, 71}).kind, WallTargetKind::point);
  // At zoom 0.5 the 12 px reach of an end spans 24 world units, still short of the 30 from the
  // middle to either end. The result therefore changes only because the wall now measures 30 px.
  desk.game->tabletopCamera().zoomTo(0.5);
  EXPECT_EQ(desk.tool().targetAt({100, 140}).kind, WallTargetKind::wall) << "30 px on screen at zoom 0.5";
  desk.game->tabletopCamera().zoomTo(1);
  desk.game->tabletopCamera().centerOn({400, 300});
  desk.drag({85, 70}, {85, 100});
  EXPECT_EQ(desk.wall("short").a(), WorldPoint(70, 100)) << "the middle of a short wall grabs its body";
}

TEST(WallToolTest, ASelectionClearsOnEmptyGroundAndAShiftBoxAddsTheWallsWhollyInside) {
  WallDesk desk(wallScene({Wall("a", {70, 70}, {210, 70}), Wall("b", {70, 280}, {210, 280}),
                           Wall("c", {70, 420}, {700, 420})}));
  desk.click({100, 72});
  desk.click({700, 550}, Qt::ShiftModifier);
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("a")) << "a Shift-click on empty ground";
  // The box takes in the left end of "c" at (70, 420), but that wall runs on to x 700, past the
  // box's edge at 400. Being touched is not enough, and "a", which lies outside, stays selected
  // because the box adds.
  desk.drag({50, 250}, {400, 450}, Qt::ShiftModifier);
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("a", "b"));
  EXPECT_EQ(desk.tool().selectionLabel(), "2 walls");
  // This drag may only empty the selection. Its ends would be placed at (700, 560) and (770, 560),
  // so a wall drawn here would have length and show up in the edits.
  desk.drag({700, 550}, {750, 590});
  EXPECT_THAT(desk.tool().selected.value(), IsEmpty());
  EXPECT_THAT(desk.edits, IsEmpty());
}

TEST(WallToolTest, AGestureWhoseSceneWasReplacedCommitsNothing) {
  WallDesk desk;
  desk.press({70, 70});
  desk.move({210, 70});
  // The scene is swapped between press and release. The gesture began on "s1", and its wall must
  // not land in the scene that is open when the button comes up.
  desk.store->set(wallScene({}, "s2"));
  desk.release({210, 70});
  EXPECT_THAT(desk.edits, IsEmpty());
  desk.click({70, 70});
  desk.store->set(wallScene({}, "s3"));
  EXPECT_FALSE(desk.tool().chainOpen()) << "a scene switch ends the chain";
}

TEST(WallToolTest, ArrowsNudgeTheSelectionAndCommitOnceWhenLetGo) {
  WallDesk desk(wallScene(cornerWalls()));
  desk.click({100, 70});
  EXPECT_TRUE(desk.down(Qt::Key_Right));
  // The press and its two repeats add up to 3 units, and nothing is sent until the key is let go.
  // One edit carries the moved wall and the joined one that stretches.
  desk.down(Qt::Key_Right, Qt::NoModifier, true);
  desk.down(Qt::Key_Right, Qt::NoModifier, true);
  desk.up(Qt::Key_Right);  // a window system's release paired with a repeat never reaches the tool
  ASSERT_EQ(desk.tool().pending().size(), 0u);
  EXPECT_THAT(desk.edits, ElementsAre("WallUpdate(2)"));
  EXPECT_EQ(desk.wall("top"), Wall("top", {73, 70}, {213, 70}));
  EXPECT_EQ(desk.wall("side").a(), WorldPoint(213, 70)) << "the joined wall stretches";

  desk.hover({700, 550});
  desk.down(Qt::Key_Down, Qt::ShiftModifier);
  // One cell is 70, which takes y from 70 to 140. The pending walls show it at once while the
  // count of edits stays at 1 until the key comes up.
  EXPECT_EQ(desk.tool().pending().front().wall.a(), WorldPoint(73, 140)) << "a cell with Shift";
  EXPECT_EQ(desk.tool().statusHint().text, "Arrow keys nudge · Delete removes · click empty ground to deselect");
  EXPECT_EQ(desk.edits.size(), 1u);
  desk.up(Qt::Key_Down);
  EXPECT_EQ(desk.edits.size(), 2u);
  // Key-ups that never come: a focus loss or a switch of tool commits the nudge.
  desk.down(Qt::Key_Up);
  // The two commits without a key-up move y from 140 to 139 and then to 138. The second press of
  // the same key also shows that losing focus let go of the held arrow, since it starts a nudge of
  // its own.
  desk.tool().onFocusLost();
  desk.down(Qt::Key_Up);
  desk.game->tools().activate("select");
  EXPECT_THAT(desk.edits, ElementsAre("WallUpdate(2)", "WallUpdate(2)", "WallUpdate(2)", "WallUpdate(2)"));
  EXPECT_EQ(desk.wall("top").a(), WorldPoint(73, 138));
  desk.game->tools().activate("wall");
  desk.click({100, 138});

  EXPECT_EQ(desk.toolKey(Qt::Key_Left, Qt::ControlModifier), KeyResult::ignored);
  EXPECT_EQ(desk.edits.size(), 4u);
  EXPECT_EQ(desk.toolKey(Qt::Key_Left, Qt::AltModifier), KeyResult::ignored);
  // With the button down an arrow must not start a nudge. The release of this press on empty
  // ground clears the selection, which sets up the last check.
  desk.press({700, 550});
  EXPECT_EQ(desk.toolKey(Qt::Key_Left), KeyResult::ignored) << "during a press";
  desk.release({700, 550});
  EXPECT_EQ(desk.toolKey(Qt::Key_Left), KeyResult::ignored) << "nothing selected";
}

// Each Esc undoes one level only: the drag goes but its wall stays selected, then the nudge goes
// and the selection still stays, and the third press clears the selection.
TEST(WallToolTest, EscBacksOutOfAPressANudgeAChainAndThenTheSelection) {
  WallDesk desk(wallScene(cornerWalls()));
  desk.press({100, 70});
  desk.move({100, 100});
  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_THAT(desk.tool().pending(), IsEmpty());
  desk.release({100, 100});
  EXPECT_THAT(desk.edits, IsEmpty()) << "the dropped drag commits nothing";

  desk.down(Qt::Key_Right);
  ASSERT_FALSE(desk.tool().pending().empty());
  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_THAT(desk.tool().pending(), IsEmpty()) << "the walls go back";
  EXPECT_THAT(desk.tool().selected.value(), ElementsAre("top")) << "and stay selected";
  // The key was still held when Esc dropped the nudge, so its release must find nothing left to
  // commit.
  desk.up(Qt::Key_Right);
  EXPECT_THAT(desk.edits, IsEmpty());
  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_THAT(desk.tool().selected.value(), IsEmpty());

  desk.click({490, 490});
  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_FALSE(desk.tool().chainOpen());
  EXPECT_FALSE(desk.down(Qt::Key_Escape)) << "nothing left to back out of";
}

TEST(WallToolTest, BackspaceTakesBackAChainsWallsAndDeleteRemovesTheSelection) {
  WallDesk desk;
  desk.click({70, 70});
  desk.click({210, 70});
  desk.click({210, 210});
  EXPECT_TRUE(desk.down(Qt::Key_Backspace));
  EXPECT_THAT(desk.edits, ElementsAre("WallAdd(1)", "WallAdd(1)", "WallRemove(1)"));
  EXPECT_EQ(desk.walls().size(), 1u);
  desk.click({350, 70});
  // The id "wall-1" comes up again because new ids are worked out from the walls in the scene, and
  // the one that bore it was removed.
  EXPECT_EQ(desk.walls().back(), Wall("wall-1", {210, 70}, {350, 70})) << "the chain goes on from the corner before";
  // These two take back the remaining walls and leave the bare first corner; a third is needed to
  // close the chain, and it removes nothing.
  desk.down(Qt::Key_Backspace);
  desk.down(Qt::Key_Backspace);
  EXPECT_TRUE(desk.tool().chainOpen()) << "at its first corner";
  desk.down(Qt::Key_Backspace);
  EXPECT_FALSE(desk.tool().chainOpen());
  EXPECT_THAT(desk.walls(), IsEmpty());

  WallDesk other(wallScene(cornerWalls()));
  other.click({100, 70});
  // (210, 150) is 10 px from the middle of "side", just outside the 8 px reach of its "+", so the
  // click selects the wall instead of splitting it.
  other.click({210, 150}, Qt::ShiftModifier);
  EXPECT_EQ(other.tool().selectionLabel(), "2 walls");
  // Outside a chain Backspace deletes the selection just as Delete does, as one edit for both
  // walls.
  EXPECT_TRUE(other.down(Qt::Key_Backspace));
  EXPECT_THAT(other.edits, ElementsAre("WallRemove(2)"));
  EXPECT_FALSE(other.down(Qt::Key_Delete));
}

TEST(WallToolTest, TheWallPanelsOperationsChangeOnlyWhatDiffers) {
  const Wall plain("plain", {0, 0}, {70, 0});
  WallDesk desk(wallScene({Wall("d1", {0, 70}, {70, 70}, {.door = DoorType::door}),
                           Wall("d2", {0, 140}, {70, 140}, {.door = DoorType::secret}),
                           Wall("open", {0, 210}, {70, 210}, {.door = DoorType::door, .doorState = DoorState::open}),
                           plain}));
  desk.tool().selected.set({"d1", "d2", "open", "plain"});
  EXPECT_EQ(desk.tool().selectionLabel(), "4 walls");
  desk.tool().setSelectedDoorState(DoorState::open);
  // The wall that is already open is passed over, and so is the one without a door, while a secret
  // door counts as a door.
  EXPECT_THAT(desk.doors, ElementsAre("d1 1", "d2 1")) << "through the game's door hook, doors only";
  desk.tool().selected.set({"plain"});
  desk.tool().setSelectedPreset(WallPreset::wall);
  EXPECT_THAT(desk.edits, IsEmpty()) << "the preset it already has";
  desk.tool().setSelectedDirection(WallDirection::right);
  EXPECT_EQ(desk.wall("plain").direction(), WallDirection::right);
  desk.tool().selected.set({"open", "plain"});
  desk.tool().setSelectedPreset(WallPreset::terrain);
  EXPECT_EQ(desk.wall("open").doorState(), DoorState::closed) << "a preset without a door closes it";
  EXPECT_THAT(desk.edits, ElementsAre("WallUpdate(1)", "WallUpdate(2)"));
  EXPECT_EQ(desk.tool().selectionLabel(), "2 walls");
  desk.tool().clearWalls();
  EXPECT_THAT(desk.walls(), IsEmpty());
  EXPECT_THAT(desk.tool().selected.value(), IsEmpty());

  WallDesk close(wallScene({Wall("l", {0, 0}, {100, 0}), Wall("r", {101.5, 0}, {200, 0})}));
  // The ends are 1.5 apart, under the limit of 2, and both move to the middle, (100 + 101.5) / 2 =
  // 100.75. That counts as two moved ends in one edit; a second run finds them equal and moves
  // none.
  EXPECT_EQ(close.tool().joinCloseEnds(), 2);
  EXPECT_THAT(close.edits, ElementsAre("WallUpdate(2)"));
  EXPECT_EQ(close.wall("l").b(), WorldPoint(100.75, 0));
  EXPECT_EQ(close.wall("r").a(), WorldPoint(100.75, 0));
  EXPECT_EQ(close.tool().joinCloseEnds(), 0);
}

TEST(WallToolTest, HoveringShowsTheSnapDotTheJoinRingAndAWallsHandles) {
  WallDesk desk(wallScene({Wall("a", {100, 100}, {300, 100})}));
  desk.hover({500, 480});
  EXPECT_EQ(desk.tool().snapPoint(), WorldPoint(490, 490)) << "the grid corner";
  EXPECT_FALSE(desk.tool().joinRing());
  EXPECT_THAT(desk.tool().handleWalls(), IsEmpty());
  desk.hover({150, 103});
  EXPECT_EQ(desk.tool().hover().kind, WallTargetKind::wall);
  EXPECT_EQ(desk.game->toolContext().cursor.value(), Qt::OpenHandCursor);
  EXPECT_THAT(desk.tool().handleWalls(), ElementsAre(Wall("a", {100, 100}, {300, 100})));
  EXPECT_FALSE(desk.tool().snapPoint());

  // Once a chain is open, the same wall offers its ends as places to join and no longer as handles
  // to grab, which is why the dot and the ring now share a point.
  desk.click({490, 490});
  desk.hover({306, 104});
  EXPECT_EQ(desk.tool().snapPoint(), WorldPoint(300, 100)) << "on the wall end within 12 px";
  EXPECT_EQ(desk.tool().joinRing(), WorldPoint(300, 100));
  desk.hover({630, 500});
  const auto segment = desk.tool().drawingSegment();
  ASSERT_TRUE(segment);
  EXPECT_EQ(*segment, std::pair(WorldPoint(490, 490), WorldPoint(630, 490)));
  EXPECT_THAT(desk.tool().handleWalls(), IsEmpty()) << "no handles during a chain";
  EXPECT_EQ(desk.game->toolContext().cursor.value(), Qt::CrossCursor);

  // Alt frees the hover point as it goes down, without the pointer moving.
  desk.down(Qt::Key_Escape);
  desk.hover({500, 480});
  desk.down(Qt::Key_Alt);
  EXPECT_EQ(desk.tool().snapPoint(), WorldPoint(500, 480));
  // The key-up arrives with Alt still among its modifiers, and the point has to go back to the
  // grid all the same.
  desk.up(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(desk.tool().snapPoint(), WorldPoint(490, 490));
}

TEST(WallToolTest, TheStatusHintFollowsTheToolsState) {
  WallDesk desk(wallScene({Wall("a", {100, 100}, {300, 100})}));
  const auto hint = [&] { return desk.tool().statusHint(); };
  desk.hover({600, 500});
  EXPECT_EQ(hint(), (StatusHint{"Click to start a wall · drag a point or wall to move it",
                                {{"Shift", "box-select"}, {"Alt", "no snap"}}}));
  desk.tool().shape.set(WallShape::room);
  EXPECT_EQ(hint().text, "Drag a box to make a room · drag a point or wall to move it");
  desk.press({600, 500});
  desk.move({700, 550});
  EXPECT_EQ(hint(), (StatusHint{"Release to make the room", {{"Shift", "square"}, {"Alt", "no snap"}}}));
  // The room lands at (630, 490) to (700, 560) and is needed further down: its top wall at y 490
  // is the one that lies wholly inside the Shift box from (600, 400) to (710, 500).
  desk.release({700, 550});
  desk.tool().shape.set(WallShape::line);
  desk.hover({150, 101});
  EXPECT_EQ(hint(), (StatusHint{"Drag to move · drag the + to add a point · double-click adds one",
                                {{"Shift", "add"}, {"Alt", "detach"}}}));
  desk.hover({200, 103});
  EXPECT_EQ(hint(), (StatusHint{"Drag the + to add a point · click adds one here", {}}));
  desk.hover({102, 100});
  EXPECT_EQ(hint(), (StatusHint{"Drag to move the point (it snaps to the grid)", {{"Alt", "no snap"}}}));
  // The text changes without any pointer event, so the hint is worked out from the snap setting at
  // the time it is asked for.
  desk.game->toolContext().snap.set(false);
  EXPECT_EQ(hint(), (StatusHint{"Drag to move the point (it lands where you let go)", {{"Alt", "don't join"}}}));
  desk.press({102, 100});
  desk.move({150, 160});
  EXPECT_EQ(hint(), (StatusHint{"Release to drop the point where it is", {{"Alt", "don't join"}}}));
  desk.game->toolContext().snap.set(true);
  EXPECT_EQ(hint().text, "Release to drop the point on the grid");
  desk.release({150, 160});
  desk.click({600, 400});
  EXPECT_EQ(hint(), (StatusHint{"Click for the next corner · Enter or double-click to finish",
                                {{"⌫", "last point"}, {"Shift", "45°"}, {"Alt", "no snap"}, {"Esc", "stop"}}}));
  desk.down(Qt::Key_Escape);
  desk.press({600, 400}, Qt::ShiftModifier);
  desk.move({710, 500}, Qt::ShiftModifier);
  EXPECT_EQ(hint(), (StatusHint{"Release to select the walls inside", {}}));
  desk.release({710, 500}, Qt::ShiftModifier);
  ASSERT_TRUE(desk.tool().hasSelection());
  desk.press({600, 400});
  desk.move({700, 500});
  EXPECT_EQ(hint(), (StatusHint{"Release to make the wall", {{"Shift", "45°"}, {"Alt", "no snap"}}}));
}

TEST(WallToolTest, TheOverlayDrawsTheSelectionAndSnapDotAndTheWallLayerLeavesOutPendingWalls) {
  WallDesk desk(wallScene({Wall("a", {100, 300}, {500, 300}), Wall("b", {500, 300}, {500, 500})}));
  desk.hover({702, 72});
  QImage drawn = desk.frame();
  // The ivory dot has a radius of 2 px, and the far corner of this pixel is about 1.4 px from its
  // centre. The pixel is therefore covered in full and shows the plain colour.
  EXPECT_EQ(drawn.pixel(700, 70), 0xFFE6DCC8u) << "the snap dot on the grid corner (700, 70)";
  desk.click({200, 300});
  drawn = desk.frame();
  // The 6 px band on y 300 reaches from 297 to 303, so row 297 is its outermost one, clear of the
  // wall's own line in the middle.
  EXPECT_EQ(drawn.pixel(200, 297), 0xFFC9AA71u) << "the selected wall's gold band";

  // While "a" is dragged its stored form is left to the wall layer's skip and the overlay shows it moved.
  desk.press({200, 300});
  desk.move({200, 400});
  EXPECT_THAT(desk.tool().pendingIds(), UnorderedElementsAre("a", "b"));
  WallLayer* layer = desk.game->tabletopWorld().bridge()->wallLayer();
  ASSERT_NE(layer, nullptr);
  QImage walls(800, 600, QImage::Format_ARGB32);
  walls.fill(Qt::transparent);
  {
    QPainter painter(&walls);
    layer->render(painter);  // the camera's transform is the identity at zoom 1 on (400, 300)
  }
  // The layer is drawn alone on a transparent image, because in the full frame the table beneath
  // would hide whether the wall was left out.
  EXPECT_EQ(qAlpha(walls.pixel(300, 300)), 0) << "the wall layer leaves the dragged wall out";
  drawn = desk.frame();
  // The same outer row of the band, now 100 lower. Column 300 is also the wall's middle, where a
  // "+" on the moved wall would cover the gold.
  EXPECT_EQ(drawn.pixel(300, 397), 0xFFC9AA71u) << "the overlay draws it where it will be";
  desk.release({200, 400});
}

}  // namespace
}  // namespace app
