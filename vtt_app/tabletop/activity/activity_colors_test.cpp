#include "vtt_app/tabletop/activity/activity_colors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using app::ActivityColors;

TEST(ActivityColorsTest, ThePaletteIsTheEightNamedColoursInOrder) {
  const std::pair<const char*, QRgb> expected[] = {{"sky", 0xFF4FC3F7},  {"coral", 0xFFFF8A65}, {"moss", 0xFFAED581},
                                                   {"orchid", 0xFFBA68C8}, {"amber", 0xFFFFD54F}, {"teal", 0xFF4DB6AC},
                                                   {"rose", 0xFFF06292},   {"violet", 0xFF9575CD}};
  ASSERT_EQ(ActivityColors::palette().size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ActivityColors::palette()[i].name, expected[i].first);
    EXPECT_EQ(ActivityColors::palette()[i].argb, expected[i].second);
    EXPECT_EQ(ActivityColors::named(expected[i].first), QColor::fromRgba(expected[i].second));
  }
}

TEST(ActivityColorsTest, NamedKnowsOnlyTheEightLowerCaseNames) {
  EXPECT_EQ(ActivityColors::named(std::nullopt), std::nullopt);
  EXPECT_EQ(ActivityColors::named("Teal"), std::nullopt);
  EXPECT_EQ(ActivityColors::named("crimson"), std::nullopt);
  EXPECT_EQ(ActivityColors::named(""), std::nullopt);
}

// h = (h × 31 + unit) AND 0x7FFFFFFF over UTF-16 units; "" → 0, "a" → 97, "abc" → 96354.
TEST(ActivityColorsTest, WithoutAUsablePickTheIdsHashPicksTheColour) {
  const struct {
    std::string id;
    std::optional<std::string> pick;
    QRgb colour;
  } cases[] = {
      {"", std::nullopt, 0xFF4FC3F7},        // sky
      {"a", std::nullopt, 0xFFFF8A65},       // coral
      {"abc", std::nullopt, 0xFFAED581},     // moss
      {"abc", "crimson", 0xFFAED581},        // not one of the eight
      {"abc", "Teal", 0xFFAED581},           // names are compared exactly
      {"a", "teal", 0xFF4DB6AC},             // a chosen colour wins
      {"anyone-at-all", "teal", 0xFF4DB6AC},
      // "é" is one UTF-16 unit (233) but two UTF-8 bytes: 233 mod 8 = 1, coral; the bytes would give another.
      {"\xC3\xA9", std::nullopt, 0xFFFF8A65},
      // A code point beyond the BMP is two units, 0xD83D 0xDE00: (55357 × 31 + 56832) mod 8 = 3, orchid.
      {"\xF0\x9F\x98\x80", std::nullopt, 0xFFBA68C8},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> pick = c.pick ? std::optional<std::string_view>(*c.pick) : std::nullopt;
    EXPECT_EQ(ActivityColors::of(c.id, pick), QColor::fromRgba(c.colour)) << c.id << " " << c.pick.value_or("-");
  }
}

}  // namespace
