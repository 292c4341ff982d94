/*
 * Checks how a UiScale layer turns a scale and a reduced-motion choice into view settings, how
 * widgets below it find them, and how the interface scale follows the outermost layer. The tests
 * on the scale run in a KitTestWindow, whose own layer surrounds a stack of routes, and read the
 * outcome back through page sizes, pixel ratios and interfaceScale(). That scale is shared by
 * everything outside the layers, so the tests also check that it returns to 1.0 when its layer
 * goes. The last test drives a layer through the settings provider instead of direct calls.
 */
#include "vtt_app/ui/view_settings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/interface_scale.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// A page that fills itself and shows one line of text, to see the interface scale at work.
class TextPage : public QWidget {
 protected:
  // Writes its own laid-out size into the picture, so a saved snapshot shows the logical size
  // beside the magnified drawing.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surface);
    painter.setPen(palette::primary);
    // A one-pixel outline is drawn on the far side of the rectangle's width and height, so without
    // the -1 the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));  // the page's own edge, to see that it fills the view
    const TextStyle title = AppFonts::title(28, palette::primary);
    painter.setFont(title.font());
    painter.drawText(QRect(0, 40, width(), 40), Qt::AlignCenter, "Brindlemoor");
    painter.setFont(AppFonts::body(14).font());
    painter.setPen(palette::onSurface);
    painter.drawText(QRect(0, 90, width(), 24), Qt::AlignCenter,
                     QString("Laid out at %1 × %2").arg(width()).arg(height()));
  }
};

// A widget with no layer above it gets no settings at all, and reduced() must turn that absence
// into false.
TEST(BrindleMotion, WithoutViewSettingsAnimationsRun) {
  QWidget loose;
  EXPECT_FALSE(viewSettingsOf(&loose).has_value());
  EXPECT_FALSE(BrindleMotion::reduced(&loose));
}

TEST(UiScale, ResolvesReducedMotionFromTheSettingAndThePlatform) {
  struct Case {
    ReduceMotion setting;
    bool platformReduces;
    bool reduced;
  };
  // An explicit on or off wins over the platform flag; the flag decides under system alone, so
  // system appears with both of its values.
  const Case cases[] = {
      {ReduceMotion::on, false, true},
      {ReduceMotion::off, true, false},  // off animates even so
      {ReduceMotion::system, true, true},
      {ReduceMotion::system, false, false},
  };
  UiScale layer;
  QWidget* child = new QWidget;
  layer.setContent(child);
  for (const Case& c : cases) {
    // One layer serves the whole table, so both inputs are set for each case and nothing carries
    // over from the case before.
    layer.setPlatformReducesMotion(c.platformReduces);
    layer.setSettings(1.0, c.setting);
    // Asked of the child and not of the layer, so the walk up through the parents is tested too.
    EXPECT_EQ(BrindleMotion::reduced(child), c.reduced) << static_cast<int>(c.setting) << c.platformReduces;
  }
}

TEST(UiScale, TellsOfAChangeOnlyWhenTheViewSettingsChange) {
  UiScale layer;
  // Pins the platform flag, since the machine running the test may itself ask for reduced motion,
  // and settles the layer before the spy starts counting.
  layer.setPlatformReducesMotion(false);
  layer.setSettings(1.0, ReduceMotion::system);
  QSignalSpy changes(&layer, &UiScale::viewSettingsChanged);
  layer.setSettings(1.0, ReduceMotion::off);  // the same outcome as system without a platform flag
  EXPECT_EQ(changes.count(), 0);
  layer.setSettings(1.0, ReduceMotion::on);
  EXPECT_EQ(changes.count(), 1);
}

TEST(UiScale, MagnifiesThePagesLiveAndKeepsTheWindowsSize) {
  KitTestWindow kit({1280, 720});
  auto content = std::make_unique<TextPage>();
  // The route takes ownership of the page, so this plain pointer holds only while the route stays
  // on the stack.
  QWidget* page = content.get();
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(content)));
  ASSERT_EQ(page->size(), QSize(1280, 720));

  // 1280 / 1.15 = 1113.04 and 720 / 1.15 = 626.09; the tolerance of 1 below allows for either way
  // of rounding to whole units.
  kit.scale().setSettings(1.15, ReduceMotion::off);
  EXPECT_EQ(interfaceScale(), 1.15);
  // Laid out at the window's size ÷ 1.15 and filling it...
  EXPECT_NEAR(page->width(), 1113, 1);
  EXPECT_NEAR(page->height(), 626, 1);
  EXPECT_EQ(page->size(), kit.window().size());
  EXPECT_NEAR(page->devicePixelRatioF(), 1.15, 1e-3);
  // ... and drawn at the window's unchanged native size, so text is rasterised sharp, not stretched.
  const QImage drawn = kit.window().grab().toImage();
  // The grabbed image counts device pixels: 1113 × 1.15 = 1279.95, so the native 1280 comes back
  // to within one pixel.
  EXPECT_NEAR(drawn.width(), 1280, 1);
  EXPECT_NEAR(drawn.height(), 720, 1);
  testing_support::saveSnapshot(kit.window(), "ui-scale-1.15");

  kit.scale().setSettings(0.9, ReduceMotion::off);
  // Going below 1.0 gives the page more room than the window's native size: 1280 / 0.9 = 1422.2.
  EXPECT_NEAR(page->width(), 1280 / 0.9, 1);
  kit.scale().setSettings(1.0, ReduceMotion::off);
  EXPECT_EQ(page->size(), QSize(1280, 720));
  EXPECT_NEAR(page->devicePixelRatioF(), 1.0, 1e-3);
}

// The inner layer asks for 1.0, the very value a reset would give, so an inner layer that set or
// reset the scale would show up as 1.0 instead of 1.3.
TEST(UiScale, ALayerInsideAnotherLeavesTheScaleToTheOuterOne) {
  KitTestWindow kit({1000, 600});
  kit.scale().setSettings(1.3, ReduceMotion::off);
  ASSERT_EQ(interfaceScale(), 1.3);
  {
    auto* inner = new UiScale;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(inner)));
    inner->setSettings(1.0, ReduceMotion::on);
    EXPECT_EQ(interfaceScale(), 1.3);
    kit.stack().pop();
  }
  // Removing the inner layer must not reset a scale that the outer one still holds.
  EXPECT_EQ(interfaceScale(), 1.3);
}

// The scale outlives any one window, so a layer that left 1.15 behind would change the layout of
// whatever is built next.
TEST(UiScale, TheOuterLayerResetsTheScaleWhenItGoes) {
  {
    KitTestWindow kit({800, 600});
    kit.scale().setSettings(1.15, ReduceMotion::off);
    ASSERT_EQ(interfaceScale(), 1.15);
  }
  EXPECT_EQ(interfaceScale(), 1.0);
}

TEST(UiScale, FollowsOnlyTheScaleAndMotionOfTheSettings) {
  platform::ProviderContainer container;
  auto& notifier = container.read(appSettingsProvider.notifier());
  // Changed before the layer exists, to show that the constructor takes up the current settings
  // and does not wait for the next change.
  notifier.update([](const AppSettings& s) { return s.withReduceMotion(ReduceMotion::on); });
  UiScale layer(container);
  EXPECT_TRUE(layer.viewSettings().reduceMotion);
  QSignalSpy changes(&layer, &UiScale::viewSettingsChanged);
  // Two other settings change in one update; the layer stays silent because neither its scale nor
  // its motion choice differs.
  notifier.update([](const AppSettings& s) { return s.withStatusLine(false).withNotifyTurn(false); });
  EXPECT_EQ(changes.count(), 0);
  notifier.update([](const AppSettings& s) { return s.withReduceMotion(ReduceMotion::off); });
  EXPECT_EQ(changes.count(), 1);
  EXPECT_FALSE(layer.viewSettings().reduceMotion);
}

}  // namespace
}  // namespace app
