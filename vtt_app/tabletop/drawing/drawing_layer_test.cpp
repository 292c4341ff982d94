/*
 * Tests the painting of drawings, from culling, opacity and note layout to the caches and the
 * pictures kept per drawing. Most tests build drawings with `sketch`, hand them to a
 * `DrawingLayer` over a `LayerCanvas` camera, and then read pixels and counters. In the picture
 * tests, `update` has to run before each frame's paint, since the layer turns to pictures only
 * when two updates in a row find the same view. The paths, texts, labels and squares sit in static
 * caches shared by the layers, while pictures belong to one layer. The last test drives
 * `DrawingPictures` on its own, with a tiny budget.
 */
#include "vtt_app/tabletop/drawing/drawing_layer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vtt_app/tabletop/drawing/drawing_cache.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"

namespace app {
namespace {

using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;
using tabletop::WorldPoint;
using testing_layers::LayerCanvas;

// The defaults are an opaque red (the leading FF is the alpha) seen by everyone, so a stroke
// painted without antialiasing loss reads alpha 255. Every sketch has the same owner, "u1"; the
// tests tell drawings apart by id.
Drawing sketch(const std::string& id, DrawingKind kind, std::vector<WorldPoint> points, double width = 4,
               DrawingVisibility visibility = DrawingVisibility::everyone, tabletop::DrawingOptions options = {},
               std::uint32_t color = 0xFFD32F2F) {
  return Drawing(id, kind, std::move(points), color, width, "u1", visibility, std::move(options));
}

// Scans every pixel, so one too-opaque spot anywhere is enough to raise the result. An image
// without pixels gives 0.
int highestAlpha(const QImage& image) {
  int highest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) highest = std::max(highest, qAlpha(image.pixel(x, y)));
  }
  return highest;
}

// Two separate reasons for a blank frame: an empty list under a normal view, then a real drawing
// under a view of zero width. The count must be 0 in both, so the layer may not count drawings it
// had no room to show.
TEST(DrawingLayerTest, NothingToDrawOrNoViewPaintsNothing) {
  LayerCanvas canvas;
  DrawingLayer empty(canvas.camera, tabletop::DrawingList(), tabletop::GridConfiguration());
  EXPECT_TRUE(testing_layers::blank(canvas.paint(empty)));
  EXPECT_EQ(empty.painted(), 0);

  LayerCanvas unsized({0, 300});
  // The line crosses heights 10 to 200 of the 300, so only the missing width keeps it from being
  // painted.
  DrawingLayer layer(unsized.camera, tabletop::DrawingList({sketch("d1", DrawingKind::line, {{10, 10}, {300, 200}})}),
                     tabletop::GridConfiguration());
  EXPECT_TRUE(testing_layers::blank(unsized.paint(layer)));
  EXPECT_EQ(layer.painted(), 0);
}

// The default cell is 70 units, so the two-cell allowance reaches from the view's right edge at
// 400 to 540. The sphere's left edge is 500 - 30 = 470, inside that band.
TEST(DrawingLayerTest, ASpellAreaJustOutsideTheViewStillPaintsWithinTwoCellsAndOtherDrawingsThereDoNot) {
  LayerCanvas canvas;  // world (0, 0) to (400, 300)
  // Both lie right of the view, one cell clear of it.
  const Drawing sphere = sketch("s", DrawingKind::sphere, {{500, 150}, {530, 150}}, 2);
  // Its left edge is also at 470, as near to the view as the sphere's, so the kind of drawing
  // alone decides which of the two is painted.
  const Drawing rect = sketch("r", DrawingKind::rect, {{470, 120}, {530, 180}}, 2);
  DrawingLayer layer(canvas.camera, tabletop::DrawingList({sphere, rect}), tabletop::GridConfiguration());
  canvas.paint(layer);
  EXPECT_EQ(layer.painted(), 1);
  // Far beyond two cells the template goes too; moved drawings are never culled.
  layer.setDrawings(tabletop::DrawingList({sketch("s", DrawingKind::sphere, {{700, 150}, {730, 150}}, 2), rect}));
  // The sphere's left edge is now 700 - 30 = 670, which is 270 beyond the view and past the 140
  // allowed.
  canvas.paint(layer);
  EXPECT_EQ(layer.painted(), 0);
  // The offset brings the rectangle from x 470..530 to 170..230. The sphere stays where it was and
  // is still culled, so the count of 1 is the rectangle alone.
  layer.setOffsets({{"r", tabletop::WorldOffset(-300, 0)}});
  const QImage moved = canvas.paint(layer);
  EXPECT_EQ(layer.painted(), 1);
  EXPECT_NE(qAlpha(moved.pixel(170, 120)), 0) << "the rectangle's top edge, moved into view";
}

// A single point has no path to stroke, so the dot's radius is half of stroke width plus extra
// width: (10 + 0) / 2 = 5, then (10 + 6) / 2 = 8. The pixels read lie about 3.5, 6.5 and 9.5 to
// the right of the centre, either side of those radii.
TEST(DrawingLayerTest, AOnePointFreehandIsADiscAsWideAsItsStrokePlusTheExtraWidth) {
  LayerCanvas canvas;
  const Drawing dot = sketch("dot", DrawingKind::freehand, {{200, 150}}, 10);
  // Calls the static painter straight on an image, without a layer, camera or grid, as the draw
  // tool's preview and the eraser do with their own pens.
  const auto paintDot = [&](double extraWidth) {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPen pen;
    DrawingLayer::paintDrawing(painter, dot, pen, {.extraWidth = extraWidth});
    // Ended before the return, so the painter no longer holds the image as its device when the
    // image is handed out.
    painter.end();
    return image;
  };
  const QImage plain = paintDot(0);
  EXPECT_EQ(qAlpha(plain.pixel(203, 150)), 255);
  EXPECT_EQ(qAlpha(plain.pixel(206, 150)), 0);
  const QImage wider = paintDot(6);
  EXPECT_EQ(qAlpha(wider.pixel(206, 150)), 255);
  EXPECT_EQ(qAlpha(wider.pixel(209, 150)), 0);
}

// Expected alphas out of 255: the fill is about 64 for everyone and 35 for the GM only; the stroke
// is 255 and 140.
TEST(DrawingLayerTest, GmOnlyDrawingsPaintAtFiftyFivePercentAndANoteThroughOneLayer) {
  LayerCanvas canvas;
  const auto alphaAt = [&](const Drawing& drawing, int x, int y) {
    DrawingLayer layer(canvas.camera, tabletop::DrawingList({drawing}), tabletop::GridConfiguration());
    return qAlpha(canvas.paint(layer).pixel(x, y));
  };
  const tabletop::DrawingOptions filled{.fill = true};
  // The 6-wide stroke is centred on x = 50 and covers 47 to 53, while the fill starts at 50. Pixel
  // 48 therefore shows stroke without fill, and pixel 150 fill without stroke.
  const Drawing seen = sketch("r", DrawingKind::rect, {{50, 50}, {250, 250}}, 6, DrawingVisibility::everyone, filled);
  const Drawing hidden = seen.copyWith({.visibility = DrawingVisibility::gms});
  EXPECT_NEAR(alphaAt(seen, 150, 150), 0.25 * 255, 2);
  EXPECT_NEAR(alphaAt(hidden, 150, 150), 0.25 * 0.55 * 255, 2);
  EXPECT_EQ(alphaAt(seen, 48, 150), 255);
  EXPECT_NEAR(alphaAt(hidden, 48, 150), 0.55 * 255, 2);

  // The glyphs cover their own outline: through one layer the GM-only note is nowhere more than 0.55.
  const Drawing note = sketch("n", DrawingKind::text, {{20, 20}}, 10, DrawingVisibility::gms,
                              {.text = std::string("Secret\ndoor")}, 0xFFFAFAFA);
  DrawingLayer notes(canvas.camera, tabletop::DrawingList({note}), tabletop::GridConfiguration());
  const QImage drawn = canvas.paint(notes);
  // If outline and glyphs were each painted at 0.55, their overlap would reach 1 - 0.45 × 0.45,
  // about 0.80 or 203. A highest alpha near 140 shows that the opacity is applied once to the
  // finished note.
  EXPECT_NEAR(highestAlpha(drawn), 0.55 * 255, 2);
  EXPECT_EQ(notes.painted(), 1);
}

// The nominal font size follows the width without limit, but the text is laid out at a fixed size,
// so the cost of layout must not depend on the width.
TEST(DrawingLayerTest, AHugeNoteWidthFromAnotherUserNeitherStallsNorBuildsAGiantFont) {
  LayerCanvas canvas;
  const auto start = std::chrono::steady_clock::now();
  for (double width : {1e9, 1e300, 1e-9}) {
    const Drawing note =
        sketch("n", DrawingKind::text, {{0, 0}}, width, DrawingVisibility::everyone, {.text = std::string("Boo")});
    DrawingLayer layer(canvas.camera, tabletop::DrawingList({note}), tabletop::GridConfiguration());
    canvas.paint(layer);
    const NoteText& text = DrawingLayer::noteText(note);
    // Exact equality holds even for 1e300, as 6e300 is still below the largest double and does not
    // become infinity.
    EXPECT_EQ(text.fontSize, width * 6);
    EXPECT_LT(text.text.sizeAt(OutlinedText::layoutSize).width(), 1000) << "laid out at the bounded size";
  }
  // One limit for all three widths together, generous enough to catch a stall without measuring
  // speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Squares and labels depend on the grid, paths and note texts do not. A grid change must therefore
// replace the first two and leave the others untouched.
TEST(DrawingLayerTest, AnotherGridRebuildsSquaresAndLabelsWhileUnchangedDrawingsKeepTheirPathsAndTexts) {
  const tabletop::GridConfiguration grid;
  const tabletop::GridConfiguration fine({.cellSize = 35});
  const Drawing cube = sketch("c", DrawingKind::cube, {{140, 140}, {280, 140}}, 2);
  // The cube's side is 140: 2 × 2 cells of 70 on the default grid, 4 × 4 cells of 35 on the fine
  // one.
  EXPECT_EQ(DrawingLayer::coveredSquares(cube, grid).size(), 4u);
  EXPECT_EQ(DrawingLayer::coveredSquares(cube, fine).size(), 16u);
  EXPECT_TRUE(DrawingLayer::coveredSquares(cube, grid.copyWith({.type = tabletop::GridType::none})).empty());
  EXPECT_TRUE(DrawingLayer::coveredSquares(sketch("l", DrawingKind::line, {{0, 0}, {70, 0}}), grid).empty());

  LayerCanvas canvas;
  const Drawing path = sketch("p", DrawingKind::freehand, {{10, 10}, {60, 40}, {120, 20}});
  const Drawing note = sketch("n", DrawingKind::text, {{200, 20}}, 3, DrawingVisibility::everyone,
                              {.text = std::string("Camp")});
  DrawingLayer layer(canvas.camera, tabletop::DrawingList({path, note, cube}), grid);
  canvas.paint(layer);
  // The address is kept, not the text, because a rebuilt but equal text would otherwise go
  // unnoticed.
  const NoteText* text = &DrawingLayer::noteText(note);
  // The caches are static and may still count entries from other tests, so the sizes are compared
  // with this reading and not with fixed numbers.
  const std::vector<std::size_t> before = DrawingLayer::cacheSizes();
  layer.setGrid(fine);
  canvas.paint(layer);
  canvas.paint(layer);
  EXPECT_EQ(DrawingLayer::cacheSizes(), before) << "rebuilt in place, nothing added";
  EXPECT_EQ(&DrawingLayer::noteText(note), text);
  EXPECT_EQ(layer.painted(), 3);
}

// An address alone cannot identify a drawing, since memory is reused after a drawing is freed. The
// cache therefore also takes the owner and must treat an entry as stale once that owner is gone.
TEST(DrawingCacheTest, AnEntryWhoseDrawingIsGoneIsNeverHandedToAnotherAtTheSameAddressAndIsDroppedAsItGrows) {
  DrawingCache<int> cache("test entries");
  int storage = 0;  // one address, lived at by two owners in turn
  auto first = std::make_shared<int>(1);
  EXPECT_EQ(cache.get(&storage, first, [] { return 1; }), 1);
  // The maker would give 9, so getting 1 shows that it was not used.
  EXPECT_EQ(cache.get(&storage, first, [] { return 9; }), 1) << "kept while its owner lives";
  // The first owner has to be gone before the second asks; the address stays the same, so only the
  // owner's end can tell the two apart.
  first.reset();
  auto second = std::make_shared<int>(2);
  EXPECT_EQ(cache.get(&storage, second, [] { return 2; }), 2) << "not the stale value";

  // Sized up front so the 200 addresses are distinct and do not move. Each owner dies at the end
  // of its turn, leaving up to 200 dead entries unless the cache drops them while growing.
  std::vector<int> addresses(200);
  for (int& address : addresses) {
    auto owner = std::make_shared<int>(0);
    cache.get(&address, owner, [] { return 0; });
  }  // every owner gone
  EXPECT_LT(cache.size(), 100u);
  EXPECT_EQ(cache.name(), "test entries");
}

// The checks cover the painted counts and one shaded pixel; the looks themselves go into the two
// saved pictures.
TEST(DrawingLayerTest, EveryKindPaintedInItsLookForReview) {
  const tabletop::GridConfiguration grid;
  const tabletop::DrawingOptions filled{.fill = true};
  std::vector<Drawing> drawings{
      sketch("a", DrawingKind::freehand, {{20, 30}, {40, 10}, {60, 40}, {90, 20}}, 4),
      sketch("b", DrawingKind::freehand, {{110, 25}}, 10),
      sketch("c", DrawingKind::line, {{130, 10}, {200, 50}}, 3, DrawingVisibility::everyone, {}, 0xFF212121),
      sketch("d", DrawingKind::rect, {{220, 10}, {290, 60}}, 3, DrawingVisibility::everyone, filled, 0xFF1976D2),
      sketch("e", DrawingKind::ellipse, {{310, 10}, {390, 60}}, 3, DrawingVisibility::gms, filled, 0xFF388E3C),
      sketch("f", DrawingKind::arrow, {{20, 90}, {100, 120}}, 3, DrawingVisibility::everyone, {}, 0xFFFBC02D),
      sketch("g", DrawingKind::polygon, {{120, 80}, {190, 90}, {170, 140}, {130, 130}}, 3, DrawingVisibility::everyone,
             filled, 0xFF7B1FA2),
      sketch("h", DrawingKind::triangle, {{210, 80}, {270, 140}}, 3, DrawingVisibility::gms, {}, 0xFFF57C00),
      sketch("i", DrawingKind::star, {{290, 80}, {350, 140}}, 2, DrawingVisibility::everyone, filled, 0xFFFBC02D),
      sketch("j", DrawingKind::cross, {{360, 80}, {395, 115}}, 3, DrawingVisibility::everyone, {}, 0xFF212121),
      sketch("k", DrawingKind::hexagon, {{20, 160}, {80, 212}}, 3, DrawingVisibility::everyone, filled, 0xFF1976D2),
      sketch("l", DrawingKind::text, {{100, 160}}, 3, DrawingVisibility::everyone, {.text = std::string("Camp\nhere")},
             0xFFFAFAFA),
      sketch("m", DrawingKind::text, {{100, 230}}, 3, DrawingVisibility::gms, {.text = std::string("Trap!")}, 0xFFFAFAFA),
  };
  LayerCanvas canvas;
  DrawingLayer kinds(canvas.camera, tabletop::DrawingList(drawings), grid);
  const QImage drawn = canvas.paint(kinds);
  testing_layers::saveOverGround(drawn, QStringLiteral("drawings_every_kind"));
  // Every drawing lies within the 400 × 300 view, so none may be culled.
  EXPECT_EQ(kinds.painted(), static_cast<int>(drawings.size()));

  // The five templates with their squares and labels, one of them for the GM only.
  LayerCanvas wide({700, 420}, {350, 210});
  // The view is centred on (350, 210) at 700 × 420, so pixel and world coordinates agree. Lengths
  // are whole cells of 70: the cone and the line area are 210 long, which is 3 cells.
  std::vector<Drawing> templates{
      sketch("t1", DrawingKind::cone, {{70, 105}, {280, 105}}, 2, DrawingVisibility::everyone, {}, 0xFFD32F2F),
      sketch("t2", DrawingKind::sphere, {{455, 105}, {525, 105}}, 2, DrawingVisibility::everyone, {}, 0xFF1976D2),
      sketch("t3", DrawingKind::cube, {{70, 280}, {210, 280}}, 2, DrawingVisibility::gms, {}, 0xFF388E3C),
      sketch("t4", DrawingKind::lineArea, {{280, 280}, {490, 280}}, 2, DrawingVisibility::everyone,
             {.areaWidth = 70.0}, 0xFFF57C00),
      sketch("t5", DrawingKind::cylinder, {{595, 315}, {595, 385}}, 2, DrawingVisibility::everyone, {}, 0xFF7B1FA2),
  };
  DrawingLayer areas(wide.camera, tabletop::DrawingList(templates), grid);
  // The size is passed along so the image matches the wider view. The pixel read below, (245,
  // 105), is on the cone's axis, 175 of its 210 units from the tip, in the square from 210 to 280.
  const QImage shaded = wide.paint(areas, {700, 420});
  testing_layers::saveOverGround(shaded, QStringLiteral("drawings_spell_areas"));
  EXPECT_EQ(areas.painted(), 5);
  // A covered square of the cone, away from its outline, is shaded.
  EXPECT_GT(qAlpha(shaded.pixel(245, 105)), 0);
}

// The largest difference of one channel between two pictures of one size, and the mean over every channel,
// premultiplied as they are composited (unpremultiplied, a faint pixel's rounding is magnified many times).
std::pair<int, double> channelDifference(const QImage& first, const QImage& second) {
  // Both images must have the same size: the loops run over the first one's width and height and
  // read the second at the same places. The conversion also guarantees 32 bits per pixel, which
  // the scan-line casts below rely on.
  const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p0 = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q0 = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = p0[x];
      const QRgb q = q0[x];
      // The four channels count separately, so an error in one is not hidden by the three that
      // agree.
      for (const int d : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                          std::abs(qAlpha(p) - qAlpha(q))}) {
        largest = std::max(largest, d);
        sum += d;
      }
    }
  }
  // The sum holds four values per pixel, hence the 4. An image without pixels would make this 0 /
  // 0, so callers need a non-empty one.
  return {largest, sum / (4.0 * a.width() * a.height())};
}

// Every kind, notes and templates among them, some for the GM only, over a 400 × 300 view.
std::vector<Drawing> everyKindForPictures() {
  // The order matters: the test of changed drawings recolours index 1, the rectangle, and erases
  // index 5, the two-line note.
  const tabletop::DrawingOptions filled{.fill = true};
  return {
      sketch("a", DrawingKind::freehand, {{20, 30}, {40, 10}, {60, 40}, {90, 20}}, 4),
      sketch("d", DrawingKind::rect, {{220, 10}, {290, 60}}, 3, DrawingVisibility::everyone, filled, 0xFF1976D2),
      sketch("e", DrawingKind::ellipse, {{310, 10}, {390, 60}}, 3, DrawingVisibility::gms, filled, 0xFF388E3C),
      sketch("f", DrawingKind::arrow, {{20, 90}, {100, 120}}, 3, DrawingVisibility::everyone, {}, 0xFFFBC02D),
      sketch("i", DrawingKind::star, {{290, 80}, {350, 140}}, 2, DrawingVisibility::everyone, filled, 0xFFFBC02D),
      sketch("l", DrawingKind::text, {{100, 160}}, 3, DrawingVisibility::everyone, {.text = std::string("Camp\nhere")},
             0xFFFAFAFA),
      sketch("m", DrawingKind::text, {{20, 230}}, 3, DrawingVisibility::gms, {.text = std::string("Trap!")}, 0xFFFAFAFA),
      sketch("t1", DrawingKind::cone, {{190, 175}, {330, 175}}, 2, DrawingVisibility::everyone, {}, 0xFFD32F2F),
      sketch("t3", DrawingKind::cube, {{120, 80}, {190, 80}}, 2, DrawingVisibility::gms, {}, 0xFF388E3C),
  };
}

// A picture is the vector drawing laid at a quarter pixel: it lands up to 1/8 px from where the vector
// drawing puts it on each axis, and its parts are composited into a premultiplied picture first (a level or
// two where they overlap). So a frame drawn from pictures may differ from the vector frame by as much as the
// vector frame differs from itself moved by 1/8 px (either way, on either axis or both), plus 4 levels, and
// by no more than half a level on average (premultiplied, as the frame composites them).
TEST(DrawingLayerTest, OnceTheViewHoldsDrawingsComeFromPicturesThatDifferFromTheVectorDrawingOnlyByRounding) {
  const tabletop::GridConfiguration grid;
  // The views cover a centre on whole pixels, fractional centres at zoom 1, and zooms above and
  // below 1, as the sub-pixel phase and the scale both affect how a picture is laid.
  for (const auto& [centre, zoom] : std::vector<std::pair<WorldPoint, double>>{
           {{200, 150}, 1}, {{200.3, 149.6}, 1}, {{190.55, 140.2}, 1.37}, {{210, 160}, 0.45}}) {
    LayerCanvas canvas({400, 300}, centre, zoom);
    DrawingLayer layer(canvas.camera, tabletop::DrawingList(everyKindForPictures()), grid);
    // The first update has no earlier view to compare with, so the view does not yet count as
    // held.
    layer.update(1.0 / 60);
    const QImage byVector = canvas.paint(layer);
    EXPECT_EQ(layer.pictures().made(), 0u) << "the first frame at a view draws by vector";
    // The camera has not moved since the last update, so this one finds the view held and the next
    // paint makes the pictures.
    layer.update(1.0 / 60);
    const QImage pictured = canvas.paint(layer);
    // Guards the comparison below, which would pass trivially if nearly everything were out of
    // view.
    ASSERT_GT(layer.painted(), 5) << "zoom " << zoom;
    EXPECT_EQ(layer.pictures().made(), static_cast<std::size_t>(layer.painted())) << "zoom " << zoom;
    int shimmer = 0;
    // Measures how much the vector frame changes under shifts of 1/8 pixel; the middle case, no
    // shift, adds nothing.
    for (const double dx : {-0.125, 0.0, 0.125}) {
      for (const double dy : {-0.125, 0.0, 0.125}) {
        // Dividing by the zoom turns screen pixels into world units: at 0.45, 0.125 px is about
        // 0.28 units. The centre moves the opposite way, because moving the camera left moves the
        // drawings right.
        LayerCanvas moved({400, 300}, {centre.x() - dx / zoom, centre.y() - dy / zoom}, zoom);
        // This layer is never updated, so it paints by vector and gives a fair reference.
        DrawingLayer again(moved.camera, tabletop::DrawingList(everyKindForPictures()), grid);
        shimmer = std::max(shimmer, channelDifference(byVector, moved.paint(again)).first);
      }
    }
    const auto [largest, mean] = channelDifference(byVector, pictured);
    EXPECT_LE(largest, shimmer + 4) << "zoom " << zoom << " at " << centre.x() << "," << centre.y();
    EXPECT_LE(mean, 0.5) << "zoom " << zoom;
    // Painted without another update, the view still holds, so the result must be identical to the
    // last channel.
    EXPECT_EQ(channelDifference(pictured, canvas.paint(layer)).first, 0) << "the same pictures again";
    EXPECT_EQ(layer.pictures().made(), static_cast<std::size_t>(layer.painted())) << "nothing made again";
  }
}

// `made` counts pictures ever made and does not fall, while `entries` counts those held now.
// Comparing the two tells a picture kept from one dropped and made again.
TEST(DrawingLayerTest, AChangedDrawingOrAnotherViewMakesOnlyThePicturesItChanges) {
  const tabletop::GridConfiguration grid;
  LayerCanvas canvas;
  std::vector<Drawing> drawings = everyKindForPictures();
  DrawingLayer layer(canvas.camera, tabletop::DrawingList(drawings), grid);
  // A frame of the game: its update, then its paint.
  const auto frame = [&] {
    layer.update(1.0 / 60);
    return canvas.paint(layer);
  };
  // Two frames are needed: the first only records the view, the second makes the nine pictures.
  frame();
  frame();
  const std::size_t all = drawings.size();
  ASSERT_EQ(layer.pictures().made(), all);

  // A restyled rectangle and a removed note: one picture made, the note's dropped, the others kept.
  drawings[1] = drawings[1].copyWith({.color = 0xFFFF0000});
  drawings.erase(drawings.begin() + 5);
  layer.setDrawings(tabletop::DrawingList(drawings));
  // Of nine, the old rectangle's and the note's pictures go as soon as the list is set, leaving
  // seven. The next frame makes the new rectangle's, which gives ten made and eight held.
  EXPECT_EQ(layer.pictures().entries(), all - 2);
  const QImage changed = frame();
  EXPECT_EQ(layer.pictures().made(), all + 1);
  EXPECT_EQ(layer.pictures().entries(), all - 1);
  // The centre of the rectangle has only the faint fill, but `pixel` returns unpremultiplied
  // colour, so red still reads 255 there. The old colour's red was 0x19, or 25.
  EXPECT_EQ(qRed(changed.pixel(255, 35)), 255) << "the new colour shows";

  // Moved drawings and a zooming view draw by vector; the pictures come once the view holds again.
  layer.setOffsets({{drawings[0].id(), tabletop::WorldOffset(5, 5)}});
  // The moved drawing is painted by vector and the others from the pictures they already have, so
  // the count stays.
  frame();
  EXPECT_EQ(layer.pictures().made(), all + 1);
  layer.setOffsets({});
  canvas.camera.zoomTo(1.5);
  // The zoom differs from the one at the last update, so this frame may make no picture; the next
  // finds it held.
  frame();
  EXPECT_EQ(layer.pictures().made(), all + 1);
  frame();
  // Only a rise is asked for, not an exact number, as some drawings may be out of view at the
  // larger zoom.
  EXPECT_GT(layer.pictures().made(), all + 1);

  // Another grid makes the templates' pictures again, as their squares and labels follow it.
  const std::size_t made = layer.pictures().made();
  layer.setGrid(tabletop::GridConfiguration({.cellSize = 35}));
  // All pictures are dropped at once, including those of drawings that do not depend on the grid.
  EXPECT_EQ(layer.pictures().entries(), 0u);
  frame();
  frame();
  EXPECT_GT(layer.pictures().made(), made);
  EXPECT_LE(layer.pictures().bytes(), layer.pictures().budget());
}

TEST(DrawingPicturesTest, PastTheBudgetTheLeastRecentlyDrawnGoAndLargePicturesAreNotMade) {
  const Drawing small = sketch("s", DrawingKind::rect, {{10, 10}, {40, 40}}, 2);
  const Drawing other = sketch("o", DrawingKind::rect, {{60, 10}, {90, 40}}, 2);
  // Its pixels are left uninitialised, which is fine here, as only return values and counters are
  // checked.
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // Each picture is some 35 × 35 pixels, 5 KB: a budget of 8 KB holds one.
  DrawingPictures pictures(8 * 1024);
  // Dropping goes by frame, so each `nextFrame` below marks where pictures of the frame before may
  // make way.
  pictures.nextFrame();
  // True means a picture was drawn; false means the caller has to paint the drawing itself. The
  // paint callback is empty because the content plays no part here.
  const auto draw = [&](const Drawing& drawing, double zoom = 1) {
    painter.setWorldTransform(QTransform::fromScale(zoom, zoom));
    const QRectF extent = DrawingLayer::paintedExtent(drawing, tabletop::GridConfiguration());
    return pictures.draw(painter, drawing, extent, [](QPainter&) {});
  };
  EXPECT_TRUE(draw(small));
  // Two pictures need about 2 × 35 × 35 × 4 = 9 800 bytes, more than the 8 192 allowed, and the
  // first was used in this same frame.
  EXPECT_FALSE(draw(other)) << "within one frame a picture is drawn by vector rather than drop another";
  pictures.nextFrame();
  EXPECT_TRUE(draw(other));
  EXPECT_EQ(pictures.entries(), 1u);
  pictures.nextFrame();
  EXPECT_TRUE(draw(small));
  // Small, other, then small again: the third making shows that the first picture had not been
  // kept.
  EXPECT_EQ(pictures.made(), 3u) << "the first was dropped for the second";
  EXPECT_FALSE(draw(small, 100)) << "3 000 px across is drawn by vector";
  // Replaces the transform, including the scale of 100 left by the last draw. The extent is small
  // again, so the rotation is what makes the picture unusable.
  painter.setWorldTransform(QTransform().rotate(30));
  EXPECT_FALSE(pictures.draw(painter, small, QRectF(10, 10, 30, 30), [](QPainter&) {}));
  painter.end();
}

}  // namespace
}  // namespace app
