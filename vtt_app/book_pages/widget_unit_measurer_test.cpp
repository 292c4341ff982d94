#include "vtt_app/book_pages/widget_unit_measurer.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHash>
#include <QPaintEvent>
#include <QTextDocument>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <variant>

#include "testing/generated_book.h"
#include "testing/local_service_users.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/book_rich_text.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A view of a known height that counts its paints.
class CountedPaintView final : public QWidget {
 public:
  CountedPaintView(int height, int* paints) : _paints(paints) { setFixedHeight(height); }

 protected:
  void paintEvent(QPaintEvent*) override { ++*_paints; }

 private:
  int* _paints;
};

std::vector<FlowUnitPtr> headingUnitsOf(int count) {
  std::vector<FlowUnitPtr> units;
  for (int i = 0; i < count; ++i) {
    units.push_back(std::make_shared<HeadingUnit>(BookNode({.id = QString::number(i), .title = QStringLiteral("S")}), 1, std::nullopt));
  }
  return units;
}

// A measurer over a kit window's overlay whose views are `10 + the unit's number` high; it records the frame
// count at every view it builds and counts the ChildAdded events of the overlay.
class MeasurerOverOverlay : public ::testing::Test {
 protected:
  MeasurerOverOverlay() {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    overlay()->installEventFilter(&childWatch);
  }
  Overlay* overlay() { return kit.stack().overlay(); }
  std::vector<double> measure(const std::vector<FlowUnitPtr>& units, std::function<bool()> stopped = [] { return false; }) {
    return await(measurer.measure(units, BookPageMetrics(QSizeF(600, 828), false), std::move(stopped)));
  }

  struct ChildWatch : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::ChildAdded) ++added;
      return false;
    }
    int added = 0;
  };

  KitTestWindow kit{{800, 600}, ReduceMotion::on};
  ChildWatch childWatch;
  int frames = 0;
  int paints = 0;
  std::vector<int> builtAtFrame;
  std::function<void()> duringBuild = [] {};
  WidgetUnitMeasurer measurer{[this] { return overlay(); },
                              [this](const FlowUnitPtr& unit, const BookPageMetrics&) -> QWidget* {
                                builtAtFrame.push_back(frames);
                                duringBuild();
                                return new CountedPaintView(10 + unit->id().mid(8).toInt(), &paints);
                              },
                              [this]() -> QCoro::Task<> {
                                ++frames;
                                // The column is laid out, off stage, while the frames pass.
                                const std::vector<QWidget*> entries = overlay()->entries();
                                EXPECT_EQ(entries.size(), 1u);
                                if (!entries.empty()) {
                                  EXPECT_TRUE(entries.front()->isVisible());
                                  EXPECT_TRUE(entries.front()->testAttribute(Qt::WA_TransparentForMouseEvents));
                                  EXPECT_EQ(entries.front()->width(), 528);
                                  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(entries.front());
                                  EXPECT_TRUE(node && node->childCount() == 0 && node->state().invisible);
                                  EXPECT_NE(kit.window().childAt(100, 5), entries.front());
                                }
                                co_await WidgetUnitMeasurer::nextTurn();
                              }};
};

TEST_F(MeasurerOverOverlay, MeasuresInBatchesOf24EachOverTwoFramesOffStage) {
  const std::vector<double> heights = measure(headingUnitsOf(50));
  ASSERT_EQ(heights.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(heights[static_cast<std::size_t>(i)], 10 + i) << i;
  EXPECT_EQ(frames, 6);
  ASSERT_EQ(builtAtFrame.size(), 50u);
  EXPECT_EQ(std::count(builtAtFrame.begin(), builtAtFrame.end(), 0), 24);
  EXPECT_EQ(std::count(builtAtFrame.begin(), builtAtFrame.end(), 2), 24);
  EXPECT_EQ(std::count(builtAtFrame.begin(), builtAtFrame.end(), 4), 2);
  EXPECT_EQ(paints, 0) << "laid out, never painted";
  EXPECT_TRUE(overlay()->entries().empty());
}

TEST_F(MeasurerOverOverlay, ASmallerBatchPutsThatManyUnitsInEachColumn) {
  WidgetUnitMeasurer small{[this] { return overlay(); },
                           [this](const FlowUnitPtr& unit, const BookPageMetrics&) -> QWidget* {
                             builtAtFrame.push_back(frames);
                             return new CountedPaintView(10 + unit->id().mid(8).toInt(), &paints);
                           },
                           [this]() -> QCoro::Task<> {
                             ++frames;
                             co_await WidgetUnitMeasurer::nextTurn();
                           },
                           8};
  const std::vector<double> heights = await(small.measure(headingUnitsOf(20), BookPageMetrics(QSizeF(600, 828), false), {}));
  ASSERT_EQ(heights.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(heights[static_cast<std::size_t>(i)], 10 + i) << i;
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(builtAtFrame, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4}));
  EXPECT_TRUE(overlay()->entries().empty());
}

TEST_F(MeasurerOverOverlay, AStopGivesZerosForWhatWasNotMeasuredAndAnEmptyListTouchesNothing) {
  EXPECT_EQ(measure(headingUnitsOf(30), [] { return true; }), std::vector<double>(30, 0));
  EXPECT_TRUE(builtAtFrame.empty());
  EXPECT_EQ(childWatch.added, 0);

  int asked = 0;
  const std::vector<double> cut = measure(headingUnitsOf(30), [&] { return ++asked > 1; });
  ASSERT_EQ(cut.size(), 30u);
  EXPECT_EQ(cut[23], 33);
  EXPECT_EQ(std::vector<double>(cut.begin() + 24, cut.end()), std::vector<double>(6, 0));
  EXPECT_TRUE(overlay()->entries().empty());

  const int added = childWatch.added;
  frames = 0;
  EXPECT_TRUE(measure({}).empty());
  EXPECT_EQ(childWatch.added, added) << "the overlay is untouched";
  EXPECT_EQ(frames, 0);
}

TEST_F(MeasurerOverOverlay, AFailedBatchLeavesNoEntryAndFailsTheCall) {
  duringBuild = [this] {
    if (builtAtFrame.size() == 2) throw std::runtime_error("no view");
  };
  EXPECT_THROW(measure(headingUnitsOf(5)), std::runtime_error);
  QCoreApplication::processEvents();
  EXPECT_TRUE(overlay()->entries().empty());

  WidgetUnitMeasurer withoutOverlay([] { return nullptr; }, [](const FlowUnitPtr&, const BookPageMetrics&) { return new QWidget; });
  EXPECT_THROW(await(withoutOverlay.measure(headingUnitsOf(1), BookPageMetrics(QSizeF(600, 828), false), [] { return false; })),
               std::runtime_error);
}

// The generated book of the layout benchmark as the GM's campaign "Ash" draws it, its rows' lists loaded
// first, so every view shows what it will keep showing.
class ReaderMeasuresWhatPagesDraw : public testing_support::LocalServiceUsers {
 protected:
  ReaderMeasuresWhatPagesDraw() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    keepWatching(gm(), scenesProvider(campaign));
    keepWatching(gm(), rollTablesProvider(campaign));
    keepWatching(gm(), contentLibraryProvider(campaign));
    EXPECT_TRUE(waitUntil([&] {
      return gm().read(scenesProvider(campaign)).value() && gm().read(rollTablesProvider(campaign)).value() &&
             gm().read(contentLibraryProvider(campaign)).value();
    }));
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  KitTestWindow kit{{1800, 1000}, ReduceMotion::on};
  QString campaign;
};

// Records every height the real measurer gives.
class RecordingMeasurer final : public UnitMeasurer {
 public:
  explicit RecordingMeasurer(std::shared_ptr<UnitMeasurer> real) : _real(std::move(real)) {}
  QCoro::Task<std::vector<double>> measure(std::vector<FlowUnitPtr> units, BookPageMetrics metrics,
                                           std::function<bool()> stopped) override {
    std::vector<double> heights = co_await _real->measure(units, metrics, std::move(stopped));
    for (std::size_t i = 0; i < units.size(); ++i) measured.insert(units[i]->id(), heights[i]);
    co_return heights;
  }
  QHash<QString, double> measured;

 private:
  std::shared_ptr<UnitMeasurer> _real;
};

TEST_F(ReaderMeasuresWhatPagesDraw, EveryUnitOfTheGeneratedBookIsDrawnAtItsMeasuredHeight) {
  const Book book = Book::fromJson(testing_support::generatedBook());
  std::unique_ptr<BookLayoutController> layout;
  auto real = std::make_shared<WidgetUnitMeasurer>(
      [this] { return kit.stack().overlay(); },
      [&](const FlowUnitPtr& unit, const BookPageMetrics& metrics) -> QWidget* {
        return new ReaderUnitView(gm(), {.unit = unit, .metrics = metrics, .campaignId = campaign, .layout = layout.get()});
      });
  auto recording = std::make_shared<RecordingMeasurer>(real);
  layout = std::make_unique<BookLayoutController>(PictureAspect(), recording, [](const QString&) {});
  layout->layout(book, BookPageMetrics::fit(QSizeF(1800, 1000)), {});
  ASSERT_TRUE(waitUntil([&] { return layout->pages() && layout->pages()->complete(); }, std::chrono::seconds(120)));
  const BookPages& pages = *layout->pages();
  ASSERT_GT(pages.leaves().size(), 250u);

  ReaderPageScope scope{.campaignId = campaign, .title = QStringLiteral("Ash"), .book = book, .pages = pages, .layout = layout.get()};
  int compared = 0;
  int drawnTexts = 0;
  for (std::size_t index = 0; index < pages.leaves().size(); ++index) {
    if (!std::holds_alternative<ChapterLeaf>(pages.leaves()[index])) continue;
    BookPageView page(gm(), index, index % 2 == 0 ? PageSide::left : PageSide::right, scope);
    page.show();
    QCoreApplication::processEvents();
    const std::vector<PlacedUnit>& placed = std::get<ChapterLeaf>(pages.leaves()[index]).page.units();
    ASSERT_EQ(page.unitViews().size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const QString& id = placed[i].unit->id();
      ASSERT_TRUE(recording->measured.contains(id)) << id.toStdString();
      EXPECT_EQ(page.unitViews()[i]->height(), recording->measured.value(id)) << id.toStdString() << " on leaf " << index;
      if (!placed[i].isSlice) EXPECT_EQ(placed[i].height, recording->measured.value(id)) << id.toStdString();
      ++compared;
    }
    // Texts (paragraphs, and those of whole boxes) are measured from their own document and drawn by a rich
    // view: both need the same height.
    for (BookRichText* text : page.findChildren<BookRichText*>()) {
      ASSERT_TRUE(text->view()) << "on leaf " << index;
      EXPECT_EQ(static_cast<int>(std::ceil(text->view()->document()->size().height())), text->height()) << "on leaf " << index;
      ++drawnTexts;
    }
  }
  EXPECT_GT(compared, 1500);
  EXPECT_GT(drawnTexts, 500);
}

// A block's text at two widths: the height it is measured at is the height its rich view lays its own
// document out at, for every kind of line it may hold; in an off-stage column no rich view is made at all.
TEST(BookRichTexts, AreMeasuredAtTheHeightTheirRichViewDrawsAndMakeNoViewOffStage) {
  struct TextCase {
    std::string markdown;
    bool italic;
    BrindleRichSize size = BrindleRichSize::large;
  };
  const std::string words = "The tide gate groans as the water behind it rises, and the chains that hold it shiver. ";
  std::vector<TextCase> cases = {
      {"One short line.", false},
      {words + words + "Some **bold words** and *leaning ones*, and [a link](book:the-crypt) " + words, false},
      {"# The Flooded Cloister\n\n" + words + "\n\n## Below\n\n" + words + "\n\n### Deeper\n\n" + words, false},
      {"- a lantern\n- " + words + "\n- rope\n\n1. first " + words + "\n2. second", false},
      {std::string(300, 'W') + " and then " + words, false},
      {"", false},
      {words + words + words, true},
      // Formats at the very ends, two links side by side, tabs and runs of spaces, other scripts: one
      // paragraph is measured without a document, so its line breaks must still fall where the document's do.
      {"**Bold from the start** " + words + "[one](book:a)[two](book:b) *and leaning at the end*", false},
      {"Tabs\tbetween\twords and  runs   of    spaces " + words + "  ", false},
      {"Ünïcödé — “quoted” words, 漢字の列 and مرحبا بالعالم " + words + words, false},
      {"Two paragraphs.\n\n" + words, false},
      {words + "\n\n## A **bold** heading after a paragraph\n\n" + words + "\n\n### Last", true},
      {words + words, false, BrindleRichSize::medium},
      {words + words, false, BrindleRichSize::small},
  };
  // List items of every length around both widths: a line that fits beside the list's indent only just.
  std::string items;
  for (std::size_t length = 30; length <= 80; length += 3) items += "- " + words.substr(0, length) + "\n";
  cases.push_back({items + "\n1. " + words + words, false});
  QWidget stage;
  stage.resize(800, 600);
  stage.show();
  for (const int width : {528, 311}) {
    for (const TextCase& textCase : cases) {
      auto* text = new BookRichText(textCase.markdown, textCase.size, textCase.italic, {}, &stage);
      const int measured = text->heightForWidth(width);
      text->setGeometry(0, 0, width, measured);
      text->show();
      QCoreApplication::processEvents();
      ASSERT_TRUE(text->view());
      EXPECT_EQ(text->view()->geometry(), text->rect());
      EXPECT_EQ(text->view()->heightForWidth(width), measured) << textCase.markdown << " at " << width;
      EXPECT_EQ(static_cast<int>(std::ceil(text->view()->document()->size().height())), measured)
          << textCase.markdown << " at " << width;
      EXPECT_EQ(text->view()->font(), text->font());
      delete text;
    }
  }

  QWidget column;
  markAsOffStage(&column);
  auto* offStage = new BookRichText(words, BrindleRichSize::large, false, {}, &column);
  column.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(offStage->view());
  EXPECT_GT(offStage->heightForWidth(528), 0);
}

// One text asked its height at width after width, as a layout pass asks, across the width at which each line
// fits whole: a line measured once laid out whole must break, and keep its height, where the document's does
// on both sides of that width, for a paragraph, a list item (narrower by the indent) and a heading. The text
// is asked first before any layout has given it a width, as a page's first pass does.
TEST(BookRichTexts, AgreeWithTheirDocumentAtEveryWidthAroundTheOneTheirLinesFitWhole) {
  const std::string line = "The tide gate groans as the water behind it rises.";
  const std::vector<std::string> texts = {line, "- " + line + "\n- " + line + " Then again.", "## " + line + "\n\n" + line};
  for (const std::string& markdown : texts) {
    BookRichText text(markdown, BrindleRichSize::large, false, {});
    BrindleRichView view(markdown, BrindleRichSize::large);
    EXPECT_EQ(text.sizeHint().height(), view.heightForWidth(2000)) << markdown;
    for (int width = 200; width <= 560; ++width) {
      ASSERT_EQ(text.heightForWidth(width), view.heightForWidth(width)) << markdown << " at " << width;
    }
  }
}

// A picture's view loads what it shows, so it is made on a page (once polished, as placing it does, or
// shown) and never in the off-stage column, where the picture's box alone gives the height.
TEST(ReaderImages, MakeTheirPictureViewOnlyOutsideTheOffStageColumn) {
  platform::ProviderContainer container;
  const BookBlock block(QStringLiteral("i"), QStringLiteral("s"), BlockType::image, {{"assetId", "a1"}, {"caption", "The gate"}}, 0);
  const auto unit = std::make_shared<ImageUnit>(block);
  const BookPageMetrics metrics(QSizeF(600, 828), false);
  QWidget column;
  markAsOffStage(&column);
  auto* offStage = new ReaderUnitView(container, {.unit = unit, .metrics = metrics}, &column);
  column.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(offStage->findChild<BookImageView*>());

  QWidget page;
  auto* onStage = new ReaderUnitView(container, {.unit = unit, .metrics = metrics}, &page);
  EXPECT_EQ(readerPlacedHeight(*onStage, readerTextWidth(metrics)), readerPlacedHeight(*offStage, readerTextWidth(metrics)));
  auto* picture = onStage->findChild<BookImageView*>();
  ASSERT_TRUE(picture);
  page.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(picture->isVisible());
  EXPECT_EQ(picture->height(), static_cast<ReaderImage*>(onStage->content())->pictureBox()->height());
}

}  // namespace
}  // namespace app
