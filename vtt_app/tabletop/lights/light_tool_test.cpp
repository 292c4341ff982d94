#include "vtt_app/tabletop/lights/light_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using tabletop::LightAnimation;
using tabletop::LightPreset;
using tabletop::PlacedLight;
using tabletop::SceneModel;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

SceneModel lightScene(std::string id = "s1", tabletop::GridType grid = tabletop::GridType::square) {
  return SceneModel(std::move(id), "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                    tabletop::GridConfiguration({.type = grid}),
                    {.lights = tabletop::LightList({PlacedLight("a", {100, 100}, 20, 20),
                                                    PlacedLight("b", {300, 100}, 10, 10),
                                                    PlacedLight("c", {500, 500}, 5, 5)})});
}

// The GM's table at zoom 1, world (0, 0) at the view's top left; edits are recorded and applied.
struct LightTable {
  explicit LightTable(SceneModel scene = lightScene())
      : store(std::make_shared<SceneStore>(std::move(scene))), game({.gm = true, .scene = store}) {
    game.resize({800, 600});
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({400, 300});
    game.onCommitLight = [this](const tabletop::LightEdit& edit) {
      edits.push_back(edit.toString());
      store->update([&edit](const SceneModel& s) { return s.copyWith({.lights = edit.applyTo(s.lights())}); });
    };
  }
  LightTool& tool() { return *game.lightTool(); }
  ToolPointerEvent at(WorldPoint point, bool shift = false, bool alt = false, int buttons = 1) {
    return ToolPointerEvent{.screenPoint = game.tabletopCamera().state().worldToScreen(point),
                            .worldPoint = point,
                            .buttons = buttons,
                            .shift = shift,
                            .alt = alt};
  }
  void click(WorldPoint point, bool shift = false, bool alt = false) {
    tool().onPointerDown(at(point, shift, alt));
    tool().onPointerUp(at(point, shift, alt));
  }
  void drag(WorldPoint from, WorldPoint to, bool shift = false) {
    tool().onPointerDown(at(from, shift));
    tool().onPointerMove(at(to, shift));
    tool().onPointerUp(at(to, shift));
  }
  const tabletop::LightList& lights() const { return store->value()->lights(); }
  KeyResult key(int key, bool down = true) {
    platform::KeyEvent event;
    event.key = key;
    event.down = down;
    return tool().onKeyEvent(event);
  }

  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  std::vector<std::string> edits;
};

TEST(LightToolTest, IsTheGmsAndUnfoldsItsDrawerOnASelection) {
  LightTable gm;
  TabletopTool* tool = gm.game.tools().tool("light");
  ASSERT_EQ(tool, gm.game.lightTool());
  EXPECT_EQ(tool->label(), "Lights");
  EXPECT_EQ(tool->shortcut(), Qt::Key_L);
  EXPECT_TRUE(tool->gmTool());
  TabletopGame player({.gm = false, .userId = "u1"});
  EXPECT_EQ(player.tools().tool("light"), nullptr);
  EXPECT_EQ(player.lightTool(), nullptr);

  gm.game.setDrawerFolded("light", true);
  gm.click({100, 100});
  EXPECT_FALSE(gm.game.drawerFolded("light"));
  gm.game.layers()->setShown(LayerRow::lights, false);
  EXPECT_FALSE(gm.game.lightsShown());
  gm.game.tools().activate("light");
  EXPECT_TRUE(gm.game.lightsShown()) << "the active light tool shows the lights";
}

TEST(LightToolTest, AClickOnEmptyGroundPlacesATorchOnTheCellCentre) {
  LightTable table;
  table.click({160, 170});
  ASSERT_EQ(table.lights()->size(), 4u);
  const PlacedLight placed = table.lights()->back();
  EXPECT_EQ(placed, PlacedLight("light-0-175.0-175.0", {175, 175}, 20, 20,
                                {.color = 0xFFFF9329, .animation = LightAnimation::torch}));
  EXPECT_THAT(table.tool().selected.value(), IsEmpty()) << "the new light is not selected";
  table.click({160, 170});
  EXPECT_EQ(table.lights()->back().id(), "light-1-175.0-175.0") << "a second click places another";
  table.click({100, 100});
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a"));
  table.click({700, 700});
  EXPECT_THAT(table.tool().selected.value(), IsEmpty()) << "with lights selected a click only deselects";
  EXPECT_EQ(table.lights()->size(), 5u);
  EXPECT_THAT(table.edits, ElementsAre("LightAdd(1)", "LightAdd(1)"));
}

TEST(LightToolTest, SnapsOnlyOnASquareGridWithoutAltAndWithTheSnapOn) {
  struct Case {
    const char* what;
    tabletop::GridType grid;
    bool snap;
    bool alt;
    WorldPoint placed;
  };
  const Case cases[] = {
      {"snapped", tabletop::GridType::square, true, false, {665, 385}},
      {"Alt", tabletop::GridType::square, true, true, {640.5, 400.25}},
      {"snap off", tabletop::GridType::square, false, false, {640.5, 400.25}},
      {"gridless", tabletop::GridType::none, true, false, {640.5, 400.25}},
  };
  for (const Case& c : cases) {
    LightTable table(lightScene("s1", c.grid));
    table.game.toolContext().snap.set(c.snap);
    table.tool().newId = [] { return std::string("new"); };
    table.click({640.5, 400.25}, false, c.alt);
    ASSERT_EQ(table.lights()->size(), 4u) << c.what;
    EXPECT_EQ(table.lights()->back().position(), c.placed) << c.what;
    EXPECT_EQ(table.lights()->back().id(), "new") << c.what;
  }
}

TEST(LightToolTest, DarknessModePlacesMagicalDarknessOfFifteenFeet) {
  LightTable table;
  table.tool().darkness.set(true);
  table.click({700, 700}, false, true);
  EXPECT_EQ(table.lights()->back(), PlacedLight("light-0-700.0-700.0", {700, 700}, 15, 0, {.darkness = true}));
  table.tool().darkness.set(false);
  table.tool().preset.set(LightPreset::lantern);
  table.click({900, 900}, false, true);
  EXPECT_EQ(table.lights()->back(), PlacedLight("light-1-900.0-900.0", {900, 900}, 30, 30, {.color = 0xFFFF9329}));
}

TEST(LightToolTest, ShiftClicksToggleAndBoxesSelect) {
  LightTable table;
  table.click({100, 100});
  table.click({300, 100}, true);
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a", "b"));
  table.click({300, 100}, true);
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a"));
  table.click({700, 700}, true);
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a")) << "a Shift-click on empty ground does nothing";
  EXPECT_EQ(table.lights()->size(), 3u);

  // A box whose edge runs through b's centre takes it; a plain box replaces the selection.
  table.drag({250, 50}, {300, 150});
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("b"));
  table.drag({450, 450}, {550, 550}, true);
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("b", "c")) << "Shift adds the boxed lights";
  EXPECT_THAT(table.edits, IsEmpty());
}

TEST(LightToolTest, ABoxShowsWhileDrawnAndSelectsNothingOnAnotherScene) {
  LightTable table;
  const int revision = table.tool().hintRevision.value();
  table.tool().onPointerDown(table.at({50, 50}));
  table.tool().onPointerMove(table.at({52, 52}));
  EXPECT_FALSE(table.tool().selectionBox()) << "under 4 px it is still a press";
  table.tool().onPointerMove(table.at({350, 150}));
  EXPECT_EQ(table.tool().selectionBox(), tabletop::WorldRect::fromLTRB(50, 50, 350, 150));
  EXPECT_EQ(table.tool().statusHint(), (StatusHint{"Release to select the lights inside", {{"Shift", "add"}}}));
  EXPECT_GT(table.tool().hintRevision.value(), revision);
  table.store->set(lightScene("s2"));
  table.tool().onPointerUp(table.at({350, 150}));
  EXPECT_FALSE(table.tool().selectionBox());
  EXPECT_THAT(table.tool().selected.value(), IsEmpty());
}

TEST(LightToolTest, DraggingMovesTheSelectionLiveAndCommitsOnce) {
  LightTable table;
  table.click({100, 100});
  table.click({300, 100}, true);
  // A drag under 4 px is a click: it narrows the selection to the pressed light and moves nothing.
  table.drag({300, 100}, {302, 102});
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("b"));
  table.click({100, 100}, true);

  table.tool().onPointerDown(table.at({100, 100}));
  table.tool().onPointerMove(table.at({133.3, 121}));
  const std::vector<PlacedLight> dragged = table.tool().dragging();
  ASSERT_EQ(dragged.size(), 2u);
  EXPECT_EQ(dragged[0].position(), WorldPoint(133.3, 121)) << "not snapped";
  EXPECT_EQ(dragged[1].position().x(), 333.3);
  EXPECT_EQ((*table.game.shownLights())[1], dragged[1]) << "the lighting follows the drag";
  EXPECT_EQ(table.lights()->front().position(), WorldPoint(100, 100)) << "nothing is committed while dragging";
  table.tool().onPointerUp(table.at({133.3, 121}));
  EXPECT_THAT(table.edits, ElementsAre("LightUpdate(2)"));
  EXPECT_EQ(table.lights()->front().position(), WorldPoint(133.3, 121));
  EXPECT_EQ((*table.lights())[1].dim(), 10) << "every other field kept";
  EXPECT_THAT(table.tool().dragging(), IsEmpty());
}

TEST(LightToolTest, EscBacksOutOfTheGestureThenTheSelection) {
  LightTable table;
  EXPECT_EQ(table.key(Qt::Key_Delete), KeyResult::ignored) << "nothing selected";
  EXPECT_EQ(table.key(Qt::Key_Escape), KeyResult::ignored);
  table.tool().onPointerDown(table.at({100, 100}));
  table.tool().onPointerMove(table.at({200, 200}));
  ASSERT_FALSE(table.tool().dragging().empty());
  EXPECT_EQ(table.key(Qt::Key_Escape), KeyResult::handled);
  EXPECT_THAT(table.tool().dragging(), IsEmpty());
  table.tool().onPointerUp(table.at({200, 200}));
  EXPECT_THAT(table.edits, IsEmpty()) << "the cancelled drag commits nothing";
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a"));
  EXPECT_EQ(table.key(Qt::Key_Escape), KeyResult::handled);
  EXPECT_THAT(table.tool().selected.value(), IsEmpty());
  EXPECT_EQ(table.key(Qt::Key_Left), KeyResult::ignored);
}

TEST(LightToolTest, DeleteAndBackspaceRemoveTheSelection) {
  LightTable table;
  table.click({100, 100});
  table.click({300, 100}, true);
  EXPECT_EQ(table.tool().selectionLabel(), "2 lights");
  EXPECT_EQ(table.key(Qt::Key_Delete, false), KeyResult::ignored) << "key-ups are ignored";
  EXPECT_EQ(table.key(Qt::Key_Delete), KeyResult::handled);
  EXPECT_THAT(table.edits, ElementsAre("LightRemove(2)"));
  EXPECT_THAT(table.tool().selected.value(), IsEmpty());
  table.click({500, 500});
  EXPECT_EQ(table.tool().selectionLabel(), "light");
  EXPECT_EQ(table.key(Qt::Key_Backspace), KeyResult::handled);
  EXPECT_EQ(table.lights()->size(), 0u);
}

TEST(LightToolTest, TheSelectionFollowsTheScene) {
  LightTable table;
  table.click({100, 100});
  table.click({300, 100}, true);
  int told = 0;
  const platform::Subscription counting = table.tool().selectionChanges([&told] { ++told; });
  table.store->update([](const SceneModel& s) {
    return s.copyWith({.lights = tabletop::LightRemove({"b"}).applyTo(s.lights())});
  });
  EXPECT_THAT(table.tool().selected.value(), ElementsAre("a"));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(table.tool().hasSelection());
  table.tool().clearSelection();
  EXPECT_FALSE(table.tool().hasSelection());
  table.click({100, 100});
  table.tool().deleteSelection();
  EXPECT_THAT(table.edits, ElementsAre("LightRemove(1)"));
  table.click({500, 500});
  table.store->set(lightScene("s2"));
  EXPECT_THAT(table.tool().selected.value(), IsEmpty()) << "another scene empties the selection";
}

TEST(LightToolTest, IgnoresOtherButtonsAndPressesWithoutAScene) {
  LightTable table;
  table.tool().onPointerDown(table.at({700, 700}, false, false, 2));
  table.tool().onPointerUp(table.at({700, 700}, false, false, 2));
  table.store->unload();
  table.click({700, 700});
  EXPECT_THAT(table.edits, IsEmpty());
}

TEST(LightToolTest, TheWorldAnswersTheGamesDoorAndLightClicks) {
  const tabletop::Wall door("door", {600, 300}, {670, 300}, {.door = tabletop::DoorType::door});
  LightTable table(lightScene().copyWith({.walls = tabletop::WallList({door})}));
  table.game.attach();  // the world loads and answers the clicks from then on
  table.game.tabletopCamera().zoomTo(1);
  table.game.tabletopCamera().centerOn({400, 300});
  EXPECT_TRUE(table.game.pressDoor({635, 307})) << "7 px from the door's midpoint";
  EXPECT_EQ(table.store->value()->walls()->front().doorState(), tabletop::DoorState::open);
  EXPECT_FALSE(table.game.pressDoor({635, 309}));
  table.game.layers()->setShown(LayerRow::lights, true);
  EXPECT_TRUE(table.game.pressLight({305, 105}));
  EXPECT_FALSE((*table.lights())[1].enabled());
  EXPECT_THAT(table.edits, ElementsAre("LightUpdate(1)"));
}

TEST(LightToolTest, TheStatusHintSaysWhatAClickPlaces) {
  LightTable table;
  const std::vector<StatusKey> placing{{"Alt", "exact"}, {"Shift", "add"}};
  const auto hintFor = [&](LightPreset preset, bool darkness) {
    table.tool().preset.set(preset);
    table.tool().darkness.set(darkness);
    return table.tool().statusHint();
  };
  EXPECT_EQ(hintFor(LightPreset::torch, false),
            (StatusHint{"Click to place a torch · click a light to edit it · drag to box-select", placing}));
  for (const auto& [preset, what] : {std::pair{LightPreset::off, "an unlit light"},
                                     {LightPreset::candle, "a candle"},
                                     {LightPreset::lantern, "a lantern"},
                                     {LightPreset::lightCantrip, "a Light cantrip"},
                                     {LightPreset::daylight, "daylight"}}) {
    EXPECT_EQ(hintFor(preset, false).text,
              QString::fromStdString(std::string("Click to place ") + what +
                                     " · click a light to edit it · drag to box-select"));
  }
  const int revision = table.tool().hintRevision.value();
  EXPECT_EQ(hintFor(LightPreset::lamp, true).text,
            "Click to place magical darkness · click a light to edit it · drag to box-select");
  EXPECT_GT(table.tool().hintRevision.value(), revision);
  table.click({100, 100});
  EXPECT_EQ(table.tool().statusHint(), (StatusHint{"Drag to move · the drawer edits them · Delete removes",
                                                   {{"Shift", "add"}, {"Esc", "deselect"}}}));
}

}  // namespace
}  // namespace app
