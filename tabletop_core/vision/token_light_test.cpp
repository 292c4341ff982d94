/*
 * Checks how token lights compare, hash and print, which wire texts name a source kind, and how
 * presets and token lights convert into each other. Going from light back to preset is the subtle
 * part, since two presets share the radii 20 and 20.
 */
#include "tabletop_core/vision/token_light.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tabletop_core/vision/light_preset.h"

namespace tabletop {
namespace {

TEST(TokenLight, DefaultsToNoLightAndKeepsItsSourceWhenDoused) {
  const TokenLight none;
  EXPECT_EQ(none.bright(), 0);
  EXPECT_EQ(none.dim(), 0);
  EXPECT_EQ(none.color(), std::nullopt);
  EXPECT_EQ(none.animation(), LightAnimation::none);
  EXPECT_TRUE(none.lit());
  EXPECT_EQ(none.source(), std::nullopt);
  EXPECT_EQ(none.toString(), "TokenLight(0.0/0.0)");

  const TokenLight spell({.bright = 20, .dim = 20, .source = LightSource(LightSourceKind::spell, "light")});
  const TokenLight doused = spell.withLit(false);
  EXPECT_FALSE(doused.lit());
  EXPECT_EQ(doused.source(), spell.source());
  // Equality includes the lit flag, so dousing gives an unequal value and relighting gives an
  // equal one, whose hash then has to agree as well.
  EXPECT_EQ(doused.withLit(true), spell);
  EXPECT_NE(doused, spell);
  EXPECT_EQ(std::hash<TokenLight>{}(doused.withLit(true)), std::hash<TokenLight>{}(spell));
  // The id is the same in both, so only the kind can tell these sources apart.
  EXPECT_NE(TokenLight({.source = LightSource(LightSourceKind::item, "light")}),
            TokenLight({.source = LightSource(LightSourceKind::spell, "light")}));
}

TEST(TokenLight, WritesItsText) {
  // The red byte 0A starts with a zero digit, which would be lost without padding, and the alpha
  // FF must not show up in the text.
  const TokenLight torch({.bright = 20,
                          .dim = 20,
                          .color = 0xFF0A9329,
                          .animation = LightAnimation::torch,
                          .lit = false,
                          .source = LightSource(LightSourceKind::item, "torch-1")});
  EXPECT_EQ(torch.toString(), "TokenLight(20.0/20.0, #0a9329, torch, doused, from ITEM torch-1)");
  EXPECT_EQ(LightSource(LightSourceKind::spell, "light").toString(), "LightSource(SPELL light)");
}

TEST(LightSourceKind, ReadsOnlyItsExactWireTexts) {
  EXPECT_EQ(tryParseLightSourceKind("ITEM"), LightSourceKind::item);
  EXPECT_EQ(tryParseLightSourceKind("SPELL"), LightSourceKind::spell);
  // Matching is case-sensitive: the lower-case form is refused, not folded.
  EXPECT_EQ(tryParseLightSourceKind("spell"), std::nullopt);
  EXPECT_EQ(tryParseLightSourceKind(""), std::nullopt);
  EXPECT_EQ(wireText(LightSourceKind::item), "ITEM");
}

TEST(LightPreset, GivesTokenLights) {
  const TokenLight candle = asTokenLight(LightPreset::candle);
  EXPECT_EQ(candle, TokenLight({.bright = 5, .dim = 5, .color = 0xFFFF9329, .animation = LightAnimation::torch}));
  EXPECT_EQ(asTokenLight(LightPreset::daylight), TokenLight({.bright = 60, .dim = 60}));
  EXPECT_EQ(label(LightPreset::lightCantrip), "Light (cantrip)");
  EXPECT_EQ(toString(LightPreset::lamp), "LightPreset.lamp");
  // The round trip has to hold even for presets with equal radii, so the lookup can't go by radii
  // alone.
  for (const LightPreset preset : lightPresets) EXPECT_EQ(lightPresetOf(asTokenLight(preset)), preset);
}

TEST(LightPreset, FindsThePresetOfRadiiAndOfALight) {
  EXPECT_EQ(lightPresetOf(15, 30), LightPreset::lamp);
  EXPECT_EQ(lightPresetOf(20, 20), LightPreset::torch);
  EXPECT_EQ(lightPresetOf(0, 0), LightPreset::off);
  EXPECT_EQ(lightPresetOf(10, 10), std::nullopt);
  EXPECT_EQ(lightPresetOf(asTokenLight(LightPreset::torch).withLit(false)), LightPreset::torch);
  // With 20 and 20, an untinted light without animation is the cantrip. A tint or an animation
  // makes it the torch, even a blue tint or a pulse that the torch preset doesn't have itself.
  EXPECT_EQ(lightPresetOf(TokenLight({.bright = 20, .dim = 20})), LightPreset::lightCantrip);
  EXPECT_EQ(lightPresetOf(TokenLight({.bright = 20, .dim = 20, .color = 0xFF0000FF})), LightPreset::torch);
  EXPECT_EQ(lightPresetOf(TokenLight({.bright = 20, .dim = 20, .animation = LightAnimation::pulse})),
            LightPreset::torch);
  // Here dim matches a preset's 20 but bright doesn't, and no nearest preset is offered.
  EXPECT_EQ(lightPresetOf(TokenLight({.bright = 7, .dim = 20})), std::nullopt);
}

}  // namespace
}  // namespace tabletop
