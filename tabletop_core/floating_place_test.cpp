#include "tabletop_core/floating_place.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "base/number_text.h"

namespace tabletop {
namespace {

const ScreenSize placeView(1300, 800);
const ScreenSize placeMinimum(200, 150);
const FloatingRect fallback(40, 40, 600, 400);

TEST(FloatingPlace, StartsDockedWithoutAPosition) {
  const FloatingPlace place;
  EXPECT_TRUE(place.docked());
  EXPECT_FALSE(place.isComplete());
  EXPECT_FALSE(place.compact());
  EXPECT_EQ(place.rectIn(placeView, fallback, placeMinimum), fallback);
  EXPECT_EQ(place.toJson().dump(), R"({"docked":true})");
  EXPECT_EQ(place.toString(), "FloatingPlace(docked: true, x: null, y: null, null × null)");
}

TEST(FloatingPlace, RecordsRectanglesRelativeToTheFreeSpace) {
  const FloatingPlace place = FloatingPlace::of(FloatingRect(600, 125, 500, 300), placeView);
  EXPECT_EQ(place, FloatingPlace(false, 0.75, 0.25, 500, 300));
  EXPECT_EQ(place.rectIn(placeView, fallback, placeMinimum), FloatingRect(600, 125, 500, 300));
  // In a smaller window the panel keeps its relative place.
  EXPECT_EQ(place.rectIn(ScreenSize(900, 700), fallback, placeMinimum), FloatingRect(300, 100, 500, 300));
  EXPECT_EQ(FloatingPlace::of(FloatingRect(0, 10, 1300, 300), placeView).x(), 0);  // as wide as the view
  EXPECT_EQ(place.movedTo(FloatingRect(0, 0, 500, 300), placeView), FloatingPlace(false, 0, 0, 500, 300));
  EXPECT_EQ(place.withDocked(true), FloatingPlace(true, 0.75, 0.25, 500, 300));
}

TEST(FloatingPlace, SwitchesToAndFromTheCompactForm) {
  const FloatingPlace place = FloatingPlace::of(FloatingRect(600, 125, 500, 300), placeView);
  const FloatingPlace compact = place.compactIn(placeView, fallback, placeMinimum);
  EXPECT_TRUE(compact.compact());
  EXPECT_EQ(compact.expandedWidth(), 500);
  EXPECT_EQ(compact.rectIn(placeView, fallback, placeMinimum), FloatingRect(760, 125, 340, 300));  // right edge kept
  EXPECT_EQ(compact.compactIn(placeView, fallback, placeMinimum), compact);
  EXPECT_EQ(compact.toString(), "FloatingPlace(docked: false, x: " + base::formatNumber(760.0 / 960) +
                                    ", y: 0.25, 340.0 × 300.0, compact from 500.0 wide)");

  const FloatingPlace expanded = compact.expandIn(placeView, fallback, placeMinimum);
  EXPECT_FALSE(expanded.compact());
  EXPECT_EQ(expanded.expandedWidth(), std::nullopt);
  const FloatingRect back = expanded.rectIn(placeView, fallback, placeMinimum);
  EXPECT_NEAR(back.left(), 600, 1e-9);
  EXPECT_EQ(back.width(), 500);
  EXPECT_EQ(expanded.expandIn(placeView, fallback, placeMinimum), expanded);
  // Without a remembered width the fallback's width is restored.
  const FloatingPlace forgot(false, 0, 0, 340, 300, true);
  EXPECT_EQ(forgot.expandIn(placeView, fallback, placeMinimum).w(), 600);
}

TEST(FloatingPlace, WritesOnlyWhatIsSet) {
  EXPECT_EQ(FloatingPlace(false, 0.5, 0.25, 300, 200).toJson().dump(),
            R"({"docked":false,"x":0.5,"y":0.25,"w":300.0,"h":200.0})");
  EXPECT_EQ(FloatingPlace(true, 0, 1, 340, 200, true, 500).toJson().dump(),
            R"({"docked":true,"x":0.0,"y":1.0,"w":340.0,"h":200.0,"compact":true,"ew":500.0})");
  EXPECT_EQ(FloatingPlace(false, 0, 1, 340, 200, false, 500).toJson().dump(),
            R"({"docked":false,"x":0.0,"y":1.0,"w":340.0,"h":200.0})");
}

TEST(FloatingPlace, ReadsLenientlyAndNeverFails) {
  using base::Json;
  const FloatingPlace partial = FloatingPlace::fromJson(Json::parse(R"({"docked":false,"x":0.5})"));
  EXPECT_EQ(partial, FloatingPlace(false, 0.5, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(partial.rectIn(placeView, fallback, placeMinimum), fallback);

  const FloatingPlace compact =
      FloatingPlace::fromJson(Json::parse(R"({"x":0,"y":0,"w":300,"h":200,"compact":true,"ew":"wide"})"));
  EXPECT_EQ(compact, FloatingPlace(true, 0, 0, 300, 200, true));

  EXPECT_EQ(FloatingPlace::fromJson(Json::parse(R"({"docked":false,"x":0,"y":0,"w":300,"compact":true})")).compact(),
            false);  // incomplete placements are never compact
  EXPECT_EQ(FloatingPlace::fromJson(Json::parse(R"({"docked":"no","x":"1","y":null,"w":true})")), FloatingPlace());
  EXPECT_EQ(FloatingPlace::fromJson(Json::parse("[1, 2]")), FloatingPlace());
  EXPECT_EQ(FloatingPlace::fromJson(Json::parse(R"({"docked":0,"compact":1})")), FloatingPlace());

  const FloatingPlace written(false, 0.125, 0.5, 320, 240, true, 480);
  EXPECT_EQ(FloatingPlace::fromJson(written.toJson()), written);
}

TEST(FloatingPlace, ANegativeStoredSizeFallsBack) {
  const FloatingPlace damaged = FloatingPlace::fromJson(base::Json::parse(R"({"x":0,"y":0,"w":-5,"h":200})"));
  EXPECT_EQ(damaged.rectIn(placeView, fallback, placeMinimum), fallback);
  // A position far outside [0, 1] is kept within reach like any other, even where it overflows.
  const FloatingPlace far = FloatingPlace::fromJson(base::Json::parse(R"({"x":1e308,"y":-1e308,"w":500,"h":200})"));
  EXPECT_EQ(far.rectIn(placeView, fallback, placeMinimum), FloatingRect(1252, 0, 500, 200));
}

TEST(FloatingPlace, HashesLikeItCompares) {
  std::unordered_set<FloatingPlace> places{FloatingPlace(false, 0.0, 0, 1, 1), FloatingPlace(false, -0.0, 0, 1, 1),
                                           FloatingPlace()};
  EXPECT_EQ(places.size(), 2u);
}

}  // namespace
}  // namespace tabletop
