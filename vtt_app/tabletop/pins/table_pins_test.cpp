/*
 * Checks the hit test and the press, drag and placement logic without any widget of the pin view.
 * The fixture passes world points together with the screen points the camera gives for them, since
 * hits are decided in world units and the click slop in screen pixels. Its host callbacks only
 * record what they are called with, so a test can tell a click, a move and a placement apart by
 * which list grew.
 */
#include "vtt_app/tabletop/pins/table_pins.h"

#include <gtest/gtest.h>

#include <utility>

#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/pins/pin_placement.h"

namespace app {
namespace {

using tabletop::MapPin;
using tabletop::ScreenPoint;
using tabletop::WorldPoint;

// At zoom 1 a world point is its own screen point (the canvas shows world (0, 0) to (400, 300)).
struct PinTable {
  // The canvas is declared before the pins because they take its camera on construction. The
  // callbacks capture this, so a table has to stay where it was built.
  explicit PinTable(bool gm = true, double zoom = 1) : canvas({400, 300}, {200, 150}, zoom), pins(canvas.camera, gm) {
    pins.pins.set({MapPin("b3", {100, 100}, "B3", "Crypt", false), MapPin("b4", {300, 200}, "B4", "Hall", true)});
    pins.onOpen = [this](const std::string& id) { opened.push_back(id); };
    pins.onMove = [this](const std::string& id, WorldPoint to) { moved.emplace_back(id, to); };
    pins.onPlace = [this](const std::string& nodeId, WorldPoint at) { placed.emplace_back(nodeId, at); };
  }
  ScreenPoint screen(WorldPoint point) const { return canvas.camera.state().worldToScreen(point); }
  bool press(WorldPoint at) { return pins.press(at, screen(at)); }
  bool move(WorldPoint at) { return pins.move(at, screen(at)); }

  testing_layers::LayerCanvas canvas;
  TablePins pins;
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, WorldPoint>> moved;
  std::vector<std::pair<std::string, WorldPoint>> placed;
};

TEST(PinPlacementTest, APinAnswersInsideItsDiamondAtTheZoomAndTheNearestCentreWins) {
  const std::vector<MapPin> one{MapPin("a", {100, 100}, "A1", "", true)};
  const struct {
    WorldPoint point;
    double zoom;
    bool hits;
  } cases[] = {
      {{107, 100}, 2, true},      // 14 screen pixels at zoom 2 are 7 world units
      {{107.5, 100}, 2, false},   //
      {{103.5, 103.5}, 2, true},  // on the diamond's edge
      {{104, 104}, 2, false},     // inside the square round it, outside the diamond
      {{128, 100}, 0.5, true},    //
      {{114.1, 100}, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PinPlacement::pinAt(one, c.point, c.zoom).has_value(), c.hits)
        << c.point.toString() << " at zoom " << c.zoom;
  }

  const std::vector<MapPin> overlapping{MapPin("far", {100, 100}, "A1", "", true),
                                        MapPin("near", {108, 100}, "A2", "", true),
                                        MapPin("twin", {108, 100}, "A3", "", true)};
  // All three diamonds hold the point. The centres are 5, 3 and 3 away, so "near" and "twin" tie
  // and list order decides.
  EXPECT_EQ(PinPlacement::pinAt(overlapping, {105, 100}, 1)->id(), "near") << "the nearer centre, the first of equals";
  // Now "far" is 3 away and the other two 5, so list order plays no part.
  EXPECT_EQ(PinPlacement::pinAt(overlapping, {103, 100}, 1)->id(), "far");
  EXPECT_EQ(PinPlacement::pinAt({}, {100, 100}, 1), std::nullopt);
}

TEST(TablePinsTest, APressIsAClickUntilThePointerLeavesFourPixelsAndThenTheDragFollowsIt) {
  const struct {
    WorldPoint to;
    bool drags;
  } cases[] = {{{104, 100}, false}, {{100, 96}, false}, {{104.1, 100}, true}, {{100, 95.9}, true}};
  for (const auto& c : cases) {
    // Each case needs its own table, because a drag once started no longer checks the slop. A
    // distance of exactly 4 pixels is still a click, while 4.1 is a drag.
    PinTable t;
    ASSERT_TRUE(t.press({100, 100}));
    EXPECT_TRUE(t.move(c.to)) << "a pressed pin takes every move";
    EXPECT_EQ(t.pins.dragTo.value().has_value(), c.drags) << c.to.toString();
    EXPECT_TRUE(t.pins.release(c.to));
    EXPECT_EQ(t.opened.size(), c.drags ? 0u : 1u) << c.to.toString();
    EXPECT_EQ(t.moved.size(), c.drags ? 1u : 0u) << c.to.toString();
  }

  // Once started, the drag stays a drag back inside the slop; `shown` moves the pin, `pins` waits.
  PinTable t;
  t.press({100, 100});
  t.move({110, 100});
  t.move({101, 100});
  // The pointer is 1 pixel from where it was pressed, which would count as a click had the drag
  // not already begun at 10 pixels.
  EXPECT_EQ(t.pins.dragTo.value(), std::optional<WorldPoint>(WorldPoint(101, 100)));
  EXPECT_EQ(t.pins.shown()[0], MapPin("b3", {101, 100}, "B3", "Crypt", false));
  EXPECT_EQ(t.pins.pins.value()[0].position(), WorldPoint(100, 100));
}

TEST(TablePinsTest, ADropLandsAtTheReleasePointPlusTheGrabAndStaysThereWhileTheServiceAnswers) {
  PinTable t(true, 2);
  // Grabbed 3 right of and 2 below the centre (well inside the diamond at zoom 2).
  ASSERT_TRUE(t.press({103, 102}));
  t.move({150, 150});
  EXPECT_EQ(t.pins.dragTo.value(), std::optional<WorldPoint>(WorldPoint(147, 148)));
  // Released away from the last move at (150, 150): the pin's final place comes from the release
  // point, not from the last dragTo.
  ASSERT_TRUE(t.pins.release({160, 170}));
  ASSERT_EQ(t.moved.size(), 1u);
  EXPECT_EQ(t.moved[0], (std::pair<std::string, WorldPoint>("b3", {157, 168}))) << "not the grabbed point";
  // The fixture's onMove only records, so the new position in the list was written by release
  // itself.
  EXPECT_EQ(t.pins.pins.value()[0], MapPin("b3", {157, 168}, "B3", "Crypt", false));
  EXPECT_EQ(t.pins.pins.value()[1].position(), WorldPoint(300, 200));
  EXPECT_EQ(t.pins.dragTo.value(), std::nullopt);
  // With the press and dragTo cleared, shown has nothing to replace and returns the plain list.
  EXPECT_EQ(t.pins.shown(), t.pins.pins.value());
  EXPECT_FALSE(t.pins.release({160, 170})) << "the press is over";
  EXPECT_TRUE(t.opened.empty());
}

TEST(TablePinsTest, APlayerHoversPinsButNeitherPressesNorRightClicksThem) {
  PinTable t(false);
  EXPECT_EQ(t.pins.hover({100, 100}, false), std::nullopt) << "players keep the tool's cursor";
  EXPECT_EQ(t.pins.hovered.value(), std::optional<std::string>("b3"));
  EXPECT_FALSE(t.press({100, 100}));
  // A refused press stores nothing, so the move and the release that follow are not taken either
  // and stay free for the tool.
  EXPECT_FALSE(t.move({150, 100}));
  EXPECT_FALSE(t.pins.release({150, 100}));
  EXPECT_FALSE(t.pins.secondary({100, 100}, t.screen({100, 100})));
  EXPECT_EQ(t.pins.menu.value(), std::nullopt);
  EXPECT_TRUE(t.opened.empty());

  PinTable gm;
  EXPECT_EQ(gm.pins.hover({100, 100}, false), std::optional(Qt::PointingHandCursor));
  // The call before this one set the hovered id to b3; a token at the same point has to clear it,
  // not merely leave it alone.
  EXPECT_EQ(gm.pins.hover({100, 100}, true), std::nullopt);
  EXPECT_EQ(gm.pins.hovered.value(), std::nullopt) << "a token claims the pointer";
  EXPECT_FALSE(gm.pins.secondary({200, 100}, gm.screen({200, 100})));
  // The screen point is deliberately unrelated to the world point, which shows that it passes into
  // the request unchanged.
  EXPECT_TRUE(gm.pins.secondary({300, 200}, {12, 34}));
  EXPECT_EQ(gm.pins.menu.value(),
            std::optional(PinMenuRequest{{12, 34}, MapPin("b4", {300, 200}, "B4", "Hall", true)}));
}

TEST(TablePinsTest, AnArmedPlacementWinsThePressAndEscCancelsItWithoutPlacing) {
  PinTable t;
  EXPECT_FALSE(t.pins.drop({10, 10})) << "nothing armed";
  // Hovers b3 first, so that the empty hovered id checked below is the result of arming and not
  // just the starting state.
  t.pins.hover({100, 100}, false);
  t.pins.arm("node-7", "C1");
  EXPECT_EQ(t.pins.hover({100, 100}, false), std::optional(Qt::CrossCursor));
  EXPECT_EQ(t.pins.hovered.value(), std::nullopt) << "no pin reacts while armed";
  EXPECT_TRUE(t.pins.escape());
  EXPECT_EQ(t.pins.armed.value(), std::nullopt);
  EXPECT_TRUE(t.placed.empty());
  EXPECT_FALSE(t.pins.escape()) << "nothing left to cancel";

  t.pins.arm("node-7", "C1");
  // This is the centre of b3. drop does not look at the pins at all, so the select tool must call
  // it before press for the placement to win.
  EXPECT_TRUE(t.pins.drop({100, 100})) << "even over a pin";
  EXPECT_EQ(t.placed, (std::vector<std::pair<std::string, WorldPoint>>{{"node-7", {100, 100}}}));
  EXPECT_EQ(t.pins.armed.value(), std::nullopt);

  // Esc drops a press and its drag; the release then is nobody's.
  t.press({100, 100});
  t.move({150, 150});
  EXPECT_TRUE(t.pins.escape());
  EXPECT_EQ(t.pins.dragTo.value(), std::nullopt);
  EXPECT_FALSE(t.pins.release({150, 150}));
  EXPECT_TRUE(t.moved.empty());
  EXPECT_TRUE(t.opened.empty());

  // Switching the tool off forgets both.
  t.pins.arm("node-8", "");
  t.press({300, 200});
  // press does not check for an armed placement, so both are pending here. Esc would need two
  // calls to clear them; stop does it in one.
  t.pins.stop();
  EXPECT_EQ(t.pins.armed.value(), std::nullopt);
  EXPECT_FALSE(t.pins.release({300, 200}));
}

TEST(TablePinsTest, DisposedPinsCallNoHost) {
  PinTable t;
  t.press({100, 100});
  t.pins.dispose();
  EXPECT_FALSE(t.pins.release({100, 100}));
  t.pins.arm("node-7", "C1");
  // Arming still works after dispose, and drop still takes the press and disarms, but the emptied
  // callback is skipped.
  EXPECT_TRUE(t.pins.drop({5, 5}));
  EXPECT_TRUE(t.placed.empty());
}

}  // namespace
}  // namespace app
