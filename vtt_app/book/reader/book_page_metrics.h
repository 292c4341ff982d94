#pragma once
// The size of one printed page of the reader and whether two pages stand side by side, fitted to the space
// the reader's body is given. Everything else of the reader (the text area, the width units are measured
// at, the keys of measured heights) follows from it.
//
//   BookPageMetrics metrics = BookPageMetrics::fit(QSizeF(1800, 1000));   // a spread of 611.6 × 844
//   metrics.textWidth();                                                 // 539.6
#include <QSizeF>
#include <QString>

namespace app {

class BookPageMetrics {
 public:
  // Margins of a page around its text area: 40 on the outer side, 32 on the inner one, 44 above, 48 below.
  static constexpr double kOuterMargin = 40;
  static constexpr double kInnerMargin = 32;
  static constexpr double kTopMargin = 44;
  static constexpr double kBottomMargin = 48;
  // Pages are 1 : 1.38, at most 860 high and at least 240 wide; a spread needs pages of 400 and more.
  static constexpr double kAspect = 1.38;
  static constexpr double kMaxHeight = 860;
  static constexpr double kMinWidth = 240;
  static constexpr double kMinSpreadPageWidth = 400;

  // Throws base::ArgumentError when a side of the page is negative or not finite.
  BookPageMetrics(QSizeF page, bool spread);

  // The metrics for the space left to the reader's body: its header (52), its bottom bar (56) and 48 free
  // around the book in each direction taken off.
  static BookPageMetrics fit(QSizeF available);

  QSizeF page() const { return _page; }
  bool spread() const { return _spread; }
  // What is shown: two pages side by side in a spread, else one.
  QSizeF book() const;
  double textWidth() const { return _page.width() - kOuterMargin - kInnerMargin; }
  double textHeight() const { return _page.height() - kTopMargin - kBottomMargin; }

  // "BookPageMetrics(611.6×844.0, spread)".
  QString toString() const;

  friend bool operator==(const BookPageMetrics& a, const BookPageMetrics& b) {
    return a._page.width() == b._page.width() && a._page.height() == b._page.height() && a._spread == b._spread;
  }

 private:
  QSizeF _page;
  bool _spread;
};

}  // namespace app
