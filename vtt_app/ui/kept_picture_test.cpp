#include "vtt_app/ui/kept_picture.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "testing/test_images.h"

namespace app {
namespace {

// An opaque ground of distinct pixels that moves with `shift`, as the map does while it pans.
class KeptPictureGround final : public QWidget {
 public:
  using QWidget::QWidget;
  int shift = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
          painter.setPen(QColor((x * 3 + shift) % 256, (y * 5) % 256, (x + y + 2 * shift) % 256));
          painter.drawPoint(x, y);
        }
      }
    }
  }
};

// A half-transparent rounded card, antialiased, with a label and a translucent child on it.
class KeptPictureCard final : public QWidget {
 public:
  explicit KeptPictureCard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    label = new QLabel(QStringLiteral("Scene: village"), this);
    column->addWidget(label);
    auto* band = new QWidget(this);
    band->setFixedHeight(12);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 200, 90));
    band->setPalette(palette);
    column->addWidget(band);
  }
  QLabel* label = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(250, 245, 235, 220));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// Counts the paint events of a widget and its children.
class KeptPicturePaints final : public QObject {
 public:
  explicit KeptPicturePaints(QWidget& widget) {
    widget.installEventFilter(this);
    for (QWidget* child : widget.findChildren<QWidget*>()) child->installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A window with the ground and a card over it; `kept` puts the card's picture aside.
struct KeptPictureStage {
  explicit KeptPictureStage(bool kept) {
    window.resize(240, 160);
    ground = new KeptPictureGround(&window);
    ground->setAttribute(Qt::WA_OpaquePaintEvent);
    ground->setGeometry(window.rect());
    card = new KeptPictureCard(&window);
    card->setGeometry(40, 30, 160, 90);
    if (kept) effect = keepPicture(*card);
    window.show();
  }
  // The window's own pixels, as the last paint left them: a deep copy, since a conversion to the format the
  // backing store already has would share its pixels and follow later paints.
  QImage shown() const {
    QPaintDevice* device = window.backingStore()->paintDevice();
    return static_cast<QImage*>(device)->copy().convertToFormat(QImage::Format_RGB32);
  }
  void pan(int shift) {
    ground->shift = shift;
    ground->repaint();
  }

  QWidget window;
  KeptPictureGround* ground = nullptr;
  KeptPictureCard* card = nullptr;
  KeptPictureEffect* effect = nullptr;
};

// While the ground under it repaints, the card is not painted again: its picture is laid over each new
// ground, and shows what the card painted straight over it shows (within 2 of 255 on a channel, the rounding
// of laying a half-transparent picture over the ground rather than each part of it in turn).
TEST(KeptPicture, ACardOverARepaintingGroundIsNotPaintedAgainAndLooksAsPaintedStraight) {
  KeptPictureStage kept(true);
  KeptPictureStage straight(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept.window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&straight.window));
  QTest::qWait(20);
  kept.pan(1);
  straight.pan(1);
  const int pictures = kept.effect->pictureCount();
  EXPECT_GE(pictures, 1);
  KeptPicturePaints paints(*kept.card);
  KeptPicturePaints straightPaints(*straight.card);
  for (const int shift : {9, 40, 77}) {
    SCOPED_TRACE(shift);
    kept.pan(shift);
    straight.pan(shift);
    EXPECT_LE(testing_support::largestDifference(kept.shown(), straight.shown()), 2);
  }
  EXPECT_EQ(paints.count, 0);
  EXPECT_EQ(kept.effect->pictureCount(), pictures);
  EXPECT_GT(straightPaints.count, 0) << "without its picture the card is painted with the ground";
}

// A change of the card or of a child draws the picture afresh: the new text shows over the next ground, as
// does the card's new size, and a second pan after that draws nothing again.
TEST(KeptPicture, AChangedChildOrSizeIsDrawnAfresh) {
  KeptPictureStage kept(true);
  KeptPictureStage straight(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept.window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&straight.window));
  QTest::qWait(20);
  const auto change = [](KeptPictureStage& stage, int step) {
    if (step == 0) stage.card->label->setText(QStringLiteral("Scene: field, 12 tokens"));
    if (step == 1) stage.card->resize(120, 110);
    if (step == 2) stage.card->label->setEnabled(false);
  };
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const QImage before = kept.shown();
    const int pictures = kept.effect->pictureCount();
    change(kept, step);
    change(straight, step);
    QCoreApplication::processEvents();  // the layout's own posted work
    kept.pan(step + 3);
    straight.pan(step + 3);
    EXPECT_LE(testing_support::largestDifference(kept.shown(), straight.shown()), 2);
    EXPECT_GT(kept.effect->pictureCount(), pictures);
    const int redrawn = kept.effect->pictureCount();
    kept.pan(step + 20);
    straight.pan(step + 20);
    EXPECT_EQ(kept.effect->pictureCount(), redrawn);
    EXPECT_LE(testing_support::largestDifference(kept.shown(), straight.shown()), 2);
    EXPECT_NE(kept.shown(), before);
  }
}

}  // namespace
}  // namespace app
