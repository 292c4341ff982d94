#include "tabletop_core/drawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;
using Points = std::vector<WorldPoint>;
constexpr double drawingNan = std::numeric_limits<double>::quiet_NaN();

constexpr std::uint32_t red = 0xffcc0000;

Drawing make(DrawingKind kind, Points points, DrawingOptions options = {}, std::string id = "drawing-1",
             double width = 2) {
  return Drawing(std::move(id), kind, std::move(points), red, width, "u1", DrawingVisibility::everyone,
                 std::move(options));
}

Points manyPoints(std::size_t count) {
  Points points;
  for (std::size_t i = 0; i < count; ++i) points.emplace_back(static_cast<double>(i), static_cast<double>(i % 7));
  return points;
}

TEST(Drawing, RefusesTheFirstBrokenRule) {
  const Points two{{0, 0}, {10, 10}};
  EXPECT_THAT([] { make(DrawingKind::polygon, manyPoints(2)); },
              throwsArgumentError("points", "wrong count for DrawingKind.polygon",
                                  "[WorldPoint(0.0, 0.0), WorldPoint(1.0, 1.0)]"));
  EXPECT_THAT([] { make(DrawingKind::polygon, manyPoints(201)); },
              throwsArgumentError("points", "wrong count for DrawingKind.polygon"));
  EXPECT_THAT([] { make(DrawingKind::freehand, {}); },
              throwsArgumentError("points", "wrong count for DrawingKind.freehand"));
  EXPECT_THAT([] { make(DrawingKind::text, {{0, 0}}); }, throwsArgumentError("text", "only a note has text"));
  EXPECT_THAT([&] { make(DrawingKind::rect, two, {.text = "hi"}); },
              throwsArgumentError("text", "only a note has text", "hi"));
  EXPECT_THAT([&] { make(DrawingKind::line, two, {.fill = true}); },
              throwsArgumentError("fill", "a DrawingKind.line can't be filled"));
  const std::string areaMessage = "a Line area and only a Line area has a width above 0";
  EXPECT_THAT([&] { make(DrawingKind::lineArea, two); }, throwsArgumentError("areaWidth", areaMessage));
  EXPECT_THAT([&] { make(DrawingKind::rect, two, {.areaWidth = 5}); },
              throwsArgumentError("areaWidth", areaMessage, "5.0"));
  for (double bad : {0.0, -1.0, drawingNan}) {
    EXPECT_THAT([&] { make(DrawingKind::lineArea, two, {.areaWidth = bad}); },
                throwsArgumentError("areaWidth", areaMessage));
  }
  EXPECT_THAT(
      [] {
        make(DrawingKind::line, {{0, 0}, {drawingNan, 1}});
      },
      throwsArgumentError("points", "must be finite", "WorldPoint(NaN, 1.0)"));
  EXPECT_THAT([&] { make(DrawingKind::line, two, {}, "d", 0); },
              throwsArgumentError("width", "must be finite and > 0", "0.0"));
  EXPECT_THAT([&] { make(DrawingKind::line, two, {}, "d", drawingNan); },
              throwsArgumentError("width", "must be finite and > 0"));
  // The point count is checked before everything else.
  EXPECT_THAT(
      [] {
        make(DrawingKind::line, {{drawingNan, 0}}, {.fill = true}, "d", -1);
      },
      throwsArgumentError("points", "wrong count for DrawingKind.line"));

  EXPECT_NO_THROW(make(DrawingKind::polygon, manyPoints(3)));
  EXPECT_NO_THROW(make(DrawingKind::polygon, manyPoints(200)));
  EXPECT_NO_THROW(make(DrawingKind::lineArea, two, {.areaWidth = 35}));
}

TEST(Drawing, RefusesGeometryTooLargeForFiniteNumbers) {
  EXPECT_THROW(make(DrawingKind::ellipse, {{-1.7e308, 0}, {1.7e308, 10}}), base::ArgumentError);
  EXPECT_THROW(make(DrawingKind::text, {{0, 0}}, {.text = "far too wide"}, "d", 1e307), base::ArgumentError);
}

TEST(Drawing, CopiesWithChangesAndChecksThemAgain) {
  const Drawing line = make(DrawingKind::line, {{0, 0}, {10, 0}});
  const Drawing moved = line.copyWith({.color = 0xff00aa33u, .points = Points{{0, 0}, {0, 30}}, .width = 4});
  EXPECT_EQ(moved.id(), line.id());
  EXPECT_EQ(moved.authorId(), "u1");
  EXPECT_EQ(moved.color(), 0xff00aa33u);
  EXPECT_EQ(moved.bounds(), WorldRect::fromLTRB(-2, -2, 2, 32));  // geometry of the new points
  EXPECT_EQ(line.copyWith({}), line);
  EXPECT_THAT([&] { line.copyWith({.fill = true}); },
              throwsArgumentError("fill", "a DrawingKind.line can't be filled"));
  EXPECT_THAT(
      [&] {
        line.copyWith({.points = Points{{0, 0}, {1, 1}, {2, 2}}});
      },
      throwsArgumentError("points", "wrong count for DrawingKind.line"));
  const Drawing note = make(DrawingKind::text, {{0, 0}}, {.text = "a"});
  EXPECT_EQ(note.copyWith({.text = "abc"}).text(), "abc");
  EXPECT_EQ(note.copyWith({.visibility = DrawingVisibility::gms}).text(), "a");
}

TEST(Drawing, ComparesAndHashesAllItsFields) {
  const Drawing a = make(DrawingKind::rect, {{0, 0}, {10, 10}}, {.fill = true});
  const Drawing b = make(DrawingKind::rect, {{-0.0, 0}, {10, 10}}, {.fill = true});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<Drawing>{}(a), std::hash<Drawing>{}(b));
  EXPECT_NE(a, a.copyWith({.fill = false}));
  EXPECT_NE(a, a.copyWith({.visibility = DrawingVisibility::gms}));
  EXPECT_NE(a, make(DrawingKind::rect, {{0, 0}, {10, 10}}, {.fill = true}, "drawing-2"));
  EXPECT_NE(a, Drawing("drawing-1", DrawingKind::rect, {{0, 0}, {10, 10}}, red, 2, std::nullopt,
                       DrawingVisibility::everyone, {.fill = true}));
}

TEST(Drawing, WritesItsTextForm) {
  const Drawing rect = Drawing("drawing-1", DrawingKind::rect, {{0, 0}, {1, 1}}, 0x0000aa33, 3, std::nullopt,
                               DrawingVisibility::everyone);
  EXPECT_EQ(rect.toString(), "Drawing(drawing-1, rect, 2 points, #0000aa33, 3.0)");
  EXPECT_EQ(rect.copyWith({.visibility = DrawingVisibility::gms, .width = 2.5}).toString(),
            "Drawing(drawing-1, rect, 2 points, #0000aa33, 2.5, GMs)");
  EXPECT_EQ(make(DrawingKind::lineArea, {{0, 0}, {1, 0}}, {.areaWidth = 1}).toString(),
            "Drawing(drawing-1, lineArea, 2 points, #ffcc0000, 2.0)");
}

TEST(Drawing, NumbersNewIdsPastTheLargest) {
  std::vector<Drawing> drawings;
  EXPECT_EQ(Drawing::nextId(drawings), "drawing-0");
  for (const char* id : {"drawing-3", "x-9", "drawing-10", "drawing-2a"}) {
    drawings.push_back(make(DrawingKind::line, {{0, 0}, {1, 1}}, {}, id));
  }
  EXPECT_EQ(Drawing::nextId(drawings), "drawing-11");
}

TEST(Drawing, CachesBoxRegionStrokesAndBounds) {
  // A freehand line's box spans its two ends only; its bounds hold every point, grown by half the width.
  const Drawing freehand = make(DrawingKind::freehand, {{0, 0}, {50, -40}, {20, 10}}, {}, "f", 4);
  EXPECT_EQ(freehand.box(), WorldRect::fromLTRB(0, 0, 20, 10));
  EXPECT_EQ(freehand.region(), std::nullopt);
  EXPECT_EQ(freehand.strokes(), (std::vector<Polyline>{freehand.points()}));
  EXPECT_EQ(freehand.bounds(), WorldRect::fromLTRB(-2, -42, 52, 12));
  EXPECT_EQ(&freehand.strokes(), &Drawing(freehand).strokes());  // copies share the cache

  // An arrow's head is three widths wide and counts towards the bounds.
  const Drawing arrow = make(DrawingKind::arrow, {{0, 0}, {100, 0}}, {}, "a", 2);
  EXPECT_EQ(arrow.strokes().size(), 2u);
  EXPECT_EQ(arrow.bounds(), WorldRect::fromLTRB(-1, -4, 101, 4));

  const Drawing rect = make(DrawingKind::rect, {{10, 10}, {0, 0}});
  EXPECT_EQ(rect.region(), (Polyline{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  EXPECT_EQ(rect.strokes(), std::vector<Polyline>{*rect.region()});
}

TEST(Drawing, ANoteIsABoxSizedByItsTextAndWidth) {
  const Drawing note = make(DrawingKind::text, {{10, 20}}, {.text = "ab\ncdef"});
  EXPECT_DOUBLE_EQ(note.box().width(), 28.8);
  EXPECT_DOUBLE_EQ(note.box().height(), 30);
  EXPECT_EQ(note.box().left(), 10);
  EXPECT_EQ(note.box().top(), 20);
  EXPECT_EQ(note.bounds(), note.box());
  EXPECT_EQ(note.region(), std::nullopt);
  EXPECT_FALSE(note.solid());
  EXPECT_TRUE(note.hit({25, 35}, 0));  // inside the box, without fill
  EXPECT_TRUE(note.touches({8, 35}, 2));
  EXPECT_FALSE(note.touches({7.9, 35}, 2));

  // An empty text is one line of one character; a character beyond the BMP counts as two.
  const Drawing empty = make(DrawingKind::text, {{0, 0}}, {.text = ""}, "e", 1);
  EXPECT_DOUBLE_EQ(empty.box().width(), 3.6);
  EXPECT_DOUBLE_EQ(empty.box().height(), 7.5);
  EXPECT_DOUBLE_EQ(make(DrawingKind::text, {{0, 0}}, {.text = "\U0001F409\n"}, "u", 1).box().width(), 7.2);
  EXPECT_DOUBLE_EQ(make(DrawingKind::text, {{0, 0}}, {.text = "\U0001F409\n"}, "u", 1).box().height(), 15);
}

TEST(Drawing, MeasuresToItsStrokes) {
  const Drawing line = make(DrawingKind::line, {{0, 0}, {10, 0}}, {}, "l", 2);
  EXPECT_EQ(line.distanceTo({5, 3}), 3);
  EXPECT_EQ(line.distanceTo({13, 4}), 5);
  EXPECT_TRUE(line.touches({5, 3}, 2));  // within tolerance + width / 2
  EXPECT_FALSE(line.touches({5, 3.01}, 2));

  const Drawing dot = make(DrawingKind::freehand, {{4, 4}}, {}, "p", 2);
  EXPECT_EQ(dot.strokes(), (std::vector<Polyline>{{{4, 4}}}));
  EXPECT_EQ(dot.distanceTo({7, 8}), 5);
  EXPECT_TRUE(dot.touches({7, 8}, 4));
  EXPECT_FALSE(dot.touches({7, 8}, 3.9));
}

TEST(Drawing, HitsInsideSolidShapesOnly) {
  const Drawing open = make(DrawingKind::rect, {{0, 0}, {100, 100}});
  const Drawing filled = open.copyWith({.fill = true});
  EXPECT_FALSE(open.hit({50, 50}, 2));
  EXPECT_TRUE(open.hit({101, 50}, 1));
  EXPECT_TRUE(filled.hit({50, 50}, 0));
  EXPECT_FALSE(filled.hit({105, 50}, 1));

  // A template is solid even unfilled.
  const Drawing cone = make(DrawingKind::cone, {{0, 0}, {100, 0}});
  EXPECT_TRUE(cone.solid());
  EXPECT_TRUE(cone.hit({80, 10}, 0));
  EXPECT_FALSE(cone.hit({20, 30}, 0));

  const Drawing ellipse = make(DrawingKind::ellipse, {{0, 0}, {100, 50}}, {.fill = true});
  EXPECT_TRUE(ellipse.hit({90, 25}, 0));
  EXPECT_FALSE(ellipse.hit({95, 5}, 0));  // inside the box, outside the ellipse
  // An ellipse without height is found only along its line.
  const Drawing flat = make(DrawingKind::ellipse, {{0, 0}, {100, 0}}, {.fill = true}, "f", 2);
  EXPECT_TRUE(flat.hit({50, 1}, 0));
  EXPECT_FALSE(flat.hit({50, 3}, 1));

  const Drawing star = make(DrawingKind::star, {{0, 0}, {100, 100}}, {.fill = true});
  EXPECT_TRUE(star.hit({50, 50}, 0));
  EXPECT_FALSE(star.hit({5, 95}, 0));
}

TEST(DrawingsAt, ListsTheLinesUnderThePointTopmostFirst) {
  const std::vector<Drawing> drawings{
      make(DrawingKind::line, {{0, 0}, {100, 0}}, {}, "a"),
      make(DrawingKind::line, {{50, -50}, {50, 50}}, {}, "b"),
      make(DrawingKind::rect, {{40, -10}, {60, 10}}, {.fill = true}, "c"),
      make(DrawingKind::rect, {{-100, -100}, {200, 200}}, {.fill = true}, "under-the-point-but-not-its-lines"),
      make(DrawingKind::line, {{300, 300}, {400, 400}}, {}, "far"),
  };
  const auto idsAt = [&](WorldPoint p, double tolerance, const std::function<bool(const Drawing&)>& test = {}) {
    std::vector<std::string> ids;
    for (const Drawing& d : drawingsAt(drawings, p, tolerance, test)) ids.push_back(d.id());
    return ids;
  };
  EXPECT_EQ(idsAt({50, 10}, 0), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(idsAt({50, 0}, 10), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(idsAt({50, 0}, 10, [](const Drawing& d) { return d.id() != "c"; }), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(idsAt({50, 30}, 0), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(idsAt({20, 30}, 0).empty());  // inside the big filled rectangle: interiors do not count
  // Within the tolerance of the bounds' edge.
  EXPECT_EQ(idsAt({101, 0}, 0), (std::vector<std::string>{"a"}));
  EXPECT_EQ(idsAt({104, 0}, 3), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(idsAt({104.5, 0}, 3).empty());
}

}  // namespace
}  // namespace tabletop
