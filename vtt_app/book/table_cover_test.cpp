/*
 * Tests the cover that puts a picture over the map, the chip that previews it or takes it down,
 * and the buttons that show one. The cover tests stack a TableCover on a map that counts its
 * paints and clicks, then change the record and check the fade, the view in use and what the map
 * still receives. Animations run on a test clock where a moment part way through matters, and in
 * real time elsewhere; decoding runs in real time in both cases, so it is waited for. A second
 * fixture runs the cover with reduced motion, where each change has to be complete when the call
 * returns.
 */
#include "vtt_app/book/table_cover.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "testing/animation_clock.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/handout_thumb.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// Kind and id together name the source, which decides whether a cover keeps its view; the asset
// only picks the picture. A handout "h1" gets the key "HANDOUT:h1", so two records that differ
// only in title count as the same source.
protocol::OnTableDto coverRecord(protocol::TableSourceKind kind, const char* id, const char* asset, const char* title) {
  return protocol::OnTableDto(protocol::TableSourceDto(kind, id), asset, title);
}

// A map under the cover, all one colour, that counts the presses and the paints it gets.
class CoveredMap final : public QWidget {
 public:
  using QWidget::QWidget;
  // Far from the blue test picture (60, 110, 150) in each channel, by 140, 70 and 110, so a map
  // that shows through cannot pass for the picture within the tolerance of 12.
  static constexpr QRgb colour = qRgb(200, 40, 40);
  int presses = 0;
  int paints = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), QColor::fromRgb(colour));
  }
};

// The window owns the host page, and the host owns the map and whatever a test puts on it, so the
// raw pointers here own nothing.
class TableCoverTest : public ::testing::Test {
 protected:
  explicit TableCoverTest(ReduceMotion motion = ReduceMotion::off) : kit({1100, 760}, motion) {
    auto page = std::make_unique<QWidget>();
    // Taken before the page is moved into the route, which leaves the unique_ptr empty.
    host = page.get();
    map = new CoveredMap(host);
    map->setGeometry(0, 0, 1100, 760);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  }
  // The covers and the chip go before the controller and the container they use.
  ~TableCoverTest() override {
    // Only direct children are listed: deleting one also deletes its own children, so a recursive
    // list would hold pointers to widgets already gone. The list is a copy, so deletions do not
    // disturb the loop.
    for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child != map) delete child;
    }
  }
  // The host owns the cover that is returned. It has the map's geometry, so a settled cover leaves
  // no part of the map in view.
  TableCover* cover(std::optional<protocol::OnTableDto> record = std::nullopt) {
    auto* made = new TableCover(&container, QStringLiteral("c1"), controller, std::move(record), host);
    made->setGeometry(0, 0, 1100, 760);
    return made;
  }

  // Waits for the picture to decode and runs its own fade-in to the end on the test's clock, however loaded
  // the machine is.
  void settlePicture(TableCover& shown) {
    testing_support::AnimationClock clock;
    // A failed ASSERT returns from this helper only, not from the test, so callers check
    // HasFatalFailure() before they go on.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.picture()->decodedWidth() > 0; }));
    clock.advance(TablePictureStyle::standard().pictureFade);
  }

  // Members are destroyed in reverse order, so the window outlives the container and the
  // controller. Left to the window, the covers would be deleted last and would reach for both
  // after they had gone.
  KitTestWindow kit;
  platform::ProviderContainer container{
      {platform::override(handoutImageProvider, [](platform::Ref&, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
        // Asset "a2" is brown and any other is blue. At 1600 x 1000 the picture is larger than the
        // 1100 x 760 view, so fitting always shrinks it and zooming has room to work.
        const QColor colour = key.assetId == QStringLiteral("a2") ? QColor(150, 90, 60) : QColor(60, 110, 150);
        co_return testing_support::encodedImage(testing_support::filledImage(1600, 1000, colour), "PNG");
      })}};
  // Views detach themselves from the controller in their destructor, so it has to outlive each of
  // them.
  TablePictureController controller;
  QWidget* host = nullptr;
  CoveredMap* map = nullptr;
};

TEST_F(TableCoverTest, FadesInSlidingUpCrossFadesAndFadesOutLettingClicksThrough) {
  // The motions are looked at part way through: their time moves only as the test moves it.
  testing_support::AnimationClock clock;
  TableCover* shown = cover();
  EXPECT_FALSE(shown->covering());
  EXPECT_TRUE(shown->isHidden());
  shown->setRecord(coverRecord(protocol::TableSourceKind::image, "i1", "a1", "The village"));
  clock.advance(60);
  EXPECT_GT(shown->value(), 0);
  EXPECT_LT(shown->value(), 1) << "60 of 250 ms in";
  ASSERT_NE(shown->picture(), nullptr);
  // A positive drop puts the picture below its place, so a slide upwards is a drop that shrinks to
  // 0.
  EXPECT_GT(shown->picture()->drop(), 0) << "sliding up";
  EXPECT_LE(shown->picture()->drop(), TableCover::slide);
  // With the 60 ms already spent this goes past the end of the fade, so the values below are final
  // ones.
  clock.advance(TableCover::fadeIn);
  EXPECT_EQ(shown->value(), 1);
  EXPECT_EQ(shown->picture()->drop(), 0);
  TablePicture* first = shown->picture();
  // Moves the zoom off 1, so that a kept view (zoom still changed) can be told from a fresh one
  // (fitted).
  first->zoomStep(2);

  // The same source with a new title keeps the view and its zoom.
  shown->setRecord(coverRecord(protocol::TableSourceKind::image, "i1", "a1", "The village at dusk"));
  EXPECT_EQ(shown->picture(), first);
  EXPECT_NE(first->zoom(), 1);
  // Another source: the cover stays up and a fresh, fitted view cross-fades over the old one.
  shown->setRecord(coverRecord(protocol::TableSourceKind::handout, "h1", "a2", "A letter"));
  EXPECT_EQ(shown->value(), 1);
  EXPECT_NE(shown->picture(), first);
  EXPECT_EQ(shown->leaving(), first);
  EXPECT_TRUE(shown->picture()->isFitted());
  // The keys already belong to the new view while the old one is still fading. When the old one is
  // deleted it must not clear the controller, which is why detach() compares the views first.
  EXPECT_EQ(controller.attached(), shown->picture());
  EXPECT_EQ(TableCover::keyOf(*shown->record()), QStringLiteral("HANDOUT:h1"));
  clock.advance(TableCover::crossFade / 2);
  EXPECT_EQ(shown->leaving(), first) << "half way through the cross-fade";
  clock.advance(TableCover::crossFade);
  EXPECT_EQ(shown->leaving(), nullptr);
  // The decode runs on a worker thread that the test clock does not drive, so it is polled for.
  // Only after it arrives does the picture's own fade start and the clock have something to
  // advance.
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->picture()->decodedWidth() > 0; }));
  clock.advance(TablePictureStyle::standard().pictureFade);  // the picture's own fade-in, for the snapshot
  testing_support::saveSnapshot(kit.window(), QStringLiteral("table-cover"));

  // While covered, the map gets no clicks; taken down, it gets them during the fade.
  kit.click(QPoint(300, 300));
  EXPECT_EQ(map->presses, 0);
  shown->setRecord(std::nullopt);
  EXPECT_TRUE(shown->covering()) << "fading out over 200 ms";
  EXPECT_TRUE(shown->remembered().has_value());
  kit.click(QPoint(300, 300));
  EXPECT_EQ(map->presses, 1) << "the click went through the fading cover";
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // Each poll moves the clock a quarter of the fade, so the cover is gone after a few polls,
    // however slowly they come.
    clock.advance(TableCover::fadeOut / 4);
    return !shown->covering();
  }));
  EXPECT_TRUE(shown->isHidden());
}

// What the window shows at the middle of the cover's picture, and what a blend of the map and the picture
// at the cover's opacity would show there.
struct TableCoverSeen {
  QColor seen;
  QColor blended;
};

TableCoverSeen tableCoverSeenAtPicture(QWidget& window, TableCover& cover, QColor picture) {
  // Opacity follows a cubic ease-out of the cover's value. At value 0.4 it is 1 - 0.6^3 = 0.784,
  // so the red expected is 200 * 0.216 + 60 * 0.784 = 90.
  const double t = 1 - std::pow(1 - cover.value(), 3);
  const QPoint at = cover.picture()->pictureRect().center().toPoint();
  const QImage shot = window.grab().toImage();
  const QColor map = QColor::fromRgb(CoveredMap::colour);
  const auto mix = [t](int under, int over) { return static_cast<int>(std::lround(under * (1 - t) + over * t)); };
  // The grab is in device pixels while the mapped point is in logical ones, hence the scaling by
  // the pixel ratio.
  return {shot.pixelColor(cover.mapTo(&window, at) * shot.devicePixelRatio()),
          QColor(mix(map.red(), picture.red()), mix(map.green(), picture.green()), mix(map.blue(), picture.blue()))};
}

void expectTableCoverNear(const TableCoverSeen& seen, const char* when) {
  // The tolerance takes up rounding and the gap between reading the value and painting. It still
  // tells a blend from the picture alone: at value 0.5 the blended red is about 78 against 60, and
  // the gap widens as the cover fades.
  EXPECT_NEAR(seen.seen.red(), seen.blended.red(), 12) << when;
  EXPECT_NEAR(seen.seen.green(), seen.blended.green(), 12) << when;
  EXPECT_NEAR(seen.seen.blue(), seen.blended.blue(), 12) << when;
}

TEST_F(TableCoverTest, HidesTheMapOnceShownAndFadesAKeptPictureOfTheViewOverIt) {
  const QColor picture(60, 110, 150);
  TableCover* shown = cover(coverRecord(protocol::TableSourceKind::image, "i1", "a1", "The village"));
  settlePicture(*shown);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(shown->hidesMap());
  EXPECT_FALSE(shown->drawsStill());
  int paints = map->paints;
  // repaint() paints before it returns, unlike update(), so the count can be compared on the next
  // line.
  map->repaint();
  EXPECT_EQ(map->paints, paints) << "nothing of the map shows under a settled cover";
  expectTableCoverNear(tableCoverSeenAtPicture(kit.window(), *shown, picture), "settled");

  // Fading out, the map is drawn again and a kept picture of the view blends over it: looked at on the
  // first step past half the way, where the blend differs plainly from the picture alone.
  shown->setRecord(std::nullopt);
  EXPECT_FALSE(shown->hidesMap());
  std::optional<TableCoverSeen> halfway;
  bool stillSeen = false;
  // The clock in settlePicture() is gone by now, so this fade runs in real time and each poll
  // samples whatever step it meets.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // Latched, because the cover stops drawing the still before the loop ends.
    stillSeen = stillSeen || shown->drawsStill();
    if (shown->covering() && shown->value() < 0.5 && !halfway) halfway = tableCoverSeenAtPicture(kit.window(), *shown, picture);
    return !shown->covering();
  }));
  EXPECT_TRUE(stillSeen);
  ASSERT_TRUE(halfway.has_value()) << "no step of the fade out past half the way";
  expectTableCoverNear(*halfway, "fading out");
  EXPECT_GT(map->paints, paints) << "the map shows through a fading cover";
  EXPECT_FALSE(shown->drawsStill());

  // Shown again it hides the map once more.
  shown->setRecord(coverRecord(protocol::TableSourceKind::image, "i1", "a1", "The village"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->value() == 1; }));
  EXPECT_TRUE(shown->hidesMap());
  // Counted afresh: the fades in between have painted the map more times.
  paints = map->paints;
  map->repaint();
  EXPECT_EQ(map->paints, paints);
}

// A change of the view during a fade has it draw itself again at once.
TEST_F(TableCoverTest, AViewThatChangesDuringAFadeDrawsItself) {
  TableCover* shown = cover(coverRecord(protocol::TableSourceKind::image, "i1", "a1", "The village"));
  settlePicture(*shown);
  if (HasFatalFailure()) return;
  shown->setRecord(std::nullopt);
  // Also stops when the fade has ended, so a still that never came fails on the next line instead
  // of running into the timeout.
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->drawsStill() || !shown->covering(); }));
  ASSERT_TRUE(shown->drawsStill());
  // zoomStep() ends in place(), which emits looksChanged(); a still kept from before would show
  // the old zoom.
  shown->picture()->zoomStep(1);
  EXPECT_FALSE(shown->drawsStill());
  ASSERT_TRUE(testing_support::waitUntil([&] { return !shown->covering(); }));
}

class TableCoverReducedTest : public TableCoverTest {
 protected:
  // The setting has to go through the base constructor, since the window takes it when it is
  // built.
  TableCoverReducedTest() : TableCoverTest(ReduceMotion::on) {}
};

TEST_F(TableCoverReducedTest, ShowsAndGoesAtOnce) {
  TableCover* shown = cover(coverRecord(protocol::TableSourceKind::block, "b1", "a1", "The crypt"));
  EXPECT_EQ(shown->value(), 1) << "made with a record: shown at once";
  EXPECT_TRUE(shown->hidesMap());
  shown->setRecord(std::nullopt);
  EXPECT_EQ(shown->value(), 0);
  EXPECT_FALSE(shown->covering());
  EXPECT_FALSE(shown->hidesMap());
  EXPECT_FALSE(shown->drawsStill());
  shown->setRecord(coverRecord(protocol::TableSourceKind::block, "b1", "a1", "The crypt"));
  EXPECT_EQ(shown->value(), 1);
  TablePicture* first = shown->picture();
  shown->setRecord(coverRecord(protocol::TableSourceKind::block, "b2", "a2", "The gate"));
  EXPECT_EQ(shown->leaving(), nullptr) << "no cross-fade";
  EXPECT_NE(shown->picture(), first);
}

// ---- the chip and the show button ----

TEST_F(TableCoverTest, TheChipTogglesThePreviewAndTakesThePictureDown) {
  bool previewing = false;
  int takenDown = 0;
  OnTableChip* chip = nullptr;
  chip = new OnTableChip(
      &container, QStringLiteral("c1"), coverRecord(protocol::TableSourceKind::image, "i1", "a1", "Village from the hill"),
      false,
      [&] {
        previewing = !previewing;
        // The chip does not flip its own state: its owner reports the new one back, and the
        // tooltip and selection follow from that.
        chip->setPreviewing(previewing);
      },
      [&] { ++takenDown; }, host);
  chip->move(20, 20);
  chip->resize(chip->sizeHint());
  chip->show();
  EXPECT_EQ(chip->height(), 32);
  EXPECT_EQ(chip->titleLabel()->text(), QStringLiteral("Village from the hill"));
  EXPECT_EQ(chip->titleLabel()->objectName(), QStringLiteral("on-table-title"));
  EXPECT_EQ(chip->thumb()->size(), QSize(24, 24));
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("See what players see"));
  EXPECT_FALSE(chip->previewButton()->isSelected());
  EXPECT_EQ(chip->takeDownButton()->toolTip(), QStringLiteral("Take down from the table"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("on-table-chip"));
  chip->previewButton()->press();
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("Back to your map"));
  EXPECT_TRUE(chip->previewButton()->isSelected());
  chip->previewButton()->press();
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("See what players see"));
  chip->takeDownButton()->press();
  EXPECT_EQ(takenDown, 1);

  // Two hundred wide letters cannot fit the title's greatest width, so the label is capped and the
  // tooltip has to carry the whole title.
  const QString longTitle(200, QLatin1Char('W'));
  chip->setRecord(coverRecord(protocol::TableSourceKind::image, "i1", "a1", longTitle.toStdString().c_str()));
  EXPECT_LE(chip->titleLabel()->width(), OnTableChip::titleWidth);
  EXPECT_EQ(chip->titleLabel()->toolTip(), longTitle);

  // A record without a title is named by its kind's untitled word.
  for (const auto& [kind, untitled] : {std::pair{protocol::TableSourceKind::handout, "Untitled handout"},
                                       std::pair{protocol::TableSourceKind::block, "Untitled section"},
                                       std::pair{protocol::TableSourceKind::image, "Untitled picture"}}) {
    chip->setRecord(coverRecord(kind, "x1", "a1", ""));
    EXPECT_EQ(chip->titleLabel()->text(), QString::fromLatin1(untitled));
  }
}

TEST(ShowOnTableButtons, NameTheThingAndAreDisabledWithoutAPicture) {
  int shown = 0;
  ShowOnTableButton with(QStringLiteral("The letter"), [&shown] { ++shown; });
  EXPECT_EQ(with.toolTip(), QStringLiteral("Show on the table: everyone sees it in place of the map"));
  EXPECT_EQ(with.accessibleName(), QStringLiteral("Show on the table: The letter"));
  with.press();
  EXPECT_EQ(shown, 1);
  ShowOnTableButton without(QStringLiteral("The map"));
  EXPECT_EQ(without.toolTip(), QStringLiteral("Add a picture to show it on the table"));
  EXPECT_FALSE(without.isEnabledPress());
  // Adding 10 instead of 1 shows which action ran: 1 from the first button and 10 from this one
  // make 11.
  without.setAction([&shown] { shown += 10; });
  EXPECT_TRUE(without.isEnabledPress());
  without.press();
  EXPECT_EQ(shown, 11);
}

TEST(ShowOnTableButtons, TitleABookPictureByCaptionThenSection) {
  const Book book(true, BookHeader(),
                  {BookNode({.id = QStringLiteral("n1"), .title = QStringLiteral("Crypt")}),
                   BookNode({.id = QStringLiteral("n2"), .title = QStringLiteral("  "), .sortOrder = 1})},
                  {}, {});
  // The node id ties a block to its section. "n1" has a title, "n2" has only blanks, and "gone"
  // names no node of the book.
  const auto block = [](const char* node, base::Json body) {
    return BookBlock(QStringLiteral("b"), QString::fromLatin1(node), BlockType::image, std::move(body), 0);
  };
  EXPECT_EQ(tableTitleOf(book, block("n1", {{"caption", "  Wanted poster  "}})), QStringLiteral("Wanted poster"));
  EXPECT_EQ(tableTitleOf(book, block("n1", base::Json::object())), QStringLiteral("Crypt"));
  // A caption of blanks counts as none, and so does a section title of blanks, which leaves the
  // untitled word.
  EXPECT_EQ(tableTitleOf(book, block("n2", {{"caption", " "}})), QStringLiteral("Untitled section"));
  EXPECT_EQ(tableTitleOf(book, block("gone", base::Json::object())), QStringLiteral("Untitled section"));
}

}  // namespace
}  // namespace app
