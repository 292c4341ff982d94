#include "vtt_app/book/reader/book_layout_controller.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/state/completion.h"
#include "testing/await.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using base::Json;
using testing_support::waitUntil;

// Heights from a table (50 for the rest), counting what it measures; it honours `stopped` between batches
// of 24 and, while `hold` is on, waits at each call until the test lets it go on.
class TableUnitMeasurer final : public UnitMeasurer {
 public:
  QCoro::Task<std::vector<double>> measure(std::vector<FlowUnitPtr> units, BookPageMetrics,
                                           std::function<bool()> stopped) override {
    // Counted before the gate, so a held call is included.
    ++calls;
    if (beforeMeasuring) beforeMeasuring(units);
    if (hold) {
      // Shared, because release() takes the gate off the list while this coroutine may still be
      // waiting on it.
      auto gate = std::make_shared<platform::Completion<>>();
      held.push_back(gate);
      co_await gate->wait();
    }
    std::vector<double> out;
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Asked at units 0, 24, 48 and so on, so a list of up to 24 units is checked once, after the
      // gate has opened.
      if (i % 24 == 0 && stopped()) {
        // Zeros fill the rest, as the caller expects one height for each unit.
        out.resize(units.size(), 0);
        co_return out;
      }
      measured.push_back(units[i]->id());
      out.push_back(heights.value(units[i]->id(), 50));
    }
    co_return out;
  }
  // Lets the oldest held call go on.
  void release() {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_FALSE(held.empty());
    auto gate = held.front();
    // Taken off before it is settled, so the list is in order if the resumed run measures again
    // and adds a new gate.
    held.erase(held.begin());
    gate->settle();
  }

  QHash<QString, double> heights;
  QStringList measured;
  int calls = 0;
  bool hold = false;
  std::vector<std::shared_ptr<platform::Completion<>>> held;
  std::function<void(const std::vector<FlowUnitPtr>&)> beforeMeasuring;
};

BookNode layoutNode(QString id, std::optional<QString> parent, bool chapter, int sortOrder, QString title = {}) {
  BookNodeFields f;
  f.id = std::move(id);
  f.parentId = std::move(parent);
  f.isChapter = chapter;
  f.title = std::move(title);
  f.sortOrder = sortOrder;
  return BookNode(std::move(f));
}

// Chapters c1…cN, each with the section <c>-s holding a text block <c>-t of two paragraphs.
Book chaptersBook(int count, std::vector<BookBlock> more = {}) {
  std::vector<BookNode> nodes;
  // Extra blocks come first, so chapter i's own text is at index i - 1 only when there are none.
  std::vector<BookBlock> blocks = std::move(more);
  for (int i = 1; i <= count; ++i) {
    const QString chapter = QStringLiteral("c%1").arg(i);
    nodes.push_back(layoutNode(chapter, std::nullopt, true, i));
    nodes.push_back(layoutNode(chapter + "-s", chapter, false, 0, QStringLiteral("Hall")));
    // The blank line makes two paragraphs, so with its opener and heading each chapter has four
    // units.
    blocks.emplace_back(chapter + "-t", chapter + "-s", BlockType::text, Json{{"markdown", "One\n\nTwo"}}, 0);
  }
  return Book(true, BookHeader(), std::move(nodes), std::move(blocks), {});
}

struct LayoutPublication {
  std::size_t leaves;
  bool complete;
  BookPageMetrics metrics;
};

struct BookLayoutControllerTest : ::testing::Test {
  BookLayoutControllerTest()
      : layout([this](QString asset) { return aspect(std::move(asset)); }, measurer,
               [this](const QString& line) { console.append(line); }) {
    watching = layout.listen([this] {
      // Copies the figures, because the next publication replaces the controller's pages.
      published.push_back({layout.pages()->leaves().size(), layout.pages()->complete(), layout.pages()->metrics()});
    });
  }

  QCoro::Task<std::optional<double>> aspect(QString asset) {
    askedAspects.append(asset);
    // Thrown inside a coroutine, so the failure reaches the controller when it awaits the task.
    if (asset == QStringLiteral("broken")) throw std::runtime_error("not a picture");
    // An asset missing from the table gives none, just like one entered without an aspect.
    co_return aspects.value(asset);
  }

  // This size gives a text area of 528 by 736, on which the expected picture heights and box
  // positions rest.
  const BookPageMetrics single{QSizeF(600, 828), false};
  const BookPageMetrics spread{QSizeF(600, 828), true};
  const BookPageMetrics small{QSizeF(400, 552), false};
  std::shared_ptr<TableUnitMeasurer> measurer = std::make_shared<TableUnitMeasurer>();
  QHash<QString, std::optional<double>> aspects;
  QStringList askedAspects;
  QStringList console;
  // Declared after the measurer it is built with and after the records its callbacks write to,
  // since members are created in this order and destroyed in reverse.
  BookLayoutController layout;
  std::vector<LayoutPublication> published;
  // Comes after the list its callback fills, so it is destroyed before that list.
  platform::Subscription watching;
};

TEST_F(BookLayoutControllerTest, ABookWithoutNodesPublishesOnceAndTheSameRequestFlowsOnce) {
  const Book book;
  layout.layout(book, single, {});
  // Copies of one Book share their lists, so this request counts as the same and does not raise
  // the generation.
  layout.layout(book, single, {});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].complete);
  EXPECT_EQ(layout.generation(), 1);
  const std::vector<BookLeaf>& leaves = layout.pages()->leaves();
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<CoverLeaf>(leaves[0]));
  EXPECT_TRUE(std::holds_alternative<InsideCoverLeaf>(leaves[1]));
  // Even an empty book has one contents page, marked as the first and without rows.
  ASSERT_TRUE(std::holds_alternative<ContentsLeaf>(leaves[2]));
  EXPECT_TRUE(std::get<ContentsLeaf>(leaves[2]).first);
  EXPECT_TRUE(std::get<ContentsLeaf>(leaves[2]).rows.empty());
  EXPECT_EQ(measurer->calls, 0);
  EXPECT_TRUE(console.isEmpty());
}

TEST_F(BookLayoutControllerTest, AFirstLayoutPublishesChapterByChapterAndLogsEach) {
  layout.layout(chaptersBook(3), single, {});
  // One publication for the fixed leaves and one for each of the three chapters.
  ASSERT_EQ(published.size(), 4u);
  const bool complete[] = {false, false, false, true};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(published[i].complete, complete[i]) << i;
  EXPECT_EQ(published[0].leaves, 3u);  // cover, inside cover, contents
  EXPECT_EQ(published[3].leaves, 6u);
  ASSERT_EQ(console.size(), 3);
  // The four units are the opener, the section heading and two paragraphs.
  const QRegularExpression line(QStringLiteral("^Flowed a chapter: 4 units, 1 pages, \\d+ms$"));
  for (const QString& each : console) EXPECT_TRUE(line.match(each).hasMatch()) << each.toStdString();

  const BookPages& pages = *layout.pages();
  // The fixed leaves take indexes 0 to 2 and chapter 1 takes 3, so chapter 2 is at 4.
  EXPECT_EQ(pages.leafOf(QStringLiteral("c2")), 4u);
  EXPECT_EQ(pages.leafOf(QStringLiteral("c2-s")), 4u);
  EXPECT_EQ(pages.leafOf(QStringLiteral("nowhere")), std::nullopt);
  // The page has a section, which goes before its chapter; index 2 is the contents page and 6 is
  // one past the end.
  EXPECT_EQ(pages.placeOf(4), QStringLiteral("c2-s"));
  EXPECT_EQ(pages.placeOf(2), std::nullopt);
  EXPECT_EQ(pages.placeOf(6), std::nullopt);
}

TEST_F(BookLayoutControllerTest, AContentChangeMeasuresOnlyWhatChangedAndSwapsInOneStep) {
  const Book book = chaptersBook(3);
  layout.layout(book, single, {});
  // Cleared so that the checks below see the second layout alone.
  measurer->measured.clear();
  published.clear();

  // One paragraph edited.
  std::vector<BookBlock> blocks = book.blocks();
  // Block 1 is the text of chapter 2. Paragraph ids count from 0, so "p:c2-t:1" is its second
  // paragraph, the only unit whose content hash changes.
  blocks[1] = blocks[1].copyWith(Json{{"markdown", "One\n\nTwo, edited"}});
  const Book edited = book.copyWith({.blocks = blocks});
  layout.layout(edited, single, {});
  EXPECT_EQ(measurer->measured, QStringList{"p:c2-t:1"});
  // The metrics are unchanged, so the old pages are replaced once, in place of the four
  // publications of a first layout.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].complete);
  EXPECT_EQ(published[0].leaves, 6u);

  // An area pinned on a scene: its heading shows the scene.
  measurer->measured.clear();
  layout.layout(edited, single, {{QStringLiteral("c3-s"), QStringLiteral("Cellar")}});
  EXPECT_EQ(measurer->measured, QStringList{"heading:c3-s"});

  // An equal book that is another object flows again, measuring nothing.
  measurer->measured.clear();
  const int generation = layout.generation();
  const SceneNames pinned{{QStringLiteral("c3-s"), QStringLiteral("Cellar")}};
  // The new book holds lists of its own at other addresses, which makes it a new request, while
  // every height key still matches.
  layout.layout(Book(edited.exists(), edited.header(), edited.nodes(), edited.blocks(), edited.pins()), single, pinned);
  EXPECT_EQ(layout.generation(), generation + 1);
  EXPECT_TRUE(measurer->measured.isEmpty());
}

TEST_F(BookLayoutControllerTest, TheTwoLatestTextAreasKeepTheirHeights) {
  const Book book = chaptersBook(2);
  // Gives the number of units measured by this one layout, 0 when the cache had them all.
  const auto measuredAt = [&](const BookPageMetrics& metrics) {
    measurer->measured.clear();
    layout.layout(book, metrics, {});
    return measurer->measured.size();
  };
  const qsizetype all = measuredAt(single);
  // Two chapters of four units each.
  EXPECT_EQ(all, 8);
  EXPECT_EQ(measuredAt(small), all);
  // Returns to the area that was left just before, whose heights the pruning kept.
  EXPECT_EQ(measuredAt(single), 0);
  EXPECT_EQ(measuredAt(spread), 0);  // the same text area as the single page
  // From here on the kept areas are this one and the one that single and spread share.
  EXPECT_EQ(measuredAt(BookPageMetrics(QSizeF(500, 690), false)), all);
  EXPECT_EQ(measuredAt(spread), 0);
  EXPECT_EQ(measuredAt(small), all);  // dropped once two other text areas came after it
}

TEST_F(BookLayoutControllerTest, ANewSizeWhileAChapterIsMeasuredStopsTheOldRun) {
  measurer->hold = true;
  const Book book = chaptersBook(5);
  layout.layout(book, single, {});
  ASSERT_TRUE(waitUntil([&] { return measurer->held.size() == 1; }));
  measurer->release();  // chapter 1
  // release() emptied the list, so one entry now means that chapter 2 has reached the measurer.
  ASSERT_TRUE(waitUntil([&] { return measurer->held.size() == 1; }));
  ASSERT_EQ(published.size(), 2u);  // the fixed leaves and chapter 1; chapter 2 is being measured

  layout.layout(book, small, {});
  // The new run publishes its fixed leaves within layout(), before it waits for its first
  // measurement.
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[2].metrics, small);
  EXPECT_EQ(published[2].leaves, 3u);
  EXPECT_FALSE(published[2].complete);
  measurer->release();  // the old run's chapter 2: stopped, nothing stored or published
  // Frees only calls still to come. The new run's chapter 1 is already waiting at a gate, so it
  // has to be released below, after which the other chapters pass straight through.
  measurer->hold = false;
  ASSERT_TRUE(waitUntil([&] { return !measurer->held.empty(); }));
  measurer->release();
  ASSERT_TRUE(waitUntil([&] { return layout.pages()->complete(); }));
  for (std::size_t i = 2; i < published.size(); ++i) EXPECT_EQ(published[i].metrics, small) << i;
  // Three fixed leaves and one page for each of the five chapters.
  EXPECT_EQ(layout.pages()->leaves().size(), 8u);
  EXPECT_EQ(published.size(), 8u);  // fixed leaves, chapter 1 (old), then the new run's six
}

TEST_F(BookLayoutControllerTest, AfterDisposeNothingIsPublished) {
  measurer->hold = true;
  layout.layout(chaptersBook(2), single, {});
  ASSERT_TRUE(waitUntil([&] { return measurer->held.size() == 1; }));
  const std::size_t before = published.size();
  layout.dispose();
  measurer->release();
  // Runs what the release may have queued, so a late publication would show in the count.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(published.size(), before);
  EXPECT_TRUE(layout.disposed());
  // A new request after dispose() is turned away as well, even with another book and size.
  layout.layout(chaptersBook(1), small, {});
  EXPECT_EQ(published.size(), before);
}

TEST_F(BookLayoutControllerTest, PictureAspectsAreLearnedOnceBeforeMeasuring) {
  aspects.insert(QStringLiteral("wide"), 2.0);
  aspects.insert(QStringLiteral("gone"), std::nullopt);
  // Without an asset the key is left out of the body, which makes an image block with no picture.
  const auto picture = [](const char* id, std::optional<const char*> asset) {
    Json body = Json::object();
    if (asset) body["assetId"] = *asset;
    return BookBlock(QString::fromUtf8(id), QStringLiteral("c1-s"), BlockType::image, body, 1);
  };
  // "wide" appears twice but may be asked for only once, and i4 has nothing to ask for.
  const Book book = chaptersBook(1, {picture("i1", "wide"), picture("i2", "broken"), picture("i3", "wide"),
                                     picture("i4", std::nullopt), picture("i5", "gone")});
  QHash<QString, double> heightsWhenMeasured;
  // Called from within measure(), so it records the picture heights as they stand at that moment
  // and shows that the aspects were learned first.
  measurer->beforeMeasuring = [&](const std::vector<FlowUnitPtr>& units) {
    for (const FlowUnitPtr& unit : units) {
      if (const auto* image = unitAs<ImageUnit>(*unit)) heightsWhenMeasured[unit->id()] = layout.pictureHeight(*image, single);
    }
  };
  layout.layout(book, single, {});
  ASSERT_TRUE(waitUntil([&] { return layout.pages() && layout.pages()->complete(); }));
  EXPECT_EQ(askedAspects, (QStringList{"wide", "broken", "gone"}));
  EXPECT_DOUBLE_EQ(heightsWhenMeasured.value("image:i1"), 441.6);  // min(528 × 2, 736 × 0.6)
  EXPECT_EQ(heightsWhenMeasured.value("image:i2"), 160);
  EXPECT_EQ(heightsWhenMeasured.value("image:i4"), 160);
  EXPECT_EQ(heightsWhenMeasured.value("image:i5"), 160);
  layout.layout(book, small, {});
  // The new size measures the units again but asks for no aspect, not even for the pictures that
  // gave none.
  EXPECT_EQ(askedAspects.size(), 3);
}

TEST_F(BookLayoutControllerTest, ChangedRowTextsMeasureTheRowAgain) {
  QString shown = QStringLiteral("…");
  auto rowMeasurer = std::make_shared<TableUnitMeasurer>();
  // The lambda reads shown by reference, so changing the string changes the row's texts without a
  // new book.
  BookLayoutController rows(PictureAspect(), rowMeasurer, [](const QString&) {},
                            [&](const BookBlock&) { return QStringList{shown}; });
  const Book book = chaptersBook(1, {BookBlock(QStringLiteral("m1"), QStringLiteral("c1-s"), BlockType::statBlock,
                                               Json{{"monsterKey", "gone"}}, 1)});
  rows.layout(book, single, {});
  rowMeasurer->measured.clear();
  shown = QStringLiteral("Missing creature");
  // Book, metrics and scene names are all as before, so layout() would return without doing
  // anything.
  rows.rowTextsChanged();
  EXPECT_EQ(rowMeasurer->measured, QStringList{"row:m1"});
  EXPECT_TRUE(rows.pages()->complete());
}

TEST_F(BookLayoutControllerTest, ATallBoxIsMeasuredInPartsAndFlowedAsThem) {
  // Higher than the text area of 736, so the box is measured whole in the first call and its two
  // parts in a second one.
  measurer->heights.insert(QStringLiteral("box:r1"), 900);
  measurer->heights.insert(QStringLiteral("p:r1:0"), 300);
  measurer->heights.insert(QStringLiteral("p:r1:1"), 500);
  measurer->heights.insert(QStringLiteral("p:c1-t:0"), std::numeric_limits<double>::quiet_NaN());
  const Book book = chaptersBook(1, {BookBlock(QStringLiteral("r1"), QStringLiteral("c1-s"), BlockType::readAloud,
                                               Json{{"markdown", "Part one\n\nPart two"}}, 1)});
  layout.layout(book, single, {});
  EXPECT_EQ(measurer->calls, 2);
  EXPECT_TRUE(measurer->measured.contains(QStringLiteral("p:r1:1")));
  // The first part ends at 394 + 300 = 694, which leaves 42 of the 736, so the second part of 500
  // starts the next page at 0.
  QStringList pieces;
  for (std::size_t i = 3; i < layout.pages()->leaves().size(); ++i) {
    for (const PlacedUnit& placed : std::get<ChapterLeaf>(layout.pages()->leaves()[i]).page.units()) pieces.append(placed.toString());
  }
  // Opener 50 at 184; heading 50 at 266; the paragraphs (the first measured as not a number: 0) at 328.
  EXPECT_EQ(pieces, (QStringList{"opener:c1@184+50", "heading:c1-s@266+50", "p:c1-t:0@328+0", "p:c1-t:1@328+50",
                                 "p:r1:0@394+300", "p:r1:1@0+500"}));
}

TEST_F(BookLayoutControllerTest, SectionsNoChapterReachesAreNamedInAWarningOncePerList) {
  // The log is shared with whatever else runs in this process, so the filter keeps only warnings
  // that name this test's rooms, and the checks compare with the count from before.
  const auto warnings = [] {
    return AppLog::shared().tail().filter(QStringLiteral("Sections on no page of the book")).filter(QStringLiteral("Loop room"));
  };
  const qsizetype before = warnings().size();
  // x and y are each other's parent, so no way leads from the chapter to either.
  std::vector<BookNode> nodes{layoutNode("c1", std::nullopt, true, 0), layoutNode("x", QStringLiteral("y"), false, 0, "Loop room X"),
                              layoutNode("y", QStringLiteral("x"), false, 0, "Loop room Y")};
  const Book book(true, BookHeader(), nodes, {}, {});
  layout.layout(book, single, {});
  ASSERT_EQ(warnings().size(), before + 1);
  EXPECT_TRUE(warnings().back().contains(QStringLiteral("\"Loop room X\" (x), \"Loop room Y\" (y)"))) << warnings().back().toStdString();
  const auto& rows = std::get<ContentsLeaf>(layout.pages()->leaves()[2]).rows;
  ASSERT_EQ(rows.size(), 1u);  // the chapter alone: no page shows x or y
  EXPECT_EQ(rows[0].node.id(), QStringLiteral("c1"));

  // The new size starts another run, which finds the same list as last warned of.
  layout.layout(book, small, {});  // the same sections: no second warning
  EXPECT_EQ(warnings().size(), before + 1);
  // z is its own parent and makes the list longer, so the new warning names all three rooms.
  nodes.push_back(layoutNode("z", QStringLiteral("z"), false, 0, "Loop room Z"));
  layout.layout(Book(true, BookHeader(), nodes, {}, {}), small, {});
  ASSERT_EQ(warnings().size(), before + 2);
  EXPECT_TRUE(warnings().back().contains(QStringLiteral("\"Loop room Z\" (z)")));
}

}  // namespace
}  // namespace app
