/*
 * Drives a whole TabletopScreen inside a test window and checks what it shows and does for a GM
 * and for a player. A fixture pushes the screen as a route and lets the event loop run briefly.
 * The tests then change game state, click widgets or send keys, and read the result back from
 * child widgets looked up by object name. Many effects are expected at once, while new geometry,
 * deferred deletion and animations need a turn of the event loop first, hence the short waits. The
 * table area's layout arithmetic is tested apart, as a plain function without widgets.
 */
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "platform/game/game_widget.h"
#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/activity/ping_markers.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/tabletop/tabletop_screen/camera_toolbar.h"
#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"
#include "vtt_app/tabletop/tabletop_screen/ping_button.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_bar.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/tabletop/lights/light_hint.h"
#include "vtt_app/tabletop/walls/door_row.h"

namespace app {
namespace {

// Builds a key press to hand straight to the tools' keyEvent, so the result (handled or ignored)
// can be checked. Tests that need the widget path, with focus and the covering host, send
// QTest::keyClick to the camera controls instead.
platform::KeyEvent screenKey(int key, QString text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {.key = key, .modifiers = modifiers, .text = std::move(text), .down = true, .autoRepeat = false};
}

// The view in the kit's window (which gives it an overlay for toasts), as the GM or a player.
struct ScreenFixture {
  // A game passed in the options wins, and gm is then not looked at. Without one, gm = false
  // builds a player's game here, and gm = true leaves the screen to make its own stand-alone game.
  // Motion is reduced so that tests wait less on animations.
  explicit ScreenFixture(bool gm = true, TabletopScreenOptions options = {}, QSize size = {1280, 720})
      : kit(size, ReduceMotion::on) {
    if (!options.game && !gm) {
      options.game = std::make_unique<TabletopGame>(TabletopGameOptions{
          .gm = false, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = "p1"});
    }
    // The raw pointer is taken before the page is moved into its route. From then on the route in
    // the kit's stack owns the screen, so the pointer is good only while the kit keeps that route.
    // The wait lets the window lay out and show the page before a test reads it.
    auto page = std::make_unique<TabletopScreen>(std::move(options));
    screen = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("table"), {}}));
    QTest::qWait(20);
  }

  TabletopGame& game() const { return screen->game(); }
  template <class W = QWidget>
  W* find(const QString& name) const {
    // Searches below the screen only, and gives null when the name is absent or the widget is of
    // another type. What opens over the screen, such as the shortcut sheet, is looked up from the
    // kit's window instead.
    return screen->findChild<W*>(name);
  }

  KitTestWindow kit;
  TabletopScreen* screen = nullptr;
};

TEST(TabletopScreenTest, StandAloneIsAGmGameOnTheVillageWithTheDeveloperPanelsAndTheGmsButtons) {
  ScreenFixture view;
  EXPECT_TRUE(view.screen->standAlone());
  EXPECT_TRUE(view.game().gm());
  ASSERT_TRUE(view.game().scene().value());
  EXPECT_EQ(view.game().scene().value()->id(), "demo-village");
  for (const char* name : {"developer-panels", "camera-layers", "rail-add-token", "rail-note", "rail-delete",
                           "light-hint", "camera-ping", "camera-zoom-in", "status-line"})
    EXPECT_TRUE(view.find(QString::fromLatin1(name))) << name;
  EXPECT_FALSE(view.find(QStringLiteral("health-mark-hint")));
  // The pill exists for the GM but starts hidden, which is a different state from a player's
  // table, where the lookup finds no pill.
  EXPECT_TRUE(view.find<WorkingPill>(QStringLiteral("working-pill"))->isHidden());
  auto* remove = view.find<BrindleIconButton>(QStringLiteral("rail-delete"));
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete selected (Delete)"));
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_EQ(view.find<BrindleIconButton>(QStringLiteral("rail-add-token"))->toolTip(), QStringLiteral("Add a token"));
  // The game's view sits inside the camera controls, which hold the table's focus.
  EXPECT_EQ(view.screen->gameView().parentWidget(), &view.screen->cameraControls());
  EXPECT_EQ(view.find(QStringLiteral("camera-ping"))->toolTip(), PingButton::tooltipFor(true));
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("table-view-gm"));
}

TEST(TabletopScreenTest, TheDeleteButtonNamesTheSelectionOfTheActiveToolOrElseTheSelectToolsAndDeletesIt) {
  // One token, one light and two walls, so each deletion below can be shown to take its own kind
  // and leave the rest. The store is kept here as well as in the game, to read the scene after
  // each press.
  auto store = std::make_shared<SceneStore>(
      tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
                           {.tokens = {tabletop::TokenModel("t1", "Wolf", {105, 105})},
                            .walls = tabletop::WallList({tabletop::Wall("w1", {0, 400}, {700, 400}),
                                                         tabletop::Wall("w2", {0, 600}, {700, 600})})})
          .copyWith({.lights = tabletop::LightList({tabletop::PlacedLight("a", {100, 100}, 20, 20)})}));
  ScreenFixture view(true, {.game = std::make_unique<TabletopGame>(
                                TabletopGameOptions{.gm = true, .scene = store, .userId = "gm"})});
  auto* remove = view.find<BrindleIconButton>(QStringLiteral("rail-delete"));
  ASSERT_TRUE(remove);
  // This is the shared selection, which the select tool uses. It stays set while the light and
  // wall tools are active, and the pan step at the end relies on that.
  view.game().toolContext().selection.set(tabletop::Selection::only("t1"));
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete 1 token (Delete)"));
  EXPECT_TRUE(remove->isEnabled());

  // The light tool owns a selection of its own: none yet, so the token's does not count.
  view.game().tools().activate("light");
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete selected (Delete)"));
  EXPECT_FALSE(remove->isEnabled());
  // The tool keeps light ids in its own set, apart from the shared selection. Setting it is enough
  // to rename and enable the button, with no wait in between.
  view.game().lightTool()->selected.set({"a"});
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete light (Delete)"));
  remove->press();
  EXPECT_TRUE(store->value()->lights()->empty());
  EXPECT_EQ(store->value()->tokens().size(), 1u);
  // Deleting also empties the tool's selection, so the button goes dead although t1 is still
  // selected for the select tool.
  EXPECT_FALSE(remove->isEnabled());

  // With the wall tool the selected walls go, not the tokens.
  view.game().tools().activate("wall");
  view.game().wallTool()->selected.set({"w1"});
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete 1 wall (Delete)"));
  remove->press();
  // Of w1 and w2 just the selected one goes, which would not show with a single wall in the scene.
  ASSERT_EQ(store->value()->walls()->size(), 1u);
  EXPECT_EQ(store->value()->walls()->front().id(), "w2");
  EXPECT_EQ(store->value()->tokens().size(), 1u);

  // A tool without a selection of its own leaves it to the select tool's.
  view.game().tools().activate("pan");
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete 1 token (Delete)"));
  remove->press();
  EXPECT_TRUE(store->value()->tokens().empty());
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete selected (Delete)"));
  EXPECT_FALSE(remove->isEnabled());
}

TEST(TabletopScreenTest, APlayerSeesNoGmButtonsNoLayersNoPillNoLightHintButTheHealthMarkHint) {
  ScreenFixture view(false);
  // For a player these widgets are not built at all, so the lookup must give null; a hidden widget
  // would fail here.
  for (const char* name : {"rail-add-token", "rail-note", "rail-delete", "camera-layers", "working-pill", "light-hint"})
    EXPECT_FALSE(view.find(QString::fromLatin1(name))) << name;
  EXPECT_TRUE(view.find(QStringLiteral("health-mark-hint")));
  EXPECT_EQ(view.find(QStringLiteral("camera-ping"))->toolTip(), QStringLiteral("Ping (P)"));
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("table-view-player"));
}

TEST(TabletopScreenTest, TheTokenHudStandsAboveTheBottomInsetAndTheLightHintLiesOverTheMap) {
  ScreenFixture view;
  auto* hint = view.find<LightHint>(QStringLiteral("light-hint"));
  ASSERT_TRUE(hint);
  // The hint covers the full map, so it has to let the mouse through, or clicks meant for the map
  // would land on it.
  EXPECT_EQ(hint->geometry(), view.screen->mapBox().rect());
  EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
  auto* door = view.find<DoorRow>(QStringLiteral("door-row"));
  ASSERT_TRUE(door);
  EXPECT_FALSE(door->isVisible());

  // The door is added to the walls already in the scene, not put in their place. The row stays
  // hidden until the door's id is also selected below.
  view.game().scene().update([](const tabletop::SceneModel& s) {
    return s.copyWith({.walls = tabletop::WallAdd({tabletop::Wall("gate", {700, 700}, {770, 700},
                                                                  {.door = tabletop::DoorType::door})})
                                    .applyTo(s.walls())});
  });
  view.game().selectedDoorId.set("gate");
  ASSERT_TRUE(door->isVisible());
  auto* hud = view.find<TokenHud>(QStringLiteral("token-hud"));
  ASSERT_TRUE(hud);
  // The row shows at once, but its new place comes with the layout, so the event loop gets a turn
  // before the geometry is read.
  QTest::qWait(1);
  const QRect map = view.screen->mapBox().rect();
  const QRect box = hud->geometry();
  EXPECT_EQ(box.size(), door->sizeHint());
  // QRect::bottom() is top + height - 1, so 1 is added to get the true lower edge. That edge lies
  // the status line's height plus 12 above the map's bottom.
  EXPECT_EQ(box.bottom() + 1, map.height() - TabletopScreen::statusLineHeight - 12) << "12 px above the status line";
  // Centres are whole pixels, so an odd width inside an even one can be off by one.
  EXPECT_LE(std::abs(box.center().x() - map.center().x()), 1);
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("table-view-door-row"));
}

TEST(TabletopScreenTest, TheTokenHudShowsWhatFitsTheSelectionOnTheStandAloneTable) {
  ScreenFixture view;
  auto* hud = view.find<TokenHud>(QStringLiteral("token-hud"));
  ASSERT_TRUE(hud);
  const struct {
    std::vector<std::string> ids;
    const char* view;
    const char* shot;
  } cases[] = {{{"goblin-1", "goblin-2"}, "selection-hud", "table-view-selection-hud"},
               {{"cart"}, "prop-hud", "table-view-prop-hud"}};
  // Both cases run on the same table, so the second also proves that the HUD swaps its view, and
  // takes the new size, when the selection changes from tokens to a prop.
  for (const auto& c : cases) {
    tabletop::Selection selection;
    // add() returns a new selection, so the result has to be assigned back.
    for (const std::string& id : c.ids) selection = selection.add(id);
    view.game().toolContext().selection.set(selection);
    QTest::qWait(20);
    ASSERT_TRUE(hud->view());
    EXPECT_EQ(hud->view()->objectName(), QString::fromLatin1(c.view));
    EXPECT_EQ(hud->size(), hud->sizeHint()) << c.view;
    EXPECT_EQ(hud->geometry().bottom() + 1, view.screen->mapBox().height() - TabletopScreen::statusLineHeight - 12)
        << c.view;
    testing_support::saveSnapshot(view.kit.window(), QString::fromLatin1(c.shot));
  }
}

// One row of the layout table: the area's size and inputs, then the expected map width, status
// line and insets. Insets run left, top, right, bottom. Inputs a row leaves out keep their
// defaults.
struct AreaCase {
  const char* what;
  double width, height;
  TableAreaInputs inputs;
  double mapWidth;
  bool statusShows;
  tabletop::ViewInsets insets;
};

TEST(TableAreaLayoutTest, MapWidthStatusLineAndInsetsFollowWhatCoversTheMap) {
  // The rail takes width from the map: 1000 - 56 = 944, and 40 - 56 is held at 0. An open sidebar
  // panel or a dock lies over the map instead, so it becomes a right or left inset and the width
  // stays. The status line needs 120 of open height besides itself: 120 + 28 = 148, and with a
  // strip of 40 it is 188. One pixel less drops the line and its bottom inset.
  const AreaCase cases[] = {
      {"narrower than the rail", 40, 600, {.sidebar = true, .sidebarRailWidth = 56}, 0, true, {0, 0, 0, 28}},
      {"sidebar panel open", 1000, 600, {.sidebar = true, .sidebarPanelWidth = 340}, 944, true, {0, 0, 340, 28}},
      {"147 high", 800, 147, {}, 800, false, {0, 0, 0, 0}},
      {"148 high", 800, 148, {}, 800, true, {0, 0, 0, 28}},
      {"187 high with a strip", 800, 187, {.drawerStrip = true}, 800, false, {0, 40, 0, 0}},
      {"188 high with a strip", 800, 188, {.drawerStrip = true}, 800, true, {0, 40, 0, 28}},
      {"dock", 800, 600, {.dock = true, .dockWidth = 340}, 800, true, {340, 0, 0, 28}},
      {"status line off", 800, 600, {.statusLineOn = false}, 800, false, {0, 0, 0, 0}},
  };
  for (const AreaCase& c : cases) {
    // Works on numbers alone, so the limits can be tested to the pixel without a window.
    const TableAreaLayout layout = layoutTableArea(c.width, c.height, c.inputs);
    EXPECT_EQ(layout.mapWidth, c.mapWidth) << c.what;
    EXPECT_EQ(layout.statusLineShows, c.statusShows) << c.what;
    EXPECT_EQ(layout.insets, c.insets) << c.what;
  }
}

TEST(TabletopScreenTest, TheLayoutSetsTheCameraInsetsAndTheToolbarStandsUpOnANarrowMap) {
  auto* dock = new QWidget;
  // 552 wide less the 52 of the tool bar leaves a map of 500; a dock of 96.1 leaves 403.9 uncovered.
  ScreenFixture view(true, {.dock = dock, .dockWidth = 96.1}, {552, 400});
  view.kit.window().resize(552, 400);
  QTest::qWait(20);
  // The dock's width reaches the camera as a fraction, not rounded to 96. The 28 at the bottom is
  // the status line.
  EXPECT_EQ(view.game().tabletopCamera().insets(), tabletop::ViewInsets(96.1, 0, 0, 28));
  EXPECT_TRUE(view.screen->cameraToolbar().isVertical());
  // A dock of 96 leaves 500 - 96 = 404 uncovered and the toolbar lies flat, while 403.9 above
  // stood it up. The two cases pin the turning point to that tenth of a pixel.
  auto* wide = new QWidget;
  ScreenFixture horizontal(true, {.dock = wide, .dockWidth = 96}, {552, 400});
  horizontal.kit.window().resize(552, 400);
  QTest::qWait(20);
  EXPECT_FALSE(horizontal.screen->cameraToolbar().isVertical());
}

TEST(TabletopScreenTest, TheCameraToolbarZoomsResetsAndClampsTheCamera) {
  ScreenFixture view;
  TabletopCamera& camera = view.game().tabletopCamera();
  // Starts from a known zoom, as each click multiplies or divides by 1.25: in gives 1.25, then two
  // clicks out give 1.0 and 0.8.
  camera.zoomTo(1.0);
  QTest::mouseClick(view.find(QStringLiteral("camera-zoom-in")), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 1.25);
  EXPECT_EQ(view.find<QLabel>(QStringLiteral("camera-zoom"))->text(), QStringLiteral("125%"));
  QTest::mouseClick(view.find(QStringLiteral("camera-zoom-out")), Qt::LeftButton);
  QTest::mouseClick(view.find(QStringLiteral("camera-zoom-out")), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(camera.state().zoom(), 0.8);
  EXPECT_EQ(CameraToolbar::zoomText(0.8), QStringLiteral("80%"));
  // The start value is read, not assumed, so the test holds whichever way the camera begins.
  const bool clamped = camera.constrainToScene();
  auto* clamp = view.find<BrindleIconButton>(QStringLiteral("camera-clamp"));
  QTest::mouseClick(clamp, Qt::LeftButton);
  EXPECT_EQ(camera.constrainToScene(), !clamped);
  EXPECT_EQ(clamp->isSelected(), !clamped);
}

TEST(TabletopScreenTest, PingButtonArmsAndDisarmsAndIsLitWhileArmed) {
  ScreenFixture view;
  view.game().tools().onPing = [](tabletop::WorldPoint, bool) {};
  auto* ping = view.find<PingButton>(QStringLiteral("camera-ping"));
  QTest::mouseClick(ping, Qt::LeftButton);
  // The optional has three states: empty is not armed, while true and false are both armed. One
  // click must give an armed false, so a plain truth test would not tell a right value from a
  // wrong one here.
  EXPECT_EQ(view.game().tools().armedPing.value(), std::optional<bool>(false));
  EXPECT_TRUE(ping->isSelected());
  QTest::mouseClick(ping, Qt::LeftButton);
  // Tests that the optional is empty, not that it holds false; an armed false would fail here.
  EXPECT_FALSE(view.game().tools().armedPing.value());
  EXPECT_FALSE(ping->isSelected());
}

TEST(TabletopScreenTest, LetGoOfTheDoorRunsOnlyWhileTheDoorIsInTheSceneElseEscGoesOn) {
  ScreenFixture view;
  TabletopGame& game = view.game();
  const std::string doorId = "door-1";
  game.scene().update([&](const tabletop::SceneModel& scene) {
    return scene.copyWith(
        {.walls = tabletop::WallList(std::vector{tabletop::Wall(doorId, {100, 100}, {200, 100})})});
  });
  game.selectedDoorId.set(doorId);
  // With both a selected door and a focused layer, one Esc shows which of them took the key, since
  // the other must be left as it was.
  game.layers()->setFocus(LayerRow::tokens);
  const platform::KeyEvent esc = screenKey(Qt::Key_Escape);
  EXPECT_EQ(view.game().tools().keyEvent(esc), KeyResult::handled);
  EXPECT_EQ(game.selectedDoorId.value(), std::nullopt);
  EXPECT_EQ(game.layers()->focus(), LayerRow::tokens);  // the door took the key

  game.selectedDoorId.set(doorId);
  // Takes the door out of the scene but leaves its id selected. The door's Esc command then has
  // nothing to act on, and the key has to fall through to the next one.
  game.scene().update([&](const tabletop::SceneModel& scene) {
    std::vector<tabletop::Wall> kept;
    for (const auto& wall : *scene.walls())
      if (wall.id() != doorId) kept.push_back(wall);
    return scene.copyWith({.walls = tabletop::WallList(std::move(kept))});
  });
  EXPECT_EQ(view.game().tools().keyEvent(esc), KeyResult::handled);
  EXPECT_EQ(game.selectedDoorId.value(), doorId);  // could not run
  EXPECT_EQ(game.layers()->focus(), std::nullopt);  // the working layer's Esc after it ran
}

TEST(TabletopScreenTest, QuestionMarkOpensTheShortcutsAndAltDigitsToggleLayers) {
  ScreenFixture view;
  std::vector<std::string> listed;
  // Setting this hook catches the command list, so the test can read ids and their order without
  // opening the sheet.
  view.screen->onShowShortcuts = [&](const std::vector<TableCommand>& commands) {
    for (const auto& command : commands) listed.push_back(command.id);
  };
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_Question, Qt::ShiftModifier);
  // The tools' commands first, then the view's own.
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), "tool.select");
  EXPECT_NE(std::ranges::find(listed, "shortcuts"), listed.end());
  // The palette finds it by its words; the sheet and the palette show its key.
  const TableCommand& shortcuts = view.game().tools().extraCommands.front();
  ASSERT_EQ(shortcuts.id, "shortcuts");
  ASSERT_TRUE(shortcuts.shortcut.has_value());
  EXPECT_EQ(shortcuts.shortcut->description, QStringLiteral("All shortcuts"));
  EXPECT_EQ(shortcuts.shortcut->place, ShortcutPlace::table);
  EXPECT_EQ(shortcuts.caps(), QStringList{QStringLiteral("?")});
  EXPECT_EQ(shortcuts.keywords, (QStringList{QStringLiteral("keys"), QStringLiteral("keyboard"), QStringLiteral("help")}));
  // Alt+3 stands for the drawings layer. It starts shown, so a single press must hide it.
  EXPECT_EQ(view.game().tools().keyEvent(screenKey(Qt::Key_3, QStringLiteral("3"), Qt::AltModifier)),
            KeyResult::handled);
  EXPECT_FALSE(view.game().layers()->shows(LayerRow::drawings));
}

TEST(TabletopScreenTest, QuestionMarkOpensTheShortcutSheetOfTheTablesCatalogueWithEachLayerKeyOnce) {
  ScreenFixture view;
  // No onShowShortcuts hook is set here, so the screen opens its own sheet.
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_Question, Qt::ShiftModifier);
  // Esc closes it once it has come in.
  QWidget* sheet = nullptr;
  // The sheet is in the window before its route has finished coming in, and Esc sent too early
  // would not close it. The wait ends when the sheet exists and its route, if it has one, has no
  // animation left.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    sheet = view.kit.window().findChild<QWidget*>(QStringLiteral("shortcut-sheet"));
    return sheet && (!Route::of(sheet) || !Route::of(sheet)->animation());
  }));
  // Counts the rows instead of just finding one, since a layer command listed twice would still be
  // found.
  EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("shortcut-layers.toggle.walls")).size(), 1u);
  for (const char* row : {"shortcut-tool.pan", "shortcut-selection.step", "shortcut-camera.fit", "shortcut-fog.swap",
                          "shortcut-shortcuts", "shortcut-door.release"})
    EXPECT_NE(sheet->findChild<QWidget*>(QString::fromLatin1(row)), nullptr) << row;
  // Goes to whatever holds the focus, as a real key would, so this also depends on the focus
  // having moved to where Esc closes the sheet.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(testing_support::waitUntil([&] {
    // Closing deletes the sheet later, and a polling loop may not get to such deletions by itself.
    // Sending them by hand lets the lookup turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.kit.window().findChild<QWidget*>(QStringLiteral("shortcut-sheet")) == nullptr;
  }));
}

TEST(TabletopScreenTest, AnotherUsersPingOutOfViewGetsAnEdgeMarkerThatGlidesTheCameraThere) {
  ScreenFixture view;
  TabletopCamera& camera = view.game().tabletopCamera();
  // Zoom and centre are fixed so that a ping at x = 100000 is far outside the view, whatever the
  // first fit was.
  camera.zoomTo(2);
  camera.centerOn({500, 500});
  auto* markers = view.find<PingMarkers>(QStringLiteral("ping-markers"));
  ASSERT_NE(markers, nullptr);
  ASSERT_TRUE(view.game().activity().ping("someone-else", {100000, 500}, false));
  ASSERT_EQ(markers->markers().size(), 1u);
  QTest::mouseClick(markers->markers()[0], Qt::LeftButton);
  // The glide must have started by the time the click returns; the test does not wait for it to
  // arrive.
  EXPECT_TRUE(camera.isGliding());
}

TEST(TabletopScreenTest, AToolsOwnKeyMakesItTheActiveTool) {
  ScreenFixture view;
  EXPECT_EQ(view.game().tools().keyEvent(screenKey(Qt::Key_L, QStringLiteral("l"))), KeyResult::handled);
  EXPECT_EQ(view.game().tools().active().id(), "light");
  // With a modifier it is another key.
  view.game().tools().activate("select");
  EXPECT_EQ(view.game().tools().keyEvent(screenKey(Qt::Key_L, QStringLiteral("l"), Qt::ControlModifier)),
            KeyResult::ignored);
  EXPECT_EQ(view.game().tools().active().id(), "select");
}

TEST(TabletopScreenTest, HPicksThePanToolWhoseButtonNamesItsKeyAndTheStatusLineShowsItsHint) {
  ScreenFixture view;
  EXPECT_EQ(view.find<BrindleIconButton>(QStringLiteral("tool-pan"))->toolTip(), QStringLiteral("Pan (H)"));
  // Sent to the widget that holds the table's focus, so the path from Qt's key event to the tools
  // is covered too.
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_H);
  EXPECT_EQ(view.game().tools().activeId(), "pan");
  auto* line = view.find<StatusLine>(QStringLiteral("status-line"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->message(), QStringLiteral("Drag to move the map · scroll to zoom"));
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("table-view-pan"));
  EXPECT_EQ(view.game().toolContext().statusCover, StatusLine::barHeight) << "while the status line shows";
  // Switching the line off must bring the cover to 0 at once, with no layout pass in between;
  // otherwise tools would go on reckoning with a bar that is gone.
  view.game().statusLine.set(false);
  EXPECT_EQ(view.game().toolContext().statusCover, 0);
}

TEST(TabletopScreenTest, WhileCoveredTheHostGetsKeysFirstAndOnlyTheShortcutsCommandIsLeft) {
  ScreenFixture view(true, {.sheetCommands = {{.id = "dice", .label = QStringLiteral("Roll"), .run = [] {}}}});
  std::vector<std::string> listed;
  view.screen->onShowShortcuts = [&](const std::vector<TableCommand>& commands) {
    for (const auto& command : commands) listed.push_back(command.id);
  };
  int hostKeys = 0;
  // Setting this handler is what covers the table. keyClick with a modifier also presses Shift or
  // Alt by itself, and each key comes up again, so both are left out of the count. Returning
  // ignored passes the key on to the table, which must then act on the shortcuts command alone.
  view.screen->setCoveredKeys([&](const platform::KeyEvent& event) {
    if (event.down && event.key != Qt::Key_Shift && event.key != Qt::Key_Alt) ++hostKeys;
    return KeyResult::ignored;
  });
  // Gives Esc something to undo. Together with the zoom and the drawings layer, each of the three
  // keys below would leave a visible trace if the covered table acted on it.
  view.game().layers()->setFocus(LayerRow::tokens);
  const double zoom = view.game().tabletopCamera().state().zoom();
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_Escape);
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_Plus);
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_3, Qt::AltModifier);
  EXPECT_EQ(view.game().layers()->focus(), LayerRow::tokens);
  EXPECT_TRUE(view.game().layers()->shows(LayerRow::drawings));
  EXPECT_EQ(view.game().tabletopCamera().state().zoom(), zoom);
  EXPECT_TRUE(listed.empty());
  QTest::keyClick(&view.screen->cameraControls(), Qt::Key_Question, Qt::ShiftModifier);
  // Escape, Plus, 3 and the question mark: the host saw the last one too, although the table then
  // ran it.
  EXPECT_EQ(hostKeys, 4);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), "dice");  // the host's sheet commands come last
}

TEST(TabletopScreenTest, APlayerGetsTheSharedRailButHasNoGmRailButtons) {
  // A QPointer turns null when its widget is deleted. The screen takes over the widgets it is
  // handed, and for a player it must delete the leading ones it does not show, not leave them
  // without an owner.
  QPointer<QWidget> leading = new QWidget;
  leading->setObjectName(QStringLiteral("rail-initiative"));
  auto* shared = new QWidget;
  shared->setObjectName(QStringLiteral("rail-dice"));
  ScreenFixture view(false, {.railLeading = {leading.data()}, .railShared = {shared}});
  EXPECT_TRUE(view.find(QStringLiteral("rail-dice")));
  EXPECT_FALSE(leading);
}

TEST(TabletopScreenTest, AMissedLayerToastSaysHiddenBeforeLockedAndItsActionShowsAndUnlocks) {
  ScreenFixture view;
  TableLayers& layers = *view.game().layers();
  // Hidden and locked at once, with the focus on another layer: three reasons why a token cannot
  // be reached. The message names the hidden one first, and a single press on the action must
  // clear all three.
  layers.setShown(LayerRow::tokens, false);
  layers.setLocked(LayerRow::tokens, true);
  layers.setFocus(LayerRow::props);
  view.game().onLayerMissed(LayerRow::tokens);
  BrindleToast* toast = BrindleToast::current(view.screen);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->objectName(), QStringLiteral("layers-toast"));
  EXPECT_EQ(toast->message(), QStringLiteral("Tokens are hidden in Layers"));
  ASSERT_TRUE(toast->actionButton());
  EXPECT_EQ(toast->actionButton()->label(), QStringLiteral("Show"));
  QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
  EXPECT_TRUE(layers.shows(LayerRow::tokens));
  EXPECT_FALSE(layers.locked(LayerRow::tokens));
  EXPECT_EQ(layers.focus(), std::nullopt);

  // This layer is locked but still shown, so the toast falls to the second wording. The call goes
  // straight to the screen, where the first went through the game's callback.
  layers.setLocked(LayerRow::drawings, true);
  view.screen->layerMissed(LayerRow::drawings);
  toast = BrindleToast::current(view.screen);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->message(), QStringLiteral("Drawings are locked in Layers"));
  EXPECT_EQ(toast->actionButton()->label(), QStringLiteral("Unlock"));
}

TEST(TabletopScreenTest, RefusalsAreToastsOnlyWhileTheStatusLineIsNotThere) {
  ScreenFixture tall;
  tall.game().toolContext().refuse("Locked");
  EXPECT_FALSE(BrindleToast::current(tall.screen));
  tall.game().statusLine.set(false);
  tall.game().toolContext().refuse("Locked");
  ASSERT_TRUE(BrindleToast::current(tall.screen));
  EXPECT_EQ(BrindleToast::current(tall.screen)->message(), QStringLiteral("Locked"));

  // Here the line is switched on but the table is one pixel too low for it (147 against 148). The
  // refusal must go by whether the line really shows, not by the setting.
  ScreenFixture low(true, {}, {800, 147});
  low.kit.window().resize(800, 147);
  QTest::qWait(20);
  EXPECT_FALSE(low.screen->areaLayout().statusLineShows);
  EXPECT_TRUE(low.find(QStringLiteral("status-line"))->isHidden());
  low.game().toolContext().refuse("Out of reach");
  ASSERT_TRUE(BrindleToast::current(low.screen));
}

TEST(TabletopScreenTest, ADropWithNoLaidOutMapPlacesNothingAndClearsTheHint) {
  auto screen = std::make_unique<TabletopScreen>();  // never shown nor laid out
  int placed = 0;
  // Allows every point, so when nothing is placed it is for want of a map and not because the drop
  // refused.
  const TokenDrop drop{.allowedAt = [](tabletop::WorldPoint) { return true; },
                       .place = [&](tabletop::WorldPoint) { ++placed; }};
  // Set beforehand so that clearing can be seen; an empty value staying empty would prove nothing.
  screen->game().spawns().dropAllowed().set(true);
  screen->tokenDragMoved(drop, {10, 10});
  EXPECT_EQ(screen->game().spawns().dropAllowed().value(), std::nullopt);
  screen->game().spawns().dropAllowed().set(true);
  screen->tokenDropped(drop, {10, 10});
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(screen->game().spawns().dropAllowed().value(), std::nullopt);

  ScreenFixture view;
  // Drag positions come in global coordinates, so the map's centre is mapped to the screen first.
  const QPoint centre = view.screen->mapBox().mapToGlobal(view.screen->mapBox().rect().center());
  view.screen->tokenDragMoved(drop, centre);
  EXPECT_EQ(view.game().spawns().dropAllowed().value(), std::optional<bool>(true));
  view.screen->tokenDropped(drop, centre);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(view.game().spawns().dropAllowed().value(), std::nullopt);
}

TEST(TabletopScreenTest, TheToolBarLightsTheActiveToolAndTheDrawButtonForErase) {
  // The arguments are the button's tool and the active tool; a true third one keeps even the
  // active tool's button unlit. A button lights for its own tool, and draw also lights for erase.
  EXPECT_TRUE(TabletopScreen::toolLit("draw", "draw", false));
  EXPECT_FALSE(TabletopScreen::toolLit("draw", "draw", true));
  EXPECT_TRUE(TabletopScreen::toolLit("draw", "erase", false));
  EXPECT_FALSE(TabletopScreen::toolLit("select", "draw", false));
  ScreenFixture view;
  auto* draw = view.find<BrindleIconButton>(QStringLiteral("tool-draw"));
  ASSERT_TRUE(draw);
  QTest::mouseClick(draw, Qt::LeftButton);
  EXPECT_EQ(view.game().tools().activeId(), "draw");
  EXPECT_TRUE(draw->isSelected());
  QTest::mouseClick(draw, Qt::LeftButton);  // a lit button goes back to select
  EXPECT_EQ(view.game().tools().activeId(), "select");

  // The eraser has no button; the draw button stays lit while it is active and leaves it.
  EXPECT_FALSE(view.find(QStringLiteral("tool-erase")));
  view.game().tools().activate("erase");
  EXPECT_TRUE(draw->isSelected());
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("window-table-gm-erasing"));
  // From the eraser the lit draw button leads to select and not to draw, the same as from the draw
  // tool itself.
  QTest::mouseClick(draw, Qt::LeftButton);
  EXPECT_EQ(view.game().tools().activeId(), "select");
  EXPECT_FALSE(draw->isSelected());
}

// Stand-alone, the view puts up the active tool's strip along the top of the map and takes it down for a
// tool without one; "Done" goes back to select, and a narrow window drops controls and lights the badge.
TEST(TabletopScreenTest, StandAloneTheActiveToolsStripShowsAlongTheTopAndDoneLeavesIt) {
  ScreenFixture view;
  EXPECT_EQ(view.screen->drawerStrip(), nullptr);
  EXPECT_EQ(view.game().tabletopCamera().insets().top(), 0);
  view.game().tools().activate("draw");
  auto* strip = qobject_cast<DrawerStrip*>(view.screen->drawerStrip());
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->objectName(), QStringLiteral("drawer-strip-draw"));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->findChild<QWidget*>(QStringLiteral("strip-draw-kind")));
  EXPECT_TRUE(strip->findChild<QWidget*>(QStringLiteral("strip-draw-visibility")));
  // The camera must learn of the strip in the same step that shows it, without waiting for the
  // event loop.
  EXPECT_EQ(view.game().tabletopCamera().insets().top(), TabletopScreen::drawerStripHeight);
  EXPECT_EQ(strip->geometry().top(), 0);

  // The eraser's strip is the drawing strip too, under its own key.
  view.game().tools().activate("erase");
  // The old strip is deleted later, from the event loop, so it is still alive here although the
  // screen already gives out the new one. After the wait the QPointer must read null.
  QPointer<QWidget> drawStrip = strip;
  strip = qobject_cast<DrawerStrip*>(view.screen->drawerStrip());
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->objectName(), QStringLiteral("drawer-strip-erase"));
  EXPECT_TRUE(strip->findChild<QWidget*>(QStringLiteral("strip-draw-kind")));
  QTest::qWait(1);
  EXPECT_FALSE(drawStrip) << "the old strip goes";
  testing_support::saveSnapshot(view.kit.window(), QStringLiteral("table-strip-erasing"));

  // Unfolding shows the tool's panel among the developer panels.
  auto* unfold = strip->findChild<BrindleIconButton*>(QStringLiteral("drawer-unfold"));
  ASSERT_TRUE(unfold);
  unfold->press();
  auto* panel = view.find(QStringLiteral("drawing-panel"));
  ASSERT_TRUE(panel);
  auto* panels = view.find<QScrollArea>(QStringLiteral("developer-panels"));
  ASSERT_TRUE(panels);
  // Just the top row of the panel's pixels, in the viewport's coordinates. A panel may be taller
  // than the viewport, so what counts is that its beginning has been scrolled into view.
  const QRect inView(panel->mapTo(panels->viewport(), QPoint(0, 0)), QSize(panel->width(), 1));
  EXPECT_TRUE(panels->viewport()->rect().intersects(inView));

  auto* done = strip->findChild<BrindleButton*>(QStringLiteral("drawer-strip-done"));
  ASSERT_TRUE(done);
  // The button sits inside the strip it takes down, so the strip cannot be destroyed during the
  // click. The screen lets go of it at once, and the widget itself goes on the next turn of the
  // event loop.
  QTest::mouseClick(done, Qt::LeftButton);
  EXPECT_EQ(view.game().tools().activeId(), "select");
  EXPECT_EQ(view.screen->drawerStrip(), nullptr);
  EXPECT_EQ(view.game().tabletopCamera().insets().top(), 0);
  QTest::qWait(1);  // its own press has returned
  EXPECT_FALSE(view.screen->findChild<DrawerStrip*>());

  view.game().tools().activate("pan");
  EXPECT_EQ(view.screen->drawerStrip(), nullptr) << "pan has no drawer";
  // The GM's tools put up their own strips, each ending in its snap toggle.
  for (const char* id : {"fog", "wall", "light", "spawn"}) {
    // Each tool follows straight after the last, without a wait, so the screen must already give
    // the new strip while old ones may still await deletion.
    view.game().tools().activate(id);
    QWidget* shown = view.screen->drawerStrip();
    ASSERT_TRUE(shown) << id;
    EXPECT_EQ(shown->objectName(), QStringLiteral("drawer-strip-") + QString::fromLatin1(id));
    EXPECT_TRUE(shown->findChild<QWidget*>(QStringLiteral("build-snap"))) << id;
  }
}

TEST(TabletopScreenTest, ANarrowStandAloneTableDropsStripControlsAndLightsTheUnfoldBadge) {
  ScreenFixture view(true, {}, {400, 500});
  view.game().tools().activate("draw");
  auto* strip = qobject_cast<DrawerStrip*>(view.screen->drawerStrip());
  ASSERT_TRUE(strip);
  // Which controls fit is settled by a later layout pass, so this polls for up to a second. The
  // same strip is then widened to show that the dropped controls come back and the tooltip with
  // them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->hidesControls(); }, 1000));
  EXPECT_EQ(strip->unfoldButton().toolTip(), QStringLiteral("Unfold the drawer: it has more"));
  view.kit.window().resize(1280, 720);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->hidesControls(); }, 1000));
  EXPECT_EQ(strip->unfoldButton().toolTip(), QStringLiteral("Unfold the drawer"));
}

// An opaque panel over the map that counts its paints, as the sidebar's strip and open panel are.
class CountedPanel final : public QWidget {
 public:
  explicit CountedPanel(QSize hint) : _hint(hint) { setAttribute(Qt::WA_OpaquePaintEvent); }
  QSize sizeHint() const override { return _hint; }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), QColor(0x20, 0x22, 0x26));
  }

 private:
  QSize _hint;
};

TEST(TabletopScreenTest, PanningRepaintsTheMapViewButNotTheSidebarOrTheDockOverIt) {
  // 396 is the open panel's 340 plus the 56 of the rail.
  auto* sidebar = new CountedPanel({396, 100});
  auto* dock = new CountedPanel({240, 100});
  ScreenFixture view(true, {.sidebar = sidebar, .sidebarPanelWidth = 340, .dock = dock, .dockWidth = 240});
  QTest::qWait(50);
  platform::GameWidget& map = view.screen->gameView();
  // Without a first paint the equal counts at the end would hold for panels that were not shown at
  // all.
  ASSERT_GT(sidebar->paints, 0) << "the panels are shown";
  const int sidebarPaints = sidebar->paints;
  const int dockPaints = dock->paints;
  const int mapPaints = map.paintCount();
  TabletopCamera& camera = view.game().tabletopCamera();
  // Each pan gets a frame of its own, since one frame after five pans could be a single repaint.
  // The map must gain at least five paints, and more is allowed.
  for (int step = 1; step <= 5; ++step) {
    camera.panBy(tabletop::ScreenOffset(12, 7));
    map.runFrame(1.0 / 60);
  }
  // Paints queued for the panels are delivered now, so an unwanted one is counted before the
  // numbers are compared.
  QCoreApplication::processEvents();
  EXPECT_GE(map.paintCount(), mapPaints + 5);
  EXPECT_EQ(sidebar->paints, sidebarPaints);
  EXPECT_EQ(dock->paints, dockPaints);
}

}  // namespace
}  // namespace app
