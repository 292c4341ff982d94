#include "vtt_rules/item_data.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

ItemData readItemData(const char* json) { return ItemData::fromJson(Json::parse(json)); }

TEST(ItemData, ReadsEveryField) {
  const ItemData item = readItemData(R"json({
    "category": "WEAPON", "type": "Weapon (longbow)", "description": "A bow.", "cost": "50 gp", "weight": "2 lb.",
    "weapon": {"martial": true, "ranged": true, "damage": "1d8", "damageType": "PIERCING",
               "range": {"normal": 150, "long": 600}, "properties": ["AMMUNITION", "HEAVY", "TWO_HANDED"],
               "mastery": "SLOW", "ammunition": "arrow"},
    "bonus": 2.9, "rarity": "RARE", "attunement": {"required": true, "requirement": "by a ranger"},
    "charges": {"recharge": "dawn"}, "effects": [{"type": "initiative", "bonus": {"type": "fixed", "value": 1}}],
    "light": {"bright": 10, "dim": 20, "color": "#ffaa00", "animation": "PULSE"}})json");
  EXPECT_EQ(item.kind(), ContentKind::item);
  EXPECT_EQ(item.category(), ItemCategory::weapon);
  EXPECT_EQ(item.type(), "Weapon (longbow)");
  EXPECT_EQ(item.description(), "A bow.");
  EXPECT_EQ(item.cost(), "50 gp");
  EXPECT_EQ(item.weight(), "2 lb.");
  ASSERT_TRUE(item.weapon());
  const Weapon& bow = *item.weapon();
  EXPECT_EQ(bow.kind(), "Martial Ranged");
  EXPECT_EQ(bow.damage(), "1d8");
  EXPECT_EQ(bow.damageType(), DamageType::piercing);
  EXPECT_EQ(bow.range()->label(), "150/600 ft.");
  EXPECT_TRUE(bow.has(WeaponProperty::twoHanded));
  EXPECT_FALSE(bow.has(WeaponProperty::finesse));
  EXPECT_EQ(bow.mastery(), Mastery::slow);
  EXPECT_EQ(bow.ammunition(), "arrow");
  EXPECT_EQ(item.armor(), std::nullopt);
  EXPECT_EQ(item.bonus(), 2);
  EXPECT_EQ(item.rarity(), Rarity::rare);
  EXPECT_EQ(item.attunement()->label(), "Requires attunement by a ranger");
  EXPECT_EQ(item.charges()->max(), 1);
  EXPECT_EQ(item.charges()->recharge(), "dawn");
  ASSERT_EQ(item.effects().size(), 1u);
  EXPECT_NE(item.effects()[0].as<InitiativeEffect>(), nullptr);
  EXPECT_EQ(item.light(), ContentLight(10, 20, "#ffaa00", ContentLightAnimation::pulse));
  EXPECT_EQ(item.summary(), "Weapon (longbow), +2 rare (requires attunement)");
}

TEST(ItemData, UnknownWordsFallBackOrReadAsNone) {
  EXPECT_EQ(readItemData(R"({"category":"wondrous"})").category(), ItemCategory::gear);
  EXPECT_EQ(readItemData(R"({"category":"WONDROUS"})").category(), ItemCategory::wondrous);
  const ItemData plate = readItemData(R"({"category":"ARMOR","armor":{"category":"PLATE"}})");
  EXPECT_EQ(plate.armor()->category(), ArmorCategory::light);
  EXPECT_EQ(plate.armor()->base(), 0);
  EXPECT_EQ(readItemData(R"({"category":"RING","rarity":"VERY RARE"})").rarity(), std::nullopt);
  const ItemData veryRare = readItemData(R"({"category":"RING","rarity":"VERY_RARE"})");
  EXPECT_EQ(veryRare.rarity(), Rarity::veryRare);
  EXPECT_EQ(veryRare.summary(), "Ring, very rare");
  EXPECT_EQ(readItemData(R"({"category":"RING","light":{"animation":"STROBE"}})").light()->animation(),
            ContentLightAnimation::none);
  EXPECT_EQ(readItemData(R"({"category":"WEAPON","weapon":{"damageType":"FIRE","mastery":null}})").weapon()->mastery(),
            std::nullopt);
}

TEST(ItemData, MalformedDataFailsTheRead) {
  const struct {
    const char* json;
    bool formatError;
  } cases[] = {
      {R"({})", false},
      {R"({"category":5})", false},
      {R"({"category":"WEAPON","weapon":{}})", false},
      {R"({"category":"WEAPON","weapon":{"damageType":"fire"}})", true},
      {R"({"category":"WEAPON","weapon":{"damageType":"FIRE","properties":["finesse"]}})", true},
      {R"({"category":"WEAPON","weapon":{"damageType":"FIRE","mastery":"Topple"}})", true},
      {R"({"category":"WEAPON","weapon":{"damageType":"FIRE","mastery":3}})", false},
      {R"({"category":"WEAPON","weapon":{"damageType":"FIRE","range":[150]}})", false},
      {R"({"category":"WEAPON","weapon":"longsword"})", false},
      {R"({"category":"ARMOR","armor":{"base":14}})", false},
      {R"({"category":"ARMOR","armor":{"category":"MEDIUM","strength":"13"}})", false},
      {R"({"category":"RING","attunement":true})", false},
      {R"({"category":"RING","charges":3})", false},
      {R"({"category":"RING","effects":{}})", false},
      {R"({"category":"RING","effects":[null]})", false},
      {R"({"category":"RING","effects":["resource"]})", false},
      {R"({"category":"RING","effects":[{"type":"sense","sense":"ESP"}]})", true},
      {R"({"category":"RING","description":7})", false},
      {R"({"category":"RING","rarity":1})", false},
      {R"({"category":"RING","bonus":"1"})", false},
  };
  for (const auto& c : cases) {
    if (c.formatError) {
      EXPECT_THROW(readItemData(c.json), base::FormatError) << c.json;
    } else {
      EXPECT_THROW(readItemData(c.json), base::TypeError) << c.json;
    }
  }
}

TEST(ItemData, SummaryIsTheTypeLineWithItsExtras) {
  const struct {
    const char* json;
    const char* summary;
  } cases[] = {
      {R"({"category":"WONDROUS","bonus":1,"rarity":"VERY_RARE","attunement":{"required":true}})",
       "Wondrous item, +1 very rare (requires attunement)"},
      {R"({"category":"RING","rarity":"COMMON"})", "Ring, common"},
      {R"({"category":"SHIELD","armor":{"category":"SHIELD","base":2},"bonus":1})", "Shield, +1"},
      {R"({"category":"ARMOR","armor":{"category":"MEDIUM","base":14}})", "Medium armor"},
      {R"({"category":"WEAPON","weapon":{"damageType":"SLASHING"}})", "Simple Melee weapon"},
      {R"({"category":"WEAPON","weapon":{"damageType":"SLASHING","martial":true,"ranged":true},"bonus":3})",
       "Martial Ranged weapon, +3"},
      {R"({"category":"RING","type":"","bonus":1})", ", +1"},
      {R"({"category":"POTION","bonus":-1})", "Potion"},
      {R"({"category":"RING","bonus":1e300})", "Ring, +2147483647"},  // a hostile bonus saturates
      {R"({"category":"WAND","attunement":{"required":false}})", "Wand, rod or staff"},
      {R"({"category":"WEAPON"})", "Weapon"},  // no weapon data: the category alone
      {R"({"category":"ARMOR"})", "Armor"},
      {R"({"category":"SHIELD"})", "Shield"},
  };
  for (const auto& c : cases) EXPECT_EQ(readItemData(c.json).summary(), c.summary) << c.json;
}

TEST(ItemArmor, ArmorClassLabelByCategory) {
  const struct {
    const char* category;
    const char* label;
  } cases[] = {{"LIGHT", "12 + Dex"}, {"MEDIUM", "12 + Dex (max 2)"}, {"HEAVY", "12"}, {"SHIELD", "+12"}};
  for (const auto& c : cases) {
    const ItemArmor armor = ItemArmor::fromJson({{"category", c.category}, {"base", 12}});
    EXPECT_EQ(armor.armorClassLabel(), c.label);
  }
  const ItemArmor plate =
      ItemArmor::fromJson(Json::parse(R"({"category":"HEAVY","strength":15.5,"stealthDisadvantage":true})"));
  EXPECT_EQ(plate.strength(), 15);
  EXPECT_TRUE(plate.stealthDisadvantage());
}

TEST(ItemArmorProblem, ArmorDataBelongsToArmorAndShields) {
  const std::string armorData = "Armor and shields, and only they, have armor data.";
  const std::string shieldData = "A shield is a Shield item, and a Shield item's armor is a shield.";
  const struct {
    ItemCategory category;
    std::optional<ArmorCategory> armor;
    std::optional<std::string> problem;
  } cases[] = {
      {ItemCategory::shield, ArmorCategory::light, shieldData},
      {ItemCategory::armor, ArmorCategory::shield, shieldData},
      {ItemCategory::ring, std::nullopt, std::nullopt},
      {ItemCategory::armor, std::nullopt, armorData},
      {ItemCategory::shield, std::nullopt, armorData},
      {ItemCategory::ring, ArmorCategory::light, armorData},
      {ItemCategory::armor, ArmorCategory::heavy, std::nullopt},
      {ItemCategory::shield, ArmorCategory::shield, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(itemArmorProblem(c.category, c.armor), c.problem);
}

TEST(ContentLight, ReadsWritesAndDescribesItself) {
  EXPECT_EQ(ContentLight::tryParse(Json(5)), std::nullopt);
  EXPECT_EQ(ContentLight::tryParse(Json()), std::nullopt);
  const auto empty = ContentLight::tryParse(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->radii(), "0/0 ft");
  EXPECT_EQ(empty->color(), std::nullopt);
  EXPECT_EQ(empty->toJson().dump(), R"({"bright":0,"dim":0})");
  EXPECT_EQ(empty->toString(), "ContentLight(0/0 ft, null, NONE)");
  const ContentLight torch(20, 40, "#ff8800", ContentLightAnimation::torch);
  EXPECT_EQ(torch.toJson().dump(), R"({"bright":20,"dim":40,"color":"#ff8800","animation":"TORCH"})");
  EXPECT_EQ(ContentLight::fromJson(torch.toJson()), torch);
  EXPECT_EQ(torch.radii(), "20/40 ft");
  EXPECT_EQ(torch.toString(), "ContentLight(20/40 ft, #ff8800, TORCH)");
  EXPECT_THROW(ContentLight::fromJson({{"bright", "20"}}), base::TypeError);
}

TEST(ContentLight, ArgbNeedsAHashAndSixHexDigits) {
  const struct {
    const char* color;
    std::optional<std::uint32_t> argb;
  } cases[] = {
      {"#ff8800", 0xFFFF8800u}, {"#FF8800", 0xFFFF8800u},  {"#000000", 0xFF000000u},   {"ff8800", std::nullopt},
      {"#ff880", std::nullopt}, {"#gg8800", std::nullopt}, {"#ff88000", std::nullopt}, {"#-f8800", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentLight(0, 0, c.color).argb(), c.argb) << c.color;
  EXPECT_EQ(ContentLight(0, 0).argb(), std::nullopt);
}

}  // namespace
}  // namespace rules
