/*
 * Checks how a picture is named, which width it is decoded at, and what the view shows for each
 * outcome of its bytes. The naming and width tests call plain functions. The view tests put real
 * views on a page in a test window and replace the bytes provider with one whose answer depends on
 * the asset id. Results arrive through the event loop, so these tests wait for a state before they
 * check sizes, names or the number of requests.
 */
#include "vtt_app/book/book_image_view.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <limits>
#include <qcoro/qcorotimer.h>

#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

BookBlock pictureBlockOf(base::Json body) {
  return BookBlock(QStringLiteral("p1"), QStringLiteral("n1"), BlockType::image, std::move(body), 0);
}

TEST(BookPictureNames, FallBackFromCaptionToAltToTheSection) {
  struct Case {
    base::Json body;
    const char* section;
    std::optional<QString> name;
    const char* title;
  };
  // In order: the caption wins and is trimmed; a blank caption gives way to the alternative text;
  // with neither there is no name and the section title is kept with its spaces; a blank section
  // title ends in the fixed text.
  const std::vector<Case> cases{
      {{{"caption", "  The mill  "}, {"alt", "A mill"}}, "Yard", QStringLiteral("The mill"), "The mill"},
      {{{"caption", "   "}, {"alt", " A mill "}}, "Yard", QStringLiteral("A mill"), "A mill"},
      {{{"caption", "  "}}, " Yard ", std::nullopt, " Yard "},
      {base::Json::object(), "   ", std::nullopt, "Untitled section"},
  };
  for (const Case& each : cases) {
    const BookBlock block = pictureBlockOf(each.body);
    SCOPED_TRACE(each.title);
    EXPECT_EQ(bookPictureName(block), each.name);
    EXPECT_EQ(bookPictureTitle(block, QString::fromUtf8(each.section)), QString::fromUtf8(each.title));
  }
}

// The pairs sit on both sides of a step: 256 stays, 257 moves on to 512. 100 at ratio 2 is 200
// device pixels and rounds up to 256, so the ratio counts before the rounding.
TEST(BookPictureNames, DecodeAtTheDrawnWidthInStepsOf256) {
  EXPECT_EQ(bookDecodeWidth(300, 1.5), 512);
  EXPECT_EQ(bookDecodeWidth(256, 1), 256);
  EXPECT_EQ(bookDecodeWidth(257, 1), 512);
  EXPECT_EQ(bookDecodeWidth(100, 2), 256);
  EXPECT_EQ(bookDecodeWidth(0, 1), 0) << "full size";
  EXPECT_EQ(bookDecodeWidth(std::numeric_limits<double>::infinity(), 1), 0);
}

// Gives each test a window with a page of two columns and a container with a fake bytes provider.
// `asked` records the asset id of each run of that provider, which lets a test count the fetches.
class BookImageViewTest : public ::testing::Test {
 protected:
  BookImageViewTest() {
    page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    for (QVBoxLayout*& each : columns) {
      each = new QVBoxLayout;
      each->setSpacing(12);
      // The stretch takes up the spare height at the bottom, so the views above it are not pulled
      // taller than they ask.
      each->addStretch(1);
      row->addLayout(each, 1);
    }
    // The route takes ownership of the page; the raw pointer stays only to be the parent of the
    // views added later.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  // Side by side, so each has the height it asks for.
  BookImageView* view(BookImageOptions options, int column = 0) {
    // All views get the same campaign, so two views with the same asset id have equal provider
    // keys.
    options.campaignId = QStringLiteral("c1");
    auto* made = new BookImageView(&container, std::move(options), page);
    // Inserted before the last item, the stretch, so views stand in the order they were made.
    columns[column]->insertWidget(columns[column]->count() - 1, made);
    return made;
  }

  // With reduced motion the open button appears without a fade and the loading bar stands still,
  // so the snapshots do not depend on timing.
  KitTestWindow kit{{840, 700}, ReduceMotion::on};
  std::vector<QString> asked;
  platform::ProviderContainer container{
      {platform::override(handoutImageProvider, [this](platform::Ref&, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
        // Recorded before anything can wait or throw, so slow and failing requests count as well.
        asked.push_back(key.assetId);
        // An hour is far longer than the test runs, which keeps this view in its loading state.
        if (key.assetId == QStringLiteral("slow")) co_await QCoro::sleepFor(std::chrono::hours(1));
        if (key.assetId == QStringLiteral("broken")) throw std::runtime_error("no such file");
        if (key.assetId == QStringLiteral("text")) co_return QByteArray("not a picture");
        co_return testing_support::encodedImage(testing_support::filledImage(800, 400, QColor(60, 110, 150)), "PNG");
      })}};
  QWidget* page = nullptr;
  std::array<QVBoxLayout*, 2> columns{};
};

TEST_F(BookImageViewTest, ShowsATileABarOrThePictureDecodedAtItsWidth) {
  BookImageView* none = view({.size = BrindleRichSize::large});
  BookImageView* small = view({.size = BrindleRichSize::small});
  BookImageView* loading = view({.assetId = QStringLiteral("slow")});
  BookImageView* failed = view({.assetId = QStringLiteral("broken"), .caption = QStringLiteral("Lost")});
  BookImageView* quiet = view({.assetId = QStringLiteral("broken"), .quiet = true}, 1);
  BookImageView* unreadable = view({.assetId = QStringLiteral("text")}, 1);
  BookImageView* shown = view({.assetId = QStringLiteral("map"), .caption = QStringLiteral("The mill"),
                               .alt = QStringLiteral("A mill by a dry stream"), .heightLimit = 480}, 1);
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->shown() == BookImageView::Shown::picture; }));
  // The state changes before the picture is laid out and painted, and the decoded width is 0 until
  // the first paint. This wait lets both happen.
  QTest::qWait(30);

  EXPECT_EQ(none->shown(), BookImageView::Shown::none);
  EXPECT_EQ(none->findChild<QWidget*>(QStringLiteral("book-image-tile"))->accessibleName(), QStringLiteral("No image yet"));
  EXPECT_EQ(none->height(), 160);
  EXPECT_EQ(small->height(), 120);
  EXPECT_EQ(loading->shown(), BookImageView::Shown::loading);
  EXPECT_EQ(loading->height(), 120);
  EXPECT_EQ(failed->findChild<QWidget*>(QStringLiteral("book-image-tile"))->accessibleName(), QStringLiteral("Couldn't load it"));
  EXPECT_EQ(quiet->height(), 0) << "quiet: nothing at all";
  // The request itself succeeds here; the state comes from bytes in which no image size can be
  // read.
  EXPECT_EQ(unreadable->shown(), BookImageView::Shown::failed);
  const int width = shown->width();
  EXPECT_EQ(shown->decodedWidth(), bookDecodeWidth(width, shown->devicePixelRatioF()));
  // The columns are (840 − 32 − 16) ÷ 2 = 396 wide when the page fills the window. At ratio 1 that
  // decodes at 512, below the source's 800.
  EXPECT_LT(shown->decodedWidth(), 800) << "never decoded at full size";
  EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("book-image-picture"))->accessibleName(),
            QStringLiteral("A mill by a dry stream"));
  EXPECT_EQ(shown->captionLabel()->text(), QStringLiteral("The mill"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-image-views"));
}

TEST_F(BookImageViewTest, AnOpenablePictureOpensOnAClickEnterOrSpace) {
  int opened = 0;
  BookImageView* shown = view({.assetId = QStringLiteral("map"),
                               .open = [&]() -> QCoro::Task<void> {
                                 ++opened;
                                 co_return;
                               },
                               .openLabel = QStringLiteral("View The mill full size"),
                               .openKey = QStringLiteral("book-image-expand-p1")});
  ASSERT_TRUE(testing_support::waitUntil([&] { return shown->openable() != nullptr; }));
  QTest::qWait(30);
  auto* press = static_cast<BrindlePress*>(shown->openable());
  EXPECT_EQ(press->accessibleName(), QStringLiteral("View The mill full size"));
  auto* expand = shown->findChild<BrindleIconButton*>(QStringLiteral("book-image-expand-p1"));
  ASSERT_NE(expand, nullptr);
  EXPECT_EQ(expand->toolTip(), QStringLiteral("View full size"));
  EXPECT_EQ(expand->focusPolicy(), Qt::NoFocus);
  QWidget* focusFrame = shown->findChild<QWidget*>(QStringLiteral("book-image-focus"));
  ASSERT_NE(focusFrame, nullptr);
  EXPECT_FALSE(focusFrame->isVisible());
  // The button is hidden by opacity, not by visibility, so the mouse attribute of its box is what
  // tells the two states apart.
  EXPECT_TRUE(expand->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "hidden until hovered or focused";

  // The middle of the picture is well away from the corner button, so this click tests the press
  // itself.
  QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
  EXPECT_TRUE(testing_support::waitUntil([&] { return opened == 1; }));
  press->setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  EXPECT_TRUE(focusFrame->isVisible());
  EXPECT_FALSE(expand->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("book-image-open-focused"));
  QTest::keyClick(press, Qt::Key_Return);
  // Each opening is awaited before the next key, since the press ignores activations while one is
  // under way.
  EXPECT_TRUE(testing_support::waitUntil([&] { return opened == 2; }));
  QTest::keyClick(press, Qt::Key_Space);
  EXPECT_TRUE(testing_support::waitUntil([&] { return opened == 3; }));
  EXPECT_TRUE(testing_support::waitUntil([&] { return press->hasFocus(); })) << "the focus comes back after opening";
  // The corner button takes no focus but still opens the picture, through the same function as the
  // tap.
  expand->press();
  EXPECT_TRUE(testing_support::waitUntil([&] { return opened == 4; }));
}

TEST_F(BookImageViewTest, ViewsOfOnePictureShareItsBytes) {
  BookImageView* first = view({.assetId = QStringLiteral("map")});
  BookImageView* second = view({.assetId = QStringLiteral("map")});
  ASSERT_TRUE(testing_support::waitUntil([&] { return second->shown() == BookImageView::Shown::picture; }));
  EXPECT_EQ(first->shown(), BookImageView::Shown::picture);
  // Both views watch an equal key, so the provider ran once for the two of them.
  EXPECT_EQ(asked.size(), 1U);
  // Deleting a view ends its subscription. After the second one nothing watches the key, and the
  // short wait lets the provider be released, so the next view has to fetch again.
  delete first;
  delete second;
  QTest::qWait(10);
  view({.assetId = QStringLiteral("map")});
  EXPECT_TRUE(testing_support::waitUntil([&] { return asked.size() == 2U; })) << "released when nothing watched it";
}

}  // namespace
}  // namespace app
