/*
 * Checks the handout reader at two levels. The size rule is tested as a pure function, with tables
 * of windows and pictures and no widgets. The rest runs in a test window with a route stack and a
 * container whose image provider makes pictures from the asset id, so the dialog, the full size
 * viewer and the chat card go through their real loading and closing. Opening, loading and closing
 * are asynchronous, so these tests poll for a state before they check it. The fixture removes
 * whatever listens to the container before the container itself goes.
 */
#include "vtt_app/book/handout_reader.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/handout_chat_card.h"
#include "vtt_app/book/handout_picture_viewer.h"
#include "vtt_app/book/handout_thumb.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace app {
namespace {

// ---- the layout rule ----

TEST(HandoutReaderLayouts, SuitThePicturesShapeAndTheWindow) {
  // One row of the table: the four inputs of `HandoutReaderLayout::of`, then the layout expected
  // from them. An empty picture size or text width means the layout must have none.
  struct Case {
    const char* what;
    bool text;
    std::optional<QSizeF> picture;
    QSizeF window;
    std::optional<double> room;
    HandoutReaderMode mode;
    double width;
    double height;
    std::optional<QSizeF> pictureSize;
    std::optional<double> textWidth;
  };
  // Expected sizes are written as the rule's own arithmetic, not as rounded numbers, so they hold
  // to the tolerance below. In the first row the width is 0.7 × 1920 = 1344, cut to 1280, and the
  // height 1080 - 176 = 904; the picture is scaled by 904 / 1500, and beside it the text gets its
  // full 640 after a gap of 32.
  const std::vector<Case> cases{
      {"a portrait beside its text", true, QSizeF(1000, 1500), {1920, 1080}, std::nullopt,
       HandoutReaderMode::sideBySide, 1000 * (904.0 / 1500) + 32 + 640, 904, QSizeF(1000 * 904.0 / 1500, 904), 640},
      {"a landscape above its text", true, QSizeF(1600, 900), {1920, 1080}, std::nullopt, HandoutReaderMode::stacked,
       1280, 904, QSizeF(1600 * (0.6 * 904 / 900), 900 * (0.6 * 904 / 900)), 640},
      {"1000 wide: stacked at 700", true, QSizeF(1000, 1500), {1000, 900}, std::nullopt, HandoutReaderMode::stacked,
       700, 724, QSizeF(1000 * (0.6 * 724 / 1500), 0.6 * 724), 640},
      {"300 wide: the floor of 232", true, std::nullopt, {300, 600}, std::nullopt, HandoutReaderMode::textOnly, 232,
       424, std::nullopt, 232},
      {"text alone", true, std::nullopt, {1920, 1080}, std::nullopt, HandoutReaderMode::textOnly, 640, 904,
       std::nullopt, 640},
      {"nothing at all", false, std::nullopt, {1920, 1080}, std::nullopt, HandoutReaderMode::empty, 520, 904,
       std::nullopt, std::nullopt},
      {"a picture alone", false, QSizeF(3000, 1000), {1920, 1080}, std::nullopt, HandoutReaderMode::pictureOnly, 1280,
       904, QSizeF(1280, 1280 / 3.0), std::nullopt},
      {"a small picture alone keeps 520", false, QSizeF(100, 100), {1920, 1080}, std::nullopt,
       HandoutReaderMode::pictureOnly, 520, 904, QSizeF(100, 100), std::nullopt},
      {"a side of 0 is no picture", true, QSizeF(0, 100), {1920, 1080}, std::nullopt, HandoutReaderMode::textOnly,
       640, 904, std::nullopt, 640},
      {"the room lowers the height", true, QSizeF(1000, 1500), {1920, 1080}, 600.0, HandoutReaderMode::sideBySide,
       400 + 32 + 640, 600, QSizeF(400, 600), 640},
      {"an endless room is no room", true, std::nullopt, {1920, 1080}, std::numeric_limits<double>::infinity(),
       HandoutReaderMode::textOnly, 640, 904, std::nullopt, 640},
      {"a short window keeps 160", true, std::nullopt, {1920, 200}, std::nullopt, HandoutReaderMode::textOnly, 640,
       160, std::nullopt, 640},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const HandoutReaderLayout layout = HandoutReaderLayout::of(each.text, each.picture, each.window, each.room);
    EXPECT_EQ(layout.mode(), each.mode);
    // The sizes are compared with a tolerance because the rule scales by fractions such as 904 /
    // 1500, which a double can't hold exactly.
    EXPECT_NEAR(layout.width(), each.width, 1e-6);
    EXPECT_NEAR(layout.height(), each.height, 1e-6);
    // An assertion, not an expectation: the lines below read the optional and must not be reached
    // when it is missing.
    ASSERT_EQ(layout.pictureSize().has_value(), each.pictureSize.has_value());
    if (each.pictureSize) {
      EXPECT_NEAR(layout.pictureSize()->width(), each.pictureSize->width(), 1e-6);
      EXPECT_NEAR(layout.pictureSize()->height(), each.pictureSize->height(), 1e-6);
    }
    ASSERT_EQ(layout.textWidth().has_value(), each.textWidth.has_value());
    if (each.textWidth) EXPECT_NEAR(*layout.textWidth(), *each.textWidth, 1e-6);
  }
}

// A window 1000 wide gives the reader 700, below the 880 needed for two columns, so even 300 ×
// 900, a tall picture that would stand beside its text in a wide window, is stacked.
TEST(HandoutReaderLayouts, AnyPictureWithTextIsStackedInAWindow1000Wide) {
  for (const QSizeF picture : {QSizeF(300, 900), QSizeF(1000, 1000), QSizeF(4000, 1000), QSizeF(20, 20)}) {
    const HandoutReaderLayout layout = HandoutReaderLayout::of(true, picture, {1000, 1000});
    EXPECT_EQ(layout.mode(), HandoutReaderMode::stacked) << picture.width() << " × " << picture.height();
    EXPECT_DOUBLE_EQ(layout.width(), 700);
  }
}

// The scale is capped at 1 in each mode. In the wide window 150 × 200 could grow about 4.5 times
// by height, and stacked in the smaller one about 2.2 times, yet it keeps its size.
TEST(HandoutReaderLayouts, APictureSmallerThanTheRoomIsDrawnAtItsOwnSizeInEveryMode) {
  const QSizeF picture(150, 200);
  for (const QSizeF window : {QSizeF(1920, 1080), QSizeF(1000, 900)}) {
    for (const bool text : {true, false}) {
      const HandoutReaderLayout layout = HandoutReaderLayout::of(text, picture, window);
      ASSERT_TRUE(layout.pictureSize());
      EXPECT_EQ(*layout.pictureSize(), picture) << "mode " << static_cast<int>(layout.mode());
    }
  }
  // Shows that the loop above did reach three different modes. With a shape of 150 / 200 = 0.75
  // the picture stands beside its text at a reader width of 1280 and goes above it at 700.
  EXPECT_EQ(HandoutReaderLayout::of(true, picture, {1920, 1080}).mode(), HandoutReaderMode::sideBySide);
  EXPECT_EQ(HandoutReaderLayout::of(true, picture, {1000, 900}).mode(), HandoutReaderMode::stacked);
  EXPECT_EQ(HandoutReaderLayout::of(false, picture, {1000, 900}).mode(), HandoutReaderMode::pictureOnly);
}

// ---- the dialog, the viewer and the card ----

QByteArray handoutReaderPng(int width, int height) {
  QImage image = testing_support::filledImage(width, height, QColor(150, 120, 80));
  // Draws a dark line on every 40th row, starting at row 0; a picture 900 high gets 23 of them,
  // the last on row 880.
  for (int y = 0; y < height; y += 40) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(60, 40, 20));
  }
  return testing_support::encodedImage(image, "PNG");
}

class HandoutReaderTest : public ::testing::Test {
 protected:
  HandoutReaderTest() {
    // The page at the bottom of the stack is no dialog, so the loops that close dialogs stop
    // there.
    auto page = std::make_unique<QWidget>();
    host = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  }
  // Whatever watches the container goes before it.
  ~HandoutReaderTest() override {
    while (kit.stack().current() && kit.stack().current()->isDialog()) kit.stack().removeRoute(*kit.stack().current());
    // Runs the deletions that closing the dialogs has posted; left in the queue, they would come
    // after the container is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Readers and cards that a test puts straight on the host belong to no dialog, so they are
    // deleted here.
    qDeleteAll(host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  }

  // Starts the dialog's task without awaiting it, as that task ends when the dialog closes, and
  // waits until the dialog is visible. The result may be null after a timeout, so callers assert
  // on it first.
  BrindleDialog* open(const protocol::ShownHandoutDto& handout) {
    platform::detach(showHandoutDialog(host, container, QStringLiteral("c1"), handout), "test", {});
    BrindleDialog* dialog = nullptr;
    const QString key = QStringLiteral("handout-dialog-") + QString::fromStdString(handout.id());
    EXPECT_TRUE(testing_support::waitUntil([&] {
      dialog = kit.window().findChild<BrindleDialog*>(key);
      return dialog && dialog->isVisible();
    }));
    return dialog;
  }
  void closeDialogs() {
    while (kit.stack().current() && kit.stack().current()->isDialog()) {
      kit.stack().maybePop();
      // Gives the popped dialog time to finish closing before the stack is looked at again.
      QTest::qWait(250);
    }
  }

  // Members are destroyed in reverse order, so the container goes before the window and the
  // widgets in it. That is why the destructor above has to clear the widgets that use the
  // container.
  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  platform::ProviderContainer container{
      {platform::override(handoutImageProvider, [](platform::Ref&, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
        if (key.assetId == QStringLiteral("slow")) co_await QCoro::sleepFor(std::chrono::hours(1));
        if (key.assetId == QStringLiteral("portrait")) co_return handoutReaderPng(600, 900);
        if (key.assetId == QStringLiteral("small")) co_return handoutReaderPng(160, 120);
        // Reached by an id not named above, such as "landscape": 1600 × 900 has a shape of 1.78,
        // past the limit of 1.2, so it is stacked above its text.
        co_return handoutReaderPng(1600, 900);
      })}};
  QWidget* host = nullptr;
};

const char* const handoutReaderBody =
    "My dear friend,\n\nThe mill is **not** what it seems. Meet me at the old bridge at dusk, and bring the "
    "lantern.\n\n*— E.*";

// Follows one handout the whole way: dialog, loaded picture, full size viewer, back to the dialog,
// closed. The later steps depend on the earlier ones, as the viewer is opened from the dialog that
// must still be there after it.
TEST_F(HandoutReaderTest, ShowsTheTitleThePictureAndTheTextWithCloseFocused) {
  BrindleDialog* dialog = open(protocol::ShownHandoutDto("h1", "A letter from Elsbeth", handoutReaderBody, "landscape"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("A letter from Elsbeth"));
  auto* reader = dialog->findChild<HandoutReader*>();
  ASSERT_NE(reader, nullptr);
  // The picture's real size and bytes arrive later than the dialog, and each may lay the reader
  // out again, so the sizes are checked after the picture shows.
  ASSERT_TRUE(testing_support::waitUntil([&] { return reader->picture()->shown() == BookImageView::Shown::picture; }));
  QTest::qWait(50);
  EXPECT_EQ(reader->readerLayout().mode(), HandoutReaderMode::stacked);
  EXPECT_EQ(reader->width(), 896) << "0.7 × 1280";
  // The window is 720 high, so the dialog may take at most 672. The reader's own limit of 720 -
  // 176 = 544 may be lowered further by the reserve the dialog reports.
  EXPECT_LE(dialog->height(), 720 - 48);
  EXPECT_EQ(reader->picture()->objectName(), QStringLiteral("handout-reader-picture"));
  EXPECT_EQ(reader->text()->objectName(), QStringLiteral("handout-reader-text"));
  EXPECT_EQ(reader->text()->markdown(), handoutReaderBody);
  EXPECT_NE(dialog->findChild<QScrollArea*>(QStringLiteral("handout-reader-scroll")), nullptr);
  auto* close = dialog->findChild<BrindleButton*>(QStringLiteral("handout-dialog-close"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->label(), QStringLiteral("Close"));
  EXPECT_TRUE(testing_support::waitUntil([&] { return close->hasFocus(); }));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("handout-dialog-stacked"));

  // The picture opens full size; Esc closes the viewer and leaves the dialog.
  auto* expand = reader->findChild<BrindleIconButton*>(QStringLiteral("handout-reader-expand"));
  ASSERT_NE(expand, nullptr);
  EXPECT_EQ(static_cast<BrindlePress*>(reader->picture()->openable())->accessibleName(),
            QStringLiteral("View A letter from Elsbeth full size"));
  expand->press();
  HandoutPictureViewer* viewer = nullptr;
  // Being visible isn't enough: the viewer loads its picture after opening, and the zoom check and
  // the snapshot need a decoded one.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    viewer = kit.window().findChild<HandoutPictureViewer*>(QStringLiteral("handout-viewer"));
    return viewer && viewer->isVisible() && viewer->picture()->decodedWidth() > 0;
  }));
  QTest::qWait(50);
  EXPECT_EQ(viewer->record().source().kind(), protocol::TableSourceKind::handout);
  EXPECT_EQ(viewer->accessibleName(), QStringLiteral("A letter from Elsbeth"));
  EXPECT_EQ(viewer->closeButton()->toolTip(), QStringLiteral("Close \u00B7 Esc"));
  EXPECT_EQ(viewer->closeButton()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(viewer->geometry().size(), kit.stack().size()) << "the whole window";
  // The keys below are handled by the viewer itself, and its close button takes no focus, so the
  // focus has to be on the viewer.
  EXPECT_TRUE(testing_support::waitUntil([&] { return viewer->hasFocus(); }));
  QTest::keyClick(viewer, Qt::Key_Equal);
  EXPECT_DOUBLE_EQ(viewer->picture()->zoom(), 1.25) << "the table picture's keys";
  testing_support::saveSnapshot(kit.window(), QStringLiteral("handout-viewer"));
  QTest::keyClick(viewer, Qt::Key_Escape);
  // Esc must close the viewer alone; the dialog under it is checked right after.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !kit.window().findChild<HandoutPictureViewer*>(); }));
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_TRUE(testing_support::waitUntil([&] { return !kit.stack().current()->isDialog(); }));
}

// Opens one dialog for each mode the reader has left besides stacked with text, so the measured
// reserve is tried with real titles, buttons and margins.
TEST_F(HandoutReaderTest, EachModeFindsItsRoomInTheDialog) {
  struct Case {
    const char* snapshot;
    protocol::ShownHandoutDto handout;
    QSize window;
    HandoutReaderMode mode;
  };
  // The side by side row has a window of 1920 × 1080 and a portrait of 600 × 900, whose shape of
  // 0.67 is under 1.2 while the reader is 1280 wide. The other rows lack the picture, the text or
  // both, which alone settles their mode.
  const std::vector<Case> cases{
      {"handout-dialog-side-by-side", protocol::ShownHandoutDto("h2", "Wanted", handoutReaderBody, "portrait"),
       {1920, 1080}, HandoutReaderMode::sideBySide},
      {"handout-dialog-picture-only", protocol::ShownHandoutDto("h3", "The map", "", "landscape"), {1280, 720},
       HandoutReaderMode::pictureOnly},
      {"handout-dialog-text-only", protocol::ShownHandoutDto("h4", "", handoutReaderBody), {1280, 720},
       HandoutReaderMode::textOnly},
      {"handout-dialog-empty", protocol::ShownHandoutDto("h5", "", ""), {1280, 720}, HandoutReaderMode::empty},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.snapshot);
    // The window gets its size before the dialog opens, so the reader's first layout in the dialog
    // already follows it.
    kit.window().resize(each.window);
    QTest::qWait(50);
    BrindleDialog* dialog = open(each.handout);
    ASSERT_NE(dialog, nullptr);
    auto* reader = dialog->findChild<HandoutReader*>();
    // The text only and empty rows have no picture widget, so there is no loading to wait for.
    if (reader->picture()) {
      ASSERT_TRUE(testing_support::waitUntil([&] { return reader->picture()->shown() == BookImageView::Shown::picture; }));
    }
    QTest::qWait(80);
    EXPECT_EQ(reader->readerLayout().mode(), each.mode);
    EXPECT_LE(dialog->geometry().bottom(), kit.stack().height()) << "the dialog fits the window";
    if (each.handout.title().empty()) EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Untitled handout"));
    if (reader->picture() && reader->readerLayout().pictureSize()) {
      // The box is set to a whole number of pixels in width and its height follows from that, so
      // the picture may come out slightly higher than the exact size; rounding up and adding 1
      // allows for it.
      EXPECT_LE(reader->picture()->height(), std::ceil(reader->readerLayout().pictureSize()->height()) + 1);
    }
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(each.snapshot));
    // Closes the dialog before the next row resizes the window, so a row finds just its own dialog
    // on the stack.
    closeDialogs();
  }
}

// Places the reader straight on the page and sets the window size by hand, which overrides the
// real window and makes the mode change without a resize.
TEST_F(HandoutReaderTest, TheReaderKeepsItsPartsWhenTheWindowNarrows) {
  auto* reader = new HandoutReader(container, QStringLiteral("c1"),
                                   protocol::ShownHandoutDto("h6", "Wanted", handoutReaderBody, "portrait"), host);
  reader->setWindowSize(QSizeF(1920, 1080));
  ASSERT_TRUE(testing_support::waitUntil([&] { return reader->picture()->shown() == BookImageView::Shown::picture; }));
  EXPECT_EQ(reader->readerLayout().mode(), HandoutReaderMode::sideBySide);
  BookImageView* picture = reader->picture();
  BrindleRichView* text = reader->text();
  // 1000 wide makes the reader 700 instead of 1280, so the portrait moves from beside the text to
  // above it.
  reader->setWindowSize(QSizeF(1000, 1080));
  EXPECT_EQ(reader->readerLayout().mode(), HandoutReaderMode::stacked);
  // The same pointers after the change mean that the parts were moved, not made anew; a new
  // picture widget would have to load again, and a new text would lose its selection.
  EXPECT_EQ(reader->picture(), picture);
  EXPECT_EQ(reader->text(), text);
  EXPECT_EQ(picture->shown(), BookImageView::Shown::picture) << "the picture did not load again";
}

// The first half opens two viewers without a picture, a handout with no asset and a block with
// empty data, and expects both tasks to end with no viewer made. The second half gives the block
// an asset and expects one.
TEST_F(HandoutReaderTest, TheViewersOpenOnlyForAPicture) {
  bool done = false;
  // The lambda is a coroutine and a temporary, so it takes what it needs as parameters, which the
  // coroutine's frame keeps. Captures would be lost with the lambda at the end of this statement.
  platform::detach(
      [](QWidget* context, platform::ProviderContainer& held, bool& finished) -> QCoro::Task<void> {
        co_await showHandoutPictureViewer(context, held, QStringLiteral("c1"), protocol::ShownHandoutDto("h7", "", "x"));
        co_await showBookPictureViewer(
            context, held,
            BookBlock(QStringLiteral("b1"), QStringLiteral("n1"), BlockType::image, base::Json::object(), 0),
            QStringLiteral("c1"), QStringLiteral("Crypt"));
        // Reached when both awaits have completed, so a viewer that did open would keep the flag
        // false and fail the wait below.
        finished = true;
      }(host, container, done),
      "test", {});
  EXPECT_TRUE(testing_support::waitUntil([&] { return done; })) << "both complete at once";
  EXPECT_EQ(kit.window().findChild<HandoutPictureViewer*>(), nullptr);

  platform::detach(showBookPictureViewer(host, container,
                                         BookBlock(QStringLiteral("b2"), QStringLiteral("n1"), BlockType::image,
                                                   {{"assetId", "landscape"}}, 0),
                                         QStringLiteral("c1"), QStringLiteral("Crypt")),
                   "test", {});
  HandoutPictureViewer* viewer = nullptr;
  // The assignment inside the condition is intended: it stores the viewer found and ends the wait
  // once there is one.
  ASSERT_TRUE(testing_support::waitUntil([&] { return (viewer = kit.window().findChild<HandoutPictureViewer*>()); }));
  // The block's data holds an asset and no other entry, so the title falls back to the section's.
  EXPECT_EQ(viewer->record().title(), "Crypt");
  EXPECT_EQ(viewer->record().source().kind(), protocol::TableSourceKind::block);
  viewer->closeButton()->press();
  EXPECT_TRUE(testing_support::waitUntil([&] {
    // A closed viewer can still be found until its posted deletion runs, so each poll runs the
    // pending deletions before it looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !kit.window().findChild<HandoutPictureViewer*>();
  }));
}

TEST_F(HandoutReaderTest, AChatCardReadsHandoutOverItsTitleAndOpens) {
  int opened = 0;
  // This card has no asset and an empty open action, the other has both. So the first checks what
  // is left out, the thumbnail and the tooltip, and the second what is added.
  auto* bare = new HandoutChatCard(&container, QStringLiteral("c1"), protocol::HandoutCard("h8", ""), {}, host);
  auto* card = new HandoutChatCard(&container, QStringLiteral("c1"), protocol::HandoutCard("h9", "The letter", "small"),
                                   [&opened] { ++opened; }, host);
  // Nothing lays out the host's children, so each card is given its place and the height it asks
  // for at a width of 360.
  bare->setGeometry(20, 20, 360, bare->heightForWidth(360));
  card->setGeometry(20, 120, 360, card->heightForWidth(360));
  bare->show();
  card->show();
  EXPECT_EQ(bare->objectName(), QStringLiteral("handout-card-h8"));
  EXPECT_EQ(visibleTexts(*bare), (QStringList{QStringLiteral("Handout"), QStringLiteral("Untitled handout")}));
  EXPECT_EQ(bare->thumb(), nullptr) << "no picture, no thumbnail";
  EXPECT_TRUE(bare->toolTip().isEmpty()) << "a plain card";
  ASSERT_NE(card->thumb(), nullptr);
  EXPECT_EQ(card->thumb()->size(), QSize(56, 56));
  EXPECT_EQ(card->toolTip(), QStringLiteral("Open the handout"));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // Paints the thumbnail on each poll, so that the answer below comes from a fresh paint and not
    // from one made before the picture had loaded.
    card->thumb()->repaint();
    return card->thumb()->showsPicture();
  }));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("handout-chat-cards"));
  // The point is relative to the card, near its top left corner, so this shows that a click on the
  // card itself opens the handout, once per click.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace app
