/*
 * Checks the row by clicking its controls in a test window and reading back what its callbacks
 * recorded. The fixture builds one page and adds rows to it, and a second fixture repeats the
 * setup under reduced motion. The pulse tests depend on its two stages: the callback and the count
 * are checked right after a call, the animation only once the event loop has run. The scale curve
 * is tested alone, without a window.
 */
#include "vtt_app/book_pages/revealable_block.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using testing_support::waitUntil;

// The blocks made here share the id b1, so rows on one page have equal object names; the tests
// reach a row through the pointer add returned, not by name.
BookBlock revealableBlockOf(BlockType type, base::Json body = base::Json::object()) {
  return BookBlock(QStringLiteral("b1"), QStringLiteral("n1"), type, std::move(body), 0);
}

// A page of the kit with rows added under each other.
class RevealableBlockPage : public ::testing::Test {
 protected:
  // The kit must exist before its stack can take the page. The route owns the page from the push
  // on, so page and column are plain pointers that the fixture never deletes.
  explicit RevealableBlockPage(ReduceMotion motion = ReduceMotion::off) : kit({420, 600}, motion) {
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  // Gives a row without a view a wrapping label, so that it has a realistic height.
  RevealableBlock* add(RevealableBlockOptions options) {
    if (!options.child) {
      options.child = new QLabel(QStringLiteral("The chapel floor is under a hand of black water."));
      static_cast<QLabel*>(options.child)->setWordWrap(true);
    }
    auto* row = new RevealableBlock(std::move(options), page);
    // Goes in just before the closing stretch, which keeps the rows together at the top: the first
    // row gets index 0 (count 1), the second index 1 (count 2).
    column->insertWidget(column->count() - 1, row);
    row->show();
    return row;
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

TEST_F(RevealableBlockPage, TheEyeShowsTheStateAndAsksForTheOppositeOne) {
  std::vector<bool> asked;
  const auto record = [&](bool reveal) { asked.push_back(reveal); };
  RevealableBlock* hidden = add({.block = revealableBlockOf(BlockType::readAloud), .label = "B3 · Chapel, block 1", .onReveal = record});
  RevealableBlock* shown =
      add({.block = revealableBlockOf(BlockType::text), .revealed = true, .label = "B3 · Chapel, block 2", .onReveal = record});
  EXPECT_EQ(hidden->eye().objectName(), QStringLiteral("book-reveal-b1"));
  EXPECT_EQ(hidden->eye().icon(), icons::eyeOff);
  EXPECT_EQ(hidden->eye().toolTip(), QStringLiteral("Reveal to players: they'll see it in chat and their Journal"));
  EXPECT_EQ(hidden->accessibleName(), QStringLiteral("Reveal to players: B3 · Chapel, block 1"));
  EXPECT_EQ(shown->eye().icon(), icons::eye);
  EXPECT_EQ(shown->eye().toolTip(), QStringLiteral("Hide from players: removes it from their Journal (the chat card stays)"));
  EXPECT_EQ(shown->accessibleName(), QStringLiteral("Hide from players: B3 · Chapel, block 2"));
  EXPECT_EQ(hidden->showOnTable(), nullptr) << "only picture blocks get the button";
  // Lets the pending layout run, so both rows have their final size before they are grabbed.
  QTest::qWait(50);
  // The bar: the revealed row's first pixel column is the accent blue, the hidden one's is not.
  const QImage revealedLook = shown->grab().toImage();
  const QImage hiddenLook = hidden->grab().toImage();
  EXPECT_EQ(revealedLook.pixelColor(0, revealedLook.height() / 2), palette::tertiary);
  EXPECT_NE(hiddenLook.pixelColor(0, hiddenLook.height() / 2), palette::tertiary);
  QTest::mouseClick(&hidden->eye(), Qt::LeftButton);
  QTest::mouseClick(&shown->eye(), Qt::LeftButton);
  // The hidden row asks for true and the revealed one for false, in the order of the clicks.
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  testing_support::saveSnapshot(*page, QStringLiteral("revealable-block-hidden-revealed"));
}

TEST_F(RevealableBlockPage, BlocksOnlyTheGmSeesAndPicturesWithoutOneCannotBeRevealed) {
  int asked = 0;
  int shownOnTable = 0;
  const auto record = [&](bool) { ++asked; };
  RevealableBlock* stat = add({.block = revealableBlockOf(BlockType::statBlock), .label = "Cellar, block 1", .onReveal = record});
  // This row and the next both have the show-on-table callback; the asset id in the body is what
  // makes the difference between them.
  RevealableBlock* bare = add({.block = revealableBlockOf(BlockType::image),
                               .onShowOnTable = [&] { ++shownOnTable; },
                               .label = "Cellar, block 2",
                               .onReveal = record});
  RevealableBlock* picture = add({.block = revealableBlockOf(BlockType::image, {{"assetId", "a1"}, {"caption", "The map"}}),
                                  .onShowOnTable = [&] { ++shownOnTable; },
                                  .label = "Cellar, block 3",
                                  .onReveal = record});
  EXPECT_EQ(stat->eye().toolTip(), QStringLiteral("Only you see stat blocks, scene links and tables"));
  EXPECT_EQ(bare->eye().toolTip(), QStringLiteral("Add the picture first, then reveal it"));
  EXPECT_EQ(picture->eye().toolTip(), RevealableBlock::eyeTooltip(false));
  QTest::mouseClick(&stat->eye(), Qt::LeftButton);
  QTest::mouseClick(&bare->eye(), Qt::LeftButton);
  EXPECT_EQ(asked, 0) << "a disabled eye does nothing";
  QTest::mouseClick(&picture->eye(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  // Both buttons exist, also the one without a picture; the assertion stops the test here because
  // the lines below dereference them.
  ASSERT_TRUE(bare->showOnTable() && picture->showOnTable());
  EXPECT_EQ(picture->showOnTable()->objectName(), QStringLiteral("book-block-show-on-table-b1"));
  EXPECT_EQ(picture->showOnTable()->accessibleName(), QStringLiteral("Show on the table: The map")) << "the caption";
  QTest::mouseClick(bare->showOnTable(), Qt::LeftButton);
  EXPECT_EQ(shownOnTable, 0) << "a picture block without its picture";
  QTest::mouseClick(picture->showOnTable(), Qt::LeftButton);
  EXPECT_EQ(shownOnTable, 1);
  testing_support::saveSnapshot(*page, QStringLiteral("revealable-block-disabled-and-picture"));
}

TEST_F(RevealableBlockPage, ThePulsePlaysOnceWhenItTurnsOnAndReportsAtOnce) {
  int pulsed = 0;
  RevealableBlock* row = add({.block = revealableBlockOf(BlockType::readAloud), .pulse = true, .onPulsed = [&] { ++pulsed; }});
  // No event has been processed since add, so this count can only come from the constructor's own
  // call.
  EXPECT_EQ(pulsed, 1) << "told as it starts, before the animation";
  EXPECT_EQ(row->pulse().plays(), 1);
  // The animation starts from a zero timer, so running() is still false when add returns.
  ASSERT_TRUE(waitUntil([&] { return row->pulse().running(); }));
  double largest = 1.0;
  // Samples the scale about every 10 ms of the 600 ms pulse. The exact peak can fall between two
  // samples, so the lower bound below is 1.25 rather than 1.35.
  while (row->pulse().running()) {
    largest = std::max(largest, row->eye().scale());
    QTest::qWait(10);
  }
  EXPECT_GT(largest, 1.25);
  EXPECT_LE(largest, 1.35);
  // Exact equality is meant: the end of the animation sets the scale to 1.0 itself.
  EXPECT_EQ(row->eye().scale(), 1.0);
  // The flag is already true from the options, so this is no rise and its callback is not called
  // either.
  row->pulse().setPulse(true, [&] { ++pulsed; });
  EXPECT_EQ(row->pulse().plays(), 1) << "staying on plays nothing";
  // Turning the flag off plays nothing but arms the next rise, which brings both counts to 2.
  row->pulse().setPulse(false, {});
  row->pulse().setPulse(true, [&] { ++pulsed; });
  EXPECT_EQ(row->pulse().plays(), 2);
  EXPECT_EQ(pulsed, 2);
}

TEST(RevealPulseScale, GrowsToOneAndAThirdAtMidTimeAndBack) {
  EXPECT_DOUBLE_EQ(RevealPulse::scaleAt(0.0), 1.0);
  EXPECT_NEAR(RevealPulse::scaleAt(0.5), 1.35, 1e-9);
  EXPECT_DOUBLE_EQ(RevealPulse::scaleAt(1.0), 1.0);
  // Times equally far from the middle meet the same input to the easing, here 0.5 for both.
  EXPECT_NEAR(RevealPulse::scaleAt(0.25), RevealPulse::scaleAt(0.75), 1e-9);
}

class RevealableBlockReduced : public RevealableBlockPage {
 protected:
  // TEST_F makes its fixture without arguments, so the other motion setting needs a class of its
  // own.
  RevealableBlockReduced() : RevealableBlockPage(ReduceMotion::on) {}
};

TEST_F(RevealableBlockReduced, UnderReducedMotionTheEyeStaysStillButThePulseIsCleared) {
  int pulsed = 0;
  RevealableBlock* row = add({.block = revealableBlockOf(BlockType::readAloud), .pulse = true, .onPulsed = [&] { ++pulsed; }});
  // Gives the deferred step time to run and turn back; checked at once, running() would be false
  // even with motion allowed and would prove nothing.
  QTest::qWait(100);
  EXPECT_EQ(pulsed, 1);
  EXPECT_FALSE(row->pulse().running());
  EXPECT_EQ(row->eye().scale(), 1.0);
}

}  // namespace
}  // namespace app
