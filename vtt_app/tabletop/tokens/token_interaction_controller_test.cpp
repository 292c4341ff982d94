/*
 * Drives the token controller through a complete TabletopGame instead of mocks: HandTable builds
 * the game on a scene store, and RecordedDrags stands in for the link to the other tables. A test
 * selects ids, sends press, update and release events or key events, and then compares three views
 * of the result: the component's shown pose, the recorded commits and the scene in the store. The
 * commit hooks apply each commit back to the store, so later actions in a test start from the
 * result of earlier ones. Nothing can be pressed or stepped before it is selected. Time moves only
 * when a test advances the fake clock or runs a frame.
 */
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/state/fake_clock.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/tokens/token_component.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"

namespace app {
namespace {

using tabletop::SceneLayer;
using tabletop::SceneModel;
using tabletop::TokenCommit;
using tabletop::TokenCommitKind;
using tabletop::TokenModel;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The drags another table would see.
struct RecordedDrags final : TableTransients {
  // One call to dragging, kept whole so that a test can check which scene, tokens and move ruler
  // went out together.
  struct Drag {
    std::string sceneId;
    std::vector<TokenModel> tokens;
    std::optional<DragMoveRuler> ruler;
  };
  // Appends every call in order, including the empty token list that ends a drag, so sent.back()
  // is the latest thing another table was told.
  void dragging(const std::string& sceneId, const std::vector<TokenModel>& tokens,
                const std::optional<DragMoveRuler>& moveRuler) override {
    sent.push_back({sceneId, tokens, moveRuler});
  }
  // Rulers and pings sent on their own are ignored; a drag's move ruler arrives through dragging
  // instead.
  void ruler(const std::string&, const std::optional<tabletop::Ruler>&) override {}
  void ping(const std::string&, WorldPoint, bool) override {}
  std::vector<Drag> sent;
};

// A vertical wall at x = 200 from y = 0 to y = 400, between the cells of columns 2 and 3.
tabletop::WallList handWall() { return tabletop::WallList({tabletop::Wall("w1", {200, 0}, {200, 400})}); }

// The area is 1400 units square. The expected positions in these tests rest on cells of 70 units
// with centres at 35, 105, 175, 245 and so on; a different default grid would change nearly all of
// them. Without a wall list the scene has no walls.
SceneModel handScene(std::vector<TokenModel> tokens, tabletop::WallList walls = {}, std::string id = "s1") {
  return SceneModel(std::move(id), "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                    tabletop::GridConfiguration(), {.tokens = std::move(tokens), .walls = std::move(walls)});
}

// Uses the id as the name too. The position is the token's centre, so a token of one cell at (105,
// 105) covers 70 to 140 on both axes.
TokenModel handToken(const std::string& id, WorldPoint at, tabletop::TokenFields fields = {}) {
  return TokenModel(id, id, at, std::move(fields));
}

// A table at zoom 1 whose world points are its screen points; token commits are recorded and applied.
struct HandTable {
  // For a player the user id is "u1", which is why the tokens a player may move list "u1" among
  // their ownerIds.
  explicit HandTable(SceneModel scene, bool gm = true)
      : store(std::make_shared<SceneStore>(std::move(scene))),
        game({.gm = gm, .scene = store, .userId = gm ? "gm" : "u1", .clock = clock}) {
    // An 800 by 600 view at zoom 1 centred on (400, 300) puts world (0, 0) at screen (0, 0). This
    // is what lets at() use one point for both spaces.
    game.resize({800, 600});
    game.attach();
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({400, 300});
    game.transients = &drags;
    // Records the commit first and then applies it to the scene the store holds at that moment,
    // not to the one the gesture began with. The controller itself never writes the scene, so
    // without this hook positions would stay as they were.
    game.onCommitTokens = [this](const TokenCommit& commit) {
      commits.push_back(commit);
      store->update([&](const SceneModel& s) { return commit.applyTo(s); });
    };
    // Only the text form of the edit is kept, which is enough to tell its kind by its prefix.
    game.onCommitDrawing = [this](const tabletop::DrawingEdit& edit) {
      drawingEdits.push_back(edit.toString());
      store->update([&](const SceneModel& s) { return s.copyWith({.drawings = edit.applyTo(s.drawings())}); });
    };
  }
  // Detaches the recorder before any member is destroyed, so the game no longer points to it while
  // it is torn down.
  ~HandTable() { game.transients = nullptr; }

  TokenInteractionController& hand() { return game.tokenInteraction(); }
  // Replaces the whole selection, adding the ids in the order given; calling it twice does not
  // accumulate.
  void select(std::vector<std::string> ids) {
    tabletop::Selection selection = tabletop::Selection::empty;
    for (const std::string& id : ids) selection = selection.add(id);
    game.toolContext().selection.set(selection);
  }
  // Copies the world point into the screen point, which is right only while the camera stands
  // where the constructor put it. After a pan the two differ, and a test has to convert through
  // the camera state.
  static ToolPointerEvent at(WorldPoint point, bool alt = false, bool shift = false) {
    return ToolPointerEvent{.screenPoint = tabletop::ScreenPoint(point.x(), point.y()),
                            .worldPoint = point,
                            .buttons = 1,
                            .shift = shift,
                            .alt = alt};
  }
  // A press on `id` at `from`, one move to `to` and the release there; whether it committed.
  bool drag(const std::string& id, WorldPoint from, WorldPoint to, bool alt = false) {
    hand().press(at(from), id);
    hand().update(at(to, alt));
    return hand().end(at(to, alt));
  }
  // Reads the stored position, which a running drag leaves alone. The id must be in the current
  // scene, since the result of the lookup is dereferenced unchecked.
  WorldPoint positionOf(const std::string& id) const { return store->value()->tokens().find(id)->position(); }
  // Gives access to the pose on screen, which differs from the stored one while a drag shows its
  // preview.
  TokenComponent* component(const std::string& id) const {
    return game.tabletopWorld().bridge()->tokenComponents().at(id);
  }

  // Sends the key through the game's tools rather than calling stepSelection, so the repeat timing
  // and the camera follow-up are exercised as well. A key stays held until it is sent again with
  // down set to false.
  KeyResult key(int key, bool down = true) {
    platform::KeyEvent event;
    event.key = key;
    event.down = down;
    return game.tools().keyEvent(event);
  }

  // Clock and store must stay above game: members are initialised in declaration order and game is
  // built from both. Because destruction runs the other way, drags also outlives game.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<SceneStore> store;
  RecordedDrags drags;
  TabletopGame game;
  std::vector<TokenCommit> commits;
  std::vector<std::string> drawingEdits;
};

TEST(TokenGesturesTest, APressBecomesADragOnlyBeyondFourPixelsAndAClickCommitsNothing) {
  struct Case {
    double travel;
    bool drags;
  };
  // The threshold is exclusive: a travel of exactly 4 is still a click, 4.01 is a drag.
  for (const Case& c : {Case{4, false}, Case{4.01, true}}) {
    HandTable t(handScene({handToken("a", {105, 105})}));
    t.select({"a"});
    // Alt is held because a snapped drop at 109.01 would return to the cell centre at 105, and the
    // token would not have changed.
    EXPECT_EQ(t.drag("a", {105, 105}, {105 + c.travel, 105}, true), c.drags) << c.travel;
    EXPECT_EQ(t.commits.size(), c.drags ? 1u : 0u) << c.travel;
    EXPECT_EQ(t.drags.sent.empty(), !c.drags) << "a click sends no preview";
  }
}

TEST(TokenGesturesTest, OnlyTheAnchorSnapsAndTheOthersKeepTheirOffsetsToItUnlessAltIsHeld) {
  struct Case {
    const char* what;
    bool alt;
    WorldPoint a, b, c;
  };
  // The pointer travels (50, 10). Snapped, a goes to (155, 115), which lies in the cell centred on
  // (175, 105), so it lands 70 to the right and b and c shift by the same (70, 0). With Alt, all
  // three shift by the raw (50, 10).
  const Case cases[] = {
      {"snapped", false, {175, 105}, {280, 140}, {175, 245}},
      {"Alt", true, {155, 115}, {260, 150}, {155, 255}},
  };
  for (const Case& c : cases) {
    // Token b starts on a grid corner, not a cell centre, so snapping it by itself would give a
    // different result from keeping its offset to a.
    HandTable t(handScene({handToken("a", {105, 105}), handToken("b", {210, 140}), handToken("c", {105, 245})}));
    // The pressed token a is deliberately not the first one selected: the anchor comes from the
    // press, not from the selection order.
    t.select({"b", "a", "c"});
    t.hand().press(HandTable::at({105, 105}), "a");
    t.hand().update(HandTable::at({155, 115}, c.alt));
    // The preview follows the raw pointer offset in both cases; snapping shows only in where the
    // tokens land.
    EXPECT_EQ(t.component("b")->shown().position(), WorldPoint(260, 150)) << c.what << ": shown as dragged";
    EXPECT_EQ(t.store->value()->tokens().find("b")->position(), WorldPoint(210, 140)) << "nothing written yet";
    ASSERT_TRUE(t.hand().end(HandTable::at({155, 115}, c.alt)));
    ASSERT_EQ(t.commits.size(), 1u);
    EXPECT_EQ(t.commits[0].kind(), TokenCommitKind::move);
    EXPECT_THAT(t.commits[0].paths(), IsEmpty()) << "no walls, no paths";
    EXPECT_EQ(t.positionOf("a"), c.a) << c.what;
    EXPECT_EQ(t.positionOf("b"), c.b) << c.what;
    EXPECT_EQ(t.positionOf("c"), c.c) << c.what;
    EXPECT_FALSE(t.component("b")->preview()) << "the preview ends with the gesture";
    // At least one preview from the update and the closing empty list.
    ASSERT_GE(t.drags.sent.size(), 2u);
    EXPECT_EQ(t.drags.sent.front().tokens.size(), 3u);
    EXPECT_THAT(t.drags.sent.back().tokens, IsEmpty()) << "an empty list ends the drag";
  }
}

TEST(TokenGesturesTest, APlayerMovesOnlyWhatTheyMayAndAPressOnAnotherTokenStartsNothing) {
  HandTable t(handScene({handToken("mine", {105, 105}, {.ownerIds = {"u1"}}), handToken("wolf", {245, 105}),
                         handToken("hero", {385, 105}, {.characterId = "c-hero"})}),
              false);
  t.select({"mine", "wolf", "hero"});
  // The wolf is selected, yet the press is refused because the player neither owns it nor its
  // character. Selection alone gives no right to move.
  t.hand().press(HandTable::at({245, 105}), "wolf");
  EXPECT_FALSE(t.hand().gesture()) << "the wolf is not theirs";
  // Installed only now, so from here on hero counts as the player's through its character id,
  // although its ownerIds are empty.
  t.hand().owns = [](const std::string& id) { return id == "c-hero"; };
  // The drag of (70, 70) takes hero from (385, 105) to (455, 175) and leaves out the wolf, which
  // is still selected.
  EXPECT_TRUE(t.drag("mine", {105, 105}, {175, 175}));
  EXPECT_EQ(t.positionOf("mine"), WorldPoint(175, 175));
  EXPECT_EQ(t.positionOf("hero"), WorldPoint(455, 175)) << "their character's token moves along";
  EXPECT_EQ(t.positionOf("wolf"), WorldPoint(245, 105));
  EXPECT_FALSE(t.hand().handles()) << "players get no handles";
}

TEST(TokenGesturesTest, HandlesTurnInStepsOfFifteenAndResizeKeepingTheAspectWithShift) {
  HandTable t(handScene({handToken("a", {105, 105})}));
  t.select({"a"});
  // The token covers 70 to 140, so (105, 46) is the turn handle 24 units above its top edge, (140,
  // 140) is its bottom right corner and (100, 100) is its body. Each gives a different cursor.
  EXPECT_EQ(t.hand().hover({105, 46}), Qt::OpenHandCursor);
  EXPECT_EQ(t.hand().hover({140, 140}), Qt::SizeFDiagCursor);
  EXPECT_EQ(t.hand().hover({100, 100}), Qt::PointingHandCursor);
  EXPECT_EQ(t.game.toolContext().hovered.value(), "a");

  struct Case {
    const char* what;
    WorldPoint handle, to;
    bool alt, shift;
    TokenCommitKind kind;
    double rotation, width, height;
  };
  // From the centre (105, 105) the pointer at (200, 90) is 95 right and 15 up, which is 81.03
  // degrees clockwise from straight up; the nearest multiple of 15 is 75. For the resize the top
  // left corner stays at (70, 70): the width is 140 / 70 = 2 cells and the height 90 / 70 = 1.29,
  // rounded to 1. Shift keeps the square shape and gives 2 by 2.
  const Case cases[] = {
      {"turned", {105, 46}, {200, 90}, false, false, TokenCommitKind::rotate, 75, 1, 1},
      {"turned freely", {105, 46}, {200, 90}, true, false, TokenCommitKind::rotate, 81.02737338510362, 1, 1},
      {"resized", {140, 140}, {210, 160}, false, false, TokenCommitKind::resize, 0, 2, 1},
      {"resized keeping the aspect", {140, 140}, {210, 160}, false, true, TokenCommitKind::resize, 0, 2, 2},
  };
  for (const Case& c : cases) {
    HandTable table(handScene({handToken("a", {105, 105})}));
    table.select({"a"});
    // The handle press needs the token to be the only one selected, and it starts the drag without
    // waiting for any travel.
    ASSERT_TRUE(table.hand().pressHandle(HandTable::at(c.handle))) << c.what;
    EXPECT_TRUE(table.hand().gesture()->dragging) << "handles have no threshold";
    table.hand().update(HandTable::at(c.to, c.alt, c.shift));
    ASSERT_TRUE(table.hand().end(HandTable::at(c.to, c.alt, c.shift))) << c.what;
    ASSERT_EQ(table.commits.size(), 1u) << c.what;
    EXPECT_EQ(table.commits[0].kind(), c.kind) << c.what;
    const TokenModel& after = *table.store->value()->tokens().find("a");
    EXPECT_NEAR(after.rotation(), c.rotation, 1e-9) << c.what;
    EXPECT_EQ(after.width(), c.width) << c.what;
    EXPECT_EQ(after.height(), c.height) << c.what;
  }
}

TEST(TokenGesturesTest, WallsStopAPlayerAndTheGmOnlyWhileTheyBlockTheGm) {
  struct Case {
    const char* what;
    bool gm;
    bool wallsBlockGm;
    SceneLayer layer;
    WorldPoint live, landed;
  };
  // The pointer at 305 lies in the cell centred on 315, where an unwalled move lands. A walled one
  // is held at 199, and its landing cell is two columns back from the target: 315 - 2 * 70 = 175.
  // A prop on the map layer passes the wall even for a player.
  const Case cases[] = {
      {"GM", true, false, SceneLayer::token, {305, 105}, {315, 105}},
      {"GM with walls on", true, true, SceneLayer::token, {199, 105}, {175, 105}},
      {"player", false, false, SceneLayer::token, {199, 105}, {175, 105}},
      {"player's prop", false, false, SceneLayer::map, {305, 105}, {315, 105}},
  };
  for (const Case& c : cases) {
    HandTable t(handScene({handToken("a", {105, 105}, {.layer = c.layer, .ownerIds = {"u1"}})}, handWall()), c.gm);
    // Has to be set before the press, because whether walls stop a move is decided there and kept
    // for the whole gesture.
    t.game.wallsBlockGm.set(c.wallsBlockGm);
    t.select({"a"});
    t.hand().press(HandTable::at({105, 105}), "a");
    t.hand().update(HandTable::at({305, 105}));
    EXPECT_EQ(t.component("a")->shown().position(), c.live) << c.what << ": stopped 1 unit short";
    ASSERT_TRUE(t.hand().end(HandTable::at({305, 105}))) << c.what;
    // Beyond the wall every cell is out of reach: the nearest reachable of the 24 around the target.
    EXPECT_EQ(t.positionOf("a"), c.landed) << c.what;
    const auto& paths = t.commits.at(0).paths();
    // The rows stopped at 199 are the walled ones, and only these record a path. It runs from the
    // start to the landing cell, not to the last point the token was shown at.
    const bool walled = c.live == WorldPoint(199, 105);
    ASSERT_EQ(paths.size(), walled ? 1u : 0u) << c.what;
    if (walled) {
      EXPECT_EQ(paths.at("a").front(), WorldPoint(105, 105));
      EXPECT_EQ(paths.at("a").back(), c.landed);
    }
  }
}

TEST(TokenGesturesTest, ATokenDroppedFarBeyondAWallRestsOnItsOwnSideClearOfIt) {
  struct Case {
    const char* what;
    bool alt;
    WorldPoint landed;
  };
  // Every cell around the drop lies beyond the wall; the token stopped one unit short of it, at x = 199.
  for (const Case& c : {Case{"snapped: the last cell before the wall", false, {175, 105}},
                        Case{"Alt: backed off by half its size", true, {164, 105}}}) {
    HandTable t(handScene({handToken("a", {105, 105}, {.ownerIds = {"u1"}})}, handWall()), false);
    t.select({"a"});
    ASSERT_TRUE(t.drag("a", {105, 105}, {595, 105}, c.alt)) << c.what;
    EXPECT_EQ(t.positionOf("a"), c.landed) << c.what;
  }
}

TEST(TokenGesturesTest, AWalledDragFollowsThePointerRoundAWallsEndAndLandsOnTheSnappedTarget) {
  HandTable t(handScene({handToken("a", {105, 105}, {.ownerIds = {"u1"}})}, handWall()), false);
  t.select({"a"});
  t.hand().press(HandTable::at({105, 105}), "a");
  // The wall ends at y = 400, so the legs along y = 455 and back up at x = 315 are all clear,
  // while a straight line from start to end would cross it. The token must therefore be tracked
  // from update to update, not tested once from the press to the release.
  t.hand().update(HandTable::at({105, 455}));  // down past the wall's end
  t.hand().update(HandTable::at({315, 455}));  // then across below it
  t.hand().update(HandTable::at({315, 105}));  // and up behind it
  ASSERT_TRUE(t.hand().end(HandTable::at({315, 105})));
  EXPECT_EQ(t.positionOf("a"), WorldPoint(315, 105));
  const std::vector<WorldPoint>& path = t.commits.at(0).paths().at("a");
  EXPECT_GE(path.size(), 3u) << "the path goes round the wall";
  EXPECT_LE(path.size(), TokenInteractionController::maxPathPoints);
}

TEST(TokenGesturesTest, TheMoveRulerTakesFiftyTurnsAndCountsCellToCell) {
  HandTable t(handScene({handToken("a", {105, 105})}));
  t.select({"a"});
  TokenInteractionController& hand = t.hand();
  EXPECT_FALSE(hand.addTurn()) << "no gesture";
  hand.press(HandTable::at({105, 105}), "a");
  EXPECT_FALSE(hand.addTurn()) << "not dragging yet";
  // Set before the drag starts; the ruler sent with the later previews then reports itself as
  // snapped.
  hand.setCellToCell(true);
  hand.update(HandTable::at({170, 100}, true));
  EXPECT_TRUE(hand.addTurn());
  hand.update(HandTable::at({180, 110}, true));
  // The pointer at (180, 110) is still in the cell of the first turn at (170, 100). The call
  // returns true because the key was used, not because a turn was added.
  EXPECT_TRUE(hand.addTurn());
  EXPECT_EQ(hand.gesture()->turns.size(), 1u) << "still in the cell of the last turn";
  ASSERT_TRUE(t.drags.sent.back().ruler);
  EXPECT_TRUE(t.drags.sent.back().ruler->ruler.snapped());
  EXPECT_EQ(t.drags.sent.back().ruler->tokenId, "a");
  // Walks cell by cell, nine to a row. The first point falls in the cell that already has a turn,
  // but the other 59 are new, so the limit of 50 is passed during the loop. Calls beyond the limit
  // still return true and add nothing.
  for (int i = 1; i <= 60; ++i) {
    hand.update(HandTable::at({105 + 70.0 * (i % 9), 105 + 70.0 * (i / 9)}, true));
    EXPECT_TRUE(hand.addTurn());
  }
  EXPECT_EQ(hand.gesture()->turns.size(), TokenInteractionController::maxTurns);
  EXPECT_TRUE(hand.removeTurn());
  EXPECT_EQ(hand.gesture()->turns.size(), 49u);
  hand.cancel();
  EXPECT_TRUE(t.commits.empty()) << "a cancelled drag commits nothing";
  EXPECT_THAT(t.drags.sent.back().tokens, IsEmpty());
}

TEST(TokenGesturesTest, DrawingsLandByThePointerAloneAndByTheAnchorsSnappedOffsetWithTokens) {
  const tabletop::Drawing line("d1", tabletop::DrawingKind::line, {{400, 400}, {500, 400}}, 0xFF000000, 2, "gm",
                               tabletop::DrawingVisibility::everyone);
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    std::string pressed;
    WorldPoint from;
    std::size_t tokenCommits;
    WorldPoint landed;
  };
  // The pointer travels (37, 13). Alone, the drawing lands by exactly that, unsnapped: (400, 400)
  // becomes (437, 413). With the token, a goes to (142, 118) and snaps to (175, 105), so the
  // drawing takes the token's offset of (70, 0) and lands at (470, 400).
  const Case cases[] = {
      {"drawings only", {"d1"}, "d1", {450, 400}, 0, {437, 413}},
      {"with a token", {"a", "d1"}, "a", {105, 105}, 1, {470, 400}},
  };
  for (const Case& c : cases) {
    HandTable t(handScene({handToken("a", {105, 105})}).copyWith({.drawings = tabletop::DrawingList({line})}));
    t.select(c.selected);
    t.hand().press(HandTable::at(c.from), c.pressed);
    t.hand().update(HandTable::at(c.from + tabletop::WorldOffset(37, 13)));
    DrawingLayer* layer = t.game.tabletopWorld().bridge()->drawingLayer();
    // The same in both cases: while dragging, the drawing follows the raw pointer offset even when
    // a token will decide where it lands.
    EXPECT_EQ(layer->offsets().at("d1"), tabletop::WorldOffset(37, 13)) << c.what << ": follows the pointer";
    ASSERT_TRUE(t.hand().end(HandTable::at(c.from + tabletop::WorldOffset(37, 13)))) << c.what;
    EXPECT_THAT(layer->offsets(), IsEmpty());
    EXPECT_EQ(t.commits.size(), c.tokenCommits) << c.what;
    EXPECT_THAT(t.drawingEdits, ElementsAre(::testing::StartsWith("DrawingUpdate"))) << c.what;
    EXPECT_EQ(t.store->value()->drawings()->front().points().front(), c.landed) << c.what;
  }
}

TEST(TokenGesturesTest, ARemoteEditDuringADragSurvivesAndASceneSwitchFreezesTheGesture) {
  HandTable t(handScene({handToken("a", {105, 105}), handToken("b", {245, 105})}));
  t.select({"a", "b"});
  t.hand().press(HandTable::at({105, 105}), "a");
  t.hand().update(HandTable::at({175, 105}));
  // Changes both dragged tokens in mid-gesture: a gets new hit points and b disappears. The commit
  // has to be built on the store's current tokens; built on the copies taken at the press, it
  // would undo the hit points and bring b back.
  t.store->update([](const SceneModel& s) {
    return s.withToken(s.tokens().find("a")->copyWith({.currentHp = 3})).withoutToken("b");
  });
  ASSERT_TRUE(t.hand().end(HandTable::at({175, 105})));
  ASSERT_EQ(t.commits.size(), 1u);
  ASSERT_EQ(t.commits[0].changes().size(), 1u) << "the removed token is skipped";
  EXPECT_EQ(*t.commits[0].changes()[0].after(),
            handToken("a", {175, 105}, {.currentHp = 3})) << "their hit points and my move";

  t.select({"a"});
  t.hand().press(HandTable::at({175, 105}), "a");
  t.hand().update(HandTable::at({245, 105}));
  // The new scene also has a token "a", so a gesture matched by token id alone would go on and
  // move the wrong one. The scene id is what tells them apart.
  t.store->set(handScene({handToken("a", {175, 105})}, {}, "s2"));
  t.hand().update(HandTable::at({315, 105}));
  EXPECT_EQ(t.component("a")->shown().position(), WorldPoint(175, 105)) << "the new scene's component";
  EXPECT_TRUE(t.hand().end(HandTable::at({315, 105})));
  EXPECT_EQ(t.commits.size(), 1u) << "nothing lands on the new scene";
  // The closing message has to name the scene the drag began in, or tables still showing it would
  // keep the preview.
  EXPECT_EQ(t.drags.sent.back().sceneId, "s1");
  EXPECT_THAT(t.drags.sent.back().tokens, IsEmpty()) << "the old scene's preview still ends";
}

TEST(TokenGesturesTest, APlayersRoofFadesWhileTheirTokenIsDraggedUnderIt) {
  // The roof is 3 by 3 cells around (455, 105), so it covers 350 to 560 and the token starts well
  // outside it.
  HandTable t(handScene({handToken("mine", {105, 105}, {.ownerIds = {"u1"}}),
                         handToken("roof", {455, 105}, {.width = 3, .height = 3, .layer = SceneLayer::overhead})}),
              false);
  const TokenModel roof = *t.store->value()->tokens().find("roof");
  EXPECT_EQ(t.game.roofOpacity(roof), 1.0);
  t.select({"mine"});
  t.hand().press(HandTable::at({105, 105}), "mine");
  // Nothing is committed here and the store still has the token at (105, 105), so the fading
  // depends on the shown pose. That is also why cancel alone brings the opacity back to 1.
  t.hand().update(HandTable::at({455, 105}));
  EXPECT_LT(t.game.roofOpacity(roof), 1.0) << "the token at its live pose stands under the roof";
  t.hand().cancel();
  EXPECT_EQ(t.game.roofOpacity(roof), 1.0);
}

TEST(TokenStepsTest, HeldArrowsStepAtOnceThenRepeatUntilAWallRefusesAndTheTokenShakes) {
  using namespace std::chrono_literals;
  // The token starts two cells before the last one in front of the wall: 35, 105, 175. A third
  // step to 245 would cross x = 200.
  HandTable t(handScene({handToken("a", {35, 105}, {.ownerIds = {"u1"}})}, handWall()), false);
  t.select({"a"});
  EXPECT_EQ(t.key(Qt::Key_Right), KeyResult::handled);
  EXPECT_EQ(t.positionOf("a"), WorldPoint(105, 105));
  // The first repeat comes within 300 ms of the key press and the next attempt within another 150
  // ms. The key is held throughout, so the repeat is ended by the refusal and not by a release.
  t.clock->advance(300ms);
  EXPECT_EQ(t.positionOf("a"), WorldPoint(175, 105));
  t.clock->advance(150ms);
  EXPECT_EQ(t.positionOf("a"), WorldPoint(175, 105)) << "the wall refuses the third step";
  EXPECT_GT(t.component("a")->shake(), 0);
  EXPECT_FALSE(t.game.selectTool().steps().isRepeating());
  // Only the two steps that moved are committed; the refused one leaves no commit. Each step has
  // its own path from the cell it left to the one it reached.
  ASSERT_EQ(t.commits.size(), 2u);
  EXPECT_TRUE(t.commits[1].step());
  EXPECT_EQ(t.commits[1].kind(), TokenCommitKind::move);
  EXPECT_THAT(t.commits[1].paths().at("a"), ElementsAre(WorldPoint(105, 105), WorldPoint(175, 105)));
  t.key(Qt::Key_Right, false);

  // A single frame of 0.1 is enough to run the shake out, which gives the reduced-motion check
  // below a start from 0.
  t.game.frame(0.1, [] {});
  EXPECT_EQ(t.component("a")->shake(), 0);
  t.game.setReducedMotion(true);
  EXPECT_EQ(t.hand().stepSelection(1, 0), StepOutcome::blocked);
  EXPECT_EQ(t.component("a")->shake(), 0) << "no shake under reduced motion";
}

TEST(TokenStepsTest, StepsSnapFirstAndOnlyTokensOffTheMapAndOverheadLayersMeetWalls) {
  struct Case {
    const char* what;
    bool gm;
    bool wallsBlockGm;
    SceneLayer layer;
    WorldPoint from;
    StepOutcome outcome;
    WorldPoint to;
  };
  // In the first row 120 snaps to the cell centre 105 and one cell more gives 175. From 175 the
  // next cell is 245, beyond the wall at 200, so the other rows depend only on whether walls apply
  // to this user and layer.
  const Case cases[] = {
      {"half a cell off the grid", false, false, SceneLayer::token, {120, 105}, StepOutcome::moved, {175, 105}},
      {"into a wall", false, false, SceneLayer::token, {175, 105}, StepOutcome::blocked, {175, 105}},
      {"a prop on the map", false, false, SceneLayer::map, {175, 105}, StepOutcome::moved, {245, 105}},
      {"the GM", true, false, SceneLayer::token, {175, 105}, StepOutcome::moved, {245, 105}},
      {"the GM with walls on", true, true, SceneLayer::token, {175, 105}, StepOutcome::blocked, {175, 105}},
  };
  for (const Case& c : cases) {
    HandTable t(handScene({handToken("a", c.from, {.layer = c.layer, .ownerIds = {"u1"}}), handToken("b", {35, 35})},
                          handWall()),
                c.gm);
    t.game.wallsBlockGm.set(c.wallsBlockGm);
    // For the GM, b is stepped along with a. Its own way from 35 to 105 is clear, yet the row with
    // walls on still expects blocked, since a cannot move.
    t.select({"a", "b"});
    if (!c.gm) t.select({"a"});
    EXPECT_EQ(t.hand().stepSelection(1, 0), c.outcome) << c.what;
    EXPECT_EQ(t.positionOf("a"), c.to) << c.what;
    if (c.outcome == StepOutcome::moved) {
      // The GM's step carries a path here even with the walls off for the GM, unlike a drag, which
      // records one only when walls stop it. Map layer tokens have none.
      EXPECT_EQ(t.commits.at(0).paths().contains("a"), c.layer == SceneLayer::token) << c.what;
    }
  }
}

TEST(TokenStepsTest, NothingStepsDuringADragAndTheCameraKeepsSteppedTokensInView) {
  HandTable t(handScene({handToken("a", {735, 105})}));
  t.select({"a"});
  t.hand().press(HandTable::at({735, 105}), "a");
  // The press has not moved yet, so this is the state before any drag; a step now would change the
  // token under the gesture's stored start.
  EXPECT_EQ(t.hand().stepSelection(1, 0), StepOutcome::none) << "a pending press counts as a gesture";
  t.hand().cancel();
  EXPECT_EQ(t.hand().stepSelection(0, 0), StepOutcome::none);
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Right, false);
  EXPECT_EQ(t.positionOf("a"), WorldPoint(805, 105));
  const tabletop::ScreenPoint seen = t.game.tabletopCamera().state().worldToScreen({805, 105});
  // The step to 805 leaves the 800 wide view. The camera pans until the token is 80 units inside
  // the right edge, at 720. Vertically 105 is already within the margin of 60, so y does not
  // change.
  EXPECT_NEAR(seen.x(), 720, 1e-9) << "10 % of the view inside its right edge";
  EXPECT_NEAR(seen.y(), 105, 1e-9);
}

}  // namespace
}  // namespace app
