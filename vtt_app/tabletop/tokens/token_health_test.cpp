/*
 * Checks the health indicator in three layers: which bar or mark `of` picks for a token, where the
 * shapes lie, and what the painted pixels look like. The first two compare values without
 * painting. The pixel tests paint into an image through `paintedHealth`, and the last one also
 * saves its pictures when a snapshot folder is set.
 */
#include "vtt_app/tabletop/tokens/token_health.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "testing/widget_snapshot.h"

namespace app {
namespace {

using tabletop::HpMark;
using tabletop::HpStatus;

// Each test names only the fields it is about; the rest keep their defaults.
tabletop::TokenModel healthToken(tabletop::TokenFields fields) {
  return tabletop::TokenModel("t", "Orc", {35, 35}, std::move(fields));
}

// With no snapshot folder nothing is written, and the pixel checks in the tests still run.
void saveHealthPicture(const QImage& image, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (!folder.isEmpty() && QDir().mkpath(folder)) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A 70-unit token box painted at `scale` screen pixels per unit on a grey ground.
QImage paintedHealth(const HealthBar& bar, double scale = 2) {
  QImage image(static_cast<int>(70 * scale), static_cast<int>(70 * scale), QImage::Format_ARGB32);
  image.fill(QColor(0x55, 0x66, 0x77));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The scale is set on the painter, not on the size, because `paint` reads the painter's
  // transform to decide whether a mark's glyph shows. A scale of 2 gives a 140 pixel image.
  painter.scale(scale, scale);
  TokenHealth::paint(painter, {70, 70}, bar);
  return image;
}

TEST(TokenHealthTest, NumbersDecideTheBarAndItsStatus) {
  const TokenHealth health;
  struct Case {
    std::int64_t current;
    std::int64_t max;
    double fraction;
    HpStatus status;
  };
  // The cases sit on the borders: exactly half, just over half, full, above the maximum, zero and
  // below zero. In the last one both numbers round to the same double, so the fraction is 1, while
  // the integer comparison still sees one point missing and says wounded.
  const std::vector<Case> cases{
      {5, 10, 0.5, HpStatus::bloodied}, {6, 10, 0.6, HpStatus::wounded}, {10, 10, 1, HpStatus::unhurt},
      {12, 10, 1, HpStatus::unhurt},    {0, 10, 0, HpStatus::down},      {-3, 10, 0, HpStatus::down},
      {1, 100, 0.01, HpStatus::bloodied},
      {std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max(), 1, HpStatus::wounded},
  };
  for (const Case& c : cases) {
    // A status the token carries is ignored once numbers decide.
    const auto bar =
        health.of(healthToken({.currentHp = c.current, .maxHp = c.max, .hpStatus = HpStatus::down, .dead = true}));
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(bar) << c.current;
    // Exact comparison of fractions works here because dividing two small whole numbers rounds to
    // the same double as the written decimal.
    EXPECT_EQ(*bar, HealthBar(ExactHealth{c.fraction, c.status})) << c.current << "/" << c.max;
  }
}

TEST(TokenHealthTest, WithoutNumbersTheStatusOrDeadFlagGivesAMark) {
  const TokenHealth health;
  EXPECT_FALSE(health.of(healthToken({.hpStatus = HpStatus::unhurt}))) << "unhurt has no mark";
  EXPECT_FALSE(health.of(healthToken({})));
  EXPECT_EQ(health.of(healthToken({.hpStatus = HpStatus::wounded})), HealthBar(MarkedHealth{HpMark::nicked}));
  EXPECT_EQ(health.of(healthToken({.maxHp = 0, .hpStatus = HpStatus::bloodied})),
            HealthBar(MarkedHealth{HpMark::bloodied}))
      << "a maximum of 0 is no bar";
  // A current value alone makes no fraction, so the status decides.
  EXPECT_EQ(health.of(healthToken({.currentHp = 4, .hpStatus = HpStatus::down})), HealthBar(MarkedHealth{HpMark::down}))
      << "no maximum";
  EXPECT_EQ(health.of(healthToken({.dead = true})), HealthBar(MarkedHealth{HpMark::dead}));
  EXPECT_EQ(health.of(healthToken({.currentHp = 0, .maxHp = 8, .dead = true})),
            HealthBar(ExactHealth{0, HpStatus::down}))
      << "known numbers show the bar, not the skull";
  // The token holds both usable numbers and the dead flag, so only the layer can be the reason for
  // an empty result.
  for (const tabletop::SceneLayer layer : {tabletop::SceneLayer::map, tabletop::SceneLayer::overhead})
    EXPECT_FALSE(health.of(healthToken({.layer = layer, .currentHp = 1, .maxHp = 9, .dead = true})));
}

TEST(TokenHealthTest, LinkedTokensAskTheLookupsAndShowNothingForAnUnknownCharacter) {
  TokenHealth health;
  // Its own 3 of 9 differs from the 2 of 8 the lookup gives later, so the fraction shows which
  // source was used.
  const auto hero = healthToken({.characterId = "c-hero", .currentHp = 3, .maxHp = 9});
  const auto wolf = healthToken({.dead = true, .companion = tabletop::TokenCompanion("c-hero", "wolf")});
  EXPECT_FALSE(health.of(hero)) << "unset lookup: the token's own numbers do not count";
  EXPECT_EQ(health.of(wolf), HealthBar(MarkedHealth{HpMark::dead}));

  health.characterHp = [](const std::string& id) -> std::optional<LinkedHp> {
    if (id == "c-hero") return LinkedNumbers{2, 8};
    return std::nullopt;
  };
  health.companionHp = [](const std::string&, const std::string& companion) -> std::optional<LinkedHp> {
    if (companion == "wolf") return LinkedStatus{HpStatus::bloodied};
    return std::nullopt;
  };
  // 2 of 8 is 0.25, and 2 > 6 fails, hence bloodied.
  EXPECT_EQ(health.of(hero), HealthBar(ExactHealth{0.25, HpStatus::bloodied}));
  EXPECT_EQ(health.of(wolf), HealthBar(MarkedHealth{HpMark::dead})) << "the dead flag wins over a status";
  EXPECT_EQ(health.of(healthToken({.companion = tabletop::TokenCompanion("c-hero", "wolf")})),
            HealthBar(MarkedHealth{HpMark::bloodied}));
  // The lookup is set but does not know this character, which must end the same way as an unset
  // one: nothing without the dead flag, and the dead mark with it.
  EXPECT_FALSE(health.of(healthToken({.characterId = "c-stranger"})));
  EXPECT_EQ(health.of(healthToken({.characterId = "c-stranger", .dead = true})), HealthBar(MarkedHealth{HpMark::dead}));
}

TEST(TokenHealthTest, TheBarFillKeepsAtLeastADotAndTheMarkSitsAtTheBottom) {
  // One hundredth of the inner bar would be 0.558 units long, well under its height of 5.376, so
  // the minimum applies.
  const TokenHealth::BarBoxes one = TokenHealth::barBoxes({70, 70}, 0.01);
  ASSERT_TRUE(one.fill);
  EXPECT_DOUBLE_EQ(one.fill->width(), one.inner.height()) << "one hit point is a round dot";
  EXPECT_NEAR(one.back.bottom(), 70 - 0.04 * 70, 1e-9);
  EXPECT_NEAR(one.back.height(), 0.12 * 70, 1e-9);
  EXPECT_NEAR(one.inner.left(), one.back.left() + 0.0216 * 70, 1e-9);
  EXPECT_FALSE(TokenHealth::barBoxes({70, 70}, 0).fill);
  // On a wide token the full fill has to reach the whole inner width, although the heights still
  // follow the shorter side.
  EXPECT_DOUBLE_EQ(TokenHealth::barBoxes({140, 70}, 1).fill->width(), TokenHealth::barBoxes({140, 70}, 1).inner.width());

  // A tall box shows that the radius follows the shorter side of 70, while the centre hangs from
  // the bottom at 140.
  const TokenHealth::Disc disc = TokenHealth::markDisc({70, 140});
  EXPECT_DOUBLE_EQ(disc.radius, 0.14 * 70);
  EXPECT_DOUBLE_EQ(disc.centre.x(), 35);
  EXPECT_DOUBLE_EQ(disc.centre.y(), 140 - 1.06 * disc.radius);
}

TEST(TokenHealthTest, TheMarkGlyphIsLeftOutWhileTheDiscIsUnderTenScreenPixels) {
  // The disc of a 70-unit token is 19.6 units across.
  EXPECT_TRUE(TokenHealth::markGlyphShows(QTransform::fromScale(0.52, 0.52), 9.8));
  EXPECT_FALSE(TokenHealth::markGlyphShows(QTransform::fromScale(0.5, 0.5), 9.8));
  // After a quarter turn m11 is about 0 and m12 carries the scale, so reading m11 alone would fail
  // here.
  EXPECT_TRUE(TokenHealth::markGlyphShows(QTransform().rotate(90).scale(0.52, 0.52), 9.8)) << "a turn keeps the scale";

  // Drawn small, the disc shows only its fill and rim; drawn large, its skull too.
  const TokenHealth::Disc disc = TokenHealth::markDisc({70, 70});
  // Counts pixels with red above 0x80 in a square around the disc's centre. The dead mark's colour
  // has red 0xB3, while the dark disc fill over the grey ground stays far below the limit.
  const auto brightNearCentre = [&](double scale, double within) {
    const QImage image = paintedHealth(MarkedHealth{HpMark::dead}, scale);
    int bright = 0;
    const QPointF centre = disc.centre * scale;
    for (int y = static_cast<int>(centre.y() - within); y <= centre.y() + within; ++y) {
      for (int x = static_cast<int>(centre.x() - within); x <= centre.x() + within; ++x)
        bright += QColor(image.pixel(x, y)).red() > 0x80 ? 1 : 0;
    }
    return bright;
  };
  // At 0.4 the disc is 7.84 pixels across, too small for the glyph. Its ring begins about 3.7
  // pixels from the centre, outside the square.
  EXPECT_EQ(brightNearCentre(0.4, 2), 0);
  // At 2 the ring begins about 18.4 pixels out and the square's corners are about 14 away, so
  // bright pixels can only come from the glyph.
  const int glyphPixels = brightNearCentre(2, 10);
  EXPECT_GT(glyphPixels, 20) << "at two pixels a unit the skull is drawn";
}

TEST(TokenHealthTest, PicturesOfEachBarStatusAndEachMark) {
  for (const auto& [name, bar] : std::vector<std::pair<QString, HealthBar>>{
           {QStringLiteral("unhurt"), ExactHealth{1, HpStatus::unhurt}},
           {QStringLiteral("wounded"), ExactHealth{0.7, HpStatus::wounded}},
           {QStringLiteral("bloodied"), ExactHealth{0.3, HpStatus::bloodied}},
           {QStringLiteral("bloodied_one_hp"), ExactHealth{0.01, HpStatus::bloodied}},
           {QStringLiteral("down"), ExactHealth{0, HpStatus::down}},
           {QStringLiteral("mark_nicked"), MarkedHealth{HpMark::nicked}},
           {QStringLiteral("mark_bloodied"), MarkedHealth{HpMark::bloodied}},
           {QStringLiteral("mark_down"), MarkedHealth{HpMark::down}},
           {QStringLiteral("mark_dead"), MarkedHealth{HpMark::dead}},
       }) {
    const QImage image = paintedHealth(bar);
    // Only a bar with a fill has a known colour to test at a known point; the empty bar and the
    // marks are just painted and saved.
    if (const auto* exact = std::get_if<ExactHealth>(&bar); exact && exact->fraction > 0) {
      const TokenHealth::BarBoxes boxes = TokenHealth::barBoxes({70, 70}, exact->fraction);
      // Times 2 turns token units into pixels at the default scale of `paintedHealth`.
      const QPointF inFill = boxes.fill->center() * 2;
      EXPECT_EQ(QColor(image.pixel(inFill.toPoint())).rgb(), QColor::fromRgba(TokenHealth::barColor(exact->status)).rgb())
          << name.toStdString();
    }
    saveHealthPicture(image, QStringLiteral("token_health_") + name);
  }
}

}  // namespace
}  // namespace app
