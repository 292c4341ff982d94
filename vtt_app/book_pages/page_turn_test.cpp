/*
 * Exercises the page turn by configuring positions, moving an animation clock by hand and
 * comparing the leaves, angles, hinges and shadows of the resulting frame with values worked out
 * from the easing curve. The fixture hosts one turn in a test window and feeds it leaves coloured
 * by number, while its builder logs each leaf it is asked for. That log is how the tests tell a
 * reused picture or view from a newly built one. Separate tests cover the hinge transform alone
 * and the cross-fade under reduced motion.
 */
#include "vtt_app/book_pages/page_turn.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <memory>
#include <numbers>

#include "testing/animation_clock.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// A black mark that paints itself, whatever the style says.
class BlackTurnMark final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

// Hues lie 40 degrees apart, so leaves 0 to 8 all differ and leaf 9 comes back to the hue of leaf
// 0.
QColor turnPageColour(std::size_t leaf) { return QColor::fromHsv(static_cast<int>(leaf * 40 % 360), 200, 200); }

// A flat page whose colour names its leaf, with a black mark on it (a child the picture must hold too).
QWidget* colouredTurnPage(std::size_t leaf, PageSide) {
  auto* page = new QWidget;
  // The fill makes the picture of this page opaque, which the test of WA_OpaquePaintEvent relies
  // on.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, turnPageColour(leaf));
  page->setPalette(palette);
  (new BlackTurnMark(page))->setGeometry(10, 10, 60, 20);
  return page;
}

// Keeps a raw pointer to the turn: handing over the unique_ptr does not move the page widget, so
// its child stays where it was.
class PageTurns : public ::testing::Test {
 protected:
  PageTurns() {
    auto page = std::make_unique<QWidget>();
    turn = new PageTurn(page.get());
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    turn->show();
  }

  // With 12 leaves a spread shows (none, 0) at position 0, (1, 2) at 1, (3, 4) at 2 and (11, none)
  // at 6, since index 12 is past the end.
  PageTurnPages pagesOfLeaves(std::size_t leaves, bool spread) {
    return {.pagesOf = [leaves, spread](int position) -> LeafPair {
              const auto leaf = [&](long index) -> std::optional<std::size_t> {
                if (index < 0 || index >= static_cast<long>(leaves)) return std::nullopt;
                return static_cast<std::size_t>(index);
              };
              if (position == 0) return {std::nullopt, leaf(0)};
              // A single page at position p > 0 shows leaf p + 1, so position 1 shows leaf 2 and
              // position 3 shows leaf 4.
              return spread ? LeafPair{leaf(2L * position - 1), leaf(2L * position)} : LeafPair{std::nullopt, leaf(position + 1L)};
            },
            .pageBuilder = [this](std::size_t leaf, PageSide side) {
              // Logged in call order, so the expectations on `built` check the order of building
              // as well as the number of views.
              built.push_back(leaf);
              return colouredTurnPage(leaf, side);
            },
            .pageSize = QSize(200, 276)};
  }
  // Leaves `keeps` empty, so showing the current position again at rest builds its pages anew.
  void show(int position, bool spread) { turn->configure(position, spread, pagesOfLeaves(12, spread)); }

  // Declared before the window, so it is constructed first and destroyed after the window and the
  // widgets in it.
  testing_support::AnimationClock clock;
  KitTestWindow kit{{900, 600}};
  PageTurn* turn = nullptr;
  std::vector<std::size_t> built;
};

constexpr double kTurnPi = std::numbers::pi;

TEST_F(PageTurns, ASpreadTurnLiftsTheCoverOverTheSpineAndLaysTheInsideCoverDown) {
  show(0, true);
  EXPECT_FALSE(turn->turning()) << "the first position shows at once";
  EXPECT_EQ(turn->size(), QSize(400, 276));
  EXPECT_FALSE(turn->pageAt(PageSide::left));
  ASSERT_TRUE(turn->pageAt(PageSide::right));
  EXPECT_EQ(built, (std::vector<std::size_t>{0}));

  show(1, true);
  ASSERT_TRUE(turn->turning());
  EXPECT_EQ(turn->from(), 0);
  EXPECT_EQ(turn->duration(), PageTurn::kTurnMs);
  EXPECT_FALSE(turn->pageAt(PageSide::right)) << "the turning view has no live pages";
  EXPECT_EQ(built, (std::vector<std::size_t>{0, 1, 2})) << "the cover's picture is its view at rest; the new pages are built once";

  clock.advance(120);  // t = 0.25: eased 4t³ = 0.0625
  PageTurn::Frame frame = turn->frame();
  // The angle swept so far, 0.0625π or 11.25 degrees out of the half circle that a spread turn
  // covers.
  double c = 0.0625 * kTurnPi;
  EXPECT_EQ(frame.baseLeft, std::nullopt);
  EXPECT_EQ(frame.baseRight, 2u);
  EXPECT_EQ(frame.turning.leaf, 0u);
  EXPECT_EQ(frame.turning.side, PageSide::right);
  EXPECT_NEAR(frame.turning.angle, -c, 1e-6);
  EXPECT_EQ(frame.turning.at, QRectF(200, 0, 200, 276));
  EXPECT_EQ(frame.turning.hinge, QPointF(200, 138)) << "its left edge, on the spine";
  EXPECT_NEAR(frame.turning.darken, 0.2 * std::sin(c), 1e-6);
  EXPECT_TRUE(frame.shadowOnRight);
  EXPECT_NEAR(frame.shadow, 0.35 * std::sin(c), 1e-6);

  // 360 of 480 ms have passed: 2 − 1.5 = 0.5, cubed 0.125, halved 0.0625, taken from 1. The sweep
  // is beyond π/2, so the back of the lifted leaf, leaf 1, is now the turning page.
  clock.advance(240);  // t = 0.75: eased 1 − (2 − 2t)³ / 2 = 0.9375
  frame = turn->frame();
  c = 0.9375 * kTurnPi;
  EXPECT_EQ(frame.turning.leaf, 1u);
  EXPECT_EQ(frame.turning.side, PageSide::left);
  // Measured from the page's own flat place on the left: 0.0625π remains here and 0 at the end.
  EXPECT_NEAR(frame.turning.angle, kTurnPi - c, 1e-6);
  EXPECT_EQ(frame.turning.at, QRectF(0, 0, 200, 276));
  EXPECT_EQ(frame.turning.hinge, QPointF(200, 138)) << "its right edge, on the spine";
  EXPECT_FALSE(frame.shadowOnRight);

  // 120 + 240 + 200 = 560 ms, more than the 480 of the turn.
  clock.advance(200);
  EXPECT_FALSE(turn->turning());
  ASSERT_TRUE(turn->pageAt(PageSide::left) && turn->pageAt(PageSide::right));
  EXPECT_EQ(built, (std::vector<std::size_t>{0, 1, 2, 1, 2})) << "at rest the pages are made afresh";
}

// Goes from leaves (3, 4) to (1, 2). The new left page 1 and the old right page 4 lie underneath,
// while 3 lifts from the left and, past the middle, 2 comes down on the right.
TEST_F(PageTurns, ABackwardSpreadTurnLiftsTheLeftPageAndLaysTheOldRightOneDown) {
  show(2, true);
  show(1, true);
  clock.advance(120);
  PageTurn::Frame frame = turn->frame();
  const double early = 0.0625 * kTurnPi;
  EXPECT_EQ(frame.baseLeft, 1u);
  EXPECT_EQ(frame.baseRight, 4u);
  EXPECT_EQ(frame.turning.leaf, 3u);
  EXPECT_EQ(frame.turning.side, PageSide::left);
  EXPECT_NEAR(frame.turning.angle, early, 1e-6);
  EXPECT_FALSE(frame.shadowOnRight);
  clock.advance(240);
  frame = turn->frame();
  EXPECT_EQ(frame.turning.leaf, 2u);
  EXPECT_EQ(frame.turning.side, PageSide::right);
  // As far from flat as at a quarter of the turn, 0.0625π, but with the sign of a right-hand page.
  EXPECT_NEAR(frame.turning.angle, -(kTurnPi - 0.9375 * kTurnPi), 1e-6);
  EXPECT_TRUE(frame.shadowOnRight);
}

TEST_F(PageTurns, ASinglePageSwingsAboutItsLeftEdge) {
  show(0, false);
  EXPECT_EQ(turn->size(), QSize(200, 276));
  ASSERT_TRUE(turn->pageAt(PageSide::single));
  show(1, false);
  // A single page swings through π/2 in all, not π, so half of the eased progress is 45 degrees.
  clock.advance(240);  // t = 0.5: eased 0.5, θ = π/4
  PageTurn::Frame frame = turn->frame();
  EXPECT_EQ(frame.baseRight, 2u) << "forward the new page lies underneath";
  EXPECT_EQ(frame.turning.leaf, 0u);
  EXPECT_EQ(frame.turning.side, PageSide::single);
  EXPECT_NEAR(frame.turning.angle, -kTurnPi / 4, 1e-6);
  EXPECT_EQ(frame.turning.hinge, QPointF(0, 138));
  EXPECT_NEAR(frame.shadow, 0.35 * std::sin(kTurnPi / 4), 1e-6);
  clock.advance(240);
  show(0, false);
  clock.advance(120);  // back: θ = (1 − 0.0625)·π/2, the new page swinging in
  frame = turn->frame();
  // Going back, the old page 2 stays underneath and the new page 0 comes down over it from nearly
  // upright, about 84 degrees at this point.
  EXPECT_EQ(frame.baseRight, 2u);
  EXPECT_EQ(frame.turning.leaf, 0u);
  EXPECT_NEAR(frame.turning.angle, -(1 - 0.0625) * kTurnPi / 2, 1e-6);
}

TEST_F(PageTurns, ATurnDuringATurnStartsFromThePreviousTargetAndAModeChangeShowsAtOnce) {
  show(0, true);
  show(1, true);
  clock.advance(100);
  // Emptied so that only what the second turn builds is counted: leaves 5 and 6 of position 3, but
  // not 1 and 2 of position 1, whose pictures exist already.
  built.clear();
  show(3, true);
  EXPECT_EQ(turn->from(), 1) << "not the page shown at that moment";
  EXPECT_DOUBLE_EQ(turn->progress(), 0);
  EXPECT_EQ(built, (std::vector<std::size_t>{5, 6})) << "the previous target's pictures are kept";
  clock.advance(100);
  show(3, false);
  EXPECT_FALSE(turn->turning());
  ASSERT_TRUE(turn->pageAt(PageSide::single));
  EXPECT_EQ(built.back(), 4u);
}

TEST_F(PageTurns, EachPageIsRenderedIntoItsPictureWithItsChildren) {
  show(0, true);
  show(1, true);
  // A page never shown is rendered with its label.
  const QImage page = turn->pictureOf(1, PageSide::left)->toImage();
  ASSERT_FALSE(page.isNull());
  // The mark covers x 10 to 69 and y 10 to 29, so (20, 20) falls inside it and (150, 200) on the
  // bare page.
  EXPECT_EQ(QColor(page.pixel(20, 20)).rgb(), QColor(Qt::black).rgb());
  EXPECT_EQ(QColor(page.pixel(150, 200)).rgb(), turnPageColour(1).rgb());
  EXPECT_EQ(QColor(turn->pictureOf(0, PageSide::right)->toImage().pixel(150, 200)).rgb(), turnPageColour(0).rgb())
      << "the cover's picture was taken from its view at rest";
  // An empty page has a picture that is null; a null pointer from pictureOf would mean instead
  // that the turn has made no picture for that key.
  EXPECT_TRUE(turn->pictureOf(std::nullopt, PageSide::left)->isNull()) << "no leaf is an empty page";
}

TEST_F(PageTurns, AtRestTheSamePositionKeepsItsPagesOnlyWhileEachStillStands) {
  show(2, true);
  QWidget* left = turn->pageAt(PageSide::left);
  QWidget* right = turn->pageAt(PageSide::right);
  built.clear();
  PageTurnPages standing = pagesOfLeaves(12, true);
  standing.keeps = [](std::size_t) { return true; };
  turn->configure(2, true, standing);
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(turn->pageAt(PageSide::left), left);
  EXPECT_EQ(turn->pageAt(PageSide::right), right);

  PageTurnPages one = pagesOfLeaves(12, true);
  // Refuses only the right page of position 2; leaf 3 still stands, yet both are built again.
  one.keeps = [](std::size_t leaf) { return leaf != 4; };
  turn->configure(2, true, one);
  EXPECT_EQ(built, (std::vector<std::size_t>{3, 4})) << "a page that no longer stands builds the position again";

  built.clear();
  PageTurnPages larger = pagesOfLeaves(12, true);
  larger.pageSize = QSize(220, 300);
  // Accepts each leaf, so the changed page size alone must force the rebuild.
  larger.keeps = [](std::size_t) { return true; };
  turn->configure(2, true, larger);
  EXPECT_EQ(built, (std::vector<std::size_t>{3, 4})) << "pages of another size";
  EXPECT_EQ(turn->pageAt(PageSide::left)->size(), QSize(220, 300));
}

TEST_F(PageTurns, ATurnCoversItselfOnlyWhileOpaquePagesLieUnderEveryFrame) {
  // The coloured pages fill themselves, so their pictures have no alpha.
  show(1, true);
  show(2, true);
  EXPECT_TRUE(turn->testAttribute(Qt::WA_OpaquePaintEvent)) << "pages 1 and 4 lie under every frame";
  clock.advance(1000);
  EXPECT_FALSE(turn->testAttribute(Qt::WA_OpaquePaintEvent)) << "at rest its pages are its children";
  show(1, true);
  clock.advance(1000);
  // The left base of a backward turn is the new left page, and position 0 has none.
  show(0, true);
  EXPECT_TRUE(turn->turning());
  EXPECT_FALSE(turn->testAttribute(Qt::WA_OpaquePaintEvent)) << "no page lies left of the cover";
  clock.advance(1000);

  PageTurnPages clear = pagesOfLeaves(12, true);
  // A plain widget without a background fill leaves its picture transparent.
  clear.pageBuilder = [](std::size_t, PageSide) { return new QWidget; };
  turn->configure(0, true, clear);
  turn->configure(1, true, clear);
  clock.advance(1000);
  // Both base pages, 1 and 4, exist in this turn, so only their clear pixels can keep the
  // attribute off.
  turn->configure(2, true, clear);
  EXPECT_TRUE(turn->turning());
  EXPECT_FALSE(turn->testAttribute(Qt::WA_OpaquePaintEvent)) << "pages that leave pixels clear";
  clock.advance(1000);

  kit.scale().setSettings(1.0, ReduceMotion::on);
  // Puts the opaque pages back at rest first, so the cross-fade is the only reason left for the
  // attribute to be off.
  show(2, true);
  show(1, true);
  EXPECT_TRUE(turn->frame().fade);
  EXPECT_FALSE(turn->testAttribute(Qt::WA_OpaquePaintEvent)) << "a cross-fade shows what is under it";
}

TEST(PageTurnHinge, RotatesAboutTheVerticalAxisInPerspective) {
  EXPECT_TRUE(PageTurn::hinge(0).isIdentity());
  const double angle = -kTurnPi / 3;
  const QPointF far = PageTurn::hinge(angle).map(QPointF(100, 50));
  // sin(−π/3) makes the divisor about 1.104, so (100, 50) lands near (45.3, 45.3): a negative
  // angle shrinks the page towards its free edge.
  const double w = 1 - 0.0012 * std::sin(angle) * 100;
  EXPECT_NEAR(far.x(), std::cos(angle) * 100 / w, 1e-9);
  EXPECT_NEAR(far.y(), 50 / w, 1e-9);
  // On the hinge line x becomes 0 after the move, so the divisor is 1 and the point comes back
  // unchanged.
  const QPointF onHinge = PageTurn::hingeAbout(angle, QPointF(200, 138)).map(QPointF(200, 10));
  EXPECT_NEAR(onHinge.x(), 200, 1e-9);
  EXPECT_NEAR(onHinge.y(), 10, 1e-9) << "the hinge line stays put";
}

TEST(PageTurnReduced, CrossFadesIn120Ms) {
  testing_support::AnimationClock clock;
  KitTestWindow kit{{900, 600}, ReduceMotion::on};
  auto page = std::make_unique<QWidget>();
  auto* turn = new PageTurn(page.get());
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  const PageTurnPages pages{.pagesOf = [](int position) { return LeafPair{std::nullopt, static_cast<std::size_t>(position)}; },
                            .pageBuilder = colouredTurnPage,
                            .pageSize = QSize(200, 276)};
  turn->configure(0, false, pages);
  turn->configure(1, false, pages);
  EXPECT_EQ(turn->duration(), PageTurn::kReducedMs);
  clock.advance(60);
  EXPECT_TRUE(turn->frame().fade);
  EXPECT_NEAR(turn->frame().t, 0.5, 1e-9);
  // 130 ms in all, past the 120 of the cross-fade.
  clock.advance(70);
  EXPECT_FALSE(turn->turning());
}

}  // namespace
}  // namespace app
