/*
 * Checks photo cropping at three levels: the arithmetic of the square with no image involved, the
 * decoding and cutting of encoded pictures, and the dialog driven through its slider and buttons.
 * The test pictures are red on the left and blue on the right, so one sampled pixel tells which
 * part a cut took and which way the picture was turned. The dialog tests hold each upload open on
 * `release`, which lets them look at the saving state before the upload fails or succeeds.
 */
#include "vtt_app/settings_page/photo_crop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The kit dialog around `inside`.
QWidget* cropDialogBox(QWidget* inside) {
  // Climbs the parents from `inside` itself and gives null when no `BrindleDialog` is above it.
  // The buttons are looked up from this box because they sit outside the `PhotoCropDialog` body.
  QWidget* box = inside;
  while (box && !qobject_cast<BrindleDialog*>(box)) box = box->parentWidget();
  return box;
}


// A picture whose left half is red and right half blue, so a cut shows which part it took.
QImage halvesPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) image.setPixelColor(x, y, Qt::blue);
  }
  return image;
}

QImage decodedPng(const QByteArray& png) {
  QImage image;
  // A failed load is recorded but does not stop the test; the caller then gets a null image, whose
  // size and colour checks fail as well.
  EXPECT_TRUE(image.loadFromData(png, "PNG"));
  return image;
}

TEST(PhotoCropGeometry, StartsCentredPansAlongTheLongerSideOnlyAndZoomsWithinOneToFour) {
  const PhotoCrop start = PhotoCrop::centred(QSize(1000, 500));
  EXPECT_EQ(start.rect(), QRectF(250, 0, 500, 500));
  EXPECT_EQ(start.zoom(), 1);

  // The picture follows the pointer: dragging right moves the square left, by the view's scale.
  const PhotoCrop dragged = start.panBy(QPointF(64, 0));
  // The view's 320 logical pixels show 500 picture pixels, so a drag of 64 moves the square by 64
  // × 500 / 320 = 100, from 250 to 150.
  EXPECT_DOUBLE_EQ(dragged.rect().left(), 250 - 64 * 500.0 / 320);
  EXPECT_EQ(start.panBy(QPointF(0, 80)), start) << "no room vertically at zoom 1";
  EXPECT_EQ(start.panBy(QPointF(5000, 0)).rect().left(), 0) << "the square never leaves the picture";
  EXPECT_EQ(start.panBy(QPointF(-5000, 0)).rect().right(), 1000);

  EXPECT_DOUBLE_EQ(start.zoomTo(2).side(), 250);
  EXPECT_EQ(start.zoomTo(9).zoom(), 4);
  EXPECT_EQ(start.zoomTo(0.2).zoom(), 1);
  // Zoomed in at the right edge, zooming out keeps the square inside.
  const PhotoCrop edge = start.zoomTo(4).panBy(QPointF(-5000, 0)).zoomTo(1);
  // At zoom 4 the square is 125 wide and its centre stops at 937.5. Back at zoom 1 it is 500 wide,
  // so the centre has to move in to 750 for the right edge to stay at 1000.
  EXPECT_EQ(edge.rect().right(), 1000);
}

TEST(PhotoCropGeometry, TheWheelUsesItsOwnFactor) {
  EXPECT_NEAR(wheelPhotoZoom(2, 100), 1.6378, 1e-4);
  EXPECT_NEAR(wheelPhotoZoom(1, -100), 1.2212, 1e-4);
  // The wheel function itself does not clamp: from zoom 1 it gives about 0.82 here, and `zoomTo`
  // brings that back to 1.
  EXPECT_EQ(PhotoCrop::centred(QSize(10, 10)).zoomTo(wheelPhotoZoom(1, 100)).zoom(), 1) << "clamped";
}

TEST(CropPhoto, CutsTheSquareAndScalesItTo256EitherWay) {
  const QImage small = decodedPng(cropPhoto(halvesPicture(100, 100), QRectF(0, 0, 100, 100)));
  EXPECT_EQ(small.size(), QSize(256, 256)) << "scaled up";
  const QImage large = halvesPicture(1000, 500);
  const QImage right = decodedPng(cropPhoto(large, QRectF(500, 0, 500, 500)));
  EXPECT_EQ(right.size(), QSize(256, 256));
  EXPECT_TRUE(testing_support::nearColour(right.pixelColor(128, 128), Qt::blue, 8));
  // A square reaching past the picture is cut to what is there, at least one pixel.
  const QImage past = decodedPng(cropPhoto(large, QRectF(990, 490, 500, 500)));
  EXPECT_EQ(past.size(), QSize(256, 256));
  EXPECT_TRUE(testing_support::nearColour(past.pixelColor(5, 5), Qt::blue, 8));
}

TEST(CropPhoto, ReadsPngAndJpegAndTurnsAJpegByItsOrientationTag) {
  const QByteArray png = testing_support::encodedImage(halvesPicture(300, 200), "PNG");
  // The cut covers x from 0 to 200 and red ends at 150. Scaled by 256 / 200, red reaches to about
  // 192, so the sample at 20 lies well inside it.
  const QImage fromPng = decodedPng(await(cropPhotoBytes(png, QRectF(0, 0, 200, 200))));
  EXPECT_TRUE(testing_support::nearColour(fromPng.pixelColor(20, 128), Qt::red, 8));

  // Stored 300 × 200 with left red and right blue, tagged "turn 90° clockwise": shown 200 × 300 with the
  // red at the top.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // For JPEG the transformation is written as an orientation tag and the stored pixels stay as
  // they are, so the reader has to do the turning.
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(halvesPicture(300, 200)));
  EXPECT_EQ(decodePhoto(jpeg).size(), QSize(200, 300));
  const QImage top = decodedPng(await(cropPhotoBytes(jpeg, QRectF(0, 0, 200, 200))));
  // The tolerance is wider than for PNG because JPEG does not keep colours exactly.
  EXPECT_TRUE(testing_support::nearColour(top.pixelColor(128, 40), Qt::red, 24));
  // This square starts at y = 100, so row 220 of the cut comes from about 100 + 220 × 200 / 256 =
  // 272, below the colour change at 150.
  const QImage bottom = decodedPng(await(cropPhotoBytes(jpeg, QRectF(0, 100, 200, 200))));
  EXPECT_TRUE(testing_support::nearColour(bottom.pixelColor(128, 220), Qt::blue, 24));

  try {
    // The decode runs in the background worker, so this also checks that its exception reaches the
    // code awaiting the task.
    await(cropPhotoBytes(QByteArray("not a picture at all"), QRectF(0, 0, 10, 10)));
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "That isn't an image.");
  }
}

// A camera's JPEG, `width` × `height`, left half red and right half blue; flat colours keep it small.
QByteArray cameraJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(Qt::red);
  // The painter is a temporary that ends with this statement, so painting is finished before the
  // image is encoded. Subtracting `width / 2` from the width also covers the last column when the
  // width is odd.
  QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  return testing_support::encodedImage(image, "JPEG");
}

TEST(CropPhoto, CameraPhotosDecodeAtTheSizeTheCropNeedsAndCutWhereTheyShow) {
  struct Case {
    int width, height;
    QSize decoded;
  };
  // Expected sizes bring the shorter side to 1024: 8000 × 6000 gives 8000 × 1024 / 6000 = 1365
  // wide. The last case is already below that and keeps its size, since decoding does not enlarge.
  // The checks allow one pixel for rounding.
  for (const Case& c : {Case{8000, 6000, {1365, 1024}}, Case{6000, 8000, {1024, 1365}}, Case{5000, 4000, {1280, 1024}},
                        Case{4200, 4000, {1075, 1024}}, Case{1024, 800, {1024, 800}}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const QByteArray jpeg = cameraJpeg(c.width, c.height);
    const QImage decoded = decodePhoto(jpeg);
    EXPECT_NEAR(decoded.width(), c.decoded.width(), 1);
    EXPECT_NEAR(decoded.height(), c.decoded.height(), 1);
    // A square at the largest zoom on the right half is blue: the crop's coordinates are the decoded ones.
    const double side = std::min(decoded.width(), decoded.height()) / PhotoCrop::maxZoom;
    const QImage cut = decodedPng(await(cropPhotoBytes(jpeg, QRectF(decoded.width() - side, 0, side, side))));
    EXPECT_EQ(cut.size(), QSize(photoSide, photoSide));
    EXPECT_TRUE(testing_support::nearColour(cut.pixelColor(128, 128), Qt::blue, 24));
  }
}

TEST(CropPhoto, AJpegClaimingMorePixelsThanACameraTakesIsRefusedUnread) {
  QByteArray bomb = testing_support::encodedImage(halvesPicture(16, 16), "JPEG");
  // Finds the marker that starts a baseline JPEG frame header. Without it `indexOf` gives -1, and
  // the loop below would patch unrelated bytes, hence the assertion.
  const qsizetype frame = bomb.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(frame, 0);
  // The frame header's height and width, after its length and precision: 60000 × 60000.
  for (const qsizetype at : {frame + 5, frame + 7}) {
    // Both fields are two bytes with the high byte first, so 60000 is written as 234 and then 96.
    // The claimed 3.6 billion pixels are far over `photoMaxPixels`, which is 108 million.
    bomb[at] = static_cast<char>(60000 >> 8);
    bomb[at + 1] = static_cast<char>(60000 & 0xFF);
  }
  try {
    decodePhoto(bomb);
    ADD_FAILURE() << "decoded";
  } catch (const base::FormatError& e) {
    EXPECT_STREQ(e.what(), "That isn't an image.");
  }
}

// The dialog over a page, with a stand-in upload that records and waits or fails as told.
class PhotoCropDialogTest : public ::testing::Test {
 protected:
  PhotoCropDialogTest() : kit({900, 640}, ReduceMotion::on) {
    // The dialog needs a page beneath it: `open` passes the current route's page as its context,
    // and that page is what remains once the dialog closes.
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"under", {}}));
  }
  void open(std::optional<QByteArray> bytes, std::optional<QString> problem = std::nullopt) {
    const PhotoUpload upload = [this](QByteArray png) -> QCoro::Task<> {
      uploads.push_back(png);
      co_await release->wait();
      // `failUpload` is read after the wait, so a test may still change it until it settles
      // `release`.
      if (failUpload) throw std::runtime_error("refused");
    };
    // Detached because the task lasts until the dialog closes, while the test has to go on and
    // operate the dialog.
    platform::detach(showPhotoCropDialog(kit.stack().current()->page(), std::move(bytes), upload, std::move(problem)),
                     "crop dialog", {});
    ASSERT_TRUE(waitUntil([&] { return body() != nullptr; }));
  }
  // The dialog on screen; a closed one may wait to be deleted.
  PhotoCropDialog* body() {
    for (auto* shown : kit.window().findChildren<PhotoCropDialog*>()) {
      if (Route::of(shown) && Route::of(shown)->isActive()) return shown;
    }
    return nullptr;
  }
  // Needs a dialog on screen: with none, `body()` is null and so is the box searched here.
  BrindleButton* button(const char* key) { return cropDialogBox(body())->findChild<BrindleButton*>(QString::fromLatin1(key)); }
  void snapshot(const char* name) {
    QTest::qWait(400);
    testing_support::saveSnapshot(*cropDialogBox(body()), QString::fromLatin1(name));
  }

  KitTestWindow kit;
  std::vector<QByteArray> uploads;
  std::shared_ptr<platform::Completion<>> release = std::make_shared<platform::Completion<>>();
  bool failUpload = false;
};

TEST_F(PhotoCropDialogTest, FramesSavesA256PngAndClosesOrStaysWithTheProblem) {
  open(testing_support::encodedImage(halvesPicture(1000, 500), "PNG"));
  ASSERT_TRUE(waitUntil([&] { return body()->crop().has_value(); }));
  EXPECT_EQ(body()->crop()->rect(), QRectF(250, 0, 500, 500));
  // The slider counts hundredths of the zoom: 400 is zoom 4, and 150 below is zoom 1.5.
  body()->zoomSlider()->setValue(400);
  EXPECT_EQ(body()->crop()->zoom(), 4);
  body()->zoomSlider()->setValue(150);
  snapshot("crop-framing");

  failUpload = true;
  button("crop.save")->press();
  ASSERT_TRUE(waitUntil([&] { return uploads.size() == 1; }));
  EXPECT_TRUE(body()->isSaving());
  EXPECT_EQ(button("crop.save")->label(), "Saving…");
  EXPECT_FALSE(button("crop.cancel")->isEnabledPress());
  QTest::keyClick(body(), Qt::Key_Escape);
  // Lets events run, so that a close set off by Escape would have happened before the check.
  QTest::qWait(30);
  ASSERT_NE(body(), nullptr) << "nothing closes the dialog while it saves";
  snapshot("crop-saving");
  EXPECT_EQ(decodedPng(uploads[0]).size(), QSize(256, 256));
  release->settle();
  ASSERT_TRUE(waitUntil([&] { return !body()->isSaving(); }));
  // The thrown text "refused" does not appear; the user gets a general message instead.
  EXPECT_EQ(body()->problem(), QString("Couldn't save your photo. Something went wrong. Try again."));

  release = std::make_shared<platform::Completion<>>();
  // Settled before Save is pressed, so the second upload is not held up.
  release->settle();
  failUpload = false;
  button("crop.save")->press();
  ASSERT_TRUE(waitUntil([&] { return body() == nullptr; })) << "closed after saving";
  // The failed attempt counts too, because the upload records its bytes before it waits.
  EXPECT_EQ(uploads.size(), 2u);
}

TEST_F(PhotoCropDialogTest, ATooLargeOrUnreadableFileLeavesOnlyCancel) {
  open(std::nullopt, QStringLiteral("That file is over 5 MB. Pick a smaller picture."));
  EXPECT_EQ(body()->problem(), QString("That file is over 5 MB. Pick a smaller picture."));
  EXPECT_FALSE(button("crop.save")->isEnabledPress());
  snapshot("crop-too-large");
  button("crop.cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return body() == nullptr; }));

  // These bytes are handed over without a problem, so the refusal appears only after decoding has
  // failed, and the test has to wait for it.
  open(QByteArray("GIF89a but not really"));
  ASSERT_TRUE(waitUntil([&] { return body()->problem().has_value(); }));
  EXPECT_EQ(body()->problem(), QString("That file isn't a picture we can read. Pick a PNG, JPEG or WebP."));
  EXPECT_FALSE(button("crop.save")->isEnabledPress());
  snapshot("crop-unreadable");
}

}  // namespace
}  // namespace app
