#include "tabletop_core/ruler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using ::testing::ElementsAre;
using testing_support::throwsArgumentError;

const GridConfiguration grid;
const GridConfiguration alternating({.diagonalRule = DiagonalRule::alternating});
const GridConfiguration gridless({.type = GridType::none});

TEST(Ruler, StartsAtOnePointAndRefusesNoStart) {
  const Ruler ruler({3, 4});
  EXPECT_THAT(ruler.waypoints(), ElementsAre(WorldPoint(3, 4)));
  EXPECT_EQ(ruler.end(), WorldPoint(3, 4));
  EXPECT_FALSE(ruler.snapped());
  EXPECT_THAT([] { Ruler::through({}, {0, 0}, false); }, throwsArgumentError("waypoints", "has no start", "[]"));
  EXPECT_EQ(Ruler::through({{0, 0}, {70, 0}}, {70, 70}, true).toString(),
            "Ruler([WorldPoint(0.0, 0.0), WorldPoint(70.0, 0.0)] → WorldPoint(70.0, 70.0), snapped)");
  EXPECT_EQ(ruler.toString(), "Ruler([WorldPoint(3.0, 4.0)] → WorldPoint(3.0, 4.0))");
}

TEST(Ruler, EditsReturnTheSameRulerWhenNothingChanges) {
  const Ruler ruler = Ruler({0, 0}).moveTo({100, 0});
  const Ruler turned = ruler.addWaypoint(grid);
  EXPECT_THAT(turned.waypoints(), ElementsAre(WorldPoint(0, 0), WorldPoint(100, 0)));
  EXPECT_TRUE(turned.addWaypoint(grid).isSameAs(turned));
  const Ruler start({1, 1});
  EXPECT_TRUE(start.removeWaypoint().isSameAs(start));
  EXPECT_TRUE(turned.withSnapped(false).isSameAs(turned));
  EXPECT_FALSE(turned.withSnapped(true).isSameAs(turned));
  EXPECT_EQ(turned.removeWaypoint(), Ruler::through({{0, 0}}, {100, 0}, false));
}

TEST(Ruler, SnappedRulersAddATurnOnlyInANewCell) {
  const Ruler snapped = Ruler({10, 10}, true).moveTo({80, 10});
  const Ruler turned = snapped.addWaypoint(grid);
  EXPECT_THAT(turned.waypoints(), ElementsAre(WorldPoint(10, 10), WorldPoint(80, 10)));  // the raw end
  const Ruler sameCell = turned.moveTo({130, 60});                                       // in the turn's cell
  EXPECT_TRUE(sameCell.addWaypoint(grid).isSameAs(sameCell));
  EXPECT_EQ(turned.moveTo({150, 60}).addWaypoint(grid).waypoints().size(), 3u);
  EXPECT_THAT(turned.points(grid), ElementsAre(WorldPoint(35, 35), WorldPoint(105, 35), WorldPoint(105, 35)));
  EXPECT_THAT(turned.points(gridless), ElementsAre(WorldPoint(10, 10), WorldPoint(80, 10), WorldPoint(80, 10)));
}

TEST(Ruler, MeasuresStraightLegsUnsnapped) {
  EXPECT_THAT(Ruler({0, 0}).moveTo({35, 0}).labels(grid), ElementsAre("2.5 ft"));
  const Ruler zero({5, 5});
  EXPECT_THAT(zero.totals(grid), ElementsAre(0.0));
  EXPECT_THAT(zero.labels(grid), ElementsAre("0.0 ft"));
  const Ruler bent = Ruler::through({{0, 0}, {210, 0}}, {210, 280}, false);
  EXPECT_THAT(bent.totals(grid), ElementsAre(15.0, 35.0));
  EXPECT_THAT(bent.labels(grid), ElementsAre("15.0 ft", "35.0 ft"));
  EXPECT_THAT(Ruler({0, 0}).moveTo({31.5, 0}).labels(grid), ElementsAre("2.3 ft"));  // 2.25 rounds up
  // Snapping is ignored on a gridless scene.
  EXPECT_THAT(Ruler({0, 0}, true).moveTo({35, 0}).labels(gridless), ElementsAre("2.5 ft"));
}

TEST(Ruler, MeasuresCellsWhenSnappedAndCountsSquares) {
  EXPECT_THAT(Ruler({5, 5}, true).labels(grid), ElementsAre("0 ft (0 squares)"));
  EXPECT_THAT(Ruler({5, 5}, true).moveTo({75, 5}).labels(grid), ElementsAre("5 ft (1 square)"));
  EXPECT_THAT(Ruler({5, 5}, true).moveTo({215, 5}).labels(grid), ElementsAre("15 ft (3 squares)"));
  // Alternating diagonals keep counting across the turns.
  const Ruler diagonal = Ruler::through({{35, 35}, {105, 105}}, {175, 175}, true);
  EXPECT_THAT(diagonal.totals(alternating), ElementsAre(5.0, 15.0));
  EXPECT_THAT(diagonal.labels(alternating), ElementsAre("5 ft", "15 ft (3 squares)"));
  EXPECT_THAT(diagonal.labels(grid), ElementsAre("5 ft", "10 ft (2 squares)"));
  const GridConfiguration metres({.distancePerCell = 1.5, .unit = "m"});
  EXPECT_THAT(diagonal.labels(metres), ElementsAre("1.5 m", "3 m (2 squares)"));
}

TEST(Ruler, ComparesAndHashesByValue) {
  const Ruler a = Ruler::through({{0, 0}, {1, 1}}, {2, 2}, false);
  const Ruler b = Ruler::through({{0, 0}, {1, 1}}, {2, 2}, false);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.isSameAs(b));
  EXPECT_NE(a, b.withSnapped(true));
  EXPECT_NE(a, b.moveTo({2, 3}));
  EXPECT_NE(a, Ruler::through({{1, 1}, {0, 0}}, {2, 2}, false));
  EXPECT_EQ(std::unordered_set<Ruler>({a, b}).size(), 1u);
}

}  // namespace
}  // namespace tabletop
