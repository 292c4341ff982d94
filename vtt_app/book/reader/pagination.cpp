/*
 * Fills pages with units whose heights the caller measured. ChapterPaginator works in two passes:
 * its constructor breaks up boxes that are too tall and computes, from the last unit to the first,
 * the room each one needs, then run() walks forwards with the cursor _y and places, moves or
 * slices each unit. paginate() wraps the result as ChapterPage values and carries the current
 * section from page to page. contentsPages() fills its own pages with rows of fixed height, taking
 * depths from the outline of BookFlowIndex.
 */
#include "vtt_app/book/reader/pagination.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"

namespace app {

namespace {

constexpr double kContentsTitleHeight = 84;
constexpr double kContentsChapterRow = 36;
constexpr double kContentsSectionRow = 28;

QString wholeNumber(double value) { return QString::fromStdString(base::formatFixed(value, 0)); }

double placedHeight(double height) { return std::isfinite(height) && height > 0 ? height : 0; }

const QString* blockIdOf(const FlowUnit& unit) {
  const auto* paragraph = unitAs<ParagraphUnit>(unit);
  return paragraph ? &paragraph->block().id() : nullptr;
}

// Good for one run(), which moves the finished pages out. _flowed, _heights and _needs are
// parallel: an index means the same unit in all three.
class ChapterPaginator {
 public:
  ChapterPaginator(const std::vector<FlowUnitPtr>& units, const UnitHeight& heightOf, double textHeight)
      : _textHeight(textHeight) {
    // Boxes taller than the text area flow as their paragraphs.
    for (const FlowUnitPtr& unit : units) {
      const auto* box = unitAs<BoxUnit>(*unit);
      // Strictly greater, so a box of exactly the text height stays whole. heightOf is asked for
      // the parts later and must know them too.
      if (box && placedHeight(heightOf(*unit)) > textHeight) {
        for (const auto& part : box->parts()) _flowed.push_back(part);
      } else {
        _flowed.push_back(unit);
      }
    }
    _heights.reserve(_flowed.size());
    for (const FlowUnitPtr& unit : _flowed) _heights.push_back(placedHeight(heightOf(*unit)));
    // Headings chain, so the need of each is known from the one after it: computed backwards, in one pass.
    _needs.assign(_flowed.size(), 0);
    for (std::size_t i = _flowed.size(); i-- > 0;) {
      const FlowUnit& unit = *_flowed[i];
      if (!unit.keepsWithNext() || i + 1 == _flowed.size()) {
        _needs[i] = _heights[i];
        continue;
      }
      const FlowUnit& next = *_flowed[i + 1];
      // A short follower asks only for its own height: 20 stays 20, while 200 is capped at 72.
      const double rest = next.keepsWithNext() ? _needs[i + 1] : std::min(_heights[i + 1], kHeadingKeepsWith);
      // Headings of 30 and 30 before a paragraph of 200: the second needs 30 + 12 + 72 = 114, the
      // first 30 + 12 + 114 = 156.
      _needs[i] = _heights[i] + gapBetween(&unit, next) + rest;
    }
  }

  std::vector<std::vector<PlacedUnit>> run() {
    const double T = _textHeight;
    for (std::size_t i = 0; i < _flowed.size(); ++i) {
      const FlowUnitPtr& unit = _flowed[i];
      const double h = _heights[i];
      if (unit->kind() == FlowUnitKind::opener) {
        if (!_current.empty()) newPage();
        place(unit, T / 4, h);
      } else {
        const double gap = _current.empty() ? 0 : gapBetween(_previous, *unit);
        double need = _needs[i];
        // A need larger than the text area can be met on no page, so only the unit's own height is
        // tested; otherwise a heading that fits here would move for nothing.
        if (need > T) need = h;
        if (_y + gap + need <= T) {
          place(unit, _y + gap, h);
        } else if (!unit->splittable() || h <= T) {
          // On a page that is still empty the unit is placed at once, since a new page would leave
          // a blank one behind.
          if (!_current.empty()) newPage();
          place(unit, 0, h);
        } else {
          slice(unit, h, gap);
        }
      }
      // A raw pointer is enough because _flowed keeps the unit alive.
      _previous = unit.get();
    }
    // The second test gives a chapter without units its one empty page.
    if (!_current.empty() || _pages.empty()) _pages.push_back(std::move(_current));
    return std::move(_pages);
  }

 private:
  void newPage() {
    _pages.push_back(std::move(_current));
    _current.clear();
    _y = 0;
    _previous = nullptr;
  }

  void place(const FlowUnitPtr& unit, double top, double height, std::optional<double> sliceFrom = std::nullopt) {
    // The first slice starts at 0, so being a slice is told by whether sliceFrom was given, not by
    // its value.
    _current.push_back({unit, top, height, sliceFrom.value_or(0), sliceFrom.has_value()});
    _y = top + height;
  }

  void slice(const FlowUnitPtr& unit, double h, double gap) {
    const double T = _textHeight;
    if (!_current.empty() && T - _y - gap < kHeadingKeepsWith) {
      newPage();
      gap = 0;
    }
    double done = 0;
    while (done < h) {
      const double start = _y + gap;
      // After 500 of content and a gap of 16, 184 remain, giving 7 lines or 168; a fresh page of
      // 700 gives 29 lines or 696.
      const double room = std::floor((T - start) / kSliceGrid) * kSliceGrid;
      if (room > 0) {
        place(unit, start, std::min(room, h - done), done);
        done += _current.back().height;
        gap = 0;
      } else if (_current.empty()) {
        // A text area lower than one line of the grid: the rest overflows this page, clipped as it is drawn.
        place(unit, start, h - done, done);
        return;
      }
      // No page is opened after the last slice, so the next unit can follow below it.
      if (done < h) {
        newPage();
        gap = 0;
      }
    }
  }

  double _textHeight;
  std::vector<FlowUnitPtr> _flowed;
  std::vector<double> _heights;
  std::vector<double> _needs;
  std::vector<std::vector<PlacedUnit>> _pages;
  std::vector<PlacedUnit> _current;
  double _y = 0;
  const FlowUnit* _previous = nullptr;
};

std::optional<QString> headingNode(const PlacedUnit& placed) {
  const auto* heading = unitAs<HeadingUnit>(*placed.unit);
  if (!heading) return std::nullopt;
  return heading->node().id();
}

}  // namespace

QString PlacedUnit::toString() const {
  QString text = unit->id() + u'@' + wholeNumber(top) + u'+' + wholeNumber(height);
  if (isSlice) text += QStringLiteral("[from ") + wholeNumber(sliceFrom) + u']';
  return text;
}

ChapterPage::ChapterPage(BookNode chapter, std::vector<PlacedUnit> units, std::optional<QString> sectionId)
    : _chapter(std::move(chapter)), _units(std::move(units)), _sectionId(std::move(sectionId)) {}

bool ChapterPage::opener() const {
  return !_units->empty() && _units->front().unit->kind() == FlowUnitKind::opener;
}

QStringList ChapterPage::headings() const {
  QStringList ids;
  for (const PlacedUnit& placed : *_units) {
    if (std::optional<QString> id = headingNode(placed)) ids.append(*id);
  }
  return ids;
}

// The order of the tests decides: two headings in a row get 12, not 28, because the previous unit
// is looked at first.
double gapBetween(const FlowUnit* previous, const FlowUnit& next) {
  if (!previous) return 0;
  if (previous->kind() == FlowUnitKind::opener) return kGapAfterOpener;
  if (previous->kind() == FlowUnitKind::heading) return kGapAfterHeading;
  if (next.kind() == FlowUnitKind::heading) return kGapBeforeHeading;
  const QString* previousBlock = blockIdOf(*previous);
  const QString* nextBlock = blockIdOf(next);
  if (previousBlock && nextBlock && *previousBlock == *nextBlock) return 0;
  return kGapBetweenUnits;
}

std::vector<ChapterPage> paginate(const BookNode& chapter, const std::vector<FlowUnitPtr>& units,
                                  const UnitHeight& heightOf, const BookPageMetrics& metrics) {
  std::vector<std::vector<PlacedUnit>> placed = ChapterPaginator(units, heightOf, metrics.textHeight()).run();
  std::vector<ChapterPage> pages;
  pages.reserve(placed.size());
  std::optional<QString> section;
  for (std::vector<PlacedUnit>& each : placed) {
    std::optional<QString> first;
    std::optional<QString> last;
    for (const PlacedUnit& piece : each) {
      if (std::optional<QString> id = headingNode(piece)) {
        if (!first) first = id;
        last = id;
      }
    }
    // Here section still holds the last heading of earlier pages. A page with s1 and s2 belongs to
    // s1, and a following page without headings to s2.
    pages.emplace_back(chapter, std::move(each), first ? first : section);
    if (last) section = last;
  }
  return pages;
}

std::vector<std::vector<ContentsRow>> contentsPages(const Book& book, const BookPageMetrics& metrics) {
  return contentsPages(BookFlowIndex(book), metrics);
}

std::vector<std::vector<ContentsRow>> contentsPages(const BookFlowIndex& index, const BookPageMetrics& metrics) {
  const std::vector<BookNode>& nodes = index.book().nodes();
  // A section's depth is the level its chapter flows it at (the first chapter that flows it, when parents
  // are repeated ids); a section that no chapter flows has none and no row.
  std::vector<int> depths(nodes.size(), -1);
  // Chapters get their 0 first, so one that also appears in an outline keeps it under the < 0 test
  // below.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].isChapter()) depths[i] = 0;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].isChapter()) continue;
    for (const OutlinePlace& place : index.outlineOf(i)) {
      if (depths[place.node] < 0) depths[place.node] = place.level;
    }
  }

  const double T = metrics.textHeight();
  std::vector<std::vector<ContentsRow>> pages;
  std::vector<ContentsRow> current;
  double used = kContentsTitleHeight;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int depth = depths[i];
    if (depth < 0) continue;
    const double height = depth == 0 ? kContentsChapterRow : kContentsSectionRow;
    // The test for an empty page lets a row that fits nowhere still be placed, so no page is
    // pushed without a row inside this loop.
    if (used + height > T && !current.empty()) {
      pages.push_back(std::move(current));
      current.clear();
      used = 0;
    }
    current.push_back({nodes[i], depth});
    used += height;
  }
  pages.push_back(std::move(current));
  return pages;
}

}  // namespace app
