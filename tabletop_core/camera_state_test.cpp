#include "tabletop_core/camera_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "tabletop_core/tabletop_coordinates.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using testing_support::throwsArgumentError;

const ScreenSize view(1000, 800);

CameraState camera(WorldPoint position = WorldPoint::origin, double zoom = 1) { return {position, zoom, view}; }

void expectNear(ScreenPoint actual, ScreenPoint expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << actual;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << actual;
}

TEST(ZoomLimits, ValidatesAndClamps) {
  EXPECT_EQ(ZoomLimits::standard, ZoomLimits(0.1, 8));
  EXPECT_EQ(ZoomLimits::standard.toString(), "ZoomLimits(0.1, 8.0)");
  EXPECT_EQ(ZoomLimits::standard.clamp(100), 8);
  EXPECT_EQ(ZoomLimits::standard.clamp(0.01), 0.1);
  EXPECT_EQ(ZoomLimits(2, 2).clamp(1), 2);
  EXPECT_THAT([] { ZoomLimits(0, 1); }, throwsArgumentError("Invalid zoom limits: min 0.0, max 1.0"));
  EXPECT_THAT([] { ZoomLimits(2, 1); }, throwsArgumentError("Invalid zoom limits: min 2.0, max 1.0"));
  EXPECT_THAT([] { ZoomLimits(nan, 1); }, throwsArgumentError("Invalid zoom limits: min NaN, max 1.0"));
}

TEST(CameraState, ChecksPositionThenZoom) {
  EXPECT_THAT(
      [] {
        CameraState({inf, 0}, 100, view);
      },
      throwsArgumentError("position", "must be finite", "WorldPoint(Infinity, 0.0)"));
  EXPECT_THAT(
      [] {
        CameraState({0, 0}, 8.5, view);
      },
      throwsArgumentError("zoom", "outside ZoomLimits(0.1, 8.0)", "8.5"));
  EXPECT_THAT(
      [] {
        CameraState({0, 0}, nan, view);
      },
      throwsArgumentError("zoom", "outside ZoomLimits(0.1, 8.0)", "NaN"));
  EXPECT_THAT(
      [] {
        CameraState({0, 0}, 0.05, view, ZoomLimits(0.1, 1));
      },
      throwsArgumentError("zoom", "outside ZoomLimits(0.1, 1.0)"));
  EXPECT_EQ(CameraState(WorldPoint::origin, 1, ScreenSize::zero).toString(),
            "CameraState(position: WorldPoint(0.0, 0.0), zoom: 1.0, viewportSize: ScreenSize(0.0, 0.0), "
            "zoomLimits: ZoomLimits(0.1, 8.0))");
}

TEST(CameraState, ConvertsBetweenWorldAndScreen) {
  const CameraState c = camera({100, 50}, 2);
  EXPECT_EQ(c.worldToScreen({100, 50}), ScreenPoint(500, 400));
  EXPECT_EQ(c.worldToScreen({110, 40}), ScreenPoint(520, 380));
  EXPECT_EQ(c.screenToWorld({520, 380}), WorldPoint(110, 40));
  const WorldPoint back = c.screenToWorld(c.worldToScreen({12.345, -67.89}));
  EXPECT_NEAR(back.x(), 12.345, 1e-9);
  EXPECT_NEAR(back.y(), -67.89, 1e-9);
}

TEST(CameraState, ShowsVisibleBoundsAlsoBesidePanels) {
  EXPECT_EQ(camera({100, 50}, 2).visibleWorldBounds(), WorldRect::fromLTRB(-150, -150, 350, 250));
  EXPECT_EQ(camera().visibleWorldBoundsIn(ViewInsets(200, 0, 0, 100)), WorldRect::fromLTRB(-300, -400, 500, 300));
  const CameraState empty(WorldPoint(7, 8), 1, ScreenSize::zero);
  EXPECT_EQ(empty.visibleWorldBounds(), WorldRect::fromLTRB(7, 8, 7, 8));
  EXPECT_EQ(empty.withViewportSize(view), camera({7, 8}));
}

TEST(CameraState, PansWithTheDrag) { EXPECT_EQ(camera({0, 0}, 2).panBy({100, -50}), camera({-50, 25}, 2)); }

TEST(CameraState, ZoomsWithinTheLimits) {
  EXPECT_EQ(camera().zoomTo(100).zoom(), 8);
  EXPECT_EQ(camera().zoomTo(0).zoom(), 0.1);
  EXPECT_EQ(camera().zoomTo(inf).zoom(), 8);
  EXPECT_EQ(camera({5, 5}, 1).zoomTo(2), camera({5, 5}, 2));  // about the centre
  EXPECT_EQ(camera({5, 5}, 3).zoomTo(3), camera({5, 5}, 3));
  EXPECT_EQ(camera({5, 5}, 8).zoomTo(20, ScreenPoint(0, 0)), camera({5, 5}, 8));
  EXPECT_THAT([] { camera().zoomTo(nan); }, throwsArgumentError("newZoom", "must not be NaN"));
}

TEST(CameraState, ZoomKeepsTheWorldPointUnderTheAnchor) {
  const CameraState before = camera({30, -20}, 1);
  const ScreenPoint anchor(800, 100);
  const WorldPoint under = before.screenToWorld(anchor);
  const CameraState after = before.zoomAt(anchor, 2);
  EXPECT_EQ(after.zoom(), 2);
  expectNear(after.worldToScreen(under), anchor);
  EXPECT_EQ(camera({1, 1}, 8).zoomAt(anchor, 2), camera({1, 1}, 8));
  for (double factor : {0.0, -1.0, inf, nan}) {
    EXPECT_THAT([&] { before.zoomAt(anchor, factor); }, throwsArgumentError("factor", "must be finite and > 0"));
  }
}

TEST(CameraState, CentresInTheUncoveredArea) {
  const CameraState centred = camera({0, 0}, 2).centerOn({100, 100}, ViewInsets(300, 0, 0, 0));
  EXPECT_EQ(centred.worldToScreen({100, 100}), ScreenPoint(650, 400));  // 150 right of the view's centre
  EXPECT_EQ(camera().centerOn({100, 100}), camera({100, 100}));
}

TEST(CameraState, FitsBoundsIntoTheFreeView) {
  const CameraState c(WorldPoint::origin, 3, ScreenSize(1048, 548));
  const CameraState fitted = c.fitBounds(WorldRect::fromLTWH(0, 0, 1000, 500), ViewInsets(), 24);
  EXPECT_EQ(fitted, CameraState(WorldPoint(500, 250), 1, ScreenSize(1048, 548)));
  // Beside a panel, the rectangle is fitted and centred in what the panel leaves.
  const CameraState beside = CameraState(WorldPoint::origin, 1, ScreenSize(1348, 548))
                                 .fitBounds(WorldRect::fromLTWH(0, 0, 1000, 500), ViewInsets(300, 0, 0, 0), 24);
  EXPECT_EQ(beside.zoom(), 1);
  EXPECT_EQ(beside.worldToScreen({500, 250}), ScreenPoint(824, 274));
  // Too much padding, or a zero-width rectangle: only centred.
  EXPECT_EQ(c.fitBounds(WorldRect::fromLTWH(0, 0, 1000, 500), ViewInsets(), 600).zoom(), 3);
  EXPECT_EQ(c.fitBounds(WorldRect::fromLTWH(10, 0, 0, 500), ViewInsets(), 24),
            CameraState({10, 250}, 3, c.viewportSize()));
  EXPECT_EQ(c.fitBounds(WorldRect::fromLTWH(0, 0, 1, 1), ViewInsets(), 0).zoom(), 8);
  EXPECT_THAT([&] { c.fitBounds(WorldRect::fromLTWH(0, 0, 1, 1), ViewInsets(), -1); },
              throwsArgumentError("padding", "must be finite and >= 0", "-1.0"));
}

TEST(CameraState, ConstrainsThePositionIntoARect) {
  const auto rect = WorldRect::fromLTRB(0, 0, 100, 100);
  EXPECT_EQ(camera({50, 50}).constrainedTo(rect), camera({50, 50}));
  EXPECT_EQ(camera({-50, 150}).constrainedTo(rect), camera({0, 100}));
}

TEST(CameraState, PansToKeepAPointTenPercentInside) {
  const CameraState c = camera();  // the view spans world x −500..500, y −400..400
  EXPECT_EQ(c.panToKeep({0, 0}), ScreenOffset::zero);
  EXPECT_EQ(c.panToKeep({-550, 0}), ScreenOffset(150, 0));
  EXPECT_EQ(c.panToKeep({500, 400}), ScreenOffset(-100, -80));
  const CameraState kept = c.panBy(c.panToKeep({-550, 0}));
  EXPECT_EQ(kept.worldToScreen({-550, 0}).x(), 100);
}

TEST(CameraState, PointsTowardOffScreenPoints) {
  const CameraState c = camera();
  EXPECT_EQ(c.towardEdge({100, -50}), c.worldToScreen({100, -50}));
  EXPECT_EQ(c.towardEdge({10000, 0}), ScreenPoint(972, 400));
  expectNear(c.towardEdge({10000, 1000}), ScreenPoint(972, 400 + 472 * 0.1));
  expectNear(c.towardEdge({0, -5000}), ScreenPoint(500, 28));
  EXPECT_EQ(c.towardEdge({-10000, 0}, ViewInsets(300, 0, 0, 0)), ScreenPoint(328, 400));
  EXPECT_EQ(c.towardEdge(c.position()), ScreenPoint(500, 400));
}

TEST(TabletopCoordinates, FindsTheCellUnderAScreenPoint) {
  const TabletopCoordinates coordinates(camera({0, 0}, 2), GridConfiguration());
  EXPECT_EQ(coordinates.screenToWorld({640, 400}), WorldPoint(70, 0));
  EXPECT_EQ(coordinates.screenToGrid({640, 400}), GridCell(1, 0));
  EXPECT_EQ(coordinates.screenToGrid({499, 399}), GridCell(-1, -1));
}

}  // namespace
}  // namespace tabletop
