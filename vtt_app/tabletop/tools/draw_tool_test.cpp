// The draw tool's gestures as the table's input reaches them, and its previews.
#include "vtt_app/tabletop/tools/draw_tool.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "tabletop_core/spell_area.h"
#include "vtt_app/tabletop/tools/draw_previews.h"
#include "vtt_app/tabletop/tools/tool_table_testing.h"

namespace app {
namespace {

using tabletop::DrawingKind;
using tabletop::WorldPoint;
using testing_tools::ToolTable;

// Opens a table with the draw tool active and set to one kind. The count in before is taken as the
// fixture's members are built, ahead of the constructor body, so drawings the scene already held
// are left out of added().
struct DrawTable : ToolTable {
  explicit DrawTable(DrawingKind kind, bool gm = true) : ToolTable(gm) {
    game->tools().activate("draw");
    draw().kind.set(kind);
  }
  DrawTool& draw() { return game->drawTool(); }
  const std::vector<tabletop::Drawing>& drawings() const { return *scene().drawings(); }
  std::size_t before = drawings().size();
  // Relies on new drawings being appended at the end of the scene's list. It returns a fresh copy
  // on each call, so a test that keeps a reference to one drawing must hold the vector as well.
  std::vector<tabletop::Drawing> added() const {
    return {drawings().begin() + static_cast<std::ptrdiff_t>(before), drawings().end()};
  }
};

void expectPoint(WorldPoint actual, WorldPoint expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

// With cells of 70 units, 75 and 80 both go to 70, while 200 and 212 both go to 210. Alt skips the
// rounding and leaves the raw pointer positions.
TEST(DrawToolTest, RectAndEllipseCornersLandOnGridCornersUnlessAltIsHeld) {
  struct Case {
    DrawingKind kind;
    Qt::KeyboardModifiers modifiers;
    WorldPoint start;
    WorldPoint end;
  };
  for (const Case& c : {Case{DrawingKind::rect, Qt::NoModifier, {70, 70}, {210, 210}},
                        Case{DrawingKind::ellipse, Qt::NoModifier, {70, 70}, {210, 210}},
                        Case{DrawingKind::rect, Qt::AltModifier, {75, 80}, {200, 212}}}) {
    DrawTable t(c.kind);
    t.dragOut({75, 80}, {200, 212}, c.modifiers);
    const std::vector<tabletop::Drawing> added = t.added();
    ASSERT_EQ(added.size(), 1U);
    const tabletop::Drawing& made = added[0];
    EXPECT_EQ(made.kind(), c.kind);
    expectPoint(made.points()[0], c.start);
    expectPoint(made.points()[1], c.end);
  }
}

// No pointer move follows the key press, so the tool has to keep the unsnapped press and pointer
// positions and work both corners out again when the modifiers change.
TEST(DrawToolTest, AltPressedMidDragFreesBothCornersAtOnce) {
  DrawTable t(DrawingKind::rect);
  t.press({75, 80});
  t.drag({200, 212});
  expectPoint(t.draw().preview()->start(), {70, 70});
  t.down(Qt::Key_Alt, Qt::AltModifier);
  expectPoint(t.draw().preview()->start(), {75, 80});
  expectPoint(t.draw().preview()->end(), {200, 212});
}

// Painting into a transparent image and counting pixels with any alpha shows that the shape is
// drawn, not that its outline is right; 100 pixels is just a floor.
TEST(DrawToolTest, EveryBoxShapeShowsWhileDraggedAndIsKeptOnRelease) {
  for (const DrawingKind kind : {DrawingKind::rect, DrawingKind::ellipse, DrawingKind::triangle, DrawingKind::star,
                                 DrawingKind::cross, DrawingKind::hexagon}) {
    SCOPED_TRACE(tabletop::name(kind));
    DrawTable t(kind);
    t.press({100, 100});
    t.drag({200, 180});
    ASSERT_NE(t.draw().preview(), nullptr);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      // The tool hands its preview out as const while render is not a const call, hence the cast.
      const_cast<DrawingPreview*>(t.draw().preview())->render(painter);
    }
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(painted, 100);
    t.release({200, 180});
    ASSERT_EQ(t.added().size(), 1U);
    EXPECT_EQ(t.added()[0].kind(), kind);
  }
}

// Each box drag is 100 wide and 40 high, and the width decides: a rect becomes 100 by 100, a
// triangle or hexagon 100 by 86.6, the height of an equilateral triangle of side 100. The line's
// offset of (100, 30) has length 104.4 and ends at x 204.4.
TEST(DrawToolTest, ShiftHoldsEachKindsProportions) {
  const double k = std::sqrt(3.0) / 2;
  struct Case {
    DrawingKind kind;
    WorldPoint end;
  };
  for (const Case& c :
       {Case{DrawingKind::rect, {200, 200}}, Case{DrawingKind::ellipse, {200, 200}},
        Case{DrawingKind::triangle, {200, 100 + 100 * k}}, Case{DrawingKind::hexagon, {200, 100 + 100 * k}},
        Case{DrawingKind::line, {100 + std::hypot(100.0, 30.0), 100}}}) {
    DrawTable t(c.kind);
    // Snapping is on by default and would move the corners as well, hiding what Shift alone does.
    t.game->toolContext().snap.set(false);
    // A line turns to the nearest 45° step, here flat, its length kept.
    t.dragOut({100, 100}, c.kind == DrawingKind::line ? WorldPoint{200, 130} : WorldPoint{200, 140}, Qt::ShiftModifier);
    ASSERT_EQ(t.added().size(), 1U) << tabletop::name(c.kind);
    expectPoint(t.added()[0].points()[1], c.end);
  }
}

TEST(DrawToolTest, ClicksGiveADotOrTheKindsRefusal) {
  struct Case {
    DrawingKind kind;
    std::optional<std::string> refusal;
  };
  for (const Case& c :
       {Case{DrawingKind::freehand, std::nullopt}, Case{DrawingKind::line, "Drag to draw a line"},
        Case{DrawingKind::rect, "Drag corner to corner"}, Case{DrawingKind::star, "Drag to draw a star"}}) {
    DrawTable t(c.kind);
    // Four screen pixels are still a click.
    const WorldPoint from{300, 300};
    // Dividing by the zoom turns screen pixels into world units, so the pointer travels 3.9 pixels
    // at whatever zoom the table opens with.
    t.dragOut(from, {300 + 3.9 / t.zoom(), 300});
    EXPECT_EQ(t.refusal(), c.refusal);
    EXPECT_EQ(t.added().size(), c.refusal ? 0U : 1U);
    if (!c.refusal) {
      EXPECT_EQ(t.added()[0].points().size(), 2U) << "the press and the release";
    }
  }
}

// The expected id is worked out before the first drag, because it depends on the drawings present
// at that moment. Once idSource is set it takes precedence over the scene's own numbering.
TEST(DrawToolTest, EachDrawingTakesTheNextLocalIdOrTheIdSourcesAndTheAuthor) {
  DrawTable t(DrawingKind::line);
  const std::string next = tabletop::Drawing::nextId(t.drawings());
  t.dragOut({0, 0}, {100, 0});
  t.draw().idSource = [] { return std::string("0b6e8f5e-uuid"); };
  t.dragOut({0, 50}, {100, 50});
  ASSERT_EQ(t.added().size(), 2U);
  EXPECT_EQ(t.added()[0].id(), next);
  EXPECT_EQ(t.added()[1].id(), "0b6e8f5e-uuid");
  EXPECT_EQ(t.added()[0].authorId(), "u1");
}

// The press is point 1 and drag 499 is point 500, which ends the first drawing. The second starts
// with that same point and adds drags 500 to 520, so it holds 1 + 21 = 22; the release repeats the
// last position and adds none.
TEST(DrawToolTest, AFreehandStrokeSplitsAtItsFiveHundredthPoint) {
  DrawTable t(DrawingKind::freehand);
  const double step = 10 / t.zoom();  // beyond the thinning step
  t.press({0, 0});
  for (int i = 1; i <= 520; ++i) t.drag({i * step, 0});
  t.release({520 * step, 0});
  ASSERT_EQ(t.added().size(), 2U);
  EXPECT_EQ(t.added()[0].points().size(), DrawTool::maxStrokePoints);
  EXPECT_EQ(t.added()[1].points().front(), t.added()[0].points().back());
  EXPECT_EQ(t.added()[1].points().size(), 22U);
}

// The press and 499 drags make exactly 500 points, so the split falls on the last move. What is
// left is the single carried-over point, which must not be committed as a dot the way a plain
// click is, nor refused.
TEST(DrawToolTest, AReleaseRightAfterTheSplitCommitsNothingMore) {
  DrawTable t(DrawingKind::freehand);
  const double step = 10 / t.zoom();
  t.press({0, 0});
  for (int i = 1; i <= 499; ++i) t.drag({i * step, 0});
  t.release({499 * step, 0});
  EXPECT_EQ(t.added().size(), 1U);
  EXPECT_EQ(t.refusal(), std::nullopt);
}

// Distance is measured from the last point kept, not from the last pointer position. The move to 2
// is dropped, 4 is kept because it lies 4 from the press, and 5 is only 1 beyond that, which
// leaves two points.
TEST(DrawToolTest, FreehandPointsCloserThanThreeScreenPixelsAreDropped) {
  DrawTable t(DrawingKind::freehand);
  t.draw().penWidth.set(0.001);
  t.press({0, 0});
  t.drag({2 / t.zoom(), 0});
  t.drag({4 / t.zoom(), 0});
  t.drag({5 / t.zoom(), 0});
  EXPECT_EQ(t.draw().preview()->points().size(), 2U);
}

// The button is still down when Esc cancels, so the release that follows arrives without a preview
// and must not commit.
TEST(DrawToolTest, EscMidDragCommitsNothing) {
  DrawTable t(DrawingKind::rect);
  t.press({0, 0});
  t.drag({200, 200});
  EXPECT_TRUE(t.down(Qt::Key_Escape));
  t.release({200, 200});
  EXPECT_EQ(t.draw().preview(), nullptr);
  EXPECT_TRUE(t.added().empty());
  EXPECT_FALSE(t.down(Qt::Key_Escape)) << "nothing left to cancel: passed on";
}

// The helper moves the clock on by a second before each press, well past the 400 ms limit, so its
// clicks never pair up as a double click.
TEST(DrawToolTest, APolygonClosesOnADoubleClickOrItsFirstCornerAndNeedsThreeCorners) {
  DrawTable t(DrawingKind::polygon);
  std::int64_t now = 0;
  t.draw().clock = [&now] { return now; };
  const auto click = [&](WorldPoint p) {
    now += 1'000'000;
    t.press(p);
    t.release(p);
  };
  click({0, 0});
  click({300, 0});
  // Return with two corners is refused but still handled, and the polygon stays open, so the next
  // click adds its third corner.
  EXPECT_TRUE(t.down(Qt::Key_Return));
  EXPECT_EQ(t.refusal(), "A polygon needs three corners");
  ASSERT_NE(t.draw().polygon(), nullptr);
  click({300, 300});
  // Within 12 px of the first corner: closed.
  click({5 / t.zoom(), 5 / t.zoom()});
  ASSERT_EQ(t.added().size(), 1U);
  EXPECT_EQ(t.added()[0].points(), (std::vector<WorldPoint>{{0, 0}, {300, 0}, {300, 300}}));

  click({0, 400});
  click({300, 400});
  click({300, 700});
  // Pressed without the helper, so the clock stands still and the place is the same. The first
  // press of the pair already added the third corner; this one only closes the polygon.
  t.press({300, 700});  // the second press of a double click
  t.release({300, 700});
  ASSERT_EQ(t.added().size(), 2U);
  EXPECT_EQ(t.added()[1].points().size(), 3U);
  EXPECT_EQ(t.draw().polygon(), nullptr);
}

TEST(DrawToolTest, BackspaceOnTheLastCornerDropsThePolygonAndTheTwoHundredthCornerClosesIt) {
  DrawTable t(DrawingKind::polygon);
  std::int64_t now = 0;
  // Each reading of the clock moves it on by a second, so no two presses can count as a double
  // click.
  t.draw().clock = [&now] { return now += 1'000'000; };
  t.press({0, 0});
  t.release({0, 0});
  EXPECT_TRUE(t.down(Qt::Key_Backspace));
  EXPECT_EQ(t.draw().polygon(), nullptr);
  for (int i = 0; i < 200; ++i) {
    // The zigzag keeps successive presses 300 units apart, and the drift of 7 in x leads away from
    // the first corner, where a press would close the polygon early.
    const WorldPoint p{100.0 + i * 7, (i % 2) * 300.0};
    t.press(p);
    t.release(p);
  }
  ASSERT_EQ(t.added().size(), 1U);
  EXPECT_EQ(t.added()[0].points().size(), DrawTool::maxPolygonCorners);
}

// The text press leaves no drawing behind, as the later count of one shows. The kind is set before
// the visibility because the visibility is remembered per kind, and a change of kind recalls that
// kind's own.
TEST(DrawToolTest, ATextPressOpensTheNoteEditorAndNewDrawingsTakeTheKindsVisibility) {
  DrawTable t(DrawingKind::text);
  std::optional<WorldPoint> opened;
  t.draw().onOpenNote = [&opened](WorldPoint p) { opened = p; };
  t.dragOut({140, 140}, {140, 140});
  ASSERT_TRUE(opened);
  expectPoint(*opened, {140, 140});
  t.draw().kind.set(DrawingKind::line);
  t.draw().setVisibility(tabletop::DrawingVisibility::gms);
  t.dragOut({0, 0}, {100, 0});
  ASSERT_EQ(t.added().size(), 1U);
  EXPECT_EQ(t.added()[0].visibility(), tabletop::DrawingVisibility::gms);
}

// One foot is 14 units here, so the first drag measures 12 ft and rounds to 10. Alt keeps the 12,
// and a drag of 1 ft gives the smallest step of 5 instead of rounding to nothing.
TEST(DrawToolTest, SpellAreasSizeInWholeGridStepsAndTenthsWithAlt) {
  DrawTable t(DrawingKind::cone);
  const tabletop::GridConfiguration& grid = t.scene().grid();  // 70 units per 5 ft
  t.dragOut({0, 0}, {12 * 14, 0});
  t.dragOut({0, 0}, {12 * 14, 0}, Qt::AltModifier);
  t.dragOut({0, 0}, {1 * 14, 0});
  ASSERT_EQ(t.added().size(), 3U);
  EXPECT_NEAR(tabletop::SpellArea::size(t.added()[0], grid), 10, 1e-9);
  EXPECT_NEAR(tabletop::SpellArea::size(t.added()[1], grid), 12, 1e-6);
  EXPECT_NEAR(tabletop::SpellArea::size(t.added()[2], grid), 5, 1e-9);
}

// Painting again with the same points reuses what was built. The second drag goes far enough to
// snap elsewhere, from (210, 210) to (280, 210), so the points really change.
TEST(DrawToolTest, TheDragPreviewRebuildsOnlyWhenItsPointsChange) {
  DrawTable t(DrawingKind::rect);
  t.press({0, 0});
  t.drag({200, 200});
  auto* preview = const_cast<DrawingPreview*>(t.draw().preview());
  ToolTable::paint(*preview);
  ToolTable::paint(*preview);
  EXPECT_EQ(preview->rebuilds(), 1);
  t.drag({300, 200});
  ToolTable::paint(*preview);
  EXPECT_EQ(preview->rebuilds(), 2);
}

// The hint is worked out from the current state: a polygon with a corner down asks for the next
// one, and a change of kind brings up the new kind's text.
TEST(DrawToolTest, TheHintFollowsTheKindAndThePolygon) {
  DrawTable t(DrawingKind::rect);
  EXPECT_EQ(t.draw().statusHint().toString(),
            "Drag corner to corner. For a spell, Spell areas tint its squares [Shift: square, Alt: no snap]");
  t.draw().kind.set(DrawingKind::polygon);
  t.press({0, 0});
  t.release({0, 0});
  EXPECT_EQ(t.draw().statusHint().text, "Click for the next corner");
  t.draw().kind.set(DrawingKind::sphere);
  EXPECT_EQ(t.draw().polygon(), nullptr) << "a kind change drops the polygon";
  EXPECT_EQ(t.draw().statusHint().toString(), "Drag from the origin to draw a sphere [Alt: free size]");
}

}  // namespace
}  // namespace app
