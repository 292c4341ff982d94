/*
 * Exercises ItemDraft from literal JSON: what a new or opened item contains, what each switch sets
 * aside and brings back, and what saved strips. Most tests make a chain of calls on one draft and
 * check after each step, so the order of the calls is part of what is tested. Where a block should
 * come back as typed, the test copies it first, because the switches move values out of the
 * draft's map.
 */
#include "vtt_rules/item_draft.h"

#include <gtest/gtest.h>

#include <string>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using base::Json;

ItemDraft itemDraftOf(const char* json) { return ItemDraft(Json::parse(json)); }

// Equal members whatever their order: blocks that come back are added at the end.
void expectSameMembers(const Json& actual, const Json& expected) {
  // The size check catches extra members, which the loop over the expected keys would miss. A key
  // that is missing from `actual` reads as null.
  EXPECT_EQ(actual.size(), expected.size()) << actual.dump();
  for (const auto& member : expected.items()) EXPECT_EQ(actual.value(member.key(), Json()), member.value()) << member.key();
}

TEST(ItemDraft, NewDataAndWhatCountsAsMagic) {
  EXPECT_EQ(newItemData(ItemCategory::weapon), Json::parse(R"({"category": "WEAPON", "description": "", "cost": "",
      "weight": "", "weapon": {"martial": false, "ranged": false, "damageType": "BLUDGEONING", "properties": []}})"));
  // A brand new shield starts with the bonus 2, unlike an opened shield without its object, which
  // the constructor gives no base.
  EXPECT_EQ(newItemData(ItemCategory::shield)["armor"],
            Json::parse(R"({"category": "SHIELD", "base": 2, "stealthDisadvantage": false})"));
  // Light armor has no base here, so the editor still has to ask for it.
  EXPECT_EQ(newItemData(ItemCategory::armor)["armor"], Json::parse(R"({"category": "LIGHT", "stealthDisadvantage": false})"));
  EXPECT_EQ(newItemData(ItemCategory::potion), Json::parse(R"({"category": "POTION", "description": "", "cost": "", "weight": ""})"));
  EXPECT_EQ(newArmor(true, true), Json::parse(R"({"category": "SHIELD", "stealthDisadvantage": false})"));

  // The cases pair a key that counts by presence with one that counts by value: an empty
  // attunement object is magic, while a bonus of 0 or 0.5 and an empty effects list are not. The
  // array at the end checks data that is no object at all.
  const struct {
    const char* data;
    bool magic;
  } cases[] = {
      {R"({"category": "WEAPON"})", false},
      {R"({"bonus": 0, "effects": []})", false},
      {R"({"bonus": 0.5})", false},
      {R"({"bonus": "2"})", false},  // a text where the number belongs reads as none
      {R"({"bonus": 1})", true},
      {R"({"rarity": "RARE"})", true},
      {R"({"attunement": {}})", true},
      {R"({"charges": {}})", true},
      {R"({"effects": [{"type": "initiative"}]})", true},
      {R"([1, 2])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isMagicData(Json::parse(c.data)), c.magic) << c.data;
  EXPECT_TRUE(itemDraftOf(R"({"category": "RING", "rarity": "RARE"})").magic());
}

TEST(ItemDraft, AWeaponArmorOrShieldAlwaysHasItsObject) {
  // The key is present but null, so the constructor has to test for an object and not merely for
  // the key.
  const ItemDraft weapon = itemDraftOf(R"({"category": "WEAPON", "weapon": null})");
  ASSERT_NE(weapon.weapon(), nullptr);
  EXPECT_EQ(*weapon.weapon(), newWeapon());
  const ItemDraft shield = itemDraftOf(R"({"category": "SHIELD"})");
  ASSERT_NE(shield.armor(), nullptr);
  EXPECT_FALSE(shield.armor()->contains("base"));
  // Opening leaves the base out, and saving then writes 0 as the last member.
  EXPECT_EQ(shield.saved()["armor"], Json::parse(R"({"category": "SHIELD", "stealthDisadvantage": false, "base": 0})"));
  // A weapon object of another shape is replaced: nothing could read it.
  EXPECT_EQ(*itemDraftOf(R"({"category": "WEAPON", "weapon": [1]})").weapon(), newWeapon());
  // A category of the wrong type falls back to gear, which needs neither object.
  EXPECT_EQ(itemDraftOf(R"({"category": 3})").category(), ItemCategory::gear);
  EXPECT_EQ(itemDraftOf(R"({"category": "WONDROUS"})").weapon(), nullptr);
}

TEST(ItemDraft, AnotherKindSetsTheGearAsideUntilItComesBack) {
  ItemDraft draft = itemDraftOf(R"({"category": "WEAPON", "weapon": {"damage": "1d6", "damageType": "PIERCING",
      "properties": ["THROWN"], "range": {"normal": 20, "long": 60}}, "weight": "1 lb."})");
  // This must be a copy: setCategory moves the object out of the map, so a pointer taken before
  // the call could not be compared afterwards.
  const Json typed = *draft.weapon();
  draft.setCategory(ItemCategory::potion);
  EXPECT_FALSE(draft.data().contains("weapon"));
  EXPECT_FALSE(draft.saved().contains("weapon"));
  EXPECT_EQ(draft.data()["category"], "POTION");
  // The weight belongs to items of any kind, so changing the kind leaves it in place.
  EXPECT_EQ(draft.data()["weight"], "1 lb.");
  draft.setCategory(ItemCategory::weapon);
  EXPECT_EQ(*draft.weapon(), typed);
  // restore erases what it hands back, so a full round trip leaves nothing set aside.
  EXPECT_TRUE(draft.kept().empty());

  // Armor and a shield keep their own objects.
  ItemDraft armor = itemDraftOf(R"({"category": "ARMOR", "armor": {"category": "MEDIUM", "base": 14}})");
  armor.setCategory(ItemCategory::shield);
  // The first visit to the shield kind finds nothing under "SHIELD" and makes a new object with
  // the bonus 2. The medium armor waits under "ARMOR" meanwhile.
  EXPECT_EQ(*armor.armor(), newArmor(true));
  armor.data()["armor"]["base"] = 3;
  // Leaving the shield files its edited bonus 3 under "SHIELD", and the armor returns with its
  // base 14. The next change shows that the 3 was remembered too.
  armor.setCategory(ItemCategory::armor);
  EXPECT_EQ(*armor.armor(), Json::parse(R"({"category": "MEDIUM", "base": 14})"));
  armor.setCategory(ItemCategory::shield);
  EXPECT_EQ(armor.armor()->at("base"), 3);
  // Without the early return, the current object would be set aside and restored for nothing.
  armor.setCategory(ItemCategory::shield);  // the same kind changes nothing
  EXPECT_EQ(armor.armor()->at("base"), 3);
}

TEST(ItemDraft, TheBonusFollowsTheKindAndTheMagicSwitch) {
  ItemDraft draft = itemDraftOf(R"({"category": "WEAPON", "weapon": {}, "bonus": 2, "rarity": "RARE",
      "attunement": {"required": true}, "charges": {"max": 3}, "effects": [{"type": "initiative"}],
      "light": {"bright": 10, "dim": 10}})");
  // Holds every magic block plus "light", which the magic switch does not move.
  const Json before = draft.data();
  ASSERT_TRUE(draft.magic());
  draft.setCategory(ItemCategory::ring);
  EXPECT_FALSE(draft.data().contains("bonus"));
  draft.setCategory(ItemCategory::weapon);
  EXPECT_EQ(draft.data()["bonus"], 2);

  // The bonus 2 is set aside by the change of kind, before the magic switch runs. setMagic(false)
  // then finds no bonus in the map and must not lose the kept one.
  draft.setCategory(ItemCategory::ring);
  draft.setMagic(false);
  for (const char* key : {"rarity", "bonus", "attunement", "charges", "effects"}) EXPECT_FALSE(draft.data().contains(key)) << key;
  EXPECT_TRUE(draft.data().contains("light"));
  draft.setCategory(ItemCategory::weapon);
  EXPECT_FALSE(draft.data().contains("bonus"));  // not while mundane
  // The kind is a weapon again, so all five magic keys return, the bonus among them. They are
  // added after the other members, so the order differs from `before`.
  draft.setMagic(true);
  expectSameMembers(draft.data(), before);

  // Turned on as a ring, the bonus stays set aside.
  ItemDraft ring = itemDraftOf(R"({"category": "WEAPON", "weapon": {}, "bonus": 1})");
  ring.setMagic(false);
  ring.setCategory(ItemCategory::ring);
  // The bonus 1 was set aside by the switch while this was still a weapon. A ring cannot carry it,
  // so turning magic on skips that one key, and the later change to ammunition restores it because
  // the item is magic by then.
  ring.setMagic(true);
  EXPECT_FALSE(ring.data().contains("bonus"));
  ring.setCategory(ItemCategory::ammunition);
  EXPECT_EQ(ring.data()["bonus"], 1);
}

TEST(ItemDraft, PropertiesKeepTheValuesThatNeedThem) {
  // "BOGUS" and 7 match no property. Reading skips them, and the first setProperty writes the list
  // back without them.
  ItemDraft draft = itemDraftOf(R"({"category": "WEAPON", "weapon": {"properties": ["VERSATILE", "BOGUS", 7, "THROWN",
      "AMMUNITION"], "versatile": "1d10", "range": {"normal": 80, "long": 320}, "ammunition": "Arrow"}})");
  EXPECT_EQ(draft.properties(),
            (std::set<WeaponProperty>{WeaponProperty::ammunition, WeaponProperty::thrown, WeaponProperty::versatile}));
  draft.setProperty(WeaponProperty::versatile, false);
  draft.setProperty(WeaponProperty::finesse, true);
  // The names come out in the set's order and not in the order they were typed or switched on.
  EXPECT_EQ(draft.weapon()->at("properties"), Json::parse(R"(["AMMUNITION", "FINESSE", "THROWN"])"));
  EXPECT_FALSE(draft.weapon()->contains("versatile"));
  draft.setProperty(WeaponProperty::ammunition, false);
  EXPECT_FALSE(draft.weapon()->contains("ammunition"));
  EXPECT_TRUE(draft.weapon()->contains("range"));  // still thrown
  // Ammunition is already off, so this removes the last property that needs a range.
  draft.setProperty(WeaponProperty::thrown, false);
  EXPECT_FALSE(draft.weapon()->contains("range"));
  // One call brings back both the range and the ammunition, since the two were set aside
  // separately and this property needs both.
  draft.setProperty(WeaponProperty::ammunition, true);
  draft.setProperty(WeaponProperty::versatile, true);
  // The properties list stays first because it is assigned in place. The other members follow in
  // the order they were restored: range, then ammunition, then versatile.
  EXPECT_EQ(*draft.weapon(), Json::parse(R"({"properties": ["AMMUNITION", "FINESSE", "VERSATILE"],
      "range": {"normal": 80, "long": 320}, "ammunition": "Arrow", "versatile": "1d10"})"));

  // A list of another shape is rewritten; without a weapon object nothing happens.
  ItemDraft odd = itemDraftOf(R"({"category": "WEAPON", "weapon": {"properties": "LIGHT"}})");
  EXPECT_TRUE(odd.properties().empty());
  odd.setProperty(WeaponProperty::light, true);
  EXPECT_EQ(odd.weapon()->at("properties"), Json::parse(R"(["LIGHT"])"));
  ItemDraft potion = itemDraftOf(R"({"category": "POTION"})");
  potion.setProperty(WeaponProperty::light, true);
  // A potion has no weapon object, so setProperty returns before it writes anything.
  EXPECT_EQ(potion.data(), Json::parse(R"({"category": "POTION"})"));
}

TEST(ItemDraft, ChargesAndAttunementSwitches) {
  ItemDraft draft = itemDraftOf(R"({"category": "WAND"})");
  draft.setCharges(true);
  draft.setAttunes(true);
  // The empty object has no "max", which itemGaps reports as a missing count of charges.
  EXPECT_EQ(draft.data()["charges"], Json::object());
  EXPECT_EQ(draft.data()["attunement"], Json::parse(R"({"required": true})"));
  EXPECT_TRUE(draft.attunes());
  draft.data()["charges"]["max"] = 7;
  draft.data()["attunement"]["requirement"] = "by a Wizard";
  draft.setCharges(false);
  draft.setAttunes(false);
  EXPECT_FALSE(draft.attunes());
  EXPECT_FALSE(draft.data().contains("charges"));
  draft.setCharges(true);
  draft.setAttunes(true);
  // The typed 7 returns rather than a fresh empty object, because restore runs before the
  // fallback.
  EXPECT_EQ(draft.data()["charges"], Json::parse(R"({"max": 7})"));
  EXPECT_EQ(draft.data()["attunement"]["requirement"], "by a Wizard");

  ItemDraft odd = itemDraftOf(R"({"category": "WAND", "charges": 3})");
  // Nothing was set aside, so the bare 3 stays in place until the shape check replaces it with an
  // empty object.
  odd.setCharges(true);
  EXPECT_EQ(odd.data()["charges"], Json::object());
}

TEST(ItemDraft, SavedCleansACopy) {
  // Each value that saved can remove appears here in a blank form, next to siblings that must
  // stay, such as "max" and "required". The unknown "homebrewNote" checks that foreign keys pass
  // through.
  ItemDraft draft = itemDraftOf(R"({"category": "WEAPON", "type": "  ", "weapon": {"ammunition": " ", "damage": "1d8"},
      "bonus": 0, "effects": [], "charges": {"max": 3, "recharge": ""}, "attunement": {"required": true,
      "requirement": "\t"}, "homebrewNote": {"kept": true}})");
  const Json before = draft.data();
  EXPECT_EQ(draft.saved(), Json::parse(R"({"category": "WEAPON", "weapon": {"damage": "1d8"},
      "charges": {"max": 3}, "attunement": {"required": true}, "homebrewNote": {"kept": true}})"));
  EXPECT_EQ(draft.data(), before);
  EXPECT_EQ(draft.effects(), Json::array());
  // Writing through the returned reference has to change the draft itself and not a copy.
  draft.effects().push_back(Json::parse(R"({"type": "initiative"})"));
  EXPECT_EQ(draft.data()["effects"].size(), 1U);
  // Nothing here is blank or zero, so the data comes out as it went in.
  EXPECT_EQ(itemDraftOf(R"({"type": "Rod", "bonus": 2})").saved(), Json::parse(R"({"type": "Rod", "bonus": 2})"));
}

TEST(ItemDraft, StartingFromAStandardItem) {
  const ContentEntry longsword = sheet_test::entryOf("ITEM", "i1", "Longsword", R"({"category": "WEAPON",
      "weight": "3 lb.", "weapon": {"martial": true, "damage": "1d8", "damageType": "SLASHING",
      "properties": ["VERSATILE"], "versatile": "1d10"}})", "SRD_5_2");
  ItemDraft draft = itemDraftOf(R"({"category": "WEAPON", "weight": " ", "cost": "20 GP", "weapon": {
      "properties": ["VERSATILE"], "versatile": "2d6"}})");
  // Moves "2d6" into the kept blocks, so that startFrom has a leftover to clear.
  draft.setProperty(WeaponProperty::versatile, false);
  ASSERT_TRUE(draft.kept().contains("weapon.versatile"));
  draft.startFrom(longsword);
  EXPECT_EQ(draft.data()["type"], "Longsword");
  // The single space counts as blank and is filled in. The cost is not taken from the standard
  // item, so the typed one stays.
  EXPECT_EQ(draft.data()["weight"], "3 lb.");
  EXPECT_EQ(draft.data()["cost"], "20 GP");
  EXPECT_EQ(*draft.weapon(), longsword.data()["weapon"]);
  // Switching off now sets aside the "1d10" that came with the longsword, and switching on brings
  // that back.
  draft.setProperty(WeaponProperty::versatile, false);
  draft.setProperty(WeaponProperty::versatile, true);
  EXPECT_EQ(draft.weapon()->at("versatile"), "1d10");  // the old two-handed damage is gone

  ItemDraft weighed = itemDraftOf(R"({"category": "WEAPON", "weight": "4 lb."})");
  weighed.startFrom(longsword);
  // A weight the user has typed wins over the standard item's.
  EXPECT_EQ(weighed.data()["weight"], "4 lb.");
}

}  // namespace
}  // namespace rules
