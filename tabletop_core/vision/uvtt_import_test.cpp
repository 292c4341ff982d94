/*
 * Runs small JSON maps built in memory through both steps of the import: what parse refuses, skips
 * or keeps, and the walls, doors, lights and light level that toScene makes of the rest. Tests
 * that need a valid map start from file(), change the entries they are about, and pass the text to
 * import() or straight to parse. The JSON is in squares while expected positions are in pixels, a
 * hundred to the square unless a test sets another resolution. Cutting walls at doors is also
 * checked against a slow reference written here, which must agree in order and rounding.
 */
#include "tabletop_core/vision/uvtt_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stop_token>

#include "base/base64.h"
#include "base/json.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using base::Json;

// Seven bytes are enough: parse hands on the decoded bytes without checking that they form a
// picture.
const std::vector<std::uint8_t> pictureBytes{0x89, 'P', 'N', 'G', 1, 2, 3};

// A small valid file: 10 × 5 squares of 100 pixels.
Json file() {
  // Has no walls, doors, lights or environment, so a test sees just what it adds itself. The
  // picture comes to 1000 × 500 pixels.
  return Json{{"format", 0.3},
              {"resolution",
               {{"map_origin", {{"x", 0}, {"y", 0}}}, {"map_size", {{"x", 10}, {"y", 5}}}, {"pixels_per_grid", 100}}},
              {"image", base::base64Encode(pictureBytes)}};
}

// Also serves for map_size and map_origin, which have the same two members as a point.
Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Ids "id-1", "id-2", ... in the order they are asked for.
std::function<std::string()> counter() {
  // std::function copies its callable, so the count sits behind a shared pointer and copies go on
  // counting together. Each call of counter() starts again at "id-1", which lets two imports of
  // one file compare equal, ids included.
  auto next = std::make_shared<int>(0);
  return [next] { return "id-" + std::to_string(++*next); };
}

// Goes through the text rather than handing over the Json, so the numbers are written and read
// back as those of a real file are.
UvttScene import(const Json& json, bool objectsAsTerrain = false, double distancePerCell = 5) {
  return UniversalVtt::parse(json.dump()).toScene(objectsAsTerrain, distancePerCell, counter());
}

// Matches the whole message, not a part of it, so a file refused by a different check than the
// expected one fails the test.
auto refusedWith(std::string_view message) {
  return ::testing::Throws<UniversalVttException>(
      ::testing::Property(&UniversalVttException::message, std::string(message)));
}

// Keeps the order of walls() and the direction of each wall, so comparing the result checks both.
// Doors come last, as they do in the scene.
std::vector<std::pair<WorldPoint, WorldPoint>> ends(const UvttScene& scene) {
  std::vector<std::pair<WorldPoint, WorldPoint>> out;
  for (const Wall& wall : scene.walls()) out.emplace_back(wall.a(), wall.b());
  return out;
}

TEST(UniversalVtt, RefusesWhatAnImportCannotDoWithout) {
  // Sets or replaces one top-level entry in a fresh copy of the valid file, so no case inherits
  // the damage of another.
  auto with = [](const char* key, Json value) {
    Json j = file();
    j[key] = std::move(value);
    return j.dump();
  };
  auto resolution = [](const char* key, Json value) {
    Json j = file();
    j["resolution"][key] = std::move(value);
    return j.dump();
  };
  auto without = [](const char* key) {
    Json j = file();
    j.erase(key);
    return j.dump();
  };
  // Apart from the texts that are no map at all, each case breaks a single entry, so its message
  // tells which check caught it. The text "100" is not taken for a number, and a side of 1e300
  // squares is finite but far beyond maxPixels. "AB" fails because base64 without padding needs
  // groups of four characters.
  const std::vector<std::pair<std::string, std::string_view>> cases{
      {"{\"resolution\": ", UniversalVtt::notJson},
      {"", UniversalVtt::notJson},
      {"[1, 2]", UniversalVtt::notAMap},
      {"\"map\"", UniversalVtt::notAMap},
      {without("resolution"), UniversalVtt::noResolution},
      {with("resolution", Json::array()), UniversalVtt::noResolution},
      {resolution("pixels_per_grid", 0), UniversalVtt::noPixelsPerGrid},
      {resolution("pixels_per_grid", -70), UniversalVtt::noPixelsPerGrid},
      {resolution("pixels_per_grid", "100"), UniversalVtt::noPixelsPerGrid},
      {resolution("map_size", pt(0, 5)), UniversalVtt::noSize},
      {resolution("map_size", pt(10, -1)), UniversalVtt::noSize},
      {resolution("map_size", Json{{"x", 10}}), UniversalVtt::noSize},
      {resolution("map_size", Json::array({10, 5})), UniversalVtt::noSize},
      {resolution("map_size", pt(1e300, 5)), UniversalVtt::tooLarge},
      {without("image"), UniversalVtt::noImage},
      {with("image", ""), UniversalVtt::noImage},
      {with("image", 42), UniversalVtt::noImage},
      {with("image", "not base64!"), UniversalVtt::unreadableImage},
      {with("image", "data:image/png;base64,AB"), UniversalVtt::unreadableImage},
  };
  for (const auto& refused : cases) {
    const auto& text = std::get<0>(refused);
    const auto& message = std::get<1>(refused);
    EXPECT_THAT([&] { UniversalVtt::parse(text); }, refusedWith(message)) << text;
  }
  // Overflowing numbers in the text itself never get through as sizes.
  EXPECT_THAT(
      [] {
        // 1e999 is beyond the range of a double. The message is left open, since either the JSON
        // reading or a later check of the number may be what stops it.
        UniversalVtt::parse(R"({"resolution": {"pixels_per_grid": 1e999, "map_size": {"x": 1, "y": 1}},
                                          "image": "AAAA"})");
      },
      ::testing::Throws<UniversalVttException>());
  // A refusal is a format error of outside input, which the importing page catches with the others.
  EXPECT_THROW(UniversalVtt::parse("[]"), base::FormatError);
}

TEST(UniversalVtt, ReadsTheFile) {
  const UniversalVtt bare = UniversalVtt::parse(file().dump());
  EXPECT_EQ(bare.image(), pictureBytes);
  EXPECT_EQ(bare.width(), 1000);
  EXPECT_EQ(bare.height(), 500);
  EXPECT_FALSE(bare.bakedLighting());
  EXPECT_EQ(bare.ambientLight(), std::nullopt);

  Json j = file();
  // Without map_origin the origin falls back to (0, 0) and the file is still accepted.
  j["resolution"].erase("map_origin");
  j["resolution"]["map_size"] = pt(10.005, 2.5);
  j["resolution"]["pixels_per_grid"] = 100;
  // Adds a data URL prefix in front and white space behind; neither may reach the decoded bytes or
  // make the image unreadable.
  j["image"] = "data:image/png;base64," + base::base64Encode(pictureBytes) + "\n  ";
  j["environment"] = {{"baked_lighting", true}, {"ambient_light", "#80ffffff"}};
  const UniversalVtt read = UniversalVtt::parse(j.dump());
  EXPECT_EQ(read.origin(), WorldPoint::origin);
  EXPECT_EQ(read.image(), pictureBytes);  // a data URL reads like the bare text
  EXPECT_EQ(read.width(), 1001);          // 1000.5 rounds away from zero
  EXPECT_EQ(read.height(), 250);
  EXPECT_TRUE(read.bakedLighting());
  EXPECT_EQ(read.ambientLight(), 0xFFFFFFu);  // eight digits: the alpha is dropped
}

TEST(UniversalVtt, SkipsWhatIsMalformed) {
  Json j = file();
  // Only the entry that is no list is dropped, which leaves four polylines; those of one or no
  // points stay but add no segments. In the last one the two bad points are skipped and their
  // neighbours joined, giving (0, 0) to (0, 3).
  j["line_of_sight"] =
      Json::array({Json::array({pt(0, 0), pt(1, 0), pt(2, 0), pt(3, 1), pt(4, 1)}), Json::array({pt(1, 1)}),
                   Json::array(), "not a line", Json::array({pt(0, 0), "x", Json{{"x", 1}}, pt(0, 3)})});
  j["objects_line_of_sight"] = Json{{"not", "a list"}};
  // A door needs two readable ends, so the first, fifth and sixth remain. Flags that aren't
  // booleans don't cost the door: they fall back to closed and not freestanding.
  j["portals"] =
      Json::array({Json{{"bounds", Json::array({pt(0, 0), pt(1, 0)})}}, Json{{"bounds", Json::array({pt(0, 0)})}},
                   Json{{"bounds", "x"}}, 7,
                   Json{{"bounds", Json::array({pt(0, 0), pt(0, 1)})}, {"closed", false}, {"freestanding", true}},
                   Json{{"bounds", Json::array({pt(0, 0), pt(0, 1)})}, {"closed", "no"}, {"freestanding", "yes"}}});
  // A light without a usable position or range is dropped, but one with an unreadable colour stays
  // and turns white, as the five digits of "#12345" show.
  j["lights"] = Json::array({Json{{"position", pt(1, 1)}, {"range", 4}, {"color", "ff0000"}},
                             Json{{"position", pt(1, 1)}, {"range", "far"}}, Json{{"range", 2}},
                             Json{{"position", pt(2, 2)}, {"range", 1}, {"color", "#12345"}}});
  // Neither value is converted: "yes" doesn't count as true, and a colour given as a number counts
  // as none.
  j["environment"] = {{"baked_lighting", "yes"}, {"ambient_light", 0xffffff}};
  const UniversalVtt read = UniversalVtt::parse(j.dump());
  ASSERT_EQ(read.lineOfSight().size(), 4u);
  EXPECT_EQ(read.lineOfSight()[3], (UvttPolyline{{0, 0}, {0, 3}}));
  EXPECT_EQ(read.segmentCount(), 4u + 0 + 0 + 1);  // polylines of 5, 1, 0 and 2 points
  EXPECT_TRUE(read.objectsLineOfSight().empty());
  EXPECT_EQ(read.portals(),
            (std::vector<UvttPortal>{
                {{0, 0}, {1, 0}, true, false}, {{0, 0}, {0, 1}, false, true}, {{0, 0}, {0, 1}, true, false}}));
  EXPECT_EQ(read.lights(), (std::vector<UvttLight>{{{1, 1}, 0xFF0000, 4}, {{2, 2}, 0xFFFFFF, 1}}));
  EXPECT_FALSE(read.bakedLighting());
  EXPECT_EQ(read.ambientLight(), std::nullopt);
}

TEST(UniversalVtt, SurvivesHostileShapesAndNumbers) {
  // Properly closed, so this is valid JSON and is refused only for not being an object. Reading
  // that recursed once per level could exhaust the stack here. The braces in the next check never
  // close, hence the other message.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_THAT([&] { UniversalVtt::parse(deep); }, refusedWith(UniversalVtt::notAMap));
  EXPECT_THAT([&] { UniversalVtt::parse(std::string(50000, '{')); }, refusedWith(UniversalVtt::notJson));

  Json j = file();
  // At 100 pixels per square 1e308 overflows to infinity, so both segments touching such a point
  // go and only (0, 0) to (1, 0) is left of the first line. The second line stays finite at 1e302,
  // but the square of its length overflows, and it gives no wall either.
  j["line_of_sight"] = Json::array({Json::array({pt(1e308, 0), pt(-1e308, 0), pt(0, 0), pt(1, 0)}),
                                    Json::array({pt(-1e300, 1e300), pt(1e300, -1e300)})});
  j["portals"] = Json::array({Json{{"bounds", Json::array({pt(1e308, 0), pt(-1e308, 0)})}}});
  // The first light's position overflows in pixels, the second's range in feet: 1e308 squares of 5
  // feet are 5e308, above the largest double.
  j["lights"] =
      Json::array({Json{{"position", pt(1e308, 1)}, {"range", 1}}, Json{{"position", pt(1, 1)}, {"range", 1e308}}});
  const UvttScene scene = import(j, false, 5);
  EXPECT_EQ(ends(scene), (std::vector<std::pair<WorldPoint, WorldPoint>>{{{0, 0}, {100, 0}}}));
  EXPECT_TRUE(scene.lights().empty());
  // The largest width allowed enlarges the scene about two million times, and the remaining wall
  // has to survive that.
  EXPECT_EQ(scene.scaledTo(UniversalVtt::maxPixels).walls().size(), 1u);
}

TEST(UniversalVtt, CapsThePictureItDecodes) {
  constexpr std::size_t cap = 1024 * 1024;
  Json j = file();
  // Four base64 characters give three bytes. The cap of 1048576 holds 349525 whole groups, or
  // 1048575 bytes; one group more makes 1048578, just over it.
  j["image"] = std::string(cap / 3 * 4 + 4, 'A');
  EXPECT_THAT([&] { UniversalVtt::parse(j.dump(), cap); },
              refusedWith("This map's image is over 1 MB, too large to import."));
  // One byte below the cap, the nearest that whole groups come to it, and accepted.
  j["image"] = std::string(cap / 3 * 4, 'A');
  EXPECT_EQ(UniversalVtt::parse(j.dump(), cap).image().size(), cap / 3 * 3);
  EXPECT_EQ(UniversalVtt::imageTooLarge(UniversalVtt::maxImageBytes),
            "This map's image is over 256 MB, too large to import.");
}

// A file with `segments` wall segments, half as plain lines and half as objects' outlines, and `doors` doors;
// written as text, since a document of this size is slow to build.
std::string fileWithWalls(std::size_t segments, std::size_t doors) {
  // Writes one polyline of n segments, hence n + 1 points and the `<=`. Neighbouring points always
  // differ, so no segment has length zero.
  const auto zigzag = [](std::size_t n) {
    std::string line = "[[";
    for (std::size_t i = 0; i <= n; ++i) {
      line += (i ? ",{\"x\":" : "{\"x\":") + std::to_string(i % 10) + ",\"y\":" + std::to_string(i % 2) + "}";
    }
    return line + "]]";
  };
  std::string text = file().dump();
  // Takes off the closing brace so that more members can follow; the return puts it back.
  text.pop_back();
  text += ",\"line_of_sight\":" + zigzag(segments / 2) + ",\"objects_line_of_sight\":" +
          zigzag(segments - segments / 2) + ",\"portals\":[";
  // The insert works on the first point's text before the rest is appended, giving
  // {"bounds":[point,point]} for each door.
  for (std::size_t i = 0; i < doors; ++i) text += (i ? "," : "") + pt(0, 1).dump().insert(0, "{\"bounds\":[") + "," + pt(1, 1).dump() + "]}";
  return text + "]}";
}

TEST(UniversalVtt, AFileOfMoreWallsThanItMayHoldIsRefusedWhileItIsRead) {
  constexpr std::size_t limit = UniversalVtt::maxFileWalls;
  // 99,990 segments and 10 doors make exactly the limit, which is still allowed.
  const UniversalVtt full = UniversalVtt::parse(fileWithWalls(limit - 10, 10));
  EXPECT_EQ(full.segmentCount(), limit - 10);
  EXPECT_EQ(full.portals().size(), 10u);

  // The segments are split into 50,000 and 50,001, so neither list is over the limit alone: the
  // count has to run across both.
  EXPECT_THAT([] { UniversalVtt::parse(fileWithWalls(limit + 1, 0)); }, refusedWith(UniversalVtt::tooManyWalls));
  // One door more than above, so doors must count together with segments.
  EXPECT_THAT([] { UniversalVtt::parse(fileWithWalls(limit - 10, 11)); }, refusedWith(UniversalVtt::tooManyWalls));
  // Cut short after its walls the text is no JSON at all, yet the walls are what it is refused for: the
  // refusal came before the reading reached the end.
  const std::string over = fileWithWalls(limit + 1, 0);
  const std::string cut = over.substr(0, over.find("\"portals\""));
  EXPECT_THAT([&] { UniversalVtt::parse(cut); }, refusedWith(UniversalVtt::tooManyWalls));
  // The counterpart: the same cut within the limit is refused as broken JSON, so the cut text
  // really is invalid and the wall count above came first.
  const std::string within = fileWithWalls(limit, 0);
  EXPECT_THAT([&] { UniversalVtt::parse(within.substr(0, within.find("\"portals\""))); },
              refusedWith(UniversalVtt::notJson));
}

TEST(UvttScene, WallsAreSimplifiedPolylines) {
  Json j = file();
  // The origin is subtracted before scaling: the file's (3, 1) becomes (3 - 1, 1 - 1) × 100 =
  // (200, 0).
  j["resolution"]["map_origin"] = pt(1, 1);
  // A twentieth of a square is 5 pixels here. The middle point at 3.04 lies 4 pixels off the
  // straight line and is dropped; the one at 4.06 lies 6 pixels off and stays as a corner at (100,
  // 306).
  j["line_of_sight"] = Json::array({Json::array({pt(1, 1), pt(2, 1), pt(3, 1)}),     // collinear: one wall
                                    Json::array({pt(2, 2), pt(2, 2), pt(2, 2)}),     // one point repeated: none
                                    Json::array({pt(1, 3), pt(2, 3.04), pt(3, 3)}),  // within a twentieth
                                    Json::array({pt(1, 4), pt(2, 4.06), pt(3, 4)})});
  // Ends are rounded to hundredths of a pixel: (2.333333 - 1) × 100 = 133.3333 becomes 133.33.
  j["objects_line_of_sight"] = Json::array({Json::array({pt(5, 1), pt(5, 2.333333)})});
  const UvttScene plain = import(j);
  EXPECT_EQ(ends(plain), (std::vector<std::pair<WorldPoint, WorldPoint>>{
                             {{0, 0}, {200, 0}},
                             {{0, 200}, {200, 200}},
                             {{0, 300}, {100, 306}},
                             {{100, 306}, {200, 300}},
                             {{400, 0}, {400, 133.33}},
                         }));
  // Counted in the file, not in the walls: 2 + 2 + 2 + 2 + 1, including the repeated point that
  // gave no wall.
  EXPECT_EQ(plain.segmentCount(), 9u);
  EXPECT_EQ(plain.walls()[0].id(), "id-1");
  EXPECT_EQ(plain.walls()[4].sight(), WallSight::normal);
  EXPECT_EQ(plain.walls()[4].move(), WallMove::normal);
  const Wall& terrain = import(j, true).walls()[4];
  EXPECT_EQ(terrain.sight(), WallSight::limited);
  EXPECT_EQ(terrain.move(), WallMove::none);
  EXPECT_EQ(plain.cellSize(), 100);
  EXPECT_EQ(plain.width(), 1000);
}

TEST(UvttScene, DoorsCutTheWallsTheyLieIn) {
  Json j = file();
  j["line_of_sight"] = Json::array(
      {Json::array({pt(0, 0), pt(4, 0)}), Json::array({pt(0, 2), pt(1, 2)}), Json::array({pt(0, 4), pt(2, 4)})});
  // The first door runs backwards, yet cuts like any other and keeps its direction. The second
  // lies 2 pixels beside its wall, within the tolerance, and is not moved onto it: it stays at
  // 202. The third leaves 4 pixels on the left, too short to keep, and 50 on the right. The last
  // lies in a piece left by the first, which stays whole.
  j["portals"] = Json::array({
      Json{{"bounds", Json::array({pt(2, 0), pt(1, 0)})}},                            // in the middle: two pieces
      Json{{"bounds", Json::array({pt(-1, 2.02), pt(2, 2.02)})}, {"closed", false}},  // covers it: removed
      Json{{"bounds", Json::array({pt(0.04, 4), pt(1.5, 4)})}},                       // leaves 0.04 and 0.5 squares
      Json{{"bounds", Json::array({pt(3, 3), pt(3, 3)})}},                            // one point: no door
      Json{{"bounds", Json::array({pt(3, 0), pt(3.5, 0)})}, {"freestanding", true}},  // cuts nothing
  });
  const UvttScene scene = import(j);
  // The pieces take the place of the wall they came from; the doors follow in the order of the
  // file.
  EXPECT_EQ(ends(scene), (std::vector<std::pair<WorldPoint, WorldPoint>>{
                             {{0, 0}, {100, 0}},
                             {{200, 0}, {400, 0}},
                             {{150, 400}, {200, 400}},
                             {{200, 0}, {100, 0}},
                             {{-100, 202}, {200, 202}},
                             {{4, 400}, {150, 400}},
                             {{300, 0}, {350, 0}},
                         }));
  EXPECT_EQ(scene.doorCount(), 4u);
  const Wall& door = scene.walls()[3];
  EXPECT_EQ(door.door(), DoorType::door);
  EXPECT_EQ(door.doorState(), DoorState::closed);
  EXPECT_EQ(door.sight(), WallSight::normal);
  EXPECT_EQ(door.move(), WallMove::normal);
  EXPECT_EQ(scene.walls()[4].doorState(), DoorState::open);
}

// The cut as a plain visit of every segment for every door, with the file's tolerance of 5 pixels.
std::vector<std::pair<WorldPoint, WorldPoint>> cutEverySegment(std::vector<std::pair<WorldPoint, WorldPoint>> walls,
                                                               WorldPoint d1, WorldPoint d2) {
  constexpr double tolerance = 5;
  // Cut points are rounded to hundredths of a pixel, as the import does; otherwise an exact
  // comparison would fail on the last digits.
  auto rounded = [](WorldPoint p) { return WorldPoint(std::round(p.x() * 100) / 100, std::round(p.y() * 100) / 100); };
  // Goes backwards so that erasing and inserting at k moves only walls already visited, and fresh
  // pieces aren't visited again for the same door.
  for (std::size_t k = walls.size(); k-- > 0;) {
    const WorldPoint a = walls[k].first;
    const WorldPoint b = walls[k].second;
    const WorldOffset along = b - a;
    const double span = std::hypot(along.dx(), along.dy());
    // The cross product divided by the wall's length is the distance from the wall's line. It
    // needs a wall of some length, as a span of 0 would divide by zero.
    auto off = [&](WorldPoint d) {
      return std::abs(along.dx() * (d - a).dy() - along.dy() * (d - a).dx()) / span > tolerance;
    };
    // Both ends have to lie near the line, so a door that merely crosses a wall leaves it whole.
    if (off(d1) || off(d2)) continue;
    // Where a point falls along the wall, as a fraction: 0 at a, 1 at b, outside that range beyond
    // the ends.
    auto t = [&](WorldPoint d) { return ((d - a).dx() * along.dx() + (d - a).dy() * along.dy()) / (span * span); };
    const double lo = std::min(t(d1), t(d2));
    const double hi = std::max(t(d1), t(d2));
    // The door lies wholly beyond one end or just touches it, so there is nothing to cut.
    if (hi <= 0 || lo >= 1) continue;
    std::vector<std::pair<WorldPoint, WorldPoint>> pieces;
    // For a wall from 0 to 400 and a door from 200 to 100, lo is 0.25 and hi 0.5, leaving 0 to 100
    // and 200 to 400. Length is measured to the rounded cut point, and a piece of 5 pixels or less
    // is dropped.
    if (lo > 0 && rounded(a + along * lo).distanceTo(a) > tolerance) pieces.emplace_back(a, rounded(a + along * lo));
    if (hi < 1 && rounded(a + along * hi).distanceTo(b) > tolerance) pieces.emplace_back(rounded(a + along * hi), b);
    walls.erase(walls.begin() + static_cast<std::ptrdiff_t>(k));
    walls.insert(walls.begin() + static_cast<std::ptrdiff_t>(k), pieces.begin(), pieces.end());
  }
  return walls;
}

TEST(UvttScene, DoorsCutExactlyAsAVisitOfEverySegmentWould) {
  // Rooms on a lattice, walls broken into zigzags and straight runs, doors on and beside them, many crossing
  // the same walls; a twentieth of a square is 5 pixels.
  std::mt19937 random(17);
  // Gives hundredths of a square, both limits included, so its values fall on whole pixels.
  auto coordinate = [&](int range) { return std::uniform_int_distribution<int>(0, range * 100)(random) / 100.0; };
  Json j = file();
  Json lines = Json::array();
  for (int row = 0; row < 12; ++row) {
    Json line = Json::array();
    // Every seventh point rises by 0.2 squares, or 20 pixels, and survives simplifying; the points
    // between lie in a straight run and join.
    for (int step = 0; step <= 40; ++step) line.push_back(pt(step * 0.25, row * 0.5 + (step % 7 == 0 ? 0.2 : 0)));
    lines.push_back(line);
    lines.push_back(Json::array({pt(row * 0.8, 0), pt(row * 0.8, 6)}));
    lines.push_back(Json::array({pt(coordinate(10), coordinate(6)), pt(coordinate(10), coordinate(6))}));
  }
  j["line_of_sight"] = lines;
  // The reference starts from the walls already simplified, so that only the cutting is compared.
  const UvttScene uncut = import(j);
  Json portals = Json::array();
  auto walls = ends(uncut);
  for (int i = 0; i < 300; ++i) {
    const bool upright = i % 3 == 0;
    const double along = coordinate(upright ? 6 : 10);
    // Upright doors fall on the vertical walls, the others on the rows, some of them 3 pixels
    // beside, which is still within the tolerance.
    const double at = upright ? (i % 12) * 0.8 : (i % 12) * 0.5 + (i % 5 == 0 ? 0.03 : 0);
    // The extra hundredth keeps a length of 0 from making a door of one point, which would be left
    // out and spoil the count of 300.
    const double length = coordinate(1) + 0.01;
    const WorldPoint a = upright ? WorldPoint(at, along) : WorldPoint(along, at);
    const WorldPoint b = upright ? WorldPoint(at, along + length) : WorldPoint(along + length, at);
    portals.push_back(Json{{"bounds", Json::array({pt(a.x(), a.y()), pt(b.x(), b.y())})}});
    // Squares to pixels and rounded to hundredths in one step: × 100 for the pixels, × 100 again
    // for the rounding.
    auto pixels = [](WorldPoint p) {
      return WorldPoint(std::round(p.x() * 10000) / 100, std::round(p.y() * 10000) / 100);
    };
    // Doors are cut in file order, each into what the earlier ones left. The order matters, since
    // a piece that became too short is already gone.
    walls = cutEverySegment(walls, pixels(a), pixels(b));
  }
  j["portals"] = portals;
  const UvttScene scene = import(j);
  auto cut = ends(scene);
  ASSERT_EQ(scene.doorCount(), 300u);
  // The doors stand at the end of walls(), so taking off the last 300 leaves the cut walls.
  cut.erase(cut.end() - static_cast<std::ptrdiff_t>(scene.doorCount()), cut.end());
  // Guards the comparison: with few walls, or with doors that cut nothing, it would prove little.
  EXPECT_GT(uncut.walls().size(), 200u);
  EXPECT_NE(cut.size(), uncut.walls().size());
  EXPECT_EQ(cut, walls);
}

TEST(UvttScene, AHostilePolylineStillBecomesWallsAlongIt) {
  // Each split of this zigzag peels off one point: the plain simplification would visit n² / 2 points.
  Json j = file();
  Json line = Json::array();
  constexpr int n = 20000;
  // Swings from side to side with a height shrinking from 20 squares to almost none. The last
  // point is (19.999, -0.001), which gives the (1999.9, -0.1) checked below.
  for (int i = 0; i < n; ++i) line.push_back(pt(i * 0.001, (i % 2 == 0 ? 1 : -1) * (n - i) * 0.001));
  j["line_of_sight"] = Json::array({line});
  const UvttScene scene = import(j);
  ASSERT_FALSE(scene.walls().empty());
  EXPECT_EQ(scene.walls().front().a(), WorldPoint(0, 2000));
  EXPECT_EQ(scene.walls().back().b(), WorldPoint(1999.9, -0.1));
  // However the line is simplified, the walls must stay joined end to end, since a gap would let
  // sight through. Their number is left open.
  for (std::size_t i = 1; i < scene.walls().size(); ++i) {
    ASSERT_EQ(scene.walls()[i].a(), scene.walls()[i - 1].b()) << i;
  }
}

TEST(UniversalVtt, AnImportAskedToStopEndsAtTheNextStep) {
  Json j = file();
  j["line_of_sight"] = Json::array({Json::array({pt(1, 1), pt(3, 1)})});
  std::stop_source source;
  const UniversalVtt parsed = UniversalVtt::parse(j.dump(), UniversalVtt::maxImageBytes, source.get_token());
  // A token that nobody has asked to stop changes nothing.
  EXPECT_EQ(parsed.toScene(false, 5, counter(), source.get_token()).walls().size(), 1u);
  source.request_stop();
  EXPECT_THROW(UniversalVtt::parse(j.dump(), UniversalVtt::maxImageBytes, source.get_token()), UvttImportCancelled);
  EXPECT_THROW(parsed.toScene(false, 5, counter(), source.get_token()), UvttImportCancelled);
}

TEST(UniversalVtt, AnImportStoppedBetweenDoorsEndsThereAndKeepsNothing) {
  Json j = file();
  j["line_of_sight"] = Json::array({Json::array({pt(0, 0), pt(9, 0)}), Json::array({pt(0, 4), pt(9, 4)})});
  Json portals = Json::array();
  for (int i = 1; i <= 4; ++i) portals.push_back(Json{{"bounds", Json::array({pt(i * 2, 0), pt(i * 2 + 1, 0)})}});
  j["portals"] = portals;
  // A full import asks for ten ids: five wall pieces, four doors and this light. Stopping at the
  // fourth therefore still leaves ids that must not be asked for.
  j["lights"] = Json::array({Json{{"position", pt(1, 1)}, {"range", 4}}});
  const UniversalVtt parsed = UniversalVtt::parse(j.dump());
  const UvttScene whole = parsed.toScene(false, 5, counter());
  ASSERT_EQ(whole.doorCount(), 4u);

  // Asked to stop while the k-th door takes its id: no further id is asked for, and no scene comes back.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    // A stop request can't be taken back, so each round needs its own source.
    std::stop_source source;
    int asked = 0;
    const std::function<std::string()> stopping = [&] {
      if (++asked == k) source.request_stop();
      return "id-" + std::to_string(asked);
    };
    EXPECT_THROW(parsed.toScene(false, 5, stopping, source.get_token()), UvttImportCancelled);
    EXPECT_EQ(asked, k);
  }
  // The file itself is untouched: the next import gives the whole scene again.
  EXPECT_EQ(parsed.toScene(false, 5, counter()), whole);
}

TEST(UvttScene, LightsAndLightLevel) {
  Json j = file();
  // A range of 4 squares at 5 feet is 20 feet, of which half becomes bright and half dim. The
  // light of range 0 is left out, so the orange one comes second.
  j["lights"] = Json::array({Json{{"position", pt(1, 2)}, {"range", 4}},
                             Json{{"position", pt(3, 3)}, {"range", 0}, {"color", "ff0000"}},
                             Json{{"position", pt(3, 3)}, {"range", 2}, {"color", "ff8000"}}});
  const UvttScene scene = import(j, false, 5);
  ASSERT_EQ(scene.lights().size(), 2u);
  const PlacedLight& white = scene.lights()[0];
  EXPECT_EQ(white.position(), WorldPoint(100, 200));
  EXPECT_EQ(white.bright(), 10);
  EXPECT_EQ(white.dim(), 10);
  // White counts as no colour; other colours get a full alpha byte in front of the file's 24 bits.
  EXPECT_EQ(white.color(), std::nullopt);
  EXPECT_TRUE(white.enabled());
  EXPECT_EQ(white.angle(), 360);
  EXPECT_EQ(scene.lights()[1].color(), 0xFFFF8000u);
  EXPECT_EQ(scene.light(), std::nullopt);

  j["environment"] = {{"baked_lighting", true}};
  // The light is kept but switched off, as the picture already shows it.
  EXPECT_FALSE(import(j).lights()[0].enabled());

  // The last two greys pin the limit between dark and dim: 0x4d is 77 of 255, about 0.302, and
  // 0x4c is 76, about 0.298. In "00ffffff" the first two digits are alpha and don't darken the
  // level.
  const std::vector<std::pair<std::string, SceneLight>> levels{
      {"ffffff", SceneLight::bright},   {"808080", SceneLight::dim},  {"000000", SceneLight::dark},
      {"00ffffff", SceneLight::bright}, {"#4d4d4d", SceneLight::dim}, {"4c4c4c", SceneLight::dark}};
  for (const auto& [ambient, level] : levels) {
    j["environment"] = {{"ambient_light", ambient}};
    EXPECT_EQ(import(j).light(), level) << ambient;
  }
  EXPECT_THAT([&] { import(j, false, -1); },
              testing_support::throwsArgumentError("distancePerCell", "must be finite and >= 0"));
}

TEST(UvttScene, ScaledToAnotherWidth) {
  Json j = file();
  j["line_of_sight"] = Json::array({Json::array({pt(1, 1), pt(3, 1)})});
  j["lights"] = Json::array({Json{{"position", pt(2, 3)}, {"range", 4}}});
  const UvttScene scene = import(j);
  EXPECT_TRUE(scene.scaledTo(1000).isSameAs(scene));
  // Everything in pixels is halved, so the wall from (100, 100) to (300, 100) ends up at (50, 50)
  // to (150, 50). Ids are kept, not drawn anew, and the light's radius is in feet and stays 10.
  const UvttScene half = scene.scaledTo(500);
  EXPECT_EQ(half.width(), 500);
  EXPECT_EQ(half.height(), 250);
  EXPECT_EQ(half.cellSize(), 50);
  EXPECT_EQ(ends(half), (std::vector<std::pair<WorldPoint, WorldPoint>>{{{50, 50}, {150, 50}}}));
  EXPECT_EQ(half.walls()[0].id(), scene.walls()[0].id());
  EXPECT_EQ(half.lights()[0].position(), WorldPoint(100, 150));
  EXPECT_EQ(half.lights()[0].bright(), 10);
  Json odd = file();
  odd["resolution"]["map_size"] = pt(2.56, 0.01);    // 256 × 1 pixels
  EXPECT_EQ(import(odd).scaledTo(384).height(), 2);  // 1.5 rounds away from zero
  EXPECT_THAT([&] { scene.scaledTo(0); },
              testing_support::throwsArgumentError("newWidth", "must be > 0 and at most 2147483647"));

  Json tiny = file();
  // A width of 0 leaves no factor to scale by, so the scene comes back as it is even though 700 is
  // a valid width.
  tiny["resolution"]["pixels_per_grid"] = 0.01;  // 0.1 × 0.05 pixels: a width of 0
  const UvttScene empty = import(tiny);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_TRUE(empty.scaledTo(700).isSameAs(empty));
}

}  // namespace
}  // namespace tabletop
