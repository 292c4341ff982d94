/*
 * Checks the fitting, pan and decode arithmetic of a picture view as plain functions, then the key
 * table, then a live widget in a test window. The widget tests share a fixture whose container
 * answers picture requests from a fake provider, where the asset id picks what comes back: a large
 * or small PNG, an error, or a header too big to decode. Bytes arrive and are decoded
 * asynchronously, so a test first waits for a decode or a failure and then drives the view through
 * the controller, its own methods or events sent to its pan surface. Expected numbers follow from
 * one view size, 1264 × 864, used by the fixture and most of the fitting checks.
 */
#include "vtt_app/book/table_picture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <qcoro/qcorotimer.h>
#include <zlib.h>

#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/tabletop_focus.h"

namespace app {
namespace {

// ---- geometry ----

TEST(TablePictureFitting, FitsUnderItsCaptionAndNeverEnlarges) {
  // The available area is the view less 32 on each side, and less the caption's 35 in height: 1264
  // - 64 = 1200 and 864 - 64 - 35 = 765. The scale is the smaller of 1200 / 4000 = 0.3 and 765 /
  // 3000 = 0.255, so the height decides. The widget tests below reuse this 0.255.
  const TablePictureFit big = TablePictureFit::of({1264, 864}, {4000, 3000});
  EXPECT_DOUBLE_EQ(big.available.width(), 1200);
  EXPECT_DOUBLE_EQ(big.available.height(), 765);
  EXPECT_DOUBLE_EQ(big.fitScale, 0.255);
  EXPECT_DOUBLE_EQ(big.fitted.width(), 1020);
  EXPECT_DOUBLE_EQ(big.fitted.height(), 765);
  EXPECT_DOUBLE_EQ(big.rest.x(), 632);
  EXPECT_DOUBLE_EQ(big.rest.y(), (864 - 765 - 35) / 2.0 + 765 / 2.0) << "the picture and its caption centred together";

  // Both ratios are above 1 here (1200 / 200 = 6 and 765 / 100 = 7.65), so the cap at 1 decides.
  const TablePictureFit small = TablePictureFit::of({1264, 864}, {200, 100});
  EXPECT_DOUBLE_EQ(small.fitScale, 1) << "a small picture stays at its own size";
  EXPECT_DOUBLE_EQ(small.fitted.width(), 200);

  // One zero side is enough to drop the whole size, which also avoids a division by zero. The
  // assumed size gives the smaller of 0.75 and 0.6375.
  const TablePictureFit unknown = TablePictureFit::of({1264, 864}, {0, 100});
  EXPECT_DOUBLE_EQ(unknown.fitScale, std::min(1200 / 1600.0, 765 / 1200.0)) << "an unusable size: 1600 × 1200";

  // The margins and caption alone exceed this view (40 - 64 = -24 and 40 - 64 - 35 = -59). Both
  // sides are held at 1 so that the scale stays positive.
  const TablePictureFit tiny = TablePictureFit::of({40, 40}, {200, 100});
  EXPECT_DOUBLE_EQ(tiny.available.width(), 1);
  EXPECT_DOUBLE_EQ(tiny.available.height(), 1);
}

TEST(TablePictureFitting, ClampsThePanToTheViewsEdges) {
  // The available area is 936 × 701, so the scale is 936 / 2000 = 0.468 and the fitted picture is
  // 936 × 468, smaller than the view on both axes.
  const TablePictureFit fit = TablePictureFit::of({1000, 800}, {2000, 1000});
  // Fitted: the wanted offset is ignored and the picture stays at rest.
  EXPECT_FALSE(fit.canPan(1));
  EXPECT_EQ(fit.clamp({300, 300}, 1), QPointF(0, 0));
  // Four times: 3744 × 1872 in a 1000 × 800 view; the edges stop at the view's edges.
  EXPECT_TRUE(fit.canPan(4));
  const QSizeF shown = fit.fitted * 4;
  // The huge wish is cut to the distance at which the picture's edge meets the view's: 3744 / 2 -
  // 500 = 1372 across and 1872 / 2 - 382.5 = 553.5 down.
  const QPointF right = fit.clamp({1e6, 1e6}, 4);
  EXPECT_DOUBLE_EQ(fit.rest.x() + right.x() - shown.width() / 2, 0) << "the left edge reaches the view's";
  EXPECT_DOUBLE_EQ(fit.rest.y() + right.y() - shown.height() / 2, 0);
  // The vertical limits are not mirror images, because the caption's room puts the resting centre
  // at 382.5 and not at 400: the picture may go 553.5 down but only 518.5 up.
  const QPointF left = fit.clamp({-1e6, -1e6}, 4);
  EXPECT_DOUBLE_EQ(fit.rest.x() + left.x() + shown.width() / 2, 1000);
  EXPECT_DOUBLE_EQ(fit.rest.y() + left.y() + shown.height() / 2, 800);
}

TEST(TablePictureFitting, DecodesAtTwiceTheViewWidthAtMostAndNeverAboveItsOwn) {
  // Twice the view's width in device pixels, capped by the picture: min(8000, 1000 × 1 × 2). With
  // a ratio of 1.5 the same view asks for 3000, and a picture 1200 wide is decoded at its own
  // width.
  EXPECT_EQ(TablePictureFit::decodeWidth(1000, 1, 8000), 2000);
  EXPECT_EQ(TablePictureFit::decodeWidth(1000, 1.5, 8000), 3000);
  EXPECT_EQ(TablePictureFit::decodeWidth(1000, 1, 1200), 1200);
  // A view that has no width yet gives 0, which stands for no scaling and not for an empty
  // picture.
  EXPECT_EQ(TablePictureFit::decodeWidth(0, 1, 1200), 0) << "full size";
}

TEST(TablePictureFitting, ReadsTheSizeFromTheHeaderAlone) {
  const QByteArray png = testing_support::encodedImage(testing_support::filledImage(300, 120, Qt::red), "PNG");
  EXPECT_EQ(TablePicture::sizeOf(png), QSize(300, 120));
  EXPECT_EQ(TablePicture::sizeOf(QByteArray("not a picture")), std::nullopt);
  EXPECT_EQ(TablePicture::sizeOf(QByteArray()), std::nullopt);
  // A PNG header that claims a width of 0.
  QByteArray zero = png;
  // The width sits at bytes 16 to 19 of a PNG: 8 bytes of signature, 4 of chunk length and 4 of
  // chunk type come before it.
  zero[16] = zero[17] = zero[18] = zero[19] = 0;
  EXPECT_EQ(TablePicture::sizeOf(zero), std::nullopt);
}

// ---- keys ----

TEST(TablePictureKeys, MatchByTheKeyAndShiftNotByTheText) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QEvent::Type type;
    std::optional<TablePictureAction> action;
    const char* what;
  };
  // A shifted key may be reported as the unshifted key with Shift or as the character it types, so
  // Shift+1 appears both as Key_1 and as Key_Exclam. The rows that expect no action keep a
  // matching key but change the modifier or the event type, except for the last, which changes the
  // key.
  const std::vector<Case> cases{
      {Qt::Key_Equal, Qt::NoModifier, QEvent::KeyPress, TablePictureAction::zoomIn, "="},
      {Qt::Key_Plus, Qt::ShiftModifier, QEvent::KeyPress, TablePictureAction::zoomIn, "Shift+= as +"},
      {Qt::Key_Plus, Qt::KeypadModifier, QEvent::KeyPress, TablePictureAction::zoomIn, "keypad +"},
      {Qt::Key_Minus, Qt::NoModifier, QEvent::KeyPress, TablePictureAction::zoomOut, "-"},
      {Qt::Key_Minus, Qt::KeypadModifier, QEvent::KeyPress, TablePictureAction::zoomOut, "keypad -"},
      {Qt::Key_Exclam, Qt::ShiftModifier, QEvent::KeyPress, TablePictureAction::fit, "Shift+1 as !"},
      {Qt::Key_1, Qt::ShiftModifier, QEvent::KeyPress, TablePictureAction::fit, "Shift+1"},
      {Qt::Key_ParenRight, Qt::ShiftModifier, QEvent::KeyPress, TablePictureAction::actualSize, "Shift+0 as )"},
      {Qt::Key_1, Qt::NoModifier, QEvent::KeyPress, std::nullopt, "1 without Shift"},
      {Qt::Key_Equal, Qt::ControlModifier, QEvent::KeyPress, std::nullopt, "Ctrl+="},
      {Qt::Key_Minus, Qt::AltModifier, QEvent::KeyPress, std::nullopt, "Alt+-"},
      {Qt::Key_Equal, Qt::NoModifier, QEvent::KeyRelease, std::nullopt, "a release"},
      {Qt::Key_A, Qt::NoModifier, QEvent::KeyPress, std::nullopt, "another key"},
  };
  for (const Case& each : cases) {
    // The event is built without text, so a match can rest only on key, modifiers and type.
    const QKeyEvent event(each.type, each.key, each.modifiers);
    EXPECT_EQ(TablePictureController::actionOf(event), each.action) << each.what;
  }
}

// ---- the view ----

QByteArray tablePicturePng(int width, int height) {
  return testing_support::encodedImage(testing_support::filledImage(width, height, QColor(70, 120, 160)), "PNG");
}

// A PNG whose header claims 60000 × 60000 pixels and holds nothing more: more than the decoder may allocate.
QByteArray tablePictureBomb() {
  QByteArray png = tablePicturePng(4, 4);
  // Writes a 32-bit number with its most significant byte first, as PNG stores them: 60000 becomes
  // 00 00 EA 60.
  const auto put = [&png](int at, quint32 value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  };
  // Width at 16 and height at 20. At four bytes a pixel this size would need 14.4 billion bytes.
  put(16, 60000);
  put(20, 60000);
  // The header's checksum over its type and data, so that the header reads and only the decode fails.
  const QByteArray chunk = png.mid(12, 17);
  // The chunk is 4 bytes of type and 13 of data, so its checksum starts at 12 + 17 = 29. It has to
  // be computed after both sizes are written, since it covers them.
  put(29, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), static_cast<uInt>(chunk.size()))));
  return png;
}

// Hosts views on a routed page in a window of the view's own size. Members are destroyed in
// reverse order, so the controller and container go before the window that owns the page; a view
// left on the page would then outlive what it refers to, which is why the destructor deletes the
// views itself.
class TablePictureTest : public ::testing::Test {
 protected:
  TablePictureTest() {
    auto page = std::make_unique<QWidget>();
    // The plain pointer is taken before the move, because the route owns the page from then on and
    // `page` is empty.
    host = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  }
  // The views go before the controller and the container they use.
  ~TablePictureTest() override { qDeleteAll(host->findChildren<TablePicture*>(QString(), Qt::FindDirectChildrenOnly)); }

  // Returns at once, before bytes or size are known. The source is the same for each view; the
  // asset id selects the fake provider's answer. The host owns the view, though a test may delete
  // it earlier.
  TablePicture* show(const char* asset, QString title = QStringLiteral("The old mill")) {
    auto* view = new TablePicture(
        &container, QStringLiteral("c1"),
        protocol::OnTableDto(protocol::TableSourceDto(protocol::TableSourceKind::image, "i1"), asset, title.toStdString()),
        controller, std::nullopt, host);
    view->setGeometry(0, 0, 1264, 864);
    view->show();
    return view;
  }
  // Shown, its size known and its first frame drawn.
  TablePicture* shown(const char* asset) {
    TablePicture* view = show(asset);
    // The decoded width starts at -1 and turns positive once a decode has finished. An asset whose
    // bytes fail never gets there, so the test for it calls `show` and waits for the failed state
    // instead.
    EXPECT_TRUE(testing_support::waitUntil([&] { return view->decodedWidth() > 0; }));
    return view;
  }
  void wheel(TablePicture& view, QPoint angle, QPointF at) {
    // `at` is used as a position in the view and in the pan surface alike, so the two must share
    // an origin. The pixel delta is left empty, so only the angle counts, where 120 is one notch
    // of a common wheel.
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.panSurface(), &event);
  }

  // With reduced motion on, tests read the caption's visibility right after a zoom without waiting
  // for a fade.
  KitTestWindow kit{{1264, 864}, ReduceMotion::on};
  // The asset ids in the order they were requested. Declared before the container, whose provider
  // writes to it, so that it is destroyed later.
  std::vector<QString> asked;
  platform::ProviderContainer container{
      {platform::override(handoutImageProvider, [this](platform::Ref&, const HandoutImageKey& key) -> QCoro::Task<QByteArray> {
        // Recorded before the branches below, so a request that ends in an error is counted too.
        asked.push_back(key.assetId);
        if (key.assetId == QStringLiteral("slow")) co_await QCoro::sleepFor(std::chrono::hours(1));
        if (key.assetId == QStringLiteral("broken")) throw std::runtime_error("no such file");
        if (key.assetId == QStringLiteral("bomb")) co_return tablePictureBomb();
        if (key.assetId == QStringLiteral("small")) co_return tablePicturePng(200, 100);
        co_return tablePicturePng(4000, 3000);
      })}};
  TablePictureController controller;
  QWidget* host = nullptr;
};

TEST_F(TablePictureTest, FitsALargePictureAndZoomsByKeysWithinTheLimits) {
  TablePicture* view = shown("map");
  EXPECT_EQ(view->pictureSize(), QSizeF(4000, 3000));
  EXPECT_DOUBLE_EQ(view->fit().fitScale, 0.255);
  // 0.255 of the picture's own size is 25.5 percent, shown rounded.
  EXPECT_EQ(view->zoomLabel()->text(), QStringLiteral("26%"));
  // At a pixel ratio of 1 this is 2528; at 2 it would be 5056, and the picture's own 4000 wins.
  EXPECT_EQ(view->decodedWidth(), std::min(4000, static_cast<int>(std::ceil(1264 * view->devicePixelRatioF() * 2))));
  EXPECT_EQ(view->accessibleName(), QStringLiteral("On the table: The old mill"));
  EXPECT_EQ(view->caption()->text(), QStringLiteral("The old mill"));
  EXPECT_EQ(view->caption()->objectName(), QStringLiteral("table-picture-title"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("table-picture-fitted"));

  const QKeyEvent actual(QEvent::KeyPress, Qt::Key_ParenRight, Qt::ShiftModifier, QStringLiteral(")"));
  EXPECT_TRUE(controller.handleKey(actual));
  EXPECT_NEAR(view->zoom(), 1 / 0.255, 1e-9) << "Shift+0: one picture pixel to one screen pixel, under 4";
  EXPECT_EQ(view->zoomLabel()->text(), QStringLiteral("100%"));
  const QKeyEvent fit(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
  EXPECT_TRUE(controller.handleKey(fit));
  EXPECT_TRUE(view->isFitted());

  const QKeyEvent in(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="), true);  // auto-repeat
  // Six steps of 1.25 reach about 3.81, still below the limit. The seventh would give 4.77 and is
  // cut to 4.
  for (int i = 0; i < 6; ++i) controller.handleKey(in);
  EXPECT_NEAR(view->zoom(), std::pow(1.25, 6), 1e-9);
  controller.handleKey(in);
  EXPECT_DOUBLE_EQ(view->zoom(), 4);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("table-picture-zoomed"));
  view->fitPicture();
  const QKeyEvent out(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
  // A step out divides by 1.25. Six from the fitted size leave about 0.262, and the seventh would
  // pass 0.25 and stops there.
  for (int i = 0; i < 6; ++i) controller.handleKey(out);
  EXPECT_NEAR(view->zoom(), std::pow(0.8, 6), 1e-9);
  controller.handleKey(out);
  EXPECT_DOUBLE_EQ(view->zoom(), 0.25);

  const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier);
  EXPECT_FALSE(controller.handleKey(release));
  delete view;
  EXPECT_FALSE(controller.handleKey(in)) << "no view: the host's other handlers see the key";
}

TEST_F(TablePictureTest, ASmallPictureStaysAtItsOwnSize) {
  TablePicture* view = shown("small");
  EXPECT_DOUBLE_EQ(view->fit().fitScale, 1);
  EXPECT_EQ(view->zoomLabel()->text(), QStringLiteral("100%"));
  // The zoom is relative to the fitted size, so actual size is 1 / fitScale, which is 1 for a
  // picture fitted at its own size.
  view->actualSize();
  EXPECT_TRUE(view->isFitted()) << "Shift+0 changes nothing";
  EXPECT_EQ(view->decodedWidth(), 200);
}

TEST_F(TablePictureTest, ADoubleClickZoomsToActualSizeAtThePointAndBackAndTheCaptionMakesWay) {
  TablePicture* view = shown("map");
  // Rounded to whole pixels because the simulated click takes a QPoint; the fraction below must
  // describe the very point that is clicked. The point is off centre so that a zoom around the
  // picture's middle would fail, yet near enough that the pan limits don't move it.
  const QPointF at = QPointF((view->fit().rest + QPointF(200, -100)).toPoint());
  const QPointF pictureFraction((at.x() - view->pictureRect().left()) / view->pictureRect().width(),
                                (at.y() - view->pictureRect().top()) / view->pictureRect().height());
  QTest::mouseDClick(view->panSurface(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_NEAR(view->zoom(), 1 / 0.255, 1e-9);
  const QRectF zoomed = view->pictureRect();
  EXPECT_NEAR(zoomed.left() + pictureFraction.x() * zoomed.width(), at.toPoint().x(), 1.0) << "the clicked point stays";
  EXPECT_NEAR(zoomed.top() + pictureFraction.y() * zoomed.height(), at.toPoint().y(), 1.0);
  EXPECT_FALSE(view->captionShown()) << "taller than the room: the caption fades out";
  EXPECT_FALSE(view->caption()->isVisible());
  // The same gesture goes back to fitted because the view is no longer fitted.
  QTest::mouseDClick(view->panSurface(), Qt::LeftButton, {}, at.toPoint());
  EXPECT_TRUE(view->isFitted());
  EXPECT_TRUE(view->captionShown());
  EXPECT_TRUE(view->caption()->isVisible());
}

TEST_F(TablePictureTest, DragsOnlyAZoomedPictureAndOnlyToItsEdges) {
  TablePicture* view = shown("map");
  QWidget* pan = view->panSurface();
  EXPECT_EQ(pan->cursor().shape(), Qt::ArrowCursor);
  QTest::mousePress(pan, Qt::LeftButton, {}, QPoint(600, 400));
  QTest::mouseMove(pan, QPoint(700, 450));
  QTest::mouseRelease(pan, Qt::LeftButton, {}, QPoint(700, 450));
  EXPECT_EQ(view->offset(), QPointF(0, 0)) << "a fitted picture holds still";

  // Three steps make the picture 1020 × 1.25³, about 1992 wide, so its left edge lies about 364
  // outside the view.
  view->zoomStep(3);
  EXPECT_EQ(pan->cursor().shape(), Qt::OpenHandCursor);
  QTest::mousePress(pan, Qt::LeftButton, {}, QPoint(600, 400));
  QTest::mouseMove(pan, QPoint(620, 400));
  EXPECT_TRUE(view->dragging());
  EXPECT_EQ(pan->cursor().shape(), Qt::ClosedHandCursor);
  // The moves carry the pointer 640 to the right of the press, well past the 364 needed, so the
  // clamp and not the drag's length decides where the picture stops.
  for (int x = 640; x <= 1260; x += 40) QTest::mouseMove(pan, QPoint(x, 400));
  QTest::mouseRelease(pan, Qt::LeftButton, {}, QPoint(1260, 400));
  EXPECT_FALSE(view->dragging());
  EXPECT_NEAR(view->pictureRect().left(), 0, 1e-6) << "stops where the left edge meets the view's";
}

TEST_F(TablePictureTest, TheWheelZoomsAtThePointerWithTheCamerasFactor) {
  TablePicture* view = shown("map");
  wheel(*view, QPoint(0, 120), view->fit().rest);
  // The expected factor comes from the table's camera, so both must treat one notch up as a scroll
  // of -100.
  EXPECT_NEAR(view->zoom(), CameraControls::wheelZoomFactor(-100), 1e-9);
  wheel(*view, QPoint(120, 0), view->fit().rest);
  EXPECT_NEAR(view->zoom(), CameraControls::wheelZoomFactor(-100), 1e-9) << "a sideways scroll does nothing";
  view->pinch(2, view->fit().rest);
  EXPECT_NEAR(view->zoom(), 2 * CameraControls::wheelZoomFactor(-100), 1e-9);
  view->trackpadStart();
  // The gesture reports its scale since the start, so the view applies the ratio to the previous
  // update: 1.5 / 1, then 1.5 / 1.5 = 1. Together with the pinch that is 2 × 1.5 = 3 times the
  // wheel's factor.
  view->trackpadUpdate({}, 1.5, view->fit().rest);
  view->trackpadUpdate({}, 1.5, view->fit().rest);
  EXPECT_NEAR(view->zoom(), 3 * CameraControls::wheelZoomFactor(-100), 1e-9) << "the ratio to the last update";
}

TEST_F(TablePictureTest, APictureThatCannotLoadOffersToTryAgain) {
  TablePicture* view = show("broken");
  ASSERT_TRUE(testing_support::waitUntil([&] { return view->bytes() == TablePicture::Bytes::failed; }));
  EXPECT_TRUE(view->failure()->isVisible());
  EXPECT_FALSE(view->zoomCluster()->isVisible());
  EXPECT_TRUE(view->caption()->isVisible());
  auto* retry = view->findChild<BrindleButton*>(QStringLiteral("table-picture-retry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->label(), QStringLiteral("Try again"));
  EXPECT_TRUE(visibleTexts(*view).contains(QStringLiteral("The picture couldn't be loaded.")));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("table-picture-failed"));
  QTest::mouseDClick(view->panSurface(), Qt::LeftButton, {}, QPoint(600, 400));
  EXPECT_TRUE(view->isFitted()) << "no double click on a failed picture";
  // Counted just before the press, so that only the request made by the retry is awaited.
  const std::size_t before = asked.size();
  retry->press();
  EXPECT_TRUE(testing_support::waitUntil([&] { return asked.size() == before + 1; })) << "the bytes are asked again";
}

TEST_F(TablePictureTest, ABombDecodesIntoTheDarkPlaceholder) {
  TablePicture* view = show("bomb");
  // The decoded width turns positive even though no frame can come out, so it marks a finished
  // attempt and not a picture on screen.
  ASSERT_TRUE(testing_support::waitUntil([&] { return view->decodedWidth() > 0; }));
  EXPECT_EQ(view->pictureSize(), QSizeF(60000, 60000)) << "the header's size, without a decode";
  EXPECT_FALSE(view->failure()->isVisible()) << "no message: the placeholder stays";
}

TEST_F(TablePictureTest, APressGivesTheTablesFocusNodeTheKeyboard) {
  auto* table = new QWidget(host);
  table->setFocusPolicy(Qt::StrongFocus);
  table->setGeometry(0, 0, 10, 10);
  table->show();
  TabletopFocus::provide(*host, table);
  TablePicture* view = shown("map");
  QTest::mouseClick(view->panSurface(), Qt::LeftButton, {}, QPoint(600, 400));
  // Waits, since the focus need not have moved by the time the click returns.
  EXPECT_TRUE(testing_support::waitUntil([&] { return table->hasFocus(); }));
}

TEST_F(TablePictureTest, TheNewestViewHoldsTheController) {
  TablePicture* first = shown("map");
  TablePicture* second = shown("small");
  EXPECT_EQ(controller.attached(), second);
  // Detaching has to compare the view with the attached one; clearing the handle regardless would
  // leave the second view without keys.
  delete first;
  EXPECT_EQ(controller.attached(), second) << "a view going detaches only itself";
  first = nullptr;
  // Same source and asset with a new title: the caption follows the record without a new view.
  second->setRecord(protocol::OnTableDto(protocol::TableSourceDto(protocol::TableSourceKind::image, "i1"), "small",
                                         "Renamed"));
  EXPECT_EQ(second->caption()->text(), QStringLiteral("Renamed"));
}

}  // namespace
}  // namespace app
