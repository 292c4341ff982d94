/*
 * Exercises the table game's edit calls, its notes and the hidden tag against a real scene store,
 * with fixed answers in place of the wall and light layers. Each test builds an EditTable, calls
 * the game directly or clicks through its tool controller, then reads the stored scene or what a
 * hook recorded. Without a hook an edit must show up in the store; with one, the store must stay
 * unchanged and the hook must hold the edit. The shared scene has one locked door, one light and
 * three drawings by two authors, and many expected counts and ids rest on exactly that content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "vtt_app/tabletop/edit/hidden_tag.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;
using tabletop::PlacedLight;
using tabletop::SceneModel;
using tabletop::Wall;
using tabletop::WorldPoint;
using tabletop::WorldRect;
using ::testing::ElementsAre;

// One grid cell long, from the origin along y = 0. Locked, because that state separates what a
// player's press does from what a GM's does.
const Wall lockedDoor("door-1", {0, 0}, {70, 0}, {.door = DoorType::door, .doorState = DoorState::locked});
const PlacedLight torch("light-1", {350, 210}, 20, 20);

// A text drawing gets one anchor point; the other kinds get two corners, (0, 0) and (140, 70),
// which is two cells by one. A width of 7 is a tenth of a cell, so the pen test's 35 is a real
// change.
Drawing drawingOf(std::string id, DrawingKind kind, std::optional<std::string> author,
                  DrawingVisibility visibility = DrawingVisibility::everyone) {
  if (kind == DrawingKind::text) {
    return Drawing(std::move(id), kind, {{100, 100}}, 0xFFFFFFFF, 7, std::move(author), visibility, {.text = "Note"});
  }
  return Drawing(std::move(id), kind, {{0, 0}, {140, 70}}, 0xFFFFFFFF, 7, std::move(author), visibility);
}

// u1 wrote the rectangle and the text, u2 the line, which lets the tests tell own drawings from
// another's. The text is last, so drawings()->back() is the note until something is added. There
// are no tokens.
SceneModel editScene(std::string id = "s1") {
  SceneModel scene(std::move(id), "Crypt", WorldRect::fromLTRB(0, 0, 1400, 1400), tabletop::GridConfiguration(),
                   {.lights = tabletop::LightList({torch}), .walls = tabletop::WallList({lockedDoor})});
  return scene.copyWith({.drawings = tabletop::DrawingList({drawingOf("drawing-1", DrawingKind::rect, "u1"),
                                                            drawingOf("drawing-2", DrawingKind::line, "u2"),
                                                            drawingOf("drawing-3", DrawingKind::text, "u1")})});
}

// The wall and light layers' answers: the one door and the one light, anywhere.
struct StandInPicks final : app::TablePicks {
  // Answers with the stored copy and never looks at the scene. After a press changes the door, a
  // test must copy the new wall into `door`, or the next press acts on the old state. An x above
  // 1000 stands for a miss.
  std::optional<Wall> doorAt(WorldPoint point, double) const override {
    if (point.x() > 1000) return std::nullopt;
    return door;
  }
  std::optional<PlacedLight> lightAt(WorldPoint point, double) const override {
    if (point.x() > 1000) return std::nullopt;
    return light;
  }
  bool lightsShown() const override { return shown; }

  Wall door = lockedDoor;
  PlacedLight light = torch;
  bool shown = true;
};

// Holds a game and its store, with a GM named u1 as the default user. The store is shared with the
// game, so a test can change or unload the scene behind the game's back.
struct EditTable {
  explicit EditTable(bool gm = true, std::optional<std::string> userId = "u1")
      : store(std::make_shared<app::SceneStore>(editScene())), game({.gm = gm, .scene = store, .userId = userId}) {
    // Done in the constructor body because `picks` is declared after `game` and does not exist yet
    // while the game is being built.
    game.setPicks(&picks);
    game.resize({800, 600});
  }
  // Dereferences the stored scene unchecked, so it may be used only while one is loaded. Tests
  // that unload the scene read store->value() instead.
  const SceneModel& scene() const { return *store->value(); }

  std::shared_ptr<app::SceneStore> store;
  app::TabletopGame game;
  StandInPicks picks;
  int storeChanges = 0;
  // Declared after the counter its callback writes to, so it is destroyed first. It starts once
  // the scene is in place, so the first scene is not counted.
  platform::Subscription counting = store->listen([this](const auto&) { ++storeChanges; });
};

TEST(TableEditsTest, WithoutHooksEditsGoIntoTheStoreAndNoChangeNotifiesNobody) {
  EditTable t;
  // These four edits still reach the store, but they match nothing, or switch off fog that is off
  // already. The resulting scene equals the old one, and the store stays quiet.
  t.game.commitWall(tabletop::WallRemove({"no-such-wall"}));
  t.game.commitFog(tabletop::FogEnable(false));
  t.game.commitDrawing(tabletop::DrawingRemove({"no-such-drawing"}));
  t.game.commitLight(tabletop::LightRemove({"no-such-light"}));
  EXPECT_EQ(t.storeChanges, 0);

  t.game.commitFog(tabletop::FogEnable(true));
  EXPECT_TRUE(t.scene().fog().enabled());
  t.game.commitDrawing(tabletop::DrawingClear());
  EXPECT_TRUE(t.scene().drawings()->empty());
  t.game.commitWall(tabletop::WallRemove({"door-1"}));
  EXPECT_TRUE(t.scene().walls()->empty());
  // One notification for each of the three edits that changed something: fog on, drawings cleared,
  // door removed.
  EXPECT_EQ(t.storeChanges, 3);

  const tabletop::TokenCommit placed = tabletop::TokenCommit::create(tabletop::TokenModel("t1", "Ogre", {35, 35}));
  t.game.commitTokens(placed);
  EXPECT_EQ(t.scene().tokens().size(), 1u);
  // Only token commits are counted; the wall, fog and drawing edits above leave the counter at
  // zero.
  EXPECT_EQ(t.game.commitCount, 1);
  EXPECT_EQ(t.game.lastCommit.value(), placed);
}

TEST(TableEditsTest, WithHooksEditsGoToTheHostAndTheStoreStaysAsItIs) {
  EditTable t;
  std::vector<std::string> sent;
  t.game.onCommitWall = [&](const tabletop::WallEdit& e) { sent.push_back(e.toString()); };
  t.game.onCommitLight = [&](const tabletop::LightEdit&) { sent.push_back("light"); };
  t.game.onSetVision = [&](const tabletop::SceneVision&) { sent.push_back("vision"); };
  // resetExplored and commitTokens choose between hook and store in their own code rather than
  // through the shared funnel, so they are checked here next to the edits that use it.
  t.game.onResetExplored = [&] { sent.push_back("explored"); };
  t.game.onCommitTokens = [&](const tabletop::TokenCommit&) { sent.push_back("tokens"); };
  t.game.commitWall(tabletop::WallRemove({"door-1"}));
  t.game.commitLight(tabletop::LightRemove({"light-1"}));
  t.game.setVision(tabletop::SceneVision());
  t.game.resetExplored();
  t.game.commitTokens(tabletop::TokenCommit::create(tabletop::TokenModel("t1", "Ogre", {35, 35})));
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_EQ(t.storeChanges, 0);
  EXPECT_EQ(t.game.commitCount, 1) << "counted either way";
}

TEST(TableEditsTest, APlayersPressOnALockedDoorOnlySaysLockedAndTheGmsOpensIt) {
  EditTable player(false, "u2");
  std::vector<std::string> notices;
  player.game.onNotice = [&](const std::string& text) { notices.push_back(text); };
  // The press counts as taken although the door stays shut, so it does not go on to whatever lies
  // beneath.
  EXPECT_TRUE(player.game.pressDoor({10, 0}));
  EXPECT_THAT(notices, ElementsAre("Locked"));
  EXPECT_EQ(player.scene().walls()->front().doorState(), DoorState::locked);
  EXPECT_FALSE(player.game.selectedDoorId.value());

  EditTable gm;
  EXPECT_TRUE(gm.game.pressDoor({10, 0}));
  EXPECT_EQ(gm.scene().walls()->front().doorState(), DoorState::open);
  EXPECT_EQ(gm.game.selectedDoorId.value(), "door-1");
  // The picks still hold the locked copy. Without this line the second press would see a locked
  // door and ask for `open` again instead of closing it.
  gm.picks.door = gm.scene().walls()->front();
  EXPECT_TRUE(gm.game.pressDoor({10, 0}));
  EXPECT_EQ(gm.scene().walls()->front().doorState(), DoorState::closed) << "an open door closes";

  gm.game.toolContext().selection.set(tabletop::Selection::only("t1"));
  // No wall has this id. It serves as a marker: if it survives the press, the press neither
  // selected the pressed door nor cleared the selection.
  gm.game.selectedDoorId.set("door-9");
  gm.picks.door = gm.scene().walls()->front();
  EXPECT_TRUE(gm.game.pressDoor({10, 0}));
  EXPECT_EQ(gm.scene().walls()->front().doorState(), DoorState::open);
  EXPECT_EQ(gm.game.selectedDoorId.value(), "door-9") << "with tokens selected the door is not selected";
  EXPECT_FALSE(gm.game.pressDoor({2000, 0}));
  EXPECT_FALSE(gm.game.selectedDoorId.value()) << "a press beside every door clears it";
}

TEST(TableEditsTest, SettingADoorToItsStateCallsNoHookAndSecretDoorsChangeTheirType) {
  EditTable t;
  int hooked = 0;
  t.game.onSetDoor = [&](const Wall&, DoorState) { ++hooked; };
  // The wall passed in is already locked, so setDoor returns before it looks for a hook.
  t.game.setDoor(lockedDoor, DoorState::locked);
  EXPECT_EQ(hooked, 0);
  t.game.setDoor(lockedDoor, DoorState::open);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(t.storeChanges, 0);
  // onSetDoor is installed but takes no part: the type change is a wall edit, and with no
  // onCommitWall it lands in the store.
  t.game.setSecret(lockedDoor, true);
  EXPECT_EQ(t.scene().walls()->front().door(), DoorType::secret);
}

TEST(TableEditsTest, ALightPressSwitchesItAndHoverFollowsThePointer) {
  EditTable t;
  EXPECT_TRUE(t.game.pressLight({350, 210}));
  EXPECT_FALSE(t.scene().lights()->front().enabled());
  // No hover call came first, so the press itself must have stored the light, already in its
  // switched-off form.
  ASSERT_TRUE(t.game.hoveredLight.value());
  EXPECT_FALSE(t.game.hoveredLight.value()->enabled());
  EXPECT_FALSE(t.game.hoverLight(std::nullopt));
  EXPECT_FALSE(t.game.hoveredLight.value());
  EXPECT_TRUE(t.game.hoverLight(WorldPoint(350, 210)));

  // The picks would still find the light at this point; only lightsShown() now says no. The press
  // must pass on, and the hover must be cleared.
  t.picks.shown = false;
  EXPECT_FALSE(t.game.pressLight({350, 210}));
  EXPECT_FALSE(t.game.hoverLight(WorldPoint(350, 210)));
  EXPECT_FALSE(t.game.hoveredLight.value());
}

TEST(TableEditsTest, VisibilityAndRestylingSendOneUpdateOfWhatActuallyChanges) {
  EditTable t;
  std::vector<std::vector<Drawing>> updates;
  t.game.onCommitDrawing = [&](const tabletop::DrawingEdit& e) {
    // The cast holds because setDrawingVisibility and restyleDrawings send nothing but
    // DrawingUpdate. The hook only records, so the store never changes and each call below starts
    // from the original drawings.
    updates.push_back(static_cast<const tabletop::DrawingUpdate&>(e).drawings());
  };
  t.game.setDrawingVisibility({"drawing-1", "drawing-2", "drawing-3"}, DrawingVisibility::everyone);
  EXPECT_TRUE(updates.empty()) << "all are shown to everyone already";
  t.game.setDrawingVisibility({"drawing-1", "drawing-3"}, DrawingVisibility::gms);
  ASSERT_EQ(updates.size(), 1u);
  // Two drawings in one call, not two calls.
  EXPECT_EQ(updates.back().size(), 2u);

  // Half a cell of 70 units gives a width of 35 for the rectangle and the line. The note is left
  // out, so three ids give two changed drawings.
  t.game.restyleDrawings({"drawing-1", "drawing-2", "drawing-3"}, std::nullopt, std::nullopt, 0.5);
  ASSERT_EQ(updates.size(), 2u);
  ASSERT_EQ(updates.back().size(), 2u) << "the note keeps its size";
  EXPECT_EQ(updates.back()[0].width(), 35);
  t.game.restyleDrawings({"drawing-1", "drawing-2", "drawing-3"}, std::nullopt, true);
  ASSERT_EQ(updates.size(), 3u);
  ASSERT_EQ(updates.back().size(), 1u) << "only the rectangle can be filled";
  EXPECT_TRUE(updates.back()[0].fill());
  // The drawings are white already, so the copy equals the original and is dropped.
  t.game.restyleDrawings({"drawing-1"}, 0xFFFFFFFF);
  EXPECT_EQ(updates.size(), 3u) << "nothing changes, nothing is sent";

  EditTable player(false, "u1");
  // The copied hook still refers to the same `updates`, so the counts go on across both tables.
  player.game.onCommitDrawing = t.game.onCommitDrawing;
  player.game.setDrawingVisibility({"drawing-1"}, DrawingVisibility::gms);
  EXPECT_EQ(updates.size(), 3u) << "a player's table sets no visibility";
  // This player is u1, author of drawing-1 but not of drawing-2. The foreign drawing is dropped
  // without spoiling the update for the other.
  player.game.restyleDrawings({"drawing-1", "drawing-2"}, 0xFF00FF00);
  ASSERT_EQ(updates.size(), 4u);
  EXPECT_THAT(updates.back(), ElementsAre(::testing::Property(&Drawing::id, "drawing-1"))) << "only their own";
}

TEST(TableEditsTest, AddingATokenPlacesOneNamedTokenOnTheGridAtTheViewCentre) {
  EditTable t;
  t.game.tabletopCamera().centerOn({100, 100});
  const std::optional<tabletop::TokenModel> token = t.game.addToken();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->name(), "Token");
  // Tokens snap to the centre of their cell. The view centre at 100 lies in the cell from 70 to
  // 140, whose centre is 105; below, 10 lies in the cell from 0 to 70 and gives 35.
  EXPECT_EQ(token->position(), WorldPoint(105, 105));
  EXPECT_EQ(t.scene().tokens().size(), 1u);
  EXPECT_THAT(t.game.toolContext().selection.value().ids(), ElementsAre(token->id())) << "the new token is selected";
  EXPECT_EQ(t.game.addToken(WorldPoint(10, 10))->position(), WorldPoint(35, 35));

  EditTable player(false, "u2");
  // A scene is loaded here, so the empty result comes from the user being a player.
  EXPECT_FALSE(player.game.addToken());
  int railAsked = 0;
  // With this hook the rail button only asks the host; addToken is not called.
  t.game.onAddToken = [&] { ++railAsked; };
  t.game.addTokenFromRail();
  EXPECT_EQ(railAsked, 1);
}

TEST(TableEditsTest, LookingAtAPointGlidesUnlessMotionIsReduced) {
  EditTable t;
  t.game.lookAt({700, 700});
  EXPECT_TRUE(t.game.tabletopCamera().isGliding());
  t.game.setReducedMotion(true);
  // Called while the first glide is still under way. The jump must end that glide as well as land
  // on the new point at once, or the view would drift on towards (700, 700).
  t.game.lookAt({300, 300});
  EXPECT_FALSE(t.game.tabletopCamera().isGliding());
  EXPECT_EQ(t.game.tabletopCamera().viewCentre(), WorldPoint(300, 300));
}

// Closes a new note typed at (50, 50) and gives the scene's notes after it.
struct NoteCase {
  QString typed;
  // Empty means no drawing may be added. Otherwise it is the expected stored text in UTF-8, while
  // the limit itself is counted in UTF-16 units of the typed text.
  std::optional<std::string> kept;
};

TEST(TableNotesTest, ANewNoteIsTrimmedCutTo500CodeUnitsAndBlankTextIsNotKept) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x90\x89");  // one character, two UTF-16 code units
  // The limit is 500 units after trimming, and a pair that would straddle it is dropped whole. 251
  // pairs are 502 units and keep 250 pairs; "a" and 250 pairs are 501 units, where a cut at 500
  // would halve the last pair, so "a" and 249 pairs remain.
  const std::vector<NoteCase> cases = {
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral("  Trapdoor  "), "Trapdoor"},
      {QString(501, QLatin1Char('a')), std::string(500, 'a')},
      {QString(499, QLatin1Char('a')) + pair, std::string(499, 'a')},  // the pair is not split
      {QString(498, QLatin1Char('a')) + pair + QStringLiteral("b"), std::string(498, 'a') + pair.toStdString()},
      // Pairs all the way: the cut falls between two of them, or before the one it would halve.
      {pair.repeated(251), pair.repeated(250).toStdString()},
      {QStringLiteral("a") + pair.repeated(250), "a" + pair.repeated(249).toStdString()},
      // Trimmed first, so the pair fits.
      {QStringLiteral("  ") + QString(498, QLatin1Char('a')) + pair + QStringLiteral("  "),
       std::string(498, 'a') + pair.toStdString()},
      // Characters of two and three UTF-8 bytes are one unit each, and stay whole in the stored text.
      {QString(501, QChar(0x00E9)), QString(500, QChar(0x00E9)).toStdString()},
      {QString(499, QLatin1Char('a')) + QString(2, QChar(0x597D)), std::string(499, 'a') + "\xE5\xA5\xBD"},
  };
  for (const NoteCase& c : cases) {
    // A fresh table for each case, so there are three drawings to start with and the next free id
    // is always drawing-4.
    EditTable t;
    t.game.openNote({50, 50});
    ASSERT_TRUE(t.game.noteDraft.value());
    t.game.closeNote(c.typed, *t.game.noteDraft.value());
    EXPECT_FALSE(t.game.noteDraft.value());
    const std::vector<Drawing>& drawings = *t.scene().drawings();
    if (!c.kept) {
      EXPECT_EQ(drawings.size(), 3u);
      continue;
    }
    ASSERT_EQ(drawings.size(), 4u);
    EXPECT_EQ(drawings.back().text(), c.kept);
    // Bytes cut in the middle of a character do not decode; they come back as replacement
    // characters. This catches a broken cut even if the expected text were wrong in the same way.
    EXPECT_FALSE(QString::fromStdString(*drawings.back().text()).contains(QChar::ReplacementCharacter));
    EXPECT_EQ(drawings.back().id(), "drawing-4");
    EXPECT_EQ(drawings.back().points(), std::vector<WorldPoint>{WorldPoint(50, 50)});
    EXPECT_EQ(drawings.back().authorId(), "u1");
  }
}

TEST(TableNotesTest, NoteModeNotesAreForGmsAndOtherNotesFollowTheDrawTool) {
  EditTable t;
  // Set to everyone on purpose: the note below can then be for GMs only because of note mode, not
  // because of the draw tool's setting.
  t.game.drawTool().setVisibility(DrawingVisibility::everyone);
  t.game.drawTool().idSource = [] { return std::string("note-uuid"); };
  t.game.startNote();
  EXPECT_TRUE(t.game.inNoteMode());
  t.game.openNote({50, 50});
  t.game.closeNote(QStringLiteral("Secret door"), *t.game.noteDraft.value());
  EXPECT_EQ(t.scene().drawings()->back().visibility(), DrawingVisibility::gms);
  EXPECT_EQ(t.scene().drawings()->back().id(), "note-uuid");
  EXPECT_FALSE(t.game.inNoteMode()) << "a new note ends note mode";

  t.game.drawTool().idSource = [] { return std::string("note-2"); };
  // Opened without startNote and after note mode has ended, so this note takes the draw tool's
  // visibility.
  t.game.openNote({90, 50});
  t.game.closeNote(QStringLiteral("Loot"), *t.game.noteDraft.value());
  EXPECT_EQ(t.scene().drawings()->back().visibility(), DrawingVisibility::everyone);

  EditTable player(false, "u2");
  player.game.startNote();
  EXPECT_FALSE(player.game.inNoteMode()) << "the note command is the GM's";
}

TEST(TableNotesTest, EditingANoteChangesOnlyItsTextAndOnlyForThoseWhoMay) {
  EditTable t;
  int edits = 0;
  // The last drawing is the text by u1. This copy is also used on the tables further down, which
  // hold the same scene.
  const Drawing note = t.scene().drawings()->back();
  t.game.editNote(note);
  ASSERT_TRUE(t.game.noteDraft.value());
  EXPECT_EQ(t.game.noteDraft.value()->anchor, WorldPoint(100, 100));
  platform::Subscription counting = t.store->listen([&](const auto&) { ++edits; });
  t.game.closeNote(QStringLiteral("Note"), *t.game.noteDraft.value());
  EXPECT_EQ(edits, 0) << "unchanged text commits nothing";
  // Closing cleared the draft even though nothing was committed, so the note has to be opened
  // again.
  t.game.editNote(note);
  t.game.closeNote(QStringLiteral("Note, changed"), *t.game.noteDraft.value());
  EXPECT_EQ(edits, 1);
  const Drawing changed = t.scene().drawings()->back();
  EXPECT_EQ(changed.text(), "Note, changed");
  EXPECT_EQ(changed.color(), note.color());
  EXPECT_EQ(changed.width(), note.width());
  EXPECT_EQ(changed.visibility(), note.visibility());

  EditTable other(false, "u2");
  other.game.editNote(note);
  EXPECT_FALSE(other.game.noteDraft.value()) << "a player cannot open another's note";
  // A table without a user id matches no author, so it may not edit the note either.
  EditTable nobody(false, std::nullopt);
  nobody.game.editNote(note);
  EXPECT_FALSE(nobody.game.noteDraft.value());
  EditTable owner(false, "u1");
  owner.game.editNote(note);
  EXPECT_TRUE(owner.game.noteDraft.value());
}

TEST(TableNotesTest, ANoteClosedOnAnotherSceneIsDropped) {
  EditTable t;
  t.game.openNote({50, 50});
  // Copied out before the scene changes, as an open editor would still hold it when it closes.
  const app::NoteDraft draft = *t.game.noteDraft.value();
  t.store->set(editScene("s2"));
  t.game.closeNote(QStringLiteral("Lost"), draft);
  // The second scene starts with the same three drawings, so three means the text was added to
  // neither a new note nor the scene now shown.
  EXPECT_EQ(t.scene().drawings()->size(), 3u);
}

// The bounding box of what the tag paints, in device pixels, at `zoom`.
QRect paintedTagAt(double zoom) {
  QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(100, 150);
  painter.scale(zoom, zoom);  // the world transform of the camera
  app::HiddenTag tag;
  // Dividing by the zoom puts the point 10 device pixels right of the origin at every scale, at
  // (110, 150). Any difference between two zooms must then come from the tag's own size or offset.
  tag.paint(painter, WorldPoint(10 / zoom, 0), zoom);
  // Painting must be finished before the pixels are read.
  painter.end();
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Uniting with an empty QRect gives the other rectangle, so `box` grows from the first
      // painted pixel and stays empty if nothing was painted.
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(HiddenTagTest, KeepsItsScreenSizeAtEveryZoom) {
  const QRect half = paintedTagAt(0.5);
  const QRect four = paintedTagAt(4);
  // Two empty boxes would be equal too, so the comparison means something only when the tag
  // painted at all.
  ASSERT_FALSE(half.isEmpty());
  EXPECT_EQ(half, four);
  // The 1-px outline is centred on the box's edge, so it reaches half a pixel beyond it.
  EXPECT_NEAR(half.bottom(), 150 - 4, 1) << "4 px above the point";
  // The origin at 100 plus the 10 pixels of the point. The tolerance of 1 covers the outline and
  // its smoothing.
  EXPECT_NEAR(half.left(), 110, 1) << "its left edge at the point";
}

}  // namespace

namespace {

TEST(TableEditsTest, AMissedClickNamesEachUnpickableKindOnceForTheLifeOfTheGame) {
  EditTable t;
  // A token on the map layer belongs to the props row, not to the tokens row, so allowing only
  // token picks still leaves it out of reach.
  t.store->update([](const SceneModel& s) {
    return s.withToken(tabletop::TokenModel("cart", "Cart", {35, 35}, {.layer = tabletop::SceneLayer::map}));
  });
  std::vector<app::LayerRow> missed;
  t.game.onLayerMissed = [&](app::LayerRow row) { missed.push_back(row); };
  t.game.toolContext().picks.set({tabletop::PickKind::tokens});
  t.game.missedClick({35, 35});  // the cart (a prop) and the rectangle lie there
  t.game.missedClick({35, 35});
  // The second click adds nothing. Props have been named already, and the point is inside the
  // unfilled rectangle but away from its outline, so no drawing is hit.
  EXPECT_THAT(missed, ElementsAre(app::LayerRow::props));
  t.game.missedClick({20, 1});  // on the rectangle's edge only
  EXPECT_THAT(missed, ElementsAre(app::LayerRow::props, app::LayerRow::drawings));
  t.game.missedClick({900, 900});
  EXPECT_EQ(missed.size(), 2u);

  EditTable player(false, "u1");
  player.game.onLayerMissed = t.game.onLayerMissed;
  // The player wrote the rectangle and the hook is set, so only the GM check can stop the hint.
  player.game.missedClick({35, 35});
  EXPECT_EQ(missed.size(), 2u) << "the GM's hint only";
}

}  // namespace

namespace {

// A press and release of the primary button at a world point, through the tool controller.
void clickAt(app::TabletopGame& game, WorldPoint at) {
  // Converted through the camera on each call, so tests can name world points whatever the view
  // shows.
  const tabletop::ScreenPoint screen = game.tabletopCamera().state().worldToScreen(at);
  app::TablePointerEvent event;
  event.position = QPointF(screen.x(), screen.y());
  event.button = Qt::LeftButton;
  event.buttons = Qt::LeftButton;
  game.tools().pointerDown(event);
  // `button` is the one that changed and `buttons` the ones still held, so the release keeps the
  // first and empties the second.
  event.buttons = Qt::NoButton;
  game.tools().pointerUp(event);
}

platform::KeyEvent keyDown(int key) {
  platform::KeyEvent event;
  event.key = key;
  return event;
}

// Note mode borrows the draw tool and its kind. Esc gives back both the earlier tool and the
// earlier kind, while a tool or kind the user picks stays and ends the mode.
TEST(TableNotesTest, NoteModeSwitchesTheDrawToolAndEachWayOutRestoresWhatItShould) {
  EditTable t;
  app::DrawTool& draw = t.game.drawTool();
  app::ToolController& tools = t.game.tools();
  t.game.startNote();
  EXPECT_TRUE(t.game.inNoteMode());
  EXPECT_EQ(tools.activeId(), "draw");
  EXPECT_EQ(draw.kind.value(), DrawingKind::text);
  EXPECT_TRUE(draw.noteMode.value());
  EXPECT_EQ(draw.label(), "Note");

  EXPECT_EQ(tools.keyEvent(keyDown(Qt::Key_Escape)), app::KeyResult::handled);
  EXPECT_FALSE(t.game.inNoteMode());
  EXPECT_FALSE(draw.noteMode.value());
  EXPECT_EQ(draw.kind.value(), DrawingKind::freehand);
  EXPECT_EQ(tools.activeId(), "select") << "Esc brings back the tool used before";

  t.game.startNote();
  // The user's choice of tool wins here. Only the borrowed text kind is undone, so the draw tool
  // is back to freehand when next used.
  tools.activate("select");
  EXPECT_FALSE(t.game.inNoteMode());
  EXPECT_EQ(tools.activeId(), "select") << "the tool picked stays";
  EXPECT_EQ(draw.kind.value(), DrawingKind::freehand);

  t.game.startNote();
  // The draw tool is active already, so activating it again must still count as leaving note mode.
  tools.activate("draw");  // the draw button again
  EXPECT_FALSE(t.game.inNoteMode());
  EXPECT_EQ(tools.activeId(), "draw");
  EXPECT_EQ(draw.kind.value(), DrawingKind::freehand);

  t.game.startNote();
  EXPECT_TRUE(t.game.inNoteMode()) << "the note command from the draw tool itself";
  // Changing the kind ends note mode without putting the earlier kind back, which would overwrite
  // the pick just made.
  draw.kind.set(DrawingKind::rect);
  EXPECT_FALSE(t.game.inNoteMode());
  EXPECT_FALSE(draw.noteMode.value());
  EXPECT_EQ(draw.kind.value(), DrawingKind::rect) << "the kind picked stays";
  EXPECT_EQ(tools.activeId(), "draw");

  t.game.startNote();
  t.game.startNote();
  EXPECT_FALSE(t.game.inNoteMode()) << "the command toggles";
  // The kind from before the first startNote, which was the rectangle picked above.
  EXPECT_EQ(draw.kind.value(), DrawingKind::rect);

  t.store->unload();
  t.game.startNote();
  EXPECT_FALSE(t.game.inNoteMode()) << "no scene, no notes";
}

TEST(TableNotesTest, ATextPressOpensANoteThatTakesTheDrawToolsLook) {
  EditTable t;
  app::DrawTool& draw = t.game.drawTool();
  draw.kind.set(DrawingKind::text);
  draw.color.set(0xFF1976D2);
  t.game.tools().activate("draw");
  clickAt(t.game, {210, 140});
  ASSERT_TRUE(t.game.noteDraft.value());
  // The draft remembers that a press opened it and not the note command, so the note takes the
  // draw tool's visibility.
  EXPECT_FALSE(t.game.noteDraft.value()->fromCommand);
  // The point went to screen coordinates and back, so rounding rules out an exact comparison.
  EXPECT_NEAR(t.game.noteDraft.value()->anchor.x(), 210, 1e-9);
  t.game.closeNote(QStringLiteral("Altar"), *t.game.noteDraft.value());
  const Drawing note = t.scene().drawings()->back();
  EXPECT_EQ(note.visibility(), DrawingVisibility::gms) << "a GM's text notes are for GMs unless set otherwise";
  EXPECT_EQ(note.color(), 0xFF1976D2u);
  // A note's width follows the grid: a twelfth of the 70-unit cell, about 5.83, unlike the 7 of
  // the scene's own drawings.
  EXPECT_NEAR(note.width(), 70.0 / 12, 1e-9);

  draw.setVisibility(DrawingVisibility::everyone);
  // The choice is stored under a key for the text kind, so it is remembered separately from a
  // visibility set for another kind.
  EXPECT_EQ(t.game.settings()[QStringLiteral("drawing.visibility.text")], QStringLiteral("everyone"));
  clickAt(t.game, {280, 140});
  t.game.closeNote(QStringLiteral("Well"), *t.game.noteDraft.value());
  EXPECT_EQ(t.scene().drawings()->back().visibility(), DrawingVisibility::everyone);

  EditTable player(false, "u2");
  player.game.drawTool().setVisibility(DrawingVisibility::gms);
  EXPECT_EQ(player.game.drawTool().visibility.value(), DrawingVisibility::everyone) << "players' drawings show";
}

// What the table sends to the other tables.
struct RecordingTransients final : app::TableTransients {
  void dragging(const std::string&, const std::vector<tabletop::TokenModel>&,
                const std::optional<app::DragMoveRuler>&) override {}
  void ruler(const std::string&, const std::optional<tabletop::Ruler>&) override {}
  void ping(const std::string& sceneId, WorldPoint point, bool pull) override {
    // Sent is declared further down, which is allowed because member function bodies see the
    // complete class.
    sent.push_back({sceneId, point, pull});
  }
  struct Sent {
    std::string sceneId;
    WorldPoint point;
    bool pull;
  };
  std::vector<Sent> sent;
};

TEST(TableEditsTest, APingIsSharedOnceTheActivityTakesItAndOnlyTheGmPulls) {
  EditTable gm;
  RecordingTransients transients;
  gm.game.transients = &transients;
  gm.game.ping({100, 100}, true);
  ASSERT_EQ(transients.sent.size(), 1u);
  EXPECT_EQ(transients.sent[0].sceneId, "s1");
  // The GM's request to pull is kept; the same request from a player is sent as false further
  // down.
  EXPECT_TRUE(transients.sent[0].pull);
  ASSERT_EQ(gm.game.activity().pings().size(), 1u) << "the user sees their own ping";
  EXPECT_EQ(gm.game.activity().pings()[0].userId, "u1");
  gm.game.ping({100, 100});
  gm.game.ping({100, 100});
  // The first ping and one of these two make two. The refused ping is not sent on, so other tables
  // never see more than the sender does.
  EXPECT_EQ(transients.sent.size(), 2u) << "a third ping within a second is refused";

  EditTable player(false, "u2");
  player.game.transients = &transients;
  // This table has its own activity, so the GM's used-up allowance does not hold it back. The ping
  // is accepted and only the pull is taken away.
  player.game.ping({50, 50}, true);
  ASSERT_EQ(transients.sent.size(), 3u);
  EXPECT_FALSE(transients.sent[2].pull);

  player.game.tools().armPing();
  clickAt(player.game, {60, 60});
  EXPECT_EQ(transients.sent.size(), 4u) << "an armed ping through the tools";

  EditTable empty;
  empty.game.transients = &transients;
  empty.store->unload();
  // Without a scene the call ends before the activity is asked, so the user sees no ping of their
  // own either.
  empty.game.ping({50, 50});
  EXPECT_EQ(transients.sent.size(), 4u);
  EXPECT_TRUE(empty.game.activity().isEmpty());
}

TEST(TableEditsTest, AnArmedPinTakesTheNextSelectClickInsteadOfTheLight) {
  EditTable t;
  // Started from another tool to show that arming a pin switches to the select tool.
  t.game.tools().activate("draw");
  t.game.armPin("node-7", "B3");
  EXPECT_EQ(t.game.tools().activeId(), "select");
  EXPECT_EQ(t.game.toolContext().cursor.value(), Qt::CrossCursor);
  // ArmedPin lists the area key first and the node id second, the reverse of armPin's arguments.
  EXPECT_EQ(t.game.pins().armed.value(), (app::ArmedPin{"B3", "node-7"}));
  EXPECT_FALSE(t.game.hoverLight(WorldPoint(350, 210))) << "no light under an armed pin";

  std::vector<std::string> placed;
  t.game.pins().onPlace = [&](const std::string& nodeId, WorldPoint) { placed.push_back(nodeId); };
  clickAt(t.game, {350, 210});
  EXPECT_THAT(placed, ElementsAre("node-7"));
  EXPECT_FALSE(t.game.pins().armed.value());
  EXPECT_TRUE(t.scene().lights()->front().enabled()) << "the light stays as it was";
  EXPECT_EQ(t.scene().walls()->front().doorState(), DoorState::locked) << "and so does the door";
}

TEST(TableEditsTest, StoppingSteppingLetsGoOfTheSelectToolsArrowKeys) {
  EditTable t;
  int steps = 0;
  t.game.selectTool().stepSelection = [&](int, int) {
    ++steps;
    return app::StepOutcome::moved;
  };
  EXPECT_EQ(t.game.tools().keyEvent(keyDown(Qt::Key_Right)), app::KeyResult::handled);
  EXPECT_EQ(steps, 1);
  // No key release was sent, so the arrow still counts as held and its repeat is running.
  EXPECT_TRUE(t.game.selectTool().steps().isRepeating());
  t.game.stopStepping();
  EXPECT_FALSE(t.game.selectTool().steps().isRepeating());
  // The held keys must go as well as the repeat, since no release event will follow to remove
  // them.
  EXPECT_TRUE(t.game.selectTool().steps().held().empty());
}

TEST(TableEditsTest, SelectClicksReachDoorsNotesAndTheMissedLayerHint) {
  EditTable t;
  clickAt(t.game, {10, 0});
  EXPECT_EQ(t.scene().walls()->front().doorState(), DoorState::open) << "the GM's click opens the door";

  t.game.setPicks(nullptr);
  // The note "drawing-3", clear of the corners where a selected note's resize handles take the press.
  clickAt(t.game, {125, 115});
  EXPECT_THAT(t.game.toolContext().selection.value().ids(), ElementsAre("drawing-3"));
  // The first click only selects. The second follows at once on the same spot and makes it a
  // double click.
  EXPECT_FALSE(t.game.noteDraft.value());
  clickAt(t.game, {125, 115});
  ASSERT_TRUE(t.game.noteDraft.value()) << "a double click opens the note";
  EXPECT_EQ(t.game.noteDraft.value()->existing->id(), "drawing-3");

  t.store->update([](const SceneModel& s) {
    return s.withToken(tabletop::TokenModel("cart", "Cart", {700, 700}, {.layer = tabletop::SceneLayer::map}));
  });
  std::vector<app::LayerRow> missed;
  t.game.onLayerMissed = [&](app::LayerRow row) { missed.push_back(row); };
  // Props are left out, so the click goes through the cart. It counts as a click on empty ground
  // and also as a missed layer.
  t.game.toolContext().picks.set({tabletop::PickKind::tokens, tabletop::PickKind::drawings});
  clickAt(t.game, {700, 700});
  EXPECT_THAT(missed, ElementsAre(app::LayerRow::props));
  EXPECT_TRUE(t.game.toolContext().selection.value().isEmpty()) << "a click on empty ground clears it";
}

}  // namespace

namespace {

TEST(TableEditsTest, WithoutASceneNothingIsEditedSentOrOpened) {
  EditTable t;
  // Copied before the unload, because scene() may not be called afterwards.
  const Drawing note = t.scene().drawings()->back();
  t.store->unload();
  int sent = 0;
  t.game.onCommitDrawing = [&](const tabletop::DrawingEdit&) { ++sent; };
  t.game.onLayerMissed = [&](app::LayerRow) { ++sent; };
  // With no kind pickable, each layer would be due for a hint, so only the missing scene can keep
  // it back.
  t.game.toolContext().picks.set({});
  // Read after the unload, so a notification from the unload itself is not taken for an edit.
  const int changesBefore = t.storeChanges;

  t.game.commitWall(tabletop::WallRemove({"door-1"}));
  t.game.commitFog(tabletop::FogEnable(false));
  t.game.resetExplored();
  t.game.setDrawingVisibility({"drawing-1"}, DrawingVisibility::gms);
  t.game.restyleDrawings({"drawing-1"}, 0xFF000000);
  EXPECT_FALSE(t.game.addToken());
  t.game.missedClick({35, 35});
  t.game.openNote({50, 50});
  t.game.editNote(note);
  EXPECT_EQ(sent, 0);
  // The wall, fog and explored calls have no hook and do reach the store, which must neither make
  // up a scene nor notify anyone.
  EXPECT_EQ(t.storeChanges, changesBefore);
  EXPECT_FALSE(t.store->value());
  EXPECT_FALSE(t.game.noteDraft.value());
}

}  // namespace
