/*
 * Exercises the smoke from its settings text to the finished pixels. Tests of `SmokePicture` take
 * the shipped program from `loadedSmoke`, which goes through the one load shared by the whole run,
 * while the test of kept noise builds private programs from the same settings. Reuse of a picture
 * is judged by its `cacheKey`, and its content by its pixels or by the 21 values behind it.
 */
#include "vtt_app/tabletop/fog/fog_smoke.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "base/errors.h"
#include "tabletop_core/fog_smoke.h"

namespace app {
namespace {

// `result()` blocks until the load has finished, so tests may run in any order; a failed load
// would give null here.
SmokeProgramPtr loadedSmoke() {
  FogSmoke::forceFlat(false);
  return FogSmoke::load().result();
}

const tabletop::WorldRect smokeView = tabletop::WorldRect::fromLTWH(100, 200, 1920, 1080);

TEST(FogSmokeTest, LoadsTheProgramOnceAndEveryCallSharesTheFuture) {
  const QFuture<SmokeProgramPtr> first = FogSmoke::load();
  const QFuture<SmokeProgramPtr> second = FogSmoke::load();
  ASSERT_NE(first.result(), nullptr) << "the program ships with the app";
  EXPECT_EQ(first.result(), second.result());
  EXPECT_EQ(FogSmoke::assetReads(), 1) << "whichever test loaded it first";
  EXPECT_EQ(FogSmoke::program(), first.result());
  FogSmoke::forceFlat(true);
  EXPECT_EQ(FogSmoke::program(), nullptr);
  // The switch outlives this test, so it is put back before another one asks for the program.
  FogSmoke::forceFlat(false);
}

TEST(FogSmokeTest, AMissingOrBrokenProgramWritesOneLineAndGivesNone) {
  QStringList lines;
  const DebugConsole console = [&lines](const QString& line) { lines << line; };
  EXPECT_EQ(FogSmoke::loadFrom(QStringLiteral(":/assets/shaders/missing.frag"), console), nullptr);
  // Stops the test when nothing was written, because the next line indexes `lines[0]`.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The fog smoke shader did not load; drawing flat fog: "))) << lines[0].toStdString();
  // In turn: the lines after the seed are missing, the version is 2, the seed is not a number, the
  // only line is `colour`, and `octaves` has one weight where two are stored.
  for (const char* broken : {"version 1\nseed 3\n", "version 2\nseed 1\noctaves 1 1\nlayers 1 1\nspread 1\n",
                             "version 1\nseed x\noctaves 1 1\nlayers 1 1\nspread 1\n", "colour 3\n",
                             "version 1\nseed 1\noctaves 1\nlayers 1 1\nspread 1\n"}) {
    EXPECT_THROW(SmokeProgram::fromSettings(broken), base::FormatError) << broken;
  }
}

TEST(FogSmokeTest, PictureIsHalfTheViewportAndKeptWhileItsValuesStandStill) {
  SmokePicture picture(loadedSmoke());
  // Halves round up, so 801 × 3 gives 400.5 × 1.5 and then 401 × 2; an empty viewport still gets
  // one pixel.
  for (const auto& [viewport, size] : {std::pair{QSizeF(1920, 1080), QSize(960, 540)}, {QSizeF(1, 1), QSize(1, 1)},
                                       {QSizeF(0, 0), QSize(1, 1)}, {QSizeF(801, 3), QSize(401, 2)}}) {
    EXPECT_EQ(SmokePicture::pictureSize(viewport), size);
  }
  const QImage tiny = picture.render(smokeView, 70, QSizeF(1, 1), 41.7);
  EXPECT_EQ(tiny.size(), QSize(1, 1));
  const QImage still = picture.render(smokeView, 70, QSizeF(1920, 1080), 41.7);
  // QImage copies that share pixels share a `cacheKey`, so equal keys show the kept picture itself
  // and not an equal one painted again.
  EXPECT_EQ(picture.render(smokeView, 70, QSizeF(1920, 1080), 41.7).cacheKey(), still.cacheKey());
  EXPECT_NE(picture.render(smokeView, 70, QSizeF(1920, 1080), 41.8).cacheKey(), still.cacheKey()) << "time moved";
  const QImage moved = picture.render(tabletop::WorldRect::fromLTWH(101, 200, 1920, 1080), 70, QSizeF(1920, 1080), 41.8);
  EXPECT_NE(moved.cacheKey(), still.cacheKey()) << "camera moved";
  // A new key proves only a new image; this compares the pixels.
  EXPECT_NE(moved, still);
}

TEST(FogSmokeTest, SmokeStaysBetweenItsColoursAndDrifts) {
  SmokePicture picture(loadedSmoke());
  const SmokeLook look{.contrast = 1, .high = 0xFF2A3038, .low = 0xFF0E1116};
  const QImage smoke = picture.render(smokeView, 70, QSizeF(400, 300), 10, look);
  // Starting at the opposite ends lets the first pixel set both.
  int darkest = 255, lightest = 0;
  for (int y = 0; y < smoke.height(); ++y) {
    for (int x = 0; x < smoke.width(); ++x) {
      const QRgb p = smoke.pixel(x, y);
      ASSERT_EQ(qAlpha(p), 255);
      ASSERT_GE(qRed(p), 0x0E);
      ASSERT_LE(qRed(p), 0x2A);
      darkest = std::min(darkest, qRed(p));
      lightest = std::max(lightest, qRed(p));
    }
  }
  // Red can run from 0x0E to 0x2A, that is 14 to 42, so the picture must use more than 12 of those
  // 28 steps.
  EXPECT_GT(lightest - darkest, 12) << "the smoke is not flat";
  // The same world point, seen a minute later, has drifted.
  EXPECT_NE(picture.render(smokeView, 70, QSizeF(400, 300), 70, look), smoke);
}

TEST(FogSmokeTest, PicturesThatDriftAlikeInOtherColoursMatchPicturesPaintedAfresh) {
  QFile asset(QString::fromLatin1(FogSmoke::asset));
  ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
  const QByteArray settings = asset.readAll();
  const auto uniforms = [](const tabletop::WorldRect& rect, double time, double contrast, std::uint32_t high) {
    return tabletop::SmokeParams::uniforms({.rect = rect, .cellSize = 70, .highColor = high, .lowColor = 0xFF000000,
                                            .pictureWidth = 320, .pictureHeight = 180, .contrast = contrast,
                                            .speed = 0.5, .time = time});
  };
  // A new program for each reference picture starts with no kept noise, so a wrongly reused field
  // in `shared` shows up as a difference.
  const auto fresh = [&settings](const std::array<double, 21>& u) {
    return SmokeProgram::fromSettings(settings)->paint(u, 320, 180);
  };
  const SmokeProgramPtr shared = SmokeProgram::fromSettings(settings);
  const tabletop::WorldRect moved = tabletop::WorldRect::fromLTWH(140, 200, 1920, 1080);
  // One drift in two looks, a second drift (mid cross-fade) and back to the first, in a third size.
  const std::array<double, 21> fog = uniforms(smokeView, 12, 1, 0xFF2A3038);
  // Only the contrast and the high colour differ from `fog`, so the noise kept for that picture
  // fits this one too.
  const std::array<double, 21> drift = uniforms(smokeView, 12, 0.5, 0xFF0E1116);
  const std::array<double, 21> fading = uniforms(moved, 3570, 1, 0xFF2A3038);
  EXPECT_EQ(shared->paint(fog, 320, 180), fresh(fog));
  EXPECT_EQ(shared->paint(drift, 320, 180), fresh(drift));
  EXPECT_NE(shared->paint(fading, 320, 180), shared->paint(fog, 320, 180));
  EXPECT_EQ(shared->paint(fading, 320, 180), fresh(fading));
  // The same 21 values at another size: noise matched by its key alone, without width and height,
  // would be wrong here.
  EXPECT_EQ(shared->paint(drift, 160, 90), SmokeProgram::fromSettings(settings)->paint(drift, 160, 90));
  // Three different fields have now gone through two slots, so this also covers painting after one
  // was replaced.
  EXPECT_EQ(shared->paint(fog, 320, 180), fresh(fog));
}

TEST(FogSmokeTest, TheHourWrapsTheDriftAndFadesInTheNextCycle) {
  const auto values = [](double time) {
    return tabletop::SmokeParams::uniforms({.rect = smokeView, .cellSize = 70, .pictureWidth = 960,
                                            .pictureHeight = 540, .speed = 1, .time = time});
  };
  EXPECT_DOUBLE_EQ(values(3600)[5], 0);
  EXPECT_DOUBLE_EQ(values(3600)[6], 0);
  // Value 13 climbs over the last 60 seconds of the hour: (3540 − 3540) / 60 = 0 and (3570 − 3540)
  // / 60 = 0.5.
  EXPECT_DOUBLE_EQ(values(3540)[13], 0);
  EXPECT_DOUBLE_EQ(values(3570)[13], 0.5);
  // Just before the wrap the picture is all but the next cycle's, which is the first frame after the wrap.
  SmokePicture before(loadedSmoke());
  SmokePicture after(loadedSmoke());
  // The fade stands at 59.999 / 60 here, and the two moments lie 2 ms apart across the wrap, so
  // red may differ by one step at most.
  const QImage late = before.render(smokeView, 70, QSizeF(200, 100), 3599.999);
  const QImage early = after.render(smokeView, 70, QSizeF(200, 100), 0.001);
  int largest = 0;
  for (int y = 0; y < late.height(); ++y) {
    for (int x = 0; x < late.width(); ++x) largest = std::max(largest, std::abs(qRed(late.pixel(x, y)) - qRed(early.pixel(x, y))));
  }
  EXPECT_LE(largest, 1) << "the smoke does not jump at the wrap";
}

}  // namespace
}  // namespace app
