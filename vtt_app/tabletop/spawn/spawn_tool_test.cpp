// The spawn tool and layer as the GM's input reaches them: real mouse and key events sent into the camera
// controls around the game's view, at zoom 1 with world (0, 0) at the view's top left, so a world point is
// its own screen pixel. The grid's cells are 70 units.
#include "vtt_app/tabletop/spawn/spawn_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/game/game_widget.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/spawn/spawn_layer.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/tool_table_testing.h"

namespace app {
namespace {

using tabletop::GridConfiguration;
using tabletop::RectCorner;
using tabletop::SceneModel;
using tabletop::SpawnArea;
using tabletop::WorldPoint;
using tabletop::WorldRect;
using ::testing::ElementsAre;

// The field is 1400 units each way, 20 cells of 70, so grid corners fall on multiples of 70 and
// the scene's edges are grid lines too.
SceneModel spawnScene(std::string id = "s1", GridConfiguration grid = GridConfiguration()) {
  return SceneModel(std::move(id), "Field", WorldRect::fromLTRB(0, 0, 1400, 1400), std::move(grid));
}

// Gives an edit as a short text such as "add spawn-1" and names just its first area, which is
// enough because the tool puts one area in each edit. An edit of some other kind makes the last
// cast throw.
std::string spawnEditName(const tabletop::SpawnAreaEdit& edit) {
  if (const auto* add = dynamic_cast<const tabletop::SpawnAreaAdd*>(&edit)) return "add " + add->areas().front().id();
  if (const auto* update = dynamic_cast<const tabletop::SpawnAreaUpdate*>(&edit)) {
    return "update " + update->areas().front().id();
  }
  return "remove " + dynamic_cast<const tabletop::SpawnAreaRemove&>(edit).ids().front();
}

// The GM's table with the spawn tool active; every commit is recorded and applied to the areas.
struct SpawnDesk {
  explicit SpawnDesk(SceneModel scene = spawnScene()) : store(std::make_shared<SceneStore>(std::move(scene))) {
    auto made = std::make_unique<TabletopGame>(TabletopGameOptions{.gm = true, .scene = store, .userId = "gm"});
    // Taken before the game is moved into its widget, as made is empty afterwards.
    game = made.get();
    controls = std::make_unique<CameraControls>(game->tabletopCamera(), game->tools(),
                                                new platform::GameWidget(std::move(made)));
    controls->resize(800, 600);
    game->resize({800, 600});
    game->attach();
    game->tabletopCamera().zoomTo(1);
    // Half of 800 by 600: with this centre and zoom 1, world (0, 0) falls on the view's top left.
    // The onView helper relies on it and passes coordinates through unchanged, so the view's size
    // and this centre have to change together.
    game->tabletopCamera().centerOn({400, 300});
    // Applies each edit as well as recording it, so the next gesture of a test meets the result of
    // the last. The callback holds this, so a desk must stay where it was built.
    spawns().onCommit = [this](const tabletop::SpawnAreaEdit& edit) {
      edits.push_back(spawnEditName(edit));
      spawns().areas().set(edit.applyTo(spawns().areas().value()));
    };
    game->tools().activate("spawn");
  }

  TableSpawns& spawns() const { return game->spawns(); }
  SpawnTool& tool() const { return *game->spawnTool(); }
  // Sets the list directly, past onCommit, so seeded areas do not show up in edits.
  void seed(std::vector<SpawnArea> areas) { spawns().areas().set(tabletop::SpawnAreaList(std::move(areas))); }
  std::vector<WorldRect> rects() const {
    std::vector<WorldRect> all;
    for (const SpawnArea& area : *spawns().areas().value()) all.push_back(area.rect());
    return all;
  }
  // The id must exist, since the result of the lookup is not checked.
  WorldRect rectOf(const std::string& id) const { return spawns().byId(id)->rect(); }

  static QPointF onView(WorldPoint at) { return {at.x(), at.y()}; }
  void press(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) { send().press(onView(at), m); }
  void move(WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) { send().drag(onView(to), m); }
  void hover(WorldPoint to) { send().hover(onView(to)); }
  void release(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) { send().release(onView(at), m); }
  // Makes one move straight to the end and releases there. The modifiers go with each of the three
  // events, because the tool reads them from every event anew.
  void drag(WorldPoint from, WorldPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(from, m);
    move(to, m);
    release(to, m);
  }
  void click(WorldPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(at, m);
    release(at, m);
  }
  bool down(int k) { return send().down(k); }
  testing_input::TableEventSender send() const { return {controls.get()}; }
  std::optional<std::string> refusal() const { return game->toolContext().refusal.value(); }

  SpawnLayer& layer() const {
    for (const auto& child : game->tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
      // The spawn layer is found by its type among the overlay's children, so its place among them
      // does not matter.
      if (auto* found = dynamic_cast<SpawnLayer*>(child.get())) return *found;
    }
    throw std::logic_error("no spawn layer");
  }
  // Renders the whole game into a throwaway image, because the layer records what it drew while
  // painting. The result refers to the layer's own record, so check it before drawing again.
  const SpawnLayer::Drawn& drawn() {
    QImage image(800, 600, QImage::Format_ARGB32);
    QPainter painter(&image);
    game->render(painter);
    return layer().drawn();
  }

  std::shared_ptr<SceneStore> store;
  TabletopGame* game = nullptr;
  std::unique_ptr<CameraControls> controls;
  std::vector<std::string> edits;
};

TEST(SpawnToolTest, IsTheGmsNinthToolUnderSAndAPlayerHasNone) {
  SpawnDesk desk;
  const auto& list = desk.game->tools().tools();
  // Stops the test here if the list is too short, since the next line reads the ninth entry by
  // index.
  ASSERT_GE(list.size(), 9u);
  EXPECT_EQ(list[8]->id(), "spawn");
  EXPECT_EQ(list[8]->label(), "Spawn areas");
  EXPECT_EQ(list[8]->shortcut(), Qt::Key_S);
  EXPECT_EQ(list[8]->icon(), U'\uE02F');
  EXPECT_TRUE(list[8]->gmTool());
  EXPECT_EQ(desk.tool().selectionLabel(), "spawn area");
  // Another tool is made active first, so that the S key really has to switch.
  desk.game->tools().activate("select");
  EXPECT_TRUE(desk.down(Qt::Key_S));
  EXPECT_EQ(desk.game->tools().activeId(), "spawn");
  EXPECT_EQ(desk.game->toolContext().cursor.value(), Qt::CrossCursor);

  TabletopGame player({.gm = false, .userId = "u1"});
  EXPECT_EQ(player.spawnTool(), nullptr);
  EXPECT_EQ(player.tools().tool("spawn"), nullptr);
}

// Drawn boxes: whole cells while snapping, a click for the cell under it, and without a grid, Alt or the
// snap flag the box itself or a one-cell square centred on the click.
TEST(SpawnToolTest, ABoxOrAClickDrawsAnUnselectedAreaInWholeCellsWhileSnapping) {
  struct Case {
    const char* what;
    GridConfiguration grid;
    bool snap;
    Qt::KeyboardModifiers mods;
    WorldPoint from, to;
    WorldRect made;
  };
  const GridConfiguration gridless(tabletop::GridSettings{.type = tabletop::GridType::none});
  // With snapping, each edge here lands on the nearest grid line: 100 goes to 70, 230 to 210, 180
  // to 210 and 110 to 140. The click from (100, 100) to (102, 101) spans 2 by 1, within the 4
  // allowed, and fills the cell from 70 to 140. Unsnapped clicks reach 35, half a cell, to each
  // side of 100: from 65 to 135.
  const Case cases[] = {
      {"snapped box", GridConfiguration(), true, Qt::NoModifier, {100, 100}, {230, 180},
       WorldRect::fromLTRB(70, 70, 210, 210)},
      {"snapped thin box", GridConfiguration(), true, Qt::NoModifier, {100, 100}, {300, 110},
       WorldRect::fromLTRB(70, 70, 280, 140)},
      {"click", GridConfiguration(), true, Qt::NoModifier, {100, 100}, {102, 101},
       WorldRect::fromLTRB(70, 70, 140, 140)},
      {"click with Alt", GridConfiguration(), true, Qt::AltModifier, {100, 100}, {100, 100},
       WorldRect::fromLTRB(65, 65, 135, 135)},
      {"click without snap", GridConfiguration(), false, Qt::NoModifier, {100, 100}, {100, 100},
       WorldRect::fromLTRB(65, 65, 135, 135)},
      {"gridless click", gridless, true, Qt::NoModifier, {100, 100}, {100, 100}, WorldRect::fromLTRB(65, 65, 135, 135)},
      {"free box", GridConfiguration(), true, Qt::AltModifier, {100, 100}, {230, 180},
       WorldRect::fromLTRB(100, 100, 230, 180)},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh desk, so no area, selection or id counter carries over.
    SpawnDesk desk(spawnScene("s1", c.grid));
    desk.game->toolContext().snap.set(c.snap);
    desk.drag(c.from, c.to, c.mods);
    // Guards the calls to front below; a failure here ends the test with the remaining cases not
    // run.
    ASSERT_EQ(desk.rects().size(), 1u) << c.what;
    EXPECT_EQ(desk.rects().front(), c.made) << c.what;
    EXPECT_EQ(desk.spawns().areas().value()->front().name(), std::nullopt) << c.what;
    EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt) << c.what;
    EXPECT_FALSE(desk.tool().drawnBox()) << c.what << ": the preview goes with the release";
  }
}

TEST(SpawnToolTest, AFreeBoxUnderAQuarterCellIsRefusedAndNothingIsCommitted) {
  SpawnDesk desk;
  // The box is 200 by 15, and a quarter of a 70-unit cell is 17.5, so one short side is enough for
  // a refusal. Alt is needed, as a snapped box is not held to this limit.
  desk.drag({100, 100}, {300, 115}, Qt::AltModifier);
  EXPECT_TRUE(desk.edits.empty());
  EXPECT_EQ(desk.refusal(), "An area must be at least a quarter of a cell each way");
}

TEST(SpawnToolTest, NewIdsCountFromOneAndSkipIdsTheSceneAlreadyUses) {
  SpawnDesk desk;
  desk.click({100, 100});
  // This click can draw because the first left its new area unselected; with a selection it would
  // only have deselected.
  desk.click({300, 100});
  EXPECT_THAT(desk.edits, ElementsAre("add spawn-1", "add spawn-2"));

  // Areas made on another table (or a reload) hold the next numbers: an add under their ids would
  // replace them.
  SpawnDesk other;
  other.seed({SpawnArea("spawn-1", WorldRect::fromLTRB(0, 0, 70, 70)),
              SpawnArea("spawn-2", WorldRect::fromLTRB(700, 0, 770, 70))});
  // The point lies outside both seeded areas, as a click on one of them would select it and add
  // nothing. The counter tries 1 and 2, finds both taken and settles on 3.
  other.click({300, 300});
  EXPECT_THAT(other.edits, ElementsAre("add spawn-3"));
  EXPECT_EQ(other.rects().size(), 3u);

  SpawnDesk sourced;
  // With a source set, the tool's own counter is not used.
  sourced.tool().idSource = [] { return std::string("uuid-1"); };
  sourced.click({300, 300});
  EXPECT_THAT(sourced.edits, ElementsAre("add uuid-1"));
}

TEST(SpawnToolTest, APressWithinFourPixelsSelectsAndAMoveStaysInsideTheSceneOnTheGrid) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 210), "Gate")});
  desk.press({200, 170});
  // A travel of 3 and 2 pixels gives 9 + 4 = 13, below the threshold's square of 16.
  desk.move({203, 172});
  desk.release({203, 172});
  EXPECT_EQ(desk.spawns().selectedId().value(), "a");
  EXPECT_TRUE(desk.edits.empty()) << "a press without dragging only selects";

  // The travel of (40, 30) takes the top-left corner from (140, 140) to (180, 170), and the
  // nearest grid corner is (210, 140). The size of 140 by 70 stays.
  desk.drag({200, 170}, {240, 200});
  EXPECT_EQ(desk.rectOf("a"), WorldRect::fromLTRB(210, 140, 350, 210)) << "its top-left corner on a grid corner";
  EXPECT_EQ(desk.spawns().byId("a")->name(), "Gate");

  // The travel of -650 would put the left edge at -440, so it stops at the scene's edge, 0.
  desk.drag({250, 170}, {-400, 170});
  EXPECT_EQ(desk.rectOf("a"), WorldRect::fromLTRB(0, 140, 140, 210)) << "kept inside the scene";

  desk.edits.clear();
  desk.press({50, 170});
  // The 30 pixels out make this a drag. Without them the release would count as a click and the
  // check for an unchanged rectangle would not be reached.
  desk.move({80, 170});
  desk.move({50, 170});
  desk.release({50, 170});
  EXPECT_TRUE(desk.edits.empty()) << "released where it started";
  EXPECT_EQ(desk.spawns().selectedId().value(), "a");
}

TEST(SpawnToolTest, ACornerOfTheSelectedAreaResizesEvenOverAnotherAreaAndShiftKeepsTheShape) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280)),
             SpawnArea("b", WorldRect::fromLTRB(250, 250, 400, 400))});
  // The point lies in a alone, since b starts at 250.
  desk.click({160, 160});
  ASSERT_EQ(desk.spawns().selectedId().value(), "a");
  // (280, 280) is a's corner and lies inside b, which is later in the list and so on top.
  desk.hover({279, 279});
  EXPECT_EQ(desk.tool().hoveredCorner(), RectCorner::bottomRight);
  EXPECT_EQ(desk.game->toolContext().cursor.value(), Qt::SizeFDiagCursor);
  desk.press({279, 279});
  // The travel of (76, 66) takes the corner from (280, 280) to (356, 346), and both values snap to
  // 350.
  desk.move({355, 345});
  EXPECT_EQ(desk.tool().draggedCorner(), RectCorner::bottomRight);
  EXPECT_EQ(desk.tool().statusHint().text, QStringLiteral("Release to resize the area"));
  desk.release({355, 345});
  EXPECT_EQ(desk.rectOf("a"), WorldRect::fromLTRB(140, 140, 350, 350));
  // The press was inside b as well, so an unmoved b shows that the corner won over the area on
  // top.
  EXPECT_EQ(desk.rectOf("b"), WorldRect::fromLTRB(250, 250, 400, 400));
  EXPECT_EQ(desk.spawns().selectedId().value(), "a");

  // Shift keeps the square a square while the pointer goes mostly sideways.
  desk.press({350, 350}, Qt::ShiftModifier);
  // The travel is 150 across and 20 down, which without Shift would give sides of unequal length.
  desk.move({500, 370}, Qt::ShiftModifier);
  desk.release({500, 370}, Qt::ShiftModifier);
  const WorldRect kept = desk.rectOf("a");
  EXPECT_EQ(kept.width(), kept.height());
  // The side was 210 before the drag, so this rules out a square that merely stayed as it was.
  EXPECT_GT(kept.width(), 210);

  // Corners of an area that is not selected are no handles: a press there moves that area.
  desk.down(Qt::Key_Escape);
  // This is b's bottom-right corner, and after Esc nothing is selected, so it offers no handle.
  desk.hover({400, 400});
  EXPECT_EQ(desk.tool().hoveredCorner(), std::nullopt);
}

TEST(SpawnToolTest, OnEmptyGroundAClickOnlyDeselectsButADragDeselectsAndDraws) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280))});
  desk.click({200, 200});
  ASSERT_EQ(desk.spawns().selectedId().value(), "a");
  // The press finds a selection, so the click on empty ground stops after clearing it and no
  // one-cell area is made.
  desk.click({600, 400});
  EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt);
  EXPECT_TRUE(desk.edits.empty());

  // Selects a again, so that the drag that follows also starts with something selected.
  desk.click({200, 200});
  desk.drag({500, 400}, {640, 480});
  EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt);
  EXPECT_THAT(desk.edits, ElementsAre("add spawn-1"));
}

TEST(SpawnToolTest, EscAndDeleteWaitForTheDragThenDeselectAndRemove) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280)),
             SpawnArea("b", WorldRect::fromLTRB(420, 140, 560, 280))});
  desk.press({200, 200});
  desk.move({300, 300});
  // The travel of 100 each way takes the corner from 140 to 240, which snaps to 210, and the size
  // of 140 is kept.
  EXPECT_EQ(desk.tool().editing()->rect(), WorldRect::fromLTRB(210, 210, 350, 350)) << "shown live";
  desk.down(Qt::Key_Delete);
  desk.down(Qt::Key_Backspace);
  EXPECT_EQ(desk.rects().size(), 2u) << "Delete during a drag does nothing";
  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_FALSE(desk.tool().editing());
  // After Esc no gesture is running, so this release returns at once.
  desk.release({300, 300});
  EXPECT_TRUE(desk.edits.empty()) << "the cancelled move commits nothing";
  // The press itself selected a, and cancelling a gesture does not touch the selection.
  EXPECT_EQ(desk.spawns().selectedId().value(), "a") << "and keeps the area selected";

  EXPECT_TRUE(desk.down(Qt::Key_Escape));
  EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt);
  // Asks the tool directly, so the answer is its own and not that of the controls around it.
  EXPECT_FALSE(desk.tool().onKeyEvent({.key = Qt::Key_Escape, .modifiers = Qt::NoModifier, .text = {}, .down = true, .autoRepeat = false}) == KeyResult::handled)
      << "with nothing selected Esc is the table's";

  desk.click({500, 200});
  EXPECT_TRUE(desk.down(Qt::Key_Backspace));
  EXPECT_THAT(desk.edits, ElementsAre("remove b"));
  EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt);
  // Area a is still there and gets selected, so that leaving the tool has a selection to clear.
  desk.click({200, 200});
  desk.game->tools().activate("select");
  EXPECT_EQ(desk.spawns().selectedId().value(), std::nullopt) << "leaving the tool clears the selection";
}

TEST(SpawnToolTest, AGestureWhoseSceneChangedOrWhoseAreaWentCommitsNothing) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280))});
  desk.press({200, 200});
  desk.move({300, 300});
  desk.spawns().areas().set(tabletop::SpawnAreaList());  // another GM removed it
  // The release still has its edit, but looks the area up by id, finds none and commits nothing.
  desk.release({300, 300});
  EXPECT_TRUE(desk.edits.empty());

  desk.press({500, 400});
  desk.move({640, 500});
  // The new scene differs in its id alone, with the same bounds and grid, so the id has to be what
  // stops the release.
  desk.store->set(spawnScene("s2"));
  desk.release({640, 500});
  EXPECT_TRUE(desk.edits.empty());

  // A secondary press, or one without a scene, starts nothing.
  desk.tool().onPointerDown({.screenPoint = {100, 100}, .worldPoint = {100, 100}, .buttons = 2});
  // Button 2 is the secondary one. The point is empty ground, where a primary press would have
  // started a box.
  EXPECT_FALSE(desk.tool().drawnBox());
  desk.store->set(std::nullopt);
  desk.tool().onPointerDown({.screenPoint = {100, 100}, .worldPoint = {100, 100}, .buttons = 1});
  EXPECT_FALSE(desk.tool().drawnBox());
}

TEST(SpawnToolTest, TheHintAndCursorFollowWhatIsUnderThePointerAndTheGesture) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280))});
  const ToolContext& context = desk.game->toolContext();
  // Empty ground with nothing selected gives the drawing hint and the plain cross.
  desk.hover({600, 400});
  EXPECT_EQ(desk.tool().statusHint().toString(),
            QStringLiteral("Drag a box where players may place their tokens · click for one cell [Alt: no snap]"));
  EXPECT_EQ(context.cursor.value(), Qt::CrossCursor);
  desk.hover({200, 200});
  EXPECT_EQ(desk.tool().statusHint().toString(),
            QStringLiteral("Click to select the area · drag to move it [Alt: no snap]"));
  EXPECT_EQ(context.cursor.value(), Qt::SizeAllCursor);
  // The click selects the area under the pointer, and the selection's hint outranks the hover's,
  // so the text changes though the pointer has not moved.
  desk.click({200, 200});
  EXPECT_EQ(desk.tool().statusHint().toString(),
            QStringLiteral("Drag to move · drag a corner to resize · Delete removes "
                           "[Shift: keep shape, Alt: no snap, Esc: deselect]"));
  // One unit in from the top-right corner at (280, 140), well within the catch radius of 8.
  desk.hover({279, 141});
  EXPECT_EQ(context.cursor.value(), Qt::SizeBDiagCursor);
  desk.press({200, 200});
  // The 60 pixels of travel pass the threshold; before that the hint would still be the
  // selection's.
  desk.move({260, 200});
  EXPECT_EQ(desk.tool().statusHint().toString(), QStringLiteral("Release to move the area [Alt: no snap]"));
  desk.release({260, 200});
}

TEST(SpawnLayerTest, AreasShowFilledForEveryToolAndTheSelectionOnlyWithTheSpawnTool) {
  SpawnDesk desk;
  desk.seed({SpawnArea("a", WorldRect::fromLTRB(140, 140, 280, 280)),
             SpawnArea("b", WorldRect::fromLTRB(420, 140, 560, 280), "Gate")});
  // The ids are set directly, so the test does not depend on the gestures that select or
  // highlight.
  desk.spawns().selectedId().set("a");
  desk.spawns().highlightId().set("b");
  const SpawnLayer::Drawn& active = desk.drawn();
  EXPECT_THAT(active.areas, ElementsAre("a", "b"));
  EXPECT_EQ(active.highlighted, "b");
  EXPECT_EQ(active.selected, "a");
  EXPECT_EQ(active.handles.size(), 4u);
  // Area a has no name and is first in the list, and the chip calls it by that number.
  EXPECT_EQ(active.chip, QStringLiteral("Area 1"));
  desk.spawns().rename(*desk.spawns().byId("a"), QStringLiteral("North road"));
  EXPECT_EQ(desk.drawn().chip, QStringLiteral("North road")) << "a rename shows in the chip at once";

  // A live move draws the edited rectangle; the hovered corner's handle grows.
  desk.hover({141, 141});
  // The hover is at the top-left corner, whose handle comes first in the list. The last handle
  // keeps its usual width of 8.
  EXPECT_EQ(desk.drawn().handles.front().width(), 10);
  EXPECT_EQ(desk.drawn().handles.back().width(), 8);

  desk.game->tools().activate("select");
  const SpawnLayer::Drawn& other = desk.drawn();
  // Switching tools hides the areas from the drawing but leaves them in the list, as the next step
  // shows.
  EXPECT_TRUE(other.areas.empty()) << "hidden with another tool unless the layers panel shows them";
  desk.game->layers()->setShown(LayerRow::spawns, true);
  const SpawnLayer::Drawn& shown = desk.drawn();
  EXPECT_THAT(shown.areas, ElementsAre("a", "b"));
  // Leaving the spawn tool cleared the selection, so showing the areas through the layers panel
  // brings back neither the selection nor its chip.
  EXPECT_EQ(shown.selected, std::nullopt);
  EXPECT_FALSE(shown.chip);

  TabletopGame player({.gm = false, .userId = "u1"});
  player.spawns().areas().set(desk.spawns().areas().value());
  // The layer is built on its own and asks the game through the callback whether to show the
  // areas. The callback refers to player, which therefore has to be declared before the layer and
  // outlive it.
  SpawnLayer players(player.tabletopCamera(), player.spawns(), {.shown = [&player] { return player.spawnAreasShown(); }});
  testing_tools::ToolTable::paint(players);
  EXPECT_TRUE(players.drawn().areas.empty());
  // Nothing but this flag changes between the two paints, so it alone makes the areas appear for a
  // player.
  player.spawns().placing().set(true);
  testing_tools::ToolTable::paint(players);
  EXPECT_THAT(players.drawn().areas, ElementsAre("a", "b"));
}

TEST(SpawnLayerTest, TheBorderIsDashedEightOnEightOffFromEachCornerClockwise) {
  testing_layers::LayerCanvas canvas;
  // Paints one bare area through the static paintArea, so no handle, chip or second area can touch
  // the pixels under test.
  struct AreaOnly : platform::Component {
    explicit AreaOnly(const TabletopCamera& camera) : camera(camera) {}
    void render(QPainter& painter) override {
      SpawnLayer::paintArea(painter, WorldRect::fromLTRB(100, 100, 300, 200), camera.state());
    }
    const TabletopCamera& camera;
  } area(canvas.camera);
  const QImage drawn = canvas.paint(area);
  testing_layers::saveOverGround(drawn, QStringLiteral("spawn-area"));
  // The border is told from the fill by its alpha: the fill has about 41 and stays well below 200,
  // so a gap in the dashes reads as false even where the fill shows through.
  const auto green = [&drawn](int x, int y) { return qAlpha(drawn.pixel(x, y)) > 200; };
  // The top edge from the left: a dash on 100–108, a gap on 108–116, a dash again from 116.
  EXPECT_TRUE(green(104, 100));
  EXPECT_FALSE(green(112, 100));
  // The probes sit in the middle of their 8-pixel stretches, at 104, 112 and 120, so softened dash
  // ends do not affect them.
  EXPECT_TRUE(green(120, 100));
  // The bottom edge runs from the right: its first dash is at 292–300.
  EXPECT_TRUE(green(296, 200));
  EXPECT_FALSE(green(288, 200));
  // Inside: the fill at 16 %.
  EXPECT_NEAR(qAlpha(drawn.pixel(200, 150)), 41, 2);
  // The alpha of 41 is 16 % of 255, rounded. Both checks allow a difference of 2 for rounding in
  // the stored colour.
  EXPECT_NEAR(qRed(drawn.pixel(200, 150)), 0x5B, 2);
}

}  // namespace
}  // namespace app
