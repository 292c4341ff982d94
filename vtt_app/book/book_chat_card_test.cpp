/*
 * Checks folding, the body chosen for each block type, failing pictures and the open action on
 * real widgets in a test window. The fixture pushes one page into the window's route stack and
 * feeds pictures from an overridden provider, so no server is needed. Tests add cards through
 * `card` and then call `settle`, because a fold decides whether it is tall only from a timer after
 * layout; reading `tall()` or a height earlier would see the state before measuring.
 */
#include "vtt_app/book/book_chat_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_boxes.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace app {
namespace {

// A revealed copy of one block of the section "Mill yard" (area M1).
protocol::RevealedBlockDto cardCopyOf(const std::string& id, const std::string& type, base::Json body) {
  return protocol::RevealedBlockDto(id, type, std::move(body), "The Old Mill", "Mill yard", std::string("M1"), {0, 0, 0});
}

// A child of a fixed height, as the fold measures it.
QWidget* foldChildOf(int height) {
  // A bare QWidget has no useful size hint, so the fixed height is what the fold ends up with
  // through the child's minimum and maximum.
  auto* child = new QWidget;
  child->setFixedHeight(height);
  return child;
}

// The cards of one test stacked in a column of the chat's width, on a kit page.
class BookChatCardsTest : public ::testing::Test {
 protected:
  BookChatCardsTest() {
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The stretch takes the spare height below the cards, so they keep the height they ask for
    // instead of being spread over the page.
    column->addStretch(1);
    // The route takes ownership of the page; the raw `page` pointer is kept only for parenting and
    // must not be deleted here.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  BookChatCard* card(protocol::RevealedBlockDto copy, std::function<void()> onOpen = {}) {
    auto* made = new BookChatCard(&container, QStringLiteral("c1"), std::move(copy), std::move(onOpen), page);
    // The last item is the stretch from the constructor, so inserting at count - 1 keeps the cards
    // in the order they were made and above it.
    column->insertWidget(column->count() - 1, made);
    return made;
  }
  // Lets the fold measure after the frame.
  static void settle() {
    // Waiting runs the event loop, which delivers the layout requests and the fold's zero timer.
    // The extra processEvents picks up what that measurement posted in turn.
    QTest::qWait(30);
    QCoreApplication::processEvents();
  }

  KitTestWindow kit{{360, 900}, ReduceMotion::on};
  platform::ProviderContainer container{
      {platform::override(handoutImageProvider, [](platform::Ref&, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
        // The asset id "broken" stands for a picture that cannot be loaded; other ids get a plain
        // 400 by 200 image.
        if (key.assetId == QStringLiteral("broken")) throw std::runtime_error("no such file");
        co_return testing_support::encodedImage(testing_support::filledImage(400, 200, QColor(120, 90, 60)), "PNG");
      })}};
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
};

TEST_F(BookChatCardsTest, FoldsOnlyAChildTallerThanTheLimit) {
  // The two heights sit on either side of the comparison: 96 against a limit of 96 stays whole, 97
  // is folded.
  auto* exact = new BookFold(foldChildOf(96), 96, page);
  auto* taller = new BookFold(foldChildOf(97), 96, page);
  column->insertWidget(0, exact);
  column->insertWidget(1, taller);
  settle();
  EXPECT_FALSE(exact->tall());
  EXPECT_EQ(exact->chevron(), nullptr);
  EXPECT_EQ(exact->height(), 96);

  ASSERT_TRUE(taller->tall());
  auto* unfold = taller->findChild<BrindleIconButton*>(QStringLiteral("book-card-unfold"));
  ASSERT_EQ(taller->chevron(), unfold);
  EXPECT_EQ(unfold->toolTip(), QStringLiteral("Show all"));
  // The child's parent is the clip inside the fold, not the fold itself, so this reads the visible
  // height while the next line reads the laid-out one.
  EXPECT_EQ(taller->child()->parentWidget()->height(), 96) << "cut to the limit";
  EXPECT_EQ(taller->child()->height(), 97) << "laid out at its full height";
  // Unfolding swaps the chevrons, so the button to press next is a different object and is looked
  // up again by its own name.
  unfold->press();
  settle();
  auto* fold = taller->findChild<BrindleIconButton*>(QStringLiteral("book-card-fold"));
  ASSERT_EQ(taller->chevron(), fold);
  EXPECT_EQ(fold->toolTip(), QStringLiteral("Show less"));
  EXPECT_EQ(taller->child()->parentWidget()->height(), 97);
  fold->press();
  settle();
  EXPECT_FALSE(taller->expanded());
}

TEST_F(BookChatCardsTest, DrawsEachTypeOfCopyInItsBox) {
  // Long enough to pass the 96 px limit at this width, with a run of 40 letters without a break
  // and several paragraphs. The same text goes into a read-aloud card and a text card, so only the
  // type decides which one folds.
  const std::string longText =
      "The wheel turns though the stream is dry. " + std::string(40, 'x') +
      " Flour dust hangs in the air, and something shifts in the loft above.\n\nA second paragraph.\n\nA third one.\n\nA fourth.";
  BookChatCard* readAloud = card(cardCopyOf("r1", "READ_ALOUD", {{"markdown", longText}}));
  BookChatCard* lore = card(cardCopyOf("s1", "SIDEBAR", {{"variant", "LORE"}, {"title", ""}, {"markdown", "Old tales."}}));
  // An unknown variant such as "ODD" reads as a tip, which the header check below relies on.
  BookChatCard* titled = card(cardCopyOf("s2", "SIDEBAR", {{"variant", "ODD"}, {"title", "Millers"}, {"markdown", "Millers."}}));
  BookChatCard* table = card(cardCopyOf("t1", "TABLE", {{"tableId", "x"}}));
  BookChatCard* text = card(cardCopyOf("x1", "TEXT", {{"markdown", longText}}));
  settle();

  EXPECT_EQ(readAloud->objectName(), QStringLiteral("book-card-r1"));
  EXPECT_EQ(readAloud->findChild<QLabel*>(QStringLiteral("book-card-section"))->text(), QStringLiteral("M1 \u00B7 Mill yard"));
  EXPECT_EQ(readAloud->fold(), nullptr) << "read-aloud text is never folded";
  ASSERT_NE(dynamic_cast<ReadAloudBox*>(readAloud->body()), nullptr);
  // Taller than the fold limit and still without a fold, which shows that the text was not merely
  // short.
  EXPECT_GT(readAloud->body()->height(), 96);
  // A read-aloud of a section without a title or key still names its section.
  BookChatCard* untitled = card(protocol::RevealedBlockDto("r2", "READ_ALOUD", {{"markdown", "A cold draught."}}, "Chapter 1", "",
                                                           std::nullopt, {0, 0, 1}));
  EXPECT_EQ(untitled->findChild<QLabel*>(QStringLiteral("book-card-section"))->text(), QStringLiteral("Untitled section"));

  auto* loreBox = lore->findChild<SidebarBox*>();
  ASSERT_NE(loreBox, nullptr);
  EXPECT_EQ(loreBox->headerText(), QStringLiteral("Lore"));
  EXPECT_EQ(titled->findChild<SidebarBox*>()->headerText(), QStringLiteral("Millers \u00B7 Tip"));
  // A sidebar always sits in a fold, even a short one; it just has no chevron while it fits.
  ASSERT_NE(lore->fold(), nullptr);
  EXPECT_FALSE(lore->fold()->tall());

  ASSERT_NE(table->fold(), nullptr);
  EXPECT_EQ(table->findChild<BrindleRichView*>()->markdown(), "") << "a table copy reads as empty folded text";
  ASSERT_NE(text->fold(), nullptr);
  EXPECT_TRUE(text->fold()->tall());
  EXPECT_EQ(text->fold()->chevron()->objectName(), QStringLiteral("book-card-unfold"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-chat-cards-folded"));
  // `chevron()` returns a plain QWidget, but while the child is tall it is one of the fold's two
  // icon buttons, so the cast holds. The assertion that the fold is tall has to come first.
  static_cast<BrindleIconButton*>(text->fold()->chevron())->press();
  settle();
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-chat-cards-unfolded"));
}

TEST_F(BookChatCardsTest, APictureThatFailsShowsOnlyItsCaption) {
  BookChatCard* shown = card(cardCopyOf("i1", "IMAGE", {{"assetId", "map"}, {"caption", "The mill"}}));
  BookChatCard* failed = card(cardCopyOf("i2", "IMAGE", {{"assetId", "broken"}, {"caption", "Lost map"}}));
  BookChatCard* bare = card(cardCopyOf("i3", "IMAGE", {{"assetId", "broken"}}));
  // Pictures arrive asynchronously, so the test waits for each view to reach its final state
  // before it measures anything.
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->findChild<BookImageView*>()->shown() == BookImageView::Shown::picture; }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return failed->findChild<BookImageView*>()->shown() == BookImageView::Shown::failed; }));
  settle();
  // The bound is 246 px: the card's picture limit of 200 and 46 more for the rest of the view.
  EXPECT_LE(shown->findChild<BookImageView*>()->height(), 200 + 6 + 40) << "the picture at most 200 high";
  EXPECT_EQ(failed->findChild<QWidget*>(QStringLiteral("book-image-tile")), nullptr) << "no failure tile in a card";
  EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("book-image-caption-line"))->text(), QStringLiteral("Lost map"));
  // With neither a picture nor a caption the view takes up no height at all.
  EXPECT_EQ(bare->findChild<BookImageView*>()->height(), 0);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-chat-cards-pictures"));
}

TEST_F(BookChatCardsTest, OnlyACardWithAnOpenActionIsOnePress) {
  int opened = 0;
  BookChatCard* opening = card(cardCopyOf("o1", "TEXT", {{"markdown", "See [the loft](book:loft)."}}), [&] { ++opened; });
  BookChatCard* plain = card(cardCopyOf("o2", "TEXT", {{"markdown", "See [the loft](book:loft)."}}));
  settle();
  EXPECT_EQ(opening->toolTip(), QStringLiteral("Open in your Journal"));
  EXPECT_TRUE(opening->findChild<BrindleRichView*>()->testAttribute(Qt::WA_TransparentForMouseEvents))
      << "a click on the text reaches the card";
  // The bottom margin is 10 px, so a point 14 px above the lower edge lies over the text and not
  // in the padding.
  QTest::mouseClick(opening, Qt::LeftButton, {}, QPoint(opening->width() / 2, opening->height() - 14));
  EXPECT_EQ(opened, 1);
  opening->setFocus();
  // Return on the focused card must run the same action as a click, which brings the count from 1
  // to 2.
  QTest::keyClick(opening, Qt::Key_Return);
  EXPECT_EQ(opened, 2);

  EXPECT_TRUE(plain->toolTip().isEmpty());
  // Without an action the constructor never calls setOnTap, so the press stays disabled and the
  // text keeps its own mouse events.
  EXPECT_FALSE(plain->isEnabledPress());
  EXPECT_FALSE(plain->findChild<BrindleRichView*>()->testAttribute(Qt::WA_TransparentForMouseEvents))
      << "its links stay clickable";
}

}  // namespace
}  // namespace app
