/*
 * Checks what a portrait shows as its picture's bytes arrive, fail or change asset. A bench takes
 * the place of the asset source through a provider override: a test sets an asset's value, the
 * portraits watching it hear of it, and the checks read shows() or pixels of a rendered image.
 * Where a bench is used it is declared first, then the container, then the portraits, so each
 * outlives what points to it.
 */
#include "vtt_app/ui/portrait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>

#include "platform/state/observable_value.h"

namespace app {
namespace {

// A picture's bytes as a test sets them; every portrait watching the asset hears each change.
struct PortraitBytesBench {
  std::map<QString, std::shared_ptr<platform::ObservableValue<PortraitBytes>>> assets;
  // Counts subscriptions, so a test can tell that an unchanged spec made no new one.
  int watches = 0;

  // Creates the value in the loading state on first use, so a test may set it before or after a
  // portrait starts watching.
  platform::ObservableValue<PortraitBytes>& asset(const QString& id) {
    auto& held = assets[id];
    if (!held) held = std::make_shared<platform::ObservableValue<PortraitBytes>>(PortraitBytes{});
    return *held;
  }

  std::unique_ptr<platform::ProviderContainer> container() {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{platform::override(
        portraitBytesProvider,
        PortraitBytesSource([this](platform::ProviderContainer&, const QString& id, const std::optional<QString>&,
                                   std::function<void(const PortraitBytes&)> told) {
          ++watches;
          platform::ObservableValue<PortraitBytes>& value = asset(id);
          // The current value is told before listening because the callback is moved away on the
          // next line; it also gives a portrait the bytes that had loaded before it watched.
          told(value.value());
          return value.listen(std::move(told));
        }))});
  }
};

QByteArray pngOf(QColor colour, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// render() runs the paint at once without showing the widget, so no event loop is needed.
QImage drawnPortrait(Portrait& portrait) {
  QImage image(portrait.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  portrait.render(&image);
  return image;
}

TEST(PortraitTest, TheLetterIsTheTrimmedNamesFirstGraphemeUpperCased) {
  struct Case {
    std::optional<QString> name;
    std::optional<QString> letter;
  };
  // No name gives no letter, while a name that is blank or a null string gives "?".
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {QStringLiteral("   "), QStringLiteral("?")},
      {QString(), QStringLiteral("?")},
      {QStringLiteral("  mira"), QStringLiteral("M")},
      // A letter with a combining accent is one character.
      {QStringLiteral("e\u0301lan"), QStringLiteral("E\u0301")},
      // Outside the basic plane, and a joined emoji sequence of several code points.
      {QStringLiteral("\U0001D4D0bc"), QStringLiteral("\U0001D4D0")},
      {QStringLiteral("\U0001F469\u200D\U0001F467 family"), QStringLiteral("\U0001F469\u200D\U0001F467")},
  };
  for (const Case& c : cases) EXPECT_EQ(Portrait::letterOf(c.name), c.letter) << c.name.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(PortraitTest, ShowsThePictureThenTheLetterThenTheBrokenGlyphThenTheIcon) {
  PortraitBytesBench bench;
  const std::unique_ptr<platform::ProviderContainer> container = bench.container();
  Portrait named({.campaignId = QStringLiteral("c1"), .imageAssetId = QStringLiteral("a1"), .size = 20,
                  .name = QStringLiteral("Wolf")});
  named.setSource(container.get());
  Portrait nameless({.imageAssetId = QStringLiteral("a1"), .size = 20});
  nameless.setSource(container.get());
  Portrait plain({.size = 20});
  EXPECT_EQ(named.shows(), Portrait::Shows::letter) << "the letter while the picture loads";
  EXPECT_EQ(nameless.shows(), Portrait::Shows::icon);
  EXPECT_EQ(plain.shows(), Portrait::Shows::icon);

  bench.asset(QStringLiteral("a1")).set({PortraitBytes::State::loaded, pngOf(Qt::red, {64, 64})});
  EXPECT_EQ(named.shows(), Portrait::Shows::picture);
  // Pixel 10 of 20 is the centre, clear of the border and the rounded corners.
  EXPECT_EQ(QColor(drawnPortrait(named).pixel(10, 10)), QColor(Qt::red));

  bench.asset(QStringLiteral("a1")).set({PortraitBytes::State::failed});
  // The same failure reads differently: a name still gives its letter, and without one the broken
  // glyph shows.
  EXPECT_EQ(named.shows(), Portrait::Shows::letter);
  EXPECT_EQ(nameless.shows(), Portrait::Shows::broken);
  // Bytes that are no picture count as a failed read once drawn.
  bench.asset(QStringLiteral("a1")).set({PortraitBytes::State::loaded, QByteArray("not a picture")});
  // shows() reports a picture for these bytes until a paint tries to decode them, so the draw has
  // to come before the check.
  drawnPortrait(nameless);
  EXPECT_EQ(nameless.shows(), Portrait::Shows::broken);
}

TEST(PortraitTest, ANewAssetKeepsTheOldPictureUntilItLoadsAndTheSameSpecWatchesNothingNew) {
  PortraitBytesBench bench;
  const std::unique_ptr<platform::ProviderContainer> container = bench.container();
  bench.asset(QStringLiteral("a1")).set({PortraitBytes::State::loaded, pngOf(Qt::red, {64, 64})});
  Portrait portrait({.imageAssetId = QStringLiteral("a1"), .size = 24, .name = QStringLiteral("Wolf")});
  portrait.setSource(container.get());
  EXPECT_EQ(QColor(drawnPortrait(portrait).pixel(12, 12)), QColor(Qt::red));
  portrait.setSpec({.imageAssetId = QStringLiteral("a1"), .size = 24, .name = QStringLiteral("Wolf")});
  // The one watch comes from setSource(); an equal spec returns early.
  EXPECT_EQ(bench.watches, 1);

  // The bench creates a2 in the loading state, which a portrait ignores, so the red picture
  // remains.
  portrait.setSpec({.imageAssetId = QStringLiteral("a2"), .size = 24, .name = QStringLiteral("Wolf")});
  EXPECT_EQ(portrait.shows(), Portrait::Shows::picture) << "the old picture stays while the new one loads";
  EXPECT_EQ(QColor(drawnPortrait(portrait).pixel(12, 12)), QColor(Qt::red));
  bench.asset(QStringLiteral("a2")).set({PortraitBytes::State::loaded, pngOf(Qt::blue, {64, 64})});
  EXPECT_EQ(QColor(drawnPortrait(portrait).pixel(12, 12)), QColor(Qt::blue));
  // What the first asset does now reaches nothing.
  bench.asset(QStringLiteral("a1")).set({PortraitBytes::State::failed});
  EXPECT_EQ(portrait.shows(), Portrait::Shows::picture);
}

}  // namespace
}  // namespace app
