/*
 * Checks where paginate() and contentsPages() put each piece and what the pages report.
 * PaginationCase collects units with the heights they are to have, runs paginate() and turns the
 * placed pieces into text, so a table of cases can state whole pages as strings. The last test
 * runs flowUnits() and contentsPages() on one BookFlowIndex and checks that they agree when parent
 * links are missing or circular.
 */
#include "vtt_app/book/reader/pagination.h"

#include <gtest/gtest.h>

#include <QHash>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace app {
namespace {

using base::Json;

BookNode pagedNode(const char* id, std::optional<QString> parent = std::nullopt, bool chapter = false) {
  BookNodeFields f;
  f.id = QString::fromUtf8(id);
  f.parentId = std::move(parent);
  f.isChapter = chapter;
  return BookNode(std::move(f));
}

// Each block claims the section s, whether or not such a node exists; placing compares only block
// ids.
BookBlock pagedBlock(const char* id, BlockType type = BlockType::text, Json body = Json::object()) {
  return BookBlock(QString::fromUtf8(id), QStringLiteral("s"), type, std::move(body), 0);
}

// Units with their heights, and the pages they make, each page as its pieces' text forms.
class PaginationCase {
 public:
  // The metrics take the size of the whole page, and the text area comes out 92 lower: 792 gives
  // 700, 828 gives 736.
  explicit PaginationCase(double textHeight = 700) : metrics(QSizeF(600, textHeight + 92), false) {}

  PaginationCase& opener(double height) { return add(std::make_shared<const ChapterOpenerUnit>(chapter), height); }
  PaginationCase& heading(const char* node, double height) {
    return add(std::make_shared<const HeadingUnit>(pagedNode(node), 1, std::nullopt), height);
  }
  // The index is part of the unit's id, so paragraphs of one block need different ones, or the
  // later height would replace the earlier.
  PaginationCase& paragraph(const char* block, double height, int index = 0) {
    return add(std::make_shared<const ParagraphUnit>(pagedBlock(block), QStringLiteral("text"), ParagraphUnit::Place{.index = index}),
               height);
  }
  PaginationCase& image(const char* block, double height) {
    return add(std::make_shared<const ImageUnit>(pagedBlock(block, BlockType::image)), height);
  }
  // A read-aloud box of two paragraphs.
  PaginationCase& box(const char* block, double height, double part0, double part1) {
    // The blank line in the markdown is what gives the box its two parts, which the next lines
    // index without a check.
    auto unit = std::make_shared<const BoxUnit>(pagedBlock(block, BlockType::readAloud, Json{{"markdown", "a\n\nb"}}));
    // The parts get heights but are not added to units: the paginator asks for them only when the
    // box is taller than the text area.
    heights[unit->parts()[0]->id()] = part0;
    heights[unit->parts()[1]->id()] = part1;
    return add(unit, height);
  }

  std::vector<QStringList> pages() const {
    std::vector<QStringList> out;
    for (const ChapterPage& page : paginated()) {
      QStringList pieces;
      for (const PlacedUnit& placed : page.units()) pieces.append(placed.toString());
      out.push_back(pieces);
    }
    return out;
  }
  std::vector<ChapterPage> paginated() const {
    return paginate(chapter, units, [this](const FlowUnit& unit) { return heights.value(unit.id()); }, metrics);
  }

  BookNode chapter = pagedNode("c", std::nullopt, true);
  BookPageMetrics metrics;
  std::vector<FlowUnitPtr> units;
  QHash<QString, double> heights;

 private:
  PaginationCase& add(FlowUnitPtr unit, double height) {
    // Must come before the move, which leaves unit null.
    heights[unit->id()] = height;
    units.push_back(std::move(unit));
    return *this;
  }
};

// Covers the kinds that gapBetween() tells apart, and their precedence: between two headings the
// gap after a heading wins over the one before. The paragraphs a0 and a1 touch because they share
// a block id, while a0 and b0 do not.
TEST(Pagination, GapsFollowWhatComesBeforeAndAfter) {
  const ChapterOpenerUnit opener(pagedNode("c", std::nullopt, true));
  const HeadingUnit heading(pagedNode("s"), 1, std::nullopt);
  const ParagraphUnit a0(pagedBlock("a"), QString(), {.index = 0});
  const ParagraphUnit a1(pagedBlock("a"), QString(), {.index = 1});
  const ParagraphUnit b0(pagedBlock("b"), QString(), {.index = 0});
  const ImageUnit image(pagedBlock("i", BlockType::image));
  EXPECT_EQ(gapBetween(nullptr, heading), 0);
  EXPECT_EQ(gapBetween(&opener, heading), 32);
  EXPECT_EQ(gapBetween(&heading, heading), 12);
  EXPECT_EQ(gapBetween(&a0, heading), 28);
  EXPECT_EQ(gapBetween(&a0, a1), 0);
  EXPECT_EQ(gapBetween(&a0, b0), 16);
  EXPECT_EQ(gapBetween(&image, a0), 16);
}

// In the cases with two headings of 30, the first needs 30 + 12 + 30 + 12 + 72 = 156. After 500
// and a gap of 28 that ends at 684 and fits in 700; after 520 it would end at 704, so both move.
// The heading of 650 would need 734, more than a page, so its own height is tested: 20 + 28 + 650
// = 698.
TEST(Pagination, PlacesUnitsOnPages) {
  const struct {
    const char* name;
    // The chained calls return a reference to a temporary, and this member copies the case before
    // that temporary ends.
    PaginationCase units;
    // One list per page, in the form of PlacedUnit::toString(). The paragraph of 1000 below an
    // image of 500 is cut into 168, 696 and 136, which add up to 1000. The image of 624 leaves
    // only 700 - 624 - 16 = 60, under the 72 that a first slice asks for.
    std::vector<QStringList> pages;
  } cases[] = {
      {"an opener a quarter down, then gaps of 32 and 12",
       PaginationCase().opener(120).heading("s", 30).paragraph("t", 100),
       {{"opener:c@175+120", "heading:s@327+30", "p:t:0@369+100"}}},
      {"a heading that needs 40 + 12 + 72 with 72 left starts the next page",
       PaginationCase().paragraph("a", 600).heading("s", 40).paragraph("t", 200),
       {{"p:a:0@0+600"}, {"heading:s@0+40", "p:t:0@52+200"}}},
      {"two headings need both, two gaps of 12 and 72 of what follows: fits",
       PaginationCase().paragraph("a", 500).heading("s", 30).heading("u", 30).paragraph("t", 200),
       {{"p:a:0@0+500", "heading:s@528+30", "heading:u@570+30"}, {"p:t:0@0+200"}}},
      {"two headings that do not fit together both move",
       PaginationCase().paragraph("a", 520).heading("s", 30).heading("u", 30).paragraph("t", 200),
       {{"p:a:0@0+520"}, {"heading:s@0+30", "heading:u@42+30", "p:t:0@84+200"}}},
      {"a heading whose need exceeds the text area is tested by its own height",
       PaginationCase().paragraph("a", 20).heading("s", 650).paragraph("t", 100),
       {{"p:a:0@0+20", "heading:s@48+650"}, {"p:t:0@0+100"}}},
      {"a box one higher than the text area flows as its parts, without a gap",
       PaginationCase().box("b", 701, 300, 300), {{"p:b:0@0+300", "p:b:1@300+300"}}},
      {"a box as high as the text area stays whole", PaginationCase().box("b", 700, 300, 300), {{"box:b@0+700"}}},
      {"a paragraph taller than the page is sliced on the 24 grid",
       PaginationCase().image("i", 500).paragraph("t", 1000),
       {{"image:i@0+500", "p:t:0@516+168[from 0]"}, {"p:t:0@0+696[from 168]"}, {"p:t:0@0+136[from 864]"}}},
      {"with less than 72 of room the slices start on a new page",
       PaginationCase().image("i", 624).paragraph("t", 1000),
       {{"image:i@0+624"}, {"p:t:0@0+696[from 0]"}, {"p:t:0@0+304[from 696]"}}},
      {"a picture taller than the text area stands whole on a page of its own",
       PaginationCase().paragraph("a", 100).image("i", 800).paragraph("t", 50),
       {{"p:a:0@0+100"}, {"image:i@0+800"}, {"p:t:0@0+50"}}},
      {"heights that are negative or not finite count as 0",
       PaginationCase().paragraph("a", -5).paragraph("b", std::numeric_limits<double>::quiet_NaN())
           .paragraph("c", std::numeric_limits<double>::infinity()),
       {{"p:a:0@0+0", "p:b:0@16+0", "p:c:0@32+0"}}},
      {"a text area lower than one grid line lets the paragraph overflow once",
       PaginationCase(18).paragraph("t", 100), {{"p:t:0@0+100[from 0]"}}},
      {"no units still make one page", PaginationCase(), std::vector<QStringList>(1)},
  };
  for (const auto& each : cases) EXPECT_EQ(each.units.pages(), each.pages) << each.name;
}

// The opener ends at 175 + 120 = 295, and 32 + 650 no longer fit, so a takes the second page.
// There s1 would start at 678, so it opens the third page with b and s2, which starts at 30 + 12 +
// 100 + 28 = 170. Then c and d take a page each.
TEST(Pagination, PagesKnowTheirOpenerHeadingsAndSection) {
  PaginationCase units;
  units.opener(120).paragraph("a", 650).heading("s1", 30).paragraph("b", 100).heading("s2", 30).paragraph("c", 650)
      .paragraph("d", 650);
  const std::vector<ChapterPage> pages = units.paginated();
  // A wrong count ends the test here, before the lines below index past the end.
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_TRUE(pages[0].opener());
  EXPECT_FALSE(pages[1].opener());
  EXPECT_EQ(pages[0].sectionId(), std::nullopt);
  EXPECT_EQ(pages[1].sectionId(), std::nullopt);
  EXPECT_EQ(pages[2].headings(), (QStringList{"s1", "s2"}));
  // The first heading names the page, though s2 stands on it too.
  EXPECT_EQ(pages[2].sectionId(), QStringLiteral("s1"));
  // This page and the next have no heading of their own; both take s2, the last one before them.
  EXPECT_EQ(pages[3].sectionId(), QStringLiteral("s2"));
  EXPECT_EQ(pages[4].sectionId(), QStringLiteral("s2"));
  EXPECT_TRUE(pages[4].headings().isEmpty());

  PaginationCase alone;
  alone.opener(120);
  ASSERT_EQ(alone.paginated().size(), 1u);
  EXPECT_TRUE(alone.paginated()[0].opener());
}

TEST(Pagination, ContentsRowsFillPagesBelowTheTitle) {
  const BookPageMetrics metrics(QSizeF(600, 828), false);  // a text area 736 high
  const auto depths = [](const std::vector<std::vector<ContentsRow>>& pages) {
    std::vector<std::vector<int>> out;
    for (const auto& page : pages) {
      std::vector<int> row;
      for (const ContentsRow& each : page) row.push_back(each.depth);
      out.push_back(row);
    }
    return out;
  };
  std::vector<BookNode> nodes;
  // The sections stand before their chapter in the node list; they still get their depth because
  // the outline is found through parent ids.
  for (int i = 0; i < 30; ++i) nodes.push_back(pagedNode(("s" + std::to_string(i)).c_str(), QStringLiteral("c")));
  nodes.push_back(pagedNode("c", std::nullopt, true));
  const auto pages = contentsPages(Book(true, BookHeader(), nodes, {}, {}), metrics);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 23u);  // 84 + 23 × 28 = 728
  // The 7 remaining sections and the chapter, which comes last because rows follow the order of
  // the nodes.
  EXPECT_EQ(pages[1].size(), 8u);
  EXPECT_EQ(pages[1].back().node.id(), QStringLiteral("c"));
  EXPECT_EQ(pages[1].back().depth, 0);

  // Sections deeper than three are left out, and so are those no chapter reaches (a missing parent, a
  // circle), which no page shows either.
  const Book deep(true, BookHeader(),
                  {pagedNode("c", std::nullopt, true), pagedNode("a", QStringLiteral("c")), pagedNode("b", QStringLiteral("a")),
                   pagedNode("d", QStringLiteral("b")), pagedNode("e", QStringLiteral("d")), pagedNode("o", QStringLiteral("gone")),
                   pagedNode("x", QStringLiteral("y")), pagedNode("y", QStringLiteral("x"))},
                  {}, {});
  // The nodes c, a, b and d take depths 0 to 3, and e would be a fourth level, so only four of the
  // eight nodes get rows.
  EXPECT_EQ(depths(contentsPages(deep, metrics)), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));

  ASSERT_EQ(contentsPages(Book(), metrics).size(), 1u);
  EXPECT_TRUE(contentsPages(Book(), metrics).front().empty());
}

// The contents and the pages follow one outline: every row is a chapter's opener or a heading at that depth
// on the chapter's pages, every heading has its row, and what neither shows is named as cut off.
TEST(Pagination, TheContentsListWhatThePagesShowWhenParentsRunInACircle) {
  // A null parent means none was set, while an id such as gone points at a node the book lacks;
  // either way a section is cut off.
  const auto node = [](const char* id, const char* parent, bool chapter = false) {
    return pagedNode(id, parent ? std::optional<QString>(QString::fromUtf8(parent)) : std::nullopt, chapter);
  };
  const struct {
    const char* name;
    std::vector<BookNode> nodes;
    // Compared unsorted, so the ids must stand in the order cutOff() gives them, here that of the
    // nodes.
    QStringList cutOff;
  } cases[] = {
      {"a circle of two", {node("c", nullptr, true), node("s", "c"), node("x", "y"), node("y", "x")}, {"x", "y"}},
      {"a circle of three with a child",
       {node("c", nullptr, true), node("x", "z"), node("y", "x"), node("z", "y"), node("k", "z"), node("s", "c")},
       {"x", "y", "z", "k"}},
      {"its own parent", {node("c", nullptr, true), node("self", "self"), node("s", "c")}, {"self"}},
      {"a missing parent and none", {node("c", nullptr, true), node("o", "gone"), node("n", nullptr)}, {"o", "n"}},
      // A chapter in the circle flows it; the sections' depths count from the chapter, not round the circle.
      {"a chapter in the circle",
       {node("c", "s3", true), node("s1", "c"), node("s2", "s1"), node("s3", "s2"), node("t", "s1")},
       {}},
  };
  const BookPageMetrics metrics(QSizeF(600, 828), false);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Book book(true, BookHeader(), each.nodes, {}, {});
    const BookFlowIndex index(book);
    QStringList onPages;
    for (const BookNode& chapter : book.chapters()) {
      for (const FlowUnitPtr& unit : flowUnits(index, chapter.id(), {})) {
        if (const auto* opener = unitAs<ChapterOpenerUnit>(*unit)) onPages.append(opener->chapter().id() + ":0");
        if (const auto* heading = unitAs<HeadingUnit>(*unit)) {
          onPages.append(heading->node().id() + u':' + QString::number(heading->level()));
        }
      }
    }
    QStringList inContents;
    for (const auto& page : contentsPages(index, metrics)) {
      for (const ContentsRow& row : page) inContents.append(row.node.id() + u':' + QString::number(row.depth));
    }
    QStringList cutOff;
    for (std::size_t at : index.cutOff()) cutOff.append(book.nodes()[at].id());
    EXPECT_EQ(cutOff, each.cutOff);
    // Pages list headings in the order they flow, contents in node order; sorting leaves only the
    // question whether the same pairs occur equally often.
    onPages.sort();
    inContents.sort();
    EXPECT_EQ(inContents, onPages);
    // Every node is in the contents or named as cut off.
    EXPECT_EQ(inContents.size() + cutOff.size(), static_cast<qsizetype>(each.nodes.size()));
  }
}

}  // namespace
}  // namespace app
