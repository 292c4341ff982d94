/*
 * Checks the arithmetic of fit() over a table of available sizes, and the text area, equality and
 * argument checks on metrics built directly. Sizes in the table are compared with a tolerance, as
 * several come from a division.
 */
#include "vtt_app/book/reader/book_page_metrics.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"

namespace app {
namespace {

TEST(BookPageMetrics, FitsSinglePagesOrSpreadsIntoTheSpaceGiven) {
  // The height left is the height less 156, the width left is the width less 48. 1000 high gives
  // 844, and 400 wide gives 352, less than the 611.6 a full-height page needs, so there the width
  // decides. 2000 high would give 1844 and is held at 860. The NaN width counts as 0 and ends at
  // the minimum page.
  const struct {
    QSizeF available;
    QSizeF page;
    bool spread;
  } cases[] = {
      {{1800, 1000}, {844 / 1.38, 844}, true},
      {{900, 1000}, {844 / 1.38, 844}, false},
      {{400, 1000}, {352, 352 * 1.38}, false},
      {{1000, 650}, {494 / 1.38, 494}, false},  // two would fit side by side, but each under 400
      {{100, 100}, {240, 331.2}, false},
      {{3000, 2000}, {860 / 1.38, 860}, true},
      {{std::numeric_limits<double>::quiet_NaN(), 1000}, {240, 331.2}, false},
  };
  for (const auto& each : cases) {
    const BookPageMetrics metrics = BookPageMetrics::fit(each.available);
    EXPECT_NEAR(metrics.page().width(), each.page.width(), 1e-9) << each.available.width() << "x" << each.available.height();
    EXPECT_NEAR(metrics.page().height(), each.page.height(), 1e-9) << each.available.width() << "x" << each.available.height();
    EXPECT_EQ(metrics.spread(), each.spread) << each.available.width() << "x" << each.available.height();
  }
  const BookPageMetrics spread = BookPageMetrics::fit({1800, 1000});
  EXPECT_NEAR(spread.book().width(), 2 * 844 / 1.38, 1e-9);
  EXPECT_EQ(spread.toString(), QStringLiteral("BookPageMetrics(611.6×844.0, spread)"));
  EXPECT_EQ(BookPageMetrics::fit({900, 1000}).book(), BookPageMetrics::fit({900, 1000}).page());
}

TEST(BookPageMetrics, TheTextAreaLeavesTheMarginsAndEqualityIsBySizeAndSpread) {
  const BookPageMetrics metrics(QSizeF(600, 828), false);
  // 600 less 40 and 32 is 528; 828 less 44 and 48 is 736.
  EXPECT_EQ(metrics.textWidth(), 528);
  EXPECT_EQ(metrics.textHeight(), 736);
  EXPECT_EQ(metrics, BookPageMetrics(QSizeF(600, 828), false));
  EXPECT_NE(metrics, BookPageMetrics(QSizeF(600, 828), true));
  EXPECT_NE(metrics, BookPageMetrics(QSizeF(600, 829), false));
  EXPECT_THROW(BookPageMetrics(QSizeF(-1, 828), false), base::ArgumentError);
  EXPECT_THROW(BookPageMetrics(QSizeF(600, std::numeric_limits<double>::infinity()), false), base::ArgumentError);
}

}  // namespace
}  // namespace app
