#pragma once
// One chapter's measured flow units placed on fixed-size pages the way a typesetter places them: the
// chapter opens a quarter of the way down its first page, a heading never ends a page alone, a box taller
// than the text area is broken into its paragraphs, and a paragraph taller than it is cut into slices on a
// 24-pixel line grid. Also the rows of the book's table of contents on their pages. Pure computation over
// heights that the caller measured; positions are in pixels inside a page's text area (its top is 0).
//
//   std::vector<ChapterPage> pages = paginate(chapter, units, [&](const FlowUnit& u) { return heights[u.id()]; }, metrics);
//   pages[0].opener();                       // true
//   contentsPages(book, metrics).front();    // the rows below the "Contents" title
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "base/shared.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/reader/book_page_metrics.h"
#include "vtt_app/book/reader/flow_units.h"

namespace app {

// Gaps between consecutive pieces of a page, and how much of what follows a heading keeps with it.
inline constexpr double kGapAfterOpener = 32;
inline constexpr double kGapAfterHeading = 12;
inline constexpr double kGapBeforeHeading = 28;
inline constexpr double kGapBetweenUnits = 16;
inline constexpr double kHeadingKeepsWith = 72;
// Slices of a cut paragraph are whole lines of this grid; a page with less room than `kHeadingKeepsWith`
// left starts none.
inline constexpr double kSliceGrid = 24;

// One unit, or one slice of a unit, on a page.
struct PlacedUnit {
  FlowUnitPtr unit;
  double top = 0;        // from the top of the text area
  double height = 0;     // on this page
  double sliceFrom = 0;  // for a slice, where it begins inside the unit's whole drawing
  bool isSlice = false;

  // "p:b1:0@516+168[from 0]": the id, the top and the height, and for a slice where it begins.
  QString toString() const;
};

// One page of a chapter.
class ChapterPage {
 public:
  ChapterPage(BookNode chapter, std::vector<PlacedUnit> units, std::optional<QString> sectionId);

  const BookNode& chapter() const { return _chapter; }
  const std::vector<PlacedUnit>& units() const { return *_units; }
  // The section the page belongs to: its first heading's node, else the last heading of an earlier page of
  // the chapter, else none.
  const std::optional<QString>& sectionId() const { return _sectionId; }
  // Whether the page begins with the chapter's opener.
  bool opener() const;
  // The node ids of the headings on the page, top to bottom.
  QStringList headings() const;

 private:
  BookNode _chapter;
  base::Shared<std::vector<PlacedUnit>> _units;  // shared by the copies in every publication of the book
  std::optional<QString> _sectionId;
};

// One line of the table of contents: a chapter (depth 0) or a section with its count of ancestors (1 to 3).
struct ContentsRow {
  BookNode node;
  int depth = 0;
};

// A unit's measured height; 0 when it has none. A height that is negative or not finite counts as 0.
using UnitHeight = std::function<double(const FlowUnit&)>;

// The vertical gap between two consecutive pieces (`previous` null at the top of a page).
double gapBetween(const FlowUnit* previous, const FlowUnit& next);

// At least one page; `opener` only on the first.
std::vector<ChapterPage> paginate(const BookNode& chapter, const std::vector<FlowUnitPtr>& units,
                                  const UnitHeight& heightOf, const BookPageMetrics& metrics);

// The contents rows of every chapter and of the sections its pages show (`BookFlowIndex::outlineOf`: three
// levels deep, at the level they are flowed at), in the book's node order, on pages of the text area's
// height: chapter rows 36 high, section rows 28, the first page below a title of 84. At least one page, so a
// book without nodes has one empty contents page.
std::vector<std::vector<ContentsRow>> contentsPages(const Book& book, const BookPageMetrics& metrics);
std::vector<std::vector<ContentsRow>> contentsPages(const BookFlowIndex& index, const BookPageMetrics& metrics);

}  // namespace app
