/*
 * Fits a page of fixed proportions into the space given. fit() takes the header, the bottom bar
 * and the free space off, sizes a page by the height left, then chooses between spread and single,
 * and lets the width decide when a single page would be too wide. Its result passes through the
 * same checks in the constructor as a size given directly.
 */
#include "vtt_app/book/reader/book_page_metrics.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/number_text.h"

namespace app {

namespace {

constexpr double kHeaderHeight = 52;
constexpr double kBottomBarHeight = 56;
constexpr double kFreeAround = 48;

}  // namespace

BookPageMetrics::BookPageMetrics(QSizeF page, bool spread) : _page(page), _spread(spread) {
  if (!std::isfinite(page.width()) || page.width() < 0) throw base::ArgumentError("page", "width must be finite and not negative");
  if (!std::isfinite(page.height()) || page.height() < 0) throw base::ArgumentError("page", "height must be finite and not negative");
}

BookPageMetrics BookPageMetrics::fit(QSizeF available) {
  // A size that is not finite leaves nothing usable; the minimum page stands in.
  const double width = std::isfinite(available.width()) ? available.width() : 0;
  const double height = std::isfinite(available.height()) ? available.height() : 0;
  const double usableWidth = std::max(width - kFreeAround, 0.0);
  const double usableHeight = std::min(std::max(height - kHeaderHeight - kBottomBarHeight - kFreeAround, 0.0), kMaxHeight);
  const double fullHeightWidth = usableHeight / kAspect;
  // At 1000 × 650 the height left is 494 and the page 358 wide: two would fit into 952, but 358 is
  // under 400, so one page is shown.
  const bool spread = usableWidth >= 2 * fullHeightWidth && fullHeightWidth >= kMinSpreadPageWidth;
  double pageWidth = fullHeightWidth;
  double pageHeight = usableHeight;
  if (!spread && fullHeightWidth > usableWidth) {
    pageWidth = usableWidth;
    pageHeight = kAspect * usableWidth;
  }
  // Both minimums have the page's proportions, so a page raised to 240 × 331.2 keeps its shape,
  // though it may then be larger than the space available.
  return BookPageMetrics(QSizeF(std::max(pageWidth, kMinWidth), std::max(pageHeight, kMinWidth * kAspect)), spread);
}

QSizeF BookPageMetrics::book() const {
  return _spread ? QSizeF(2 * _page.width(), _page.height()) : _page;
}

QString BookPageMetrics::toString() const {
  return QStringLiteral("BookPageMetrics(%1×%2, %3)")
      .arg(QString::fromStdString(base::formatFixed(_page.width(), 1)),
           QString::fromStdString(base::formatFixed(_page.height(), 1)),
           _spread ? QStringLiteral("spread") : QStringLiteral("single"));
}

}  // namespace app
