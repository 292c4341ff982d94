#include "vtt_app/tabletop/tools/ruler_painter.h"

#include <gtest/gtest.h>


#include "tabletop_core/move_ruler.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"

namespace app {
namespace {

using tabletop::WorldPoint;

// Paints whatever `draw` does with the painter into a 400 × 300 picture of world (0, 0) to (400, 300).
template <class Draw>
QImage paintRulers(Draw draw) {
  QImage image(400, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return image;
}

TEST(RulerPainterTest, EachLegsTotalSitsAtItsPointAndARevisitedPointShowsOnlyItsLast) {
  const tabletop::GridConfiguration grid;
  const tabletop::Ruler straight = tabletop::Ruler::through({{0, 0}, {70, 0}}, {70, 140}, false);
  const std::vector<std::string> totals = straight.labels(grid);
  EXPECT_EQ(RulerPainter::drawnLabels(straight, grid),
            (std::vector<RulerLabel>{{{70, 0}, false, totals[0]}, {{70, 140}, true, totals[1]}}));

  // Out to (140, 0) and back to (70, 0): the first visit's total is left out.
  const tabletop::Ruler back = tabletop::Ruler::through({{0, 0}, {70, 0}, {140, 0}}, {70, 0}, false);
  const std::vector<std::string> backTotals = back.labels(grid);
  EXPECT_EQ(RulerPainter::drawnLabels(back, grid),
            (std::vector<RulerLabel>{{{140, 0}, false, backTotals[1]}, {{70, 0}, true, backTotals[2]}}));

  EXPECT_EQ(RulerPainter::drawnLabels(tabletop::Ruler(WorldPoint(5, 5)), grid).size(), 1u) << "a ruler of no length";
}

TEST(RulerPainterTest, TheLabelCacheKeepsOnlyTheMostRecentlyUsedFewHundred) {
  RulerPainter painter;
  const tabletop::GridConfiguration grid;
  const auto paintTo = [&](double x) {
    paintRulers([&](QPainter& p) { painter.paint(p, tabletop::Ruler::through({{0, 0}}, {x, 0}, false), grid, 1); });
  };
  for (int i = 0; i < 300; ++i) paintTo(10 + i * 7.0);
  EXPECT_EQ(painter.cachedLabels(), RulerPainter::labelCapacity);
  // The latest is still there: painting it again lays out nothing new and drops nothing.
  paintTo(10 + 299 * 7.0);
  EXPECT_EQ(painter.cachedLabels(), RulerPainter::labelCapacity);
  painter.dispose();
  EXPECT_EQ(painter.cachedLabels(), 0u);
}

TEST(RulerPainterTest, AMoveRulerEndsInAnArrowWithItsLabelBesideTheTargetAndNothingWithoutAnArrow) {
  const tabletop::GridConfiguration grid;
  const tabletop::Ruler move = tabletop::Ruler::through({{40, 200}, {40, 80}}, {250, 80}, false);
  const tabletop::WorldRect target = tabletop::WorldRect::fromLTWH(215, 45, 70, 70);
  RulerPainter painter(QColor::fromRgba(0xFFC9AA71));
  const QImage drawn = paintRulers(
      [&](QPainter& p) { painter.paint(p, move, grid, 1, {.arrowTo = target, .owner = "Alice", .viewRight = 300}); });
  testing_layers::saveOverGround(drawn, QStringLiteral("ruler_move_arrow"));
  ASSERT_TRUE(painter.lastLabelRect());
  const double labelHeight = painter.lastLabelRect()->height();
  const double labelWidth = painter.lastLabelRect()->width();
  const WorldPoint at = tabletop::MoveRuler::endLabelAt(target, false, labelHeight, labelWidth, 300, 1);
  EXPECT_NEAR(painter.lastLabelRect()->left(), at.x(), 1e-9) << "passing the view's right edge, it goes left";
  EXPECT_LT(painter.lastLabelRect()->right(), target.left());
  EXPECT_NEAR(painter.lastLabelRect()->top(), target.top() - labelHeight, 1e-9);
  EXPECT_NE(drawn.pixelColor(40, 140).alpha(), 0) << "the path";

  // The owner's name widens only the end label.
  RulerPainter unnamed;
  paintRulers([&](QPainter& p) { unnamed.paint(p, move, grid, 1, {.arrowTo = target, .viewRight = 300}); });
  EXPECT_LT(unnamed.lastLabelRect()->width(), labelWidth);

  // A path that never leaves the target draws nothing at all, and a plain paint has no end label beside.
  const QImage inside = paintRulers([&](QPainter& p) {
    unnamed.paint(p, tabletop::Ruler::through({{220, 50}}, {260, 90}, false), grid, 1, {.arrowTo = target});
  });
  EXPECT_TRUE(testing_layers::blank(inside));
  EXPECT_FALSE(unnamed.lastLabelRect());
}

TEST(RulerPainterTest, AKeptRulerIsDashedAndAPlainOneIsNot) {
  const tabletop::GridConfiguration grid;
  const tabletop::Ruler ruler = tabletop::Ruler::through({{20, 250}, {200, 250}}, {380, 150}, false);
  const auto gapsOn = [](const QImage& image) {
    int gaps = 0;
    for (int x = 30; x < 190; ++x) gaps += qAlpha(image.pixel(x, 250)) == 0 ? 1 : 0;
    return gaps;
  };
  RulerPainter painter(QColor::fromRgba(0xFFC9AA71));
  const QImage kept = paintRulers([&](QPainter& p) { painter.paint(p, ruler, grid, 1, {.kept = true}); });
  testing_layers::saveOverGround(kept, QStringLiteral("ruler_kept"));
  EXPECT_GT(gapsOn(kept), 10);
  const QImage plain = paintRulers([&](QPainter& p) { painter.paint(p, ruler, grid, 1); });
  EXPECT_EQ(gapsOn(plain), 0);
}

}  // namespace
}  // namespace app
