#include "vtt_app/ui/shown_fade.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "testing/qt_warning_watch.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"

namespace app {
namespace {

// A column far taller than its scroll area, of bands that tell one part of it from another.
class ShownFadeColumn final : public QWidget {
 public:
  explicit ShownFadeColumn(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(180, 6000); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    for (int top = area.top() / 40 * 40; top <= area.bottom(); top += 40) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor((top * 7) % 256, (top / 40 * 37) % 256, 160, 200));
      painter.drawRoundedRect(QRectF(10.5, top + 4.5, 150, 30), 6, 6);
    }
  }
};

// A scroll area over a faded column: by Qt's own opacity effect or by the shown-part fade.
struct ShownFadeStage {
  explicit ShownFadeStage(bool shownPart, double opacity) {
    scroll.resize(200, 160);
    scroll.setWidget(new ShownFadeColumn);
    QWidget* column = scroll.widget();
    if (shownPart) {
      fade = new ShownFadeEffect(column);
      fade->setOpacity(opacity);
      column->setGraphicsEffect(fade);
    } else {
      auto* qt = new QGraphicsOpacityEffect(column);
      qt->setOpacity(opacity);
      column->setGraphicsEffect(qt);
    }
    scroll.show();
  }
  QImage shown() { return scroll.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QScrollArea scroll;
  ShownFadeEffect* fade = nullptr;
};

// The fade looks as Qt's opacity effect at every opacity and scroll, and pictures no more than the part of
// the column inside the scroll area (Qt's pictures all 6,000 rows of it).
TEST(ShownFade, LooksAsQtsOpacityEffectAndPicturesOnlyThePartOnShow) {
  for (const double opacity : {0.0, 0.3, 0.75, 1.0}) {
    for (const int scrolled : {0, 2500, 6000}) {
      SCOPED_TRACE(QStringLiteral("opacity %1, scrolled %2").arg(opacity).arg(scrolled).toStdString());
      ShownFadeStage ours(true, opacity);
      ShownFadeStage qt(false, opacity);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours.scroll));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt.scroll));
      ours.scroll.verticalScrollBar()->setValue(scrolled);
      qt.scroll.verticalScrollBar()->setValue(scrolled);
      const QImage picture = ours.shown();
      EXPECT_LE(testing_support::largestDifference(picture, qt.shown()), 1);
      const QSize pictured = ours.fade->lastPictureSize();
      if (opacity > 0) {
        EXPECT_GT(pictured.height(), 0);
        EXPECT_LE(pictured.height(), ours.scroll.viewport()->height());
      } else {
        EXPECT_TRUE(pictured.isEmpty()) << "at 0 nothing is pictured";
      }
    }
  }
}

// A fade all but done still draws from its picture: drawn straight onto the window's painter, the column's
// children would each open a second painter on the window.
TEST(ShownFade, AFadeAllButDoneDrawsItsChildrenWithoutASecondPainter) {
  testing_support::QtWarningWatch warnings;
  ShownFadeStage stage(true, 0.9995);
  auto* label = new QLabel(QStringLiteral("Shown"), stage.scroll.widget());
  label->move(20, 20);
  label->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.scroll));
  stage.scroll.viewport()->repaint();
  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(stage.fade->lastPictureSize().height(), 0);
}

// A panel wholly on show in a window, faded by Qt's opacity effect or by the shown-part fade.
struct ShownFadePanelStage {
  explicit ShownFadePanelStage(bool shownPart) {
    window.resize(240, 150);
    panel = new ShownFadeColumn(&window);
    panel->setFixedSize(180, 110);
    panel->move(30, 20);
    label = new QLabel(QStringLiteral("Before"), panel);
    label->setGeometry(20, 12, 140, 24);
    if (shownPart) {
      fade = new ShownFadeEffect(panel);
      panel->setGraphicsEffect(fade);
    } else {
      qt = new QGraphicsOpacityEffect(panel);
      panel->setGraphicsEffect(qt);
    }
    window.show();
  }
  void setOpacity(double opacity) {
    if (fade) fade->setOpacity(opacity);
    if (qt) qt->setOpacity(opacity);
  }
  QImage shown() { return testing_support::backingStorePixels(window).convertToFormat(QImage::Format_RGB32); }

  QWidget window;
  QWidget* panel = nullptr;
  QLabel* label = nullptr;
  ShownFadeEffect* fade = nullptr;
  QGraphicsOpacityEffect* qt = nullptr;
};

// A widget wholly on show is pictured once: each step of its fade blends that picture again. A change of a
// child pictures it afresh, and the change shows; every step looks as under Qt's opacity effect.
TEST(ShownFade, KeepsThePictureOfAWidgetWhollyOnShowUntilItChanges) {
  ShownFadePanelStage ours(true);
  ShownFadePanelStage qt(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours.window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt.window));
  int pictures = -1;
  for (const double opacity : {0.2, 0.45, 0.7, 0.95}) {
    SCOPED_TRACE(opacity);
    ours.setOpacity(opacity);
    qt.setOpacity(opacity);
    EXPECT_LE(testing_support::largestDifference(ours.shown(), qt.shown()), 1);
    if (pictures < 0) pictures = ours.fade->pictureCount();
  }
  EXPECT_GE(pictures, 1);
  EXPECT_EQ(ours.fade->pictureCount(), pictures) << "only the opacity changed";

  const QImage before = ours.shown();
  for (ShownFadePanelStage* stage : {&ours, &qt}) stage->label->setText(QStringLiteral("After, a longer line"));
  EXPECT_LE(testing_support::largestDifference(ours.shown(), qt.shown()), 1);
  EXPECT_NE(ours.shown(), before);
  EXPECT_GT(ours.fade->pictureCount(), pictures);
  const int changed = ours.fade->pictureCount();
  ours.setOpacity(0.5);
  qt.setOpacity(0.5);
  EXPECT_LE(testing_support::largestDifference(ours.shown(), qt.shown()), 1);
  EXPECT_EQ(ours.fade->pictureCount(), changed);
}

TEST(ShownFade, TheShownPartIsTheWidgetInsideItsAncestors) {
  QWidget window;
  window.resize(300, 200);
  auto* holder = new QWidget(&window);
  holder->setGeometry(20, 30, 200, 100);
  auto* inner = new QWidget(holder);
  inner->setGeometry(-50, -10, 400, 1000);
  EXPECT_EQ(ShownFadeEffect::shownPart(*inner), QRect(50, 10, 200, 100));
  auto* beyond = new QWidget(holder);
  beyond->setGeometry(250, 0, 40, 40);
  EXPECT_TRUE(ShownFadeEffect::shownPart(*beyond).isEmpty());
  EXPECT_EQ(ShownFadeEffect::shownPart(window), window.rect());
}

}  // namespace
}  // namespace app
