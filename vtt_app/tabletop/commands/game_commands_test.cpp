/*
 * Builds the command catalogue over a live table and checks it from both ends: what the list says
 * (ids, order, labels, key caps) and what running an entry does. CatalogueTable feeds the game's
 * token, light and wall commits back into its own store, so a command's effect can be read from
 * the scene straight after the call. Most tests run entries by id through run, which first checks
 * canRun; the layer test sends key events through TableCommand::dispatch instead. State carries
 * over from step to step inside a test, so the order of the steps matters.
 */
#include "vtt_app/tabletop/commands/game_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using tabletop::SceneModel;
using tabletop::TokenModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> catalogueIds(const std::vector<TableCommand>& commands) {
  std::vector<std::string> ids;
  for (const TableCommand& command : commands) ids.push_back(command.id);
  return ids;
}

// Returns a reference into the list, so the list must outlive its use. An unknown id throws, which
// fails the test at the lookup.
const TableCommand& catalogueCommand(const std::vector<TableCommand>& commands, const std::string& id) {
  for (const TableCommand& command : commands)
    if (command.id == id) return command;
  throw std::out_of_range(id);
}

// The text stays empty, so these events can match a SingleKeyActivator but not a
// CharacterActivator, which refuses an empty character.
platform::KeyEvent catalogueKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  return {.key = key, .modifiers = modifiers, .text = {}, .down = true, .autoRepeat = repeat};
}

// A table with two tokens and two lights whose token and light edits are applied as they come.
struct CatalogueTable {
  // The player is u1, the owner of t1 but not of t2. The hooks and the commands refer to this
  // object and its game, so a table must stay where it was built.
  explicit CatalogueTable(bool gm = true)
      : store(std::make_shared<SceneStore>(
            SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
                       {.tokens = {TokenModel("t1", "Wolf", {105, 105}, {.ownerIds = {"u1"}}),
                                   TokenModel("t2", "Bear", {245, 105})},
                        .walls = tabletop::WallList({tabletop::Wall("w1", {0, 400}, {700, 400}),
                                                     tabletop::Wall("w2", {0, 600}, {700, 600})})})
                .copyWith({.lights = tabletop::LightList({tabletop::PlacedLight("a", {100, 100}, 20, 20),
                                                          tabletop::PlacedLight("b", {300, 100}, 10, 10)})}))),
        game({.gm = gm, .scene = store, .userId = gm ? "gm" : "u1"}) {
    // The view's size matters to the fit test, whose expected zoom is worked out from the 600
    // height.
    game.resize({800, 600});
    game.onCommitTokens = [this](const tabletop::TokenCommit& commit) {
      store->update([&](const SceneModel& s) { return commit.applyTo(s); });
    };
    game.onCommitLight = [this](const tabletop::LightEdit& edit) {
      store->update([&edit](const SceneModel& s) { return s.copyWith({.lights = edit.applyTo(s.lights())}); });
    };
    game.onCommitWall = [this](const tabletop::WallEdit& edit) {
      store->update([&edit](const SceneModel& s) { return s.copyWith({.walls = edit.applyTo(s.walls())}); });
    };
    // Built last, because labels that show state are fixed at this moment.
    commands = gameCommands(game);
  }
  // ASSERT_TRUE leaves only this function, so after a refused command the calling test still goes
  // on with its next line.
  void run(const std::string& id) {
    const TableCommand& command = catalogueCommand(commands, id);
    ASSERT_TRUE(command.canRun()) << id;
    command.run();
  }
  bool canRun(const std::string& id) const { return catalogueCommand(commands, id).canRun(); }
  std::size_t tokenCount() const { return store->value()->tokens().size(); }

  // Members are built in this order and destroyed in reverse: the game takes the store, and the
  // commands refer to the game.
  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  std::vector<TableCommand> commands;
};

TEST(GameCommandsTest, TheGmsCatalogueIsTheToolsTheLayersThenTheTablesBlocksInOrder) {
  CatalogueTable t;
  // The tools' part is taken from the tools themselves, so this test pins the ids and order only
  // of what follows it.
  std::vector<std::string> expected = catalogueIds(t.game.tools().commands());
  for (const char* id : {"layers.toggle.tokens", "layers.toggle.props", "layers.toggle.drawings", "layers.toggle.map",
                         "layers.toggle.grid", "layers.toggle.walls", "layers.toggle.lights", "layers.toggle.spawns",
                         "layers.toggle.fog", "layers.focus.leave", "layers.showAll", "selection.clear",
                         "selection.add", "selection.next", "selection.step", "selection.moveTurn", "selection.delete",
                         "selection.duplicate", "camera.zoomIn", "camera.zoomOut", "camera.reset", "camera.fit",
                         "camera.pan", "token.add", "build.snap.on", "build.snap.off", "fog.swap", "snap.alt",
                         "measure.cells", "measure.keep", "draw.constrain", "statusLine.show", "statusLine.hide",
                         "fog.animated.toggle"})
    expected.emplace_back(id);
  EXPECT_EQ(catalogueIds(t.commands), expected);

  // Only the layer keys have keys of their own; the rest document keys handled elsewhere.
  for (const TableCommand& command : t.commands) {
    // The ping, note, undo and redo ids are not in the list above, so they belong to the tools'
    // part and may have keys of their own.
    if (command.group == CommandGroup::tools || command.id.starts_with("layers.") || command.id.starts_with("ping") ||
        command.id == "note" || command.id == "undo" || command.id == "redo")
      continue;
    EXPECT_THAT(command.activators, IsEmpty()) << command.id;
  }
  const TableCommand& remove = catalogueCommand(t.commands, "selection.delete");
  EXPECT_EQ(remove.label, QStringLiteral("Delete selected"));
  EXPECT_EQ(remove.shortcut->description, QStringLiteral("Delete the selection"));
  EXPECT_EQ(remove.caps(), QStringList{QStringLiteral("Delete")});
  EXPECT_EQ(catalogueCommand(t.commands, "selection.moveTurn").label, QStringLiteral("Add a turn to the move's ruler"));
  // The four arrows share one cap, while Space and Drag below are two.
  EXPECT_EQ(catalogueCommand(t.commands, "selection.step").caps(), QStringList{QStringLiteral("↑ ↓ ← →")});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(catalogueCommand(t.commands, "camera.pan").caps(), (QStringList{QStringLiteral("Space"), QStringLiteral("Drag")}));
  EXPECT_FALSE(t.canRun("camera.pan")) << "documentation only";
  const TableCommand& swap = catalogueCommand(t.commands, "fog.swap");
  EXPECT_TRUE(swap.shortcut->gmOnly);
  EXPECT_EQ(swap.caps(), QStringList{QStringLiteral("X")});
  const TableCommand& add = catalogueCommand(t.commands, "token.add");
  EXPECT_EQ(add.icon, icons::addToken);
  EXPECT_FALSE(add.shortcut.has_value());
  EXPECT_EQ(add.keywords, (QStringList{QStringLiteral("monster"), QStringLiteral("creature")}));
}

TEST(GameCommandsTest, APlayerHasNoLayerCommandsNoDuplicateNoTokenAddNoSnapAndNoFogSwap) {
  CatalogueTable t(false);
  EXPECT_THAT(layerCommands(t.game), IsEmpty());
  const std::vector<std::string> ids = catalogueIds(t.commands);
  for (const char* id : {"selection.duplicate", "token.add", "build.snap.on", "build.snap.off", "fog.swap"})
    EXPECT_EQ(std::ranges::find(ids, id), ids.end()) << id;
  // Tests the prefix, so a new layer command that reached a player would be caught without being
  // named here.
  EXPECT_EQ(std::ranges::count_if(ids, [](const std::string& id) { return id.starts_with("layers."); }), 0);
  EXPECT_NE(std::ranges::find(ids, "selection.delete"), ids.end());
  EXPECT_NE(std::ranges::find(ids, "statusLine.hide"), ids.end());
}

TEST(GameCommandsTest, SelectionCommandsActOnTheActiveToolsSelectionElseOnTheSelectTools) {
  CatalogueTable t;
  // The token stays selected under the light and wall steps, to show that their commands do not
  // fall through to it.
  t.game.toolContext().selection.set(tabletop::Selection::only("t1"));
  t.game.tools().activate("light");
  LightTool& lights = *t.game.lightTool();
  // An owner with an empty selection turns the command off; the select tool is asked only when the
  // active tool owns no selection.
  EXPECT_FALSE(t.canRun("selection.delete")) << "the light tool owns the selection and has none";
  lights.selected.set({"a"});
  t.run("selection.delete");
  ASSERT_EQ(t.store->value()->lights()->size(), 1u);
  EXPECT_EQ(t.store->value()->lights()->front().id(), "b");
  EXPECT_EQ(t.tokenCount(), 2u) << "the selected token stays";
  lights.selected.set({"b"});
  t.run("selection.clear");
  EXPECT_THAT(lights.selected.value(), IsEmpty());
  EXPECT_FALSE(t.game.toolContext().selection.value().isEmpty());

  // With the wall tool active its selected walls go, and the token again stays.
  t.game.tools().activate("wall");
  t.game.wallTool()->selected.set({"w1"});
  t.run("selection.delete");
  ASSERT_EQ(t.store->value()->walls()->size(), 1u);
  EXPECT_EQ(t.store->value()->walls()->front().id(), "w2");
  EXPECT_EQ(t.tokenCount(), 2u);

  // The pan tool keeps no selection: the select tool's is used.
  t.game.tools().activate("pan");
  // Token t1 is still selected from the top of the test, so this delete takes it and leaves t2
  // alone.
  t.run("selection.delete");
  EXPECT_EQ(t.tokenCount(), 1u);
  t.game.toolContext().selection.set(tabletop::Selection::only("t2"));
  t.run("selection.clear");
  EXPECT_TRUE(t.game.toolContext().selection.value().isEmpty());
  EXPECT_FALSE(t.canRun("selection.clear"));
  EXPECT_FALSE(t.canRun("selection.delete"));

  // With nothing selected there is nothing to duplicate; once t2 is selected the count goes from
  // one to two.
  EXPECT_FALSE(t.canRun("selection.duplicate"));
  t.game.toolContext().selection.set(tabletop::Selection::only("t2"));
  t.run("selection.duplicate");
  EXPECT_EQ(t.tokenCount(), 2u);
}

TEST(GameCommandsTest, ZoomCommandsStepByAQuarterWithinTheCamerasLimitsAndResetAndFitMoveTheCamera) {
  CatalogueTable t;
  TabletopCamera& camera = t.game.tabletopCamera();
  camera.setSceneBounds(tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400));
  // From 1 the steps go to 1.25 and back to 1. Taking a quarter off 1.25 would give 0.9375
  // instead.
  camera.zoomTo(1);
  t.run("camera.zoomIn");
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 1.25);
  t.run("camera.zoomOut");
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 1.0);
  // At the upper limit the command can still run, as run checks, but the zoom stays at 8.
  camera.zoomTo(8);
  t.run("camera.zoomIn");
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 8.0);
  t.run("camera.reset");
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 1.0);
  // The middle of the 1400 by 1400 scene.
  EXPECT_EQ(camera.state().position(), (tabletop::WorldPoint{700, 700}));
  t.run("camera.fit");
  // The height decides: (600 - 48) / 1400 is about 0.394, while the same sum on the 800 width
  // gives about 0.537, too large for the whole scene to fit.
  EXPECT_NEAR(camera.state().zoom(), (600.0 - 48) / 1400, 1e-9);
}

TEST(GameCommandsTest, TheGmsSnapTokenAndTableTogglesOfferOnlyTheChangeTheyMake) {
  CatalogueTable t;
  platform::ObservableValue<bool>& snap = t.game.toolContext().snap;
  // The steps below count on snapping being on at the start, so the test stops here if it is not.
  ASSERT_TRUE(snap.value());
  EXPECT_FALSE(t.canRun("build.snap.on"));
  t.run("build.snap.off");
  EXPECT_FALSE(snap.value());
  // Turning snap off also writes the setting, as the text "false".
  EXPECT_EQ(t.game.settings()[QStringLiteral("build.snap")], QStringLiteral("false"));
  EXPECT_FALSE(t.canRun("build.snap.off"));
  t.run("build.snap.on");
  EXPECT_TRUE(snap.value());

  EXPECT_FALSE(t.canRun("statusLine.show"));
  t.run("statusLine.hide");
  EXPECT_FALSE(t.game.statusLine.value());
  EXPECT_TRUE(t.canRun("statusLine.show"));

  int hosted = 0;
  // No onAddToken hook is set yet, so the game adds the token itself and the count goes from two
  // to three.
  t.run("token.add");
  EXPECT_EQ(t.tokenCount(), 3u) << "without a host hook a blank token lands at the view's centre";
  t.game.onAddToken = [&] { ++hosted; };
  t.run("token.add");
  EXPECT_EQ(hosted, 1);
  // With the hook set the host is called instead, and the game adds no token of its own.
  EXPECT_EQ(t.tokenCount(), 3u);

  // The toggle's label shows the state the list was built in; running it says the new state.
  std::vector<std::optional<std::string>> said;
  // The toggle reports its new state through the same value that carries refusals, so the last
  // text heard is its message.
  platform::Subscription listening = t.game.toolContext().refusal.listen([&](const auto& text) { said.push_back(text); });
  // Set before the list is built, since the label is worked out then.
  t.game.animatedFog.set(false);
  const std::vector<TableCommand> built = gameCommands(t.game);
  const TableCommand& fog = catalogueCommand(built, "fog.animated.toggle");
  EXPECT_EQ(fog.label, QStringLiteral("Animated fog: turn on"));
  fog.run();
  EXPECT_TRUE(t.game.animatedFog.value());
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Animated fog on");
  // Only a newly built list shows the new state. The temporary list lives until the end of this
  // statement, long enough for its label to be read.
  EXPECT_EQ(catalogueCommand(gameCommands(t.game), "fog.animated.toggle").label, QStringLiteral("Animated fog: turn off"));
}

TEST(GameCommandsTest, AltDigitsToggleTheirRowOnceEscLeavesAWorkingLayerAndShowAllEndsSeeingAsAPlayer) {
  CatalogueTable t;
  const std::vector<TableCommand> layers = layerCommands(t.game);
  TableLayers& view = *t.game.layers();
  // Goes through the real dispatch, so an entry's activators and its can-run test are checked
  // along with its action.
  const auto dispatch = [&](int key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
    return TableCommand::dispatch(layers, catalogueKey(key, modifiers, repeat));
  };
  // Digits follow the order of the rows: tokens, props, drawings, so 3 is the drawings.
  EXPECT_EQ(dispatch(Qt::Key_3, Qt::AltModifier), KeyResult::handled);
  EXPECT_FALSE(view.shows(LayerRow::drawings));
  EXPECT_EQ(dispatch(Qt::Key_3, Qt::AltModifier, true), KeyResult::ignored) << "held down it toggles once";
  // Modifiers must match exactly, so an added Control makes it another shortcut.
  EXPECT_EQ(dispatch(Qt::Key_3, Qt::AltModifier | Qt::ControlModifier), KeyResult::ignored);
  // Still hidden, so neither of the two ignored events switched the row back.
  EXPECT_FALSE(view.shows(LayerRow::drawings));
  // One toggle shows this row, so unlike the drawings it was hidden to begin with.
  EXPECT_EQ(dispatch(Qt::Key_8, Qt::AltModifier), KeyResult::handled);
  EXPECT_TRUE(view.shows(LayerRow::spawns));

  const TableCommand& spawns = catalogueCommand(layers, "layers.toggle.spawns");
  EXPECT_EQ(spawns.label, QStringLiteral("Show or hide Spawn areas"));
  EXPECT_EQ(spawns.caps(), (QStringList{QStringLiteral("Alt"), QStringLiteral("8")}));
  EXPECT_EQ(spawns.shortcut->macKeys, (QStringList{QStringLiteral("⌥"), QStringLiteral("8")}));
  EXPECT_TRUE(spawns.shortcut->gmOnly);
  EXPECT_EQ(spawns.keywords, (QStringList{QStringLiteral("layer"), QStringLiteral("spawn areas")}));

  // A command that cannot run leaves the key unhandled, so Esc stays free for other uses.
  EXPECT_EQ(dispatch(Qt::Key_Escape, Qt::NoModifier), KeyResult::ignored) << "no working layer: Esc goes on";
  view.setFocus(LayerRow::props);
  EXPECT_EQ(dispatch(Qt::Key_Escape, Qt::NoModifier), KeyResult::handled);
  EXPECT_EQ(view.focus(), std::nullopt);

  const TableCommand& showAll = catalogueCommand(layers, "layers.showAll");
  EXPECT_THAT(showAll.activators, IsEmpty());
  EXPECT_FALSE(showAll.shortcut.has_value());
  // Together with the drawings hidden above, this gives showAll three things to undo: a hidden
  // row, a locked row and the view as a player.
  view.setLocked(LayerRow::tokens, true);
  t.game.vision().viewingAs.set("u1");
  // Run directly, because with no activators no key event can reach it.
  showAll.run();
  EXPECT_THAT(view.lockedRows(), IsEmpty());
  EXPECT_TRUE(view.shows(LayerRow::drawings));
  EXPECT_EQ(t.game.vision().viewingAs.value(), std::nullopt);
}

}  // namespace
}  // namespace app
