/*
 * Checks fog areas, the model that stacks them, and the edits that turn one model into another.
 * Shapes are tested first, because the model's point and rectangle queries rest on their edge
 * rules and bounds. The model tests then show that region order matters: a later region overrides
 * an earlier one at the same point. The edit tests apply an edit to a model and look at the
 * returned model. They use isSameAs where an edit has nothing to do and must hand back the model
 * it was given, and plain equality where separately built models merely hold the same contents.
 */
#include "tabletop_core/fog_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "tabletop_core/fog_edit.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;
constexpr double fogInf = std::numeric_limits<double>::infinity();
constexpr double fogNan = std::numeric_limits<double>::quiet_NaN();

// The shape is taken by value and moved on, so a caller can pass a rectangle, circle or stroke
// directly through FogShape's implicit constructors.
FogRegion reveal(const std::string& id, FogShape shape) { return {id, FogOperation::reveal, std::move(shape)}; }
FogRegion hide(const std::string& id, FogShape shape) { return {id, FogOperation::hide, std::move(shape)}; }
FogRect rect(double l, double t, double r, double b) { return FogRect(WorldRect::fromLTRB(l, t, r, b)); }

// Keeps the model's order, so a comparison with the result checks the stacking of regions as well
// as which ones are present.
std::vector<std::string> idsOf(const FogModel& model) {
  std::vector<std::string> ids;
  for (const FogRegion& r : model.regions()) ids.push_back(r.id());
  return ids;
}

TEST(FogShape, ContainsPointsOnItsEdge) {
  EXPECT_TRUE(rect(0, 0, 10, 10).contains({10, 5}));
  EXPECT_FALSE(rect(0, 0, 10, 10).contains({10.001, 5}));
  // (3, 4) lies exactly 5 from the centre, so this fails if the circle test becomes a strict
  // less-than.
  EXPECT_TRUE(FogCircle({0, 0}, 5).contains({3, 4}));
  EXPECT_FALSE(FogCircle({0, 0}, 5).contains({3, 4.01}));
  const FogStroke capsule({{0, 0}, {10, 0}}, 2);
  EXPECT_TRUE(capsule.contains({5, 2}));
  EXPECT_TRUE(capsule.contains({12, 0}));
  // The point is inside the stroke's bounding box, which reaches x = 12 and y = 2, but about 2.12
  // from the end (10, 0). It therefore gets past the quick box test and is refused by the segment
  // distance.
  EXPECT_FALSE(capsule.contains({11.5, 1.5}));  // beyond the round end cap
  EXPECT_FALSE(capsule.contains({5, 2.01}));
  const FogStroke dot({{4, 4}}, 3);  // one point behaves as a circle
  EXPECT_TRUE(dot.contains({4, 7}));
  // (6.2, 6.2) also falls in the box, which ends at 7 on both axes, yet lies about 3.11 from the
  // centre.
  EXPECT_FALSE(dot.contains({6.2, 6.2}));
  const FogStroke bend({{0, 0}, {10, 0}, {10, 10}}, 1);
  EXPECT_TRUE(bend.contains({10.5, 8}));
  // The inner side of the corner is 5 away from both segments, so filling the bounding box or
  // closing the polyline would make this fail.
  EXPECT_FALSE(bend.contains({5, 5}));
  EXPECT_FALSE(FogShape(capsule).contains({fogNan, 0}));
}

TEST(FogShape, BoundsAndTextForms) {
  EXPECT_EQ(FogCircle({5, 5}, 3).bounds(), WorldRect::fromLTRB(2, 2, 8, 8));
  const FogStroke stroke({{0, 10}, {20, -5}, {4, 4}}, 2.5);
  // The points span x 0 to 20 and y -5 to 10, and each side then moves out by 2.5. The extremes
  // come from different points, so first and last alone would not give this box.
  EXPECT_EQ(stroke.bounds(), WorldRect::fromLTRB(-2.5, -7.5, 22.5, 12.5));
  EXPECT_EQ(FogShape(rect(0, 0, 10, 10)).toString(), "FogRect(WorldRect.fromLTRB(0.0, 0.0, 10.0, 10.0))");
  EXPECT_EQ(FogShape(FogCircle({5, 5}, 3)).toString(), "FogCircle(WorldPoint(5.0, 5.0), 3.0)");
  EXPECT_EQ(FogShape(stroke).toString(), "FogStroke(3 points, 2.5)");
  EXPECT_EQ(hide("fog-2", FogCircle({5, 5}, 3)).toString(),
            "FogRegion(fog-2, hide, FogCircle(WorldPoint(5.0, 5.0), 3.0))");
  EXPECT_EQ(toString(FogOperation::reveal), "FogOperation.reveal");
}

TEST(FogShape, RefusesBadArgumentsInOrder) {
  EXPECT_THAT([] { rect(0, 0, 0, 10); }, throwsArgumentError("rect", "is empty"));
  EXPECT_THAT([] { rect(0, 5, 10, 5); }, throwsArgumentError("rect", "is empty"));
  // Both arguments are bad, and the error has to name the centre: this pins the order of the
  // checks, not just their presence.
  EXPECT_THAT(
      [] {
        FogCircle({fogInf, 0}, -1);
      },
      throwsArgumentError("center", "must be finite", "WorldPoint(Infinity, 0.0)"));
  EXPECT_THAT([] { FogCircle({0, 0}, 0); }, throwsArgumentError("radius", "must be finite and > 0", "0.0"));
  EXPECT_THAT([] { FogCircle({0, 0}, fogNan); }, throwsArgumentError("radius", "must be finite and > 0"));
  EXPECT_THAT([] { FogStroke({}, -1); }, throwsArgumentError("points", "is empty"));
  // Three faults compete here: a NaN point, an infinite point and a negative radius. The first bad
  // point in list order wins.
  EXPECT_THAT(
      [] {
        FogStroke({{0, 0}, {1, fogNan}, {fogInf, 0}}, -1);
      },
      throwsArgumentError("points", "must be finite", "WorldPoint(1.0, NaN)"));
  EXPECT_THAT([] { FogStroke({{0, 0}}, fogInf); }, throwsArgumentError("radius", "must be finite and > 0"));
}

TEST(FogShape, EqualityComparesKindAndFields) {
  // Negative zero equals zero, so these shapes are equal and, as the hash check below demands,
  // must also hash alike to work as keys.
  EXPECT_EQ(FogShape(FogCircle({0, 0}, 5)), FogShape(FogCircle({-0.0, 0}, 5)));
  EXPECT_NE(FogShape(FogStroke({{0, 0}}, 5)), FogShape(FogCircle({0, 0}, 5)));  // same area, other kind
  // Reversing the points sweeps the same area, but equality compares the stored sequence rather
  // than the geometry.
  EXPECT_NE(FogShape(FogStroke({{0, 0}, {1, 1}}, 5)), FogShape(FogStroke({{1, 1}, {0, 0}}, 5)));
  const std::hash<FogShape> hash;
  EXPECT_EQ(hash(FogStroke({{0, 0}, {1, 1}}, 5)), hash(FogStroke({{-0.0, 0}, {1, 1}}, 5)));
  // The two models own separately built region lists, so the hash has to come from the contents
  // and not from a list's address.
  EXPECT_EQ(std::hash<FogModel>{}(FogModel(true, {reveal("a", rect(0, 0, 1, 1))})),
            std::hash<FogModel>{}(FogModel(true, {reveal("a", rect(0, 0, 1, 1))})));
}

TEST(FogModel, NoneIsOffWithoutRegions) {
  EXPECT_FALSE(FogModel::none().enabled());
  EXPECT_TRUE(FogModel::none().regions().empty());
  EXPECT_TRUE(FogModel().isSameAs(FogModel::none()));
  EXPECT_EQ(FogModel::none().toString(), "FogModel(off, 0 regions)");
  EXPECT_EQ(FogModel(true, {reveal("a", rect(0, 0, 1, 1))}).toString(), "FogModel(on, 1 regions)");
}

TEST(FogModel, RefusesRepeatedRegionIds) {
  EXPECT_THAT(
      [] {
        // The model is switched off, which shows that unique ids are required whether or not the
        // fog is in use.
        FogModel(false, {reveal("a", rect(0, 0, 1, 1)), hide("a", FogCircle({0, 0}, 1))});
      },
      throwsArgumentError("Duplicate fog region ids: [FogRegion(a, reveal, FogRect(WorldRect.fromLTRB(0.0, "
                          "0.0, 1.0, 1.0))), FogRegion(a, hide, FogCircle(WorldPoint(0.0, 0.0), 1.0))]"));
}

// With fog off every point counts as revealed, even one under a hide region. With fog on, the
// default is hidden: (200, 10) lies in no region and stays dark. At (50, 50) the hide circle
// overrides the earlier rectangle, until a reveal stroke is appended after it.
TEST(FogModel, LaterRegionsDecideWhetherAPointIsRevealed) {
  const FogRegionList regions{reveal("a", rect(0, 0, 100, 100)), hide("b", FogCircle({50, 50}, 10))};
  EXPECT_TRUE(FogModel(false, regions).isRevealed({50, 50}));
  EXPECT_TRUE(FogModel(false, regions).isRevealed({500, 500}));
  EXPECT_FALSE(FogModel(true).isRevealed({0, 0}));
  const FogModel fog(true, regions);
  EXPECT_FALSE(fog.isRevealed({50, 50}));
  EXPECT_TRUE(fog.isRevealed({10, 10}));
  EXPECT_FALSE(fog.isRevealed({200, 10}));
  FogRegionList more = regions;
  more.push_back(reveal("c", FogStroke({{40, 50}, {60, 50}}, 5)));
  EXPECT_TRUE(FogModel(true, more).isRevealed({50, 50}));
}

TEST(FogModel, RegionsInKeepsOverlappingBoundsInOrder) {
  // The circle "touch" has its left bound at exactly 100, so sharing an edge with the query counts
  // as overlap. The stroke "near" ends at x = -30 + 29 = -1 and just misses. The result keeps the
  // model's order, which callers need for the later-wins rule.
  const FogModel fog(true, {reveal("far", rect(500, 500, 600, 600)), hide("touch", FogCircle({110, 50}, 10)),
                            reveal("in", rect(10, 10, 20, 20)), hide("near", FogStroke({{-30, 50}}, 29))});
  std::vector<std::string> ids;
  for (const FogRegion& region : fog.regionsIn(WorldRect::fromLTRB(0, 0, 100, 100))) ids.push_back(region.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"touch", "in"}));
  auto range = FogModel(true, {reveal("x", rect(0, 0, 1, 1))}).regionsIn(WorldRect::fromLTRB(0, 0, 1, 1));
  EXPECT_EQ(std::distance(range.begin(), range.end()), 1);  // the range keeps a temporary model's regions
  EXPECT_EQ(std::ranges::distance(fog.regionsIn(WorldRect::fromLTRB(1000, 1000, 1001, 1001))), 0);
}

TEST(FogModel, NextIdFollowsTheLargestNumber) {
  EXPECT_EQ(FogModel::none().nextId(), "fog-0");
  // The largest number is 4, so the next id is 5 even though 1 to 3 are free. "fog-x" has no
  // number and "Fog-9" differs in case, so neither counts.
  const FogModel fog(true, {reveal("fog-0", rect(0, 0, 1, 1)), reveal("fog-4", rect(0, 0, 1, 1)),
                            reveal("fog-x", rect(0, 0, 1, 1)), reveal("Fog-9", rect(0, 0, 1, 1))});
  EXPECT_EQ(fog.nextId(), "fog-5");
}

TEST(FogModel, CopiesShareRegions) {
  const FogModel fog(true, {reveal("a", rect(0, 0, 1, 1))});
  EXPECT_FALSE(fog.withEnabled(false).enabled());
  EXPECT_EQ(fog.withEnabled(false).regions(), fog.regions());
  // Setting the flag to its current value must give back the same model, letting callers detect
  // that nothing changed.
  EXPECT_TRUE(fog.withEnabled(true).isSameAs(fog));
  EXPECT_TRUE(fog.cleared().enabled());
  EXPECT_TRUE(fog.cleared().regions().empty());
  EXPECT_EQ(fog, FogModel(true, {reveal("a", rect(0, 0, 1, 1))}));
  EXPECT_NE(fog, fog.withEnabled(false));
}

TEST(FogEdit, AddPutsNewRegionsOnTopAndSkipsKnownIds) {
  const FogModel fog(true, {reveal("a", rect(0, 0, 10, 10))});
  // The new "a" differs in both operation and shape from the existing one and is still skipped,
  // because the id alone decides. "b" is appended after the existing regions, where it takes
  // precedence.
  const FogModel added = FogAdd({hide("a", rect(0, 0, 5, 5)), hide("b", rect(0, 0, 5, 5))}).applyTo(fog);
  EXPECT_EQ(idsOf(added), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(added.regions()[0].operation(), FogOperation::reveal);  // never replaced
  EXPECT_TRUE(added.enabled());
  // When every new id is already known the edit is a no-op, just like an empty list.
  EXPECT_TRUE(FogAdd({hide("a", rect(0, 0, 5, 5))}).applyTo(fog).isSameAs(fog));
  EXPECT_TRUE(FogAdd({}).applyTo(fog).isSameAs(fog));
  EXPECT_EQ(FogAdd({hide("b", rect(0, 0, 5, 5))}).toString(), "FogAdd(1)");
}

TEST(FogEdit, AddKeepsTheFirstOfRepeatedNewIds) {
  // Ids can also collide within the edit itself. The hiding "b" comes first and wins, so the model
  // never receives the duplicates it would refuse.
  const FogModel added =
      FogAdd({hide("b", rect(0, 0, 5, 5)), reveal("b", rect(0, 0, 9, 9)), reveal("c", rect(0, 0, 9, 9))})
          .applyTo(FogModel::none());
  EXPECT_EQ(idsOf(added), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(added.regions()[0].operation(), FogOperation::hide);
}

TEST(FogEdit, RemoveEnableAndClearReturnTheSameModelWhenNothingChanges) {
  const FogModel fog(true, {reveal("a", rect(0, 0, 10, 10)), hide("b", rect(0, 0, 5, 5)), hide("c", rect(0, 0, 5, 5))});
  // The order of the ids given does not matter, and the unknown "zz" is ignored without stopping
  // the other removals.
  EXPECT_EQ(idsOf(FogRemove({"c", "a", "zz"}).applyTo(fog)), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(FogRemove({"x", "y"}).applyTo(fog).isSameAs(fog));
  // The repeated "a" appears once, so the edit holds its ids without duplicates.
  EXPECT_EQ(FogRemove({"a", "b", "a"}).toString(), "FogRemove({a, b})");
  EXPECT_TRUE(FogEnable(true).applyTo(fog).isSameAs(fog));
  // Switching fog off keeps the three regions, so switching it on again can restore the same view;
  // clearing does the opposite and leaves the flag alone.
  const FogModel off = FogEnable(false).applyTo(fog);
  EXPECT_FALSE(off.enabled());
  EXPECT_EQ(off.regions().size(), 3u);
  EXPECT_EQ(FogEnable(false).toString(), "FogEnable(false)");
  const FogModel cleared = FogClear().applyTo(fog);
  EXPECT_TRUE(cleared.enabled());
  EXPECT_TRUE(cleared.regions().empty());
  EXPECT_TRUE(FogClear().applyTo(cleared).isSameAs(cleared));
  EXPECT_EQ(FogClear().toString(), "FogClear()");
}

}  // namespace
}  // namespace tabletop
