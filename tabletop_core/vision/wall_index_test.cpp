#include "tabletop_core/vision/wall_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {

struct WallIndexTestAccess {
  static void setStamp(WallIndex& index, std::int64_t stamp) { index._stamp = stamp; }
  static std::int64_t stamp(const WallIndex& index) { return index._stamp; }
};

namespace {

using testing_support::throwsArgumentError;
using Bucket = WallIndex::Bucket;

Wall indexWall(const std::string& id, WorldPoint a, WorldPoint b) { return Wall(id, a, b); }

std::vector<std::string> foundIds(const std::vector<const Wall*>& walls) {
  std::vector<std::string> result;
  for (const Wall* w : walls) result.push_back(w->id());
  return result;
}

std::vector<std::string> walked(WallIndex& index, WorldPoint a, WorldPoint b) {
  std::vector<std::string> result;
  index.walk(a, b, [&](const Wall& w) {
    result.push_back(w.id());
    return true;
  });
  return result;
}

TEST(WallIndex, EmptyListAnswersNothing) {
  WallIndex index({}, 280);
  EXPECT_EQ(index.extent(), std::nullopt);
  EXPECT_TRUE(index.query(WorldRect::fromLTRB(-1e6, -1e6, 1e6, 1e6)).empty());
  EXPECT_TRUE(index.crossingsIn(WorldRect::fromLTRB(-1e6, -1e6, 1e6, 1e6)).empty());
  EXPECT_TRUE(walked(index, {0, 0}, {1000, 1000}).empty());
}

TEST(WallIndex, RefusesBadBucketSizes) {
  for (double size : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THAT([&] { WallIndex({}, size); }, throwsArgumentError("bucketSize", "must be > 0")) << size;
  }
}

TEST(WallIndex, BucketsFloorTheirCoordinates) {
  const WallIndex index({}, 280);
  EXPECT_EQ(index.bucketOf(280), 1);
  EXPECT_EQ(index.bucketOf(279.999), 0);
  EXPECT_EQ(index.bucketOf(0), 0);
  EXPECT_EQ(index.bucketOf(-0.5), -1);
  EXPECT_EQ(index.bucketOf(-280), -1);
  EXPECT_EQ(index.bucketOf(1e300), WallIndex::bucketRange - 1);
  EXPECT_EQ(index.bucketOf(-1e300), -WallIndex::bucketRange);
  EXPECT_NE(WallIndex::bucketKey({-3, 5}), WallIndex::bucketKey({5, -3}));
}

TEST(WallIndex, SegmentThroughACornerVisitsBothSidesFirst) {
  const WallIndex index({}, 280);
  EXPECT_EQ(index.bucketsAlong({10, 10}, {550, 550}), (std::vector<Bucket>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(index.bucketsAlong({550, 10}, {10, 10}), (std::vector<Bucket>{{1, 0}, {0, 0}}));
  EXPECT_EQ(index.bucketsAlong({10, 10}, {20, 600}), (std::vector<Bucket>{{0, 0}, {0, 1}, {0, 2}}));
  EXPECT_EQ(index.bucketsAlong({5, 5}, {5, 5}), (std::vector<Bucket>{{0, 0}}));
}

TEST(WallIndex, FindsProperCrossingsOnly) {
  const std::vector<Wall> x{indexWall("a", {0, 0}, {100, 100}), indexWall("b", {0, 100}, {100, 0})};
  const WallIndex cross(x, 280);
  EXPECT_EQ(cross.crossings(), (std::vector<WorldPoint>{{50, 50}}));
  EXPECT_EQ(cross.crossingsIn(WorldRect::fromLTRB(50, 50, 60, 60)), (std::vector<WorldPoint>{{50, 50}}));
  EXPECT_TRUE(cross.crossingsIn(WorldRect::fromLTRB(50.000001, 0, 100, 100)).empty());
  EXPECT_TRUE(cross.crossingsIn(WorldRect::fromLTRB(0, 0, 49.999999, 100)).empty());

  const WallIndex ell(std::vector<Wall>{indexWall("a", {0, 0}, {100, 0}), indexWall("b", {100, 0}, {100, 100})}, 280);
  EXPECT_TRUE(ell.crossings().empty());
  const WallIndex tee(std::vector<Wall>{indexWall("a", {0, 0}, {100, 0}), indexWall("b", {50, 0}, {50, 100})}, 280);
  EXPECT_TRUE(tee.crossings().empty());
  const WallIndex parallel(std::vector<Wall>{indexWall("a", {0, 0}, {100, 0}), indexWall("b", {0, 0}, {50, 0})}, 280);
  EXPECT_TRUE(parallel.crossings().empty());
}

TEST(WallIndex, ReportsAPointWhereThreeWallsCrossOnce) {
  const WallIndex index(
      std::vector<Wall>{indexWall("a", {0, 0}, {100, 100}), indexWall("b", {0, 100}, {100, 0}), indexWall("c", {50, 0}, {50, 100})},
      280);
  EXPECT_EQ(index.crossings().size(), 3u);
  EXPECT_EQ(index.crossingsIn(WorldRect::fromLTRB(0, 0, 100, 100)), (std::vector<WorldPoint>{{50, 50}}));
}

TEST(WallIndex, CrossingsAcrossBucketsAreFoundOnce) {
  // Both walls span buckets 0 and 1 in x; the pair is intersected once and stored where the point lies.
  const WallIndex index(std::vector<Wall>{indexWall("a", {100, 0}, {500, 200}), indexWall("b", {100, 200}, {500, 0})}, 280);
  EXPECT_EQ(index.crossings(), (std::vector<WorldPoint>{{300, 100}}));
  EXPECT_EQ(index.crossingsIn(WorldRect::fromLTRB(290, 0, 310, 200)), (std::vector<WorldPoint>{{300, 100}}));
}

TEST(WallIndex, LongWallsSharingManyBucketsCrossOnce) {
  // Sixteen walls over 16,000 buckets, every other one drawn the other way: each rising wall crosses each
  // falling one exactly once, and walls of one direction are parallel.
  const double length = 280.0 * 16000;
  std::vector<Wall> walls;
  for (int i = 0; i < 16; ++i) {
    const double y = 10 + i * 0.5;
    walls.push_back(i % 2 == 0 ? indexWall(std::to_string(i), {0, y}, {length, y + 100})
                               : indexWall(std::to_string(i), {length, y}, {0, y + 100}));
  }
  const WallIndex index(walls, 280);
  EXPECT_EQ(index.crossings().size(), 64u);
  EXPECT_EQ(index.crossingsIn(*index.extent()).size(), 64u);
}

TEST(WallIndex, QueryHandsOutEachWallOnceInBucketOrder) {
  std::vector<Wall> walls{indexWall("long", {10, 10}, {1000, 10}),     // buckets (0..3, 0)
                          indexWall("right", {600, 300}, {600, 400}),  // bucket (2, 1)
                          indexWall("left", {10, 300}, {10, 400}),     // bucket (0, 1)
                          indexWall("far", {5000, 5000}, {5100, 5000})};
  WallIndex index(walls, 280);
  EXPECT_EQ(index.extent(), WorldRect::fromLTRB(10, 10, 5100, 5000));
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(0, 0, 900, 500))), (std::vector<std::string>{"long", "left", "right"}));
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(0, 0, 900, 500))), (std::vector<std::string>{"long", "left", "right"}));
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(5050, 4990, 6000, 6000))), (std::vector<std::string>{"far"}));
  EXPECT_TRUE(index.query(WorldRect::fromLTRB(-900, -900, -800, -800)).empty());
  // A rectangle around everything, over far more buckets than are stored.
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(-1e9, -1e9, 1e9, 1e9))),
            (std::vector<std::string>{"long", "left", "right", "far"}));
}

TEST(WallIndex, WalkGoesBucketByBucketAndStops) {
  std::vector<Wall> walls{indexWall("third", {900, 0}, {900, 200}), indexWall("first", {100, 0}, {100, 200}),
                          indexWall("second", {500, 0}, {500, 200}), indexWall("span", {100, 50}, {900, 50})};
  WallIndex index(walls, 280);
  EXPECT_EQ(walked(index, {0, 100}, {1000, 100}), (std::vector<std::string>{"first", "span", "second", "third"}));
  EXPECT_EQ(walked(index, {1000, 100}, {0, 100}), (std::vector<std::string>{"third", "span", "second", "first"}));
  std::vector<std::string> seen;
  index.walk({0, 100}, {1000, 100}, [&](const Wall& w) {
    seen.push_back(w.id());
    return w.id() != "span";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "span"}));
  EXPECT_TRUE(walked(index, {0, 2000}, {1000, 2000}).empty());
}

TEST(WallIndex, StampsRestartWithClearedMarks) {
  std::vector<Wall> walls{indexWall("a", {10, 10}, {600, 10}), indexWall("b", {10, 20}, {10, 600})};
  WallIndex index(walls, 280);
  const WorldRect all = WorldRect::fromLTRB(0, 0, 1000, 1000);
  EXPECT_EQ(index.query(all).size(), 2u);  // marks now hold stamp 1
  WallIndexTestAccess::setStamp(index, WallIndex::maxStamp - 1);
  EXPECT_EQ(index.query(all).size(), 2u);
  EXPECT_EQ(WallIndexTestAccess::stamp(index), WallIndex::maxStamp);
  EXPECT_EQ(index.query(all).size(), 2u);
  EXPECT_EQ(WallIndexTestAccess::stamp(index), 1);
  EXPECT_EQ(walked(index, {0, 15}, {1000, 15}).size(), 2u);
}

TEST(WallIndex, RectanglesHoldingTheExtentAllGetTheSameOrder) {
  std::vector<Wall> walls{indexWall("far", {900, 900}, {950, 900}), indexWall("long", {10, 500}, {900, 500}),
                          indexWall("near", {10, 10}, {20, 20})};
  WallIndex index(walls, 280);
  const std::vector<std::string> first = foundIds(index.query(WorldRect::fromLTRB(-1e6, -1e6, 1e6, 1e6)));
  EXPECT_EQ(first, (std::vector<std::string>{"near", "long", "far"}));
  EXPECT_EQ(foundIds(index.query(*index.extent())), first);
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(0, 0, 1000, 1000))), first);
  // A copy hands out its own walls.
  WallIndex copy = index;
  for (const Wall* w : copy.query(*copy.extent())) {
    EXPECT_TRUE(w >= copy.walls().data() && w < copy.walls().data() + 3);
  }
}

TEST(WallIndex, HugeWallsAndWalksStayCheap) {
  std::vector<Wall> walls{indexWall("huge", {-1e12, 50}, {1e12, 50}), indexWall("post", {100, 0}, {100, 100}),
                          indexWall("away", {3e11, 0}, {3e11, 10}), indexWall("tall", {150, -1e12}, {150, 1e12})};
  WallIndex index(walls, 280);
  EXPECT_EQ(index.crossings(), (std::vector<WorldPoint>{{100, 50}, {150, 50}}));
  EXPECT_EQ(foundIds(index.query(WorldRect::fromLTRB(0, 0, 200, 200))), (std::vector<std::string>{"post", "huge", "tall"}));
  EXPECT_EQ(walked(index, {0, 0}, {200, 100}), (std::vector<std::string>{"huge", "tall", "post"}));
  EXPECT_EQ(walked(index, {-1e12, 0}, {1e12, 100}), (std::vector<std::string>{"huge", "post", "away", "tall"}));
  EXPECT_EQ(index.crossingsIn(WorldRect::fromLTRB(-1e13, -1e13, 1e13, 1e13)),
            (std::vector<WorldPoint>{{100, 50}, {150, 50}}));
}

}  // namespace
}  // namespace tabletop
