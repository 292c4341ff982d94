#include "vtt_app/tabletop/fog/stepped_smoke.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "vtt_app/tabletop/vision/drift_detail.h"

namespace app {
namespace {

// The largest difference of any channel between two pictures of one size.
int mostApart(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      for (const int shift : {0, 8, 16, 24}) {
        most = std::max(most, std::abs(int((p[x] >> shift) & 0xFF) - int((q[x] >> shift) & 0xFF)));
      }
    }
  }
  return most;
}

const tabletop::WorldRect steppedView = tabletop::WorldRect::fromLTWH(300, 200, 4096, 2304);

// Frames of a held view at 60 a second, from `time` on, until one is blended from kept steps; false when
// none is within ten seconds of waiting.
bool untilBlending(SteppedSmoke& smoke, double& time, QSizeF viewport, const SmokeLook& look) {
  const QDeadlineTimer limit(10000);
  while (!limit.hasExpired()) {
    time += 1.0 / 60;
    smoke.render(steppedView, 70, viewport, time, look);
    if (smoke.blended()) return true;
    QThread::msleep(1);
  }
  return false;
}

// While the view holds, the fog's smoke and the darkness's drift are blends of pictures kept a step apart,
// each painted once, and every frame lies within rounding of the picture painted at its own time, across a
// step and through the hour's cross-fade.
TEST(SteppedSmokeTest, AHeldViewBlendsKeptStepsWithinRoundingOfThePictureAtItsTime) {
  FogSmoke::forceFlat(false);
  const SmokeProgramPtr program = FogSmoke::load().result();
  ASSERT_NE(program, nullptr);
  struct Case {
    const char* name;
    SmokeLook look;
    double start;
  };
  for (const Case& c : {Case{"fog", SmokeLook{}, 12.3}, Case{"remembered fog", SmokeLook{.speed = 0.5}, 200},
                        Case{"drift", driftLook, 7200 - 40}, Case{"fog in the cross-fade", SmokeLook{}, 3565}}) {
    SteppedSmoke smoke(program);
    SmokePicture atTime(program);
    const QSizeF viewport(640, 360);
    double time = c.start;
    smoke.render(steppedView, 70, viewport, time, c.look);
    ASSERT_TRUE(untilBlending(smoke, time, viewport, c.look)) << c.name;
    const int painted = smoke.painted();
    // Two seconds of frames cross four steps: a picture painted for each (two where no pool thread was free
    // to paint it ahead), none at a frame's own time.
    for (int frame = 0; frame < 120; ++frame) {
      time += 1.0 / 60;
      const QImage blended = smoke.render(steppedView, 70, viewport, time, c.look);
      ASSERT_TRUE(smoke.blended()) << c.name << " at " << time;
      ASSERT_EQ(blended.size(), SmokePicture::pictureSize(viewport));
      ASSERT_LE(mostApart(blended, atTime.render(steppedView, 70, viewport, time, c.look)), 1)
          << c.name << " at " << time;
    }
    EXPECT_LE(smoke.painted() - painted, 2 * 4) << c.name;
  }
}

// A moved or resized view or another look is painted at once, as the picture of its own time; the same
// frame again is the same picture.
TEST(SteppedSmokeTest, AChangedViewOrLookIsPaintedAtOnceAsThePictureOfItsTime) {
  const SmokeProgramPtr program = FogSmoke::load().result();
  ASSERT_NE(program, nullptr);
  SteppedSmoke smoke(program);
  SmokePicture atTime(program);
  const QSizeF viewport(400, 300);
  double time = 50;
  smoke.render(steppedView, 70, viewport, time, {});
  ASSERT_TRUE(untilBlending(smoke, time, viewport, {}));
  const QImage held = smoke.render(steppedView, 70, viewport, time, {});
  EXPECT_EQ(smoke.render(steppedView, 70, viewport, time, {}).cacheKey(), held.cacheKey()) << "nothing changed";
  const tabletop::WorldRect panned = tabletop::WorldRect::fromLTWH(340, 200, 4096, 2304);
  EXPECT_EQ(smoke.render(panned, 70, viewport, time + 0.1, {}), atTime.render(panned, 70, viewport, time + 0.1, {}));
  EXPECT_EQ(smoke.render(panned, 70, QSizeF(200, 150), time + 0.2, {}),
            atTime.render(panned, 70, QSizeF(200, 150), time + 0.2, {}));
  EXPECT_EQ(smoke.render(panned, 70, QSizeF(200, 150), time + 0.3, driftLook),
            atTime.render(panned, 70, QSizeF(200, 150), time + 0.3, driftLook));
  smoke.dispose();
  EXPECT_TRUE(smoke.render(panned, 70, viewport, time, {}).isNull()) << "disposed";
}

}  // namespace
}  // namespace app
