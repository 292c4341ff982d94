/*
 * Checks the gaps that itemGaps reports for small JSON items, mostly by their labels and in order.
 * Whole ItemGap values are compared where it matters whether a gap blocks saving or only warns.
 * The JSON goes through the ItemDraft constructor first, so an item may gain a weapon or armor
 * object before it is checked. The damage pattern, the step labels and the choice of standard
 * items have checks of their own.
 */
#include "vtt_rules/item_gaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/item_draft.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using base::Json;
using Labels = std::vector<std::string>;

// The default name keeps the name gap out of the results, so the tests see just the gaps of the
// data.
std::vector<ItemGap> gapsOfItem(const char* json, std::string_view name = "Thing") {
  return itemGaps(name, ItemDraft(Json::parse(json)));
}

Labels itemGapLabels(const std::vector<ItemGap>& gaps) {
  Labels labels;
  for (const ItemGap& gap : gaps) labels.push_back(gap.label);
  return labels;
}

TEST(ItemGaps, TheDamagePattern) {
  for (const char* text : {"1", "12", "99", "1d8", "2d6", "12d12", "10d20", "1d4"}) {
    EXPECT_TRUE(damagePattern().matches(text)) << text;
  }
  // The near misses each break one rule: a leading zero, three digits, no count before the "d", an
  // unknown die, a capital letter, a modifier, or white space at either end.
  for (const char* text : {"0", "01", "100", "d8", "1d7", "1D8", "1d8+1", " 1d8", "1d8 ", "", "1d", "1d100", "123d6"}) {
    EXPECT_FALSE(damagePattern().matches(text)) << text;
  }
  // The same address twice shows that the pattern is built once and shared.
  EXPECT_EQ(&damagePattern(), &damagePattern());
}

TEST(ItemGaps, AWeaponsGaps) {
  // Each weapon has just the faults its labels name, so an extra gap fails the case as much as a
  // missing one. The pair 20.9 and 20 passes because both are cut to 20, while 0 and 20 fails on
  // the normal range being below 1. The last case has three faults and fixes their order.
  const struct {
    const char* weapon;
    Labels gaps;
  } cases[] = {
      {R"({"damage": "1d8"})", {}},
      {R"({})", {"Its damage"}},
      {R"({"damage": 8})", {"Its damage"}},  // a number where the text belongs
      {R"({"damage": "1d8", "properties": ["VERSATILE"], "versatile": "1d9"})", {"Two-handed damage, for Versatile"}},
      {R"({"damage": "1d8", "properties": ["THROWN"], "range": {"normal": 20, "long": 20}})", {}},
      {R"({"damage": "1d8", "properties": ["THROWN"], "range": {"normal": 20.9, "long": 20}})", {}},
      {R"({"damage": "1d8", "properties": ["THROWN"], "range": {"normal": 0, "long": 20}})",
       {"A long range no shorter than its normal range"}},
      {R"({"damage": "1d8", "properties": ["AMMUNITION"], "range": {"normal": 80, "long": 40}})",
       {"A long range no shorter than its normal range"}},
      {R"({"damage": "1d8", "properties": ["THROWN"], "range": {"normal": 20}})", {"Its range, for Thrown or Ammunition"}},
      {R"({"damage": "1d8", "properties": ["THROWN"], "range": {"normal": "20", "long": 60}})",
       {"Its range, for Thrown or Ammunition"}},
      {R"({"damage": "1d8", "ranged": true})", {"Ammunition or Thrown, for a ranged weapon"}},
      {R"({"damage": "1d8", "ranged": true, "properties": ["AMMUNITION"], "range": {"normal": 80, "long": 320}})", {}},
      {R"({"ranged": true, "properties": ["VERSATILE"]})",
       {"Its damage", "Two-handed damage, for Versatile", "Ammunition or Thrown, for a ranged weapon"}},
  };
  for (const auto& c : cases) {
    // Wraps the weapon in a whole item, because the draft reads it from under the "weapon" key.
    const std::string data = std::string(R"({"category": "WEAPON", "weapon": )") + c.weapon + "}";
    EXPECT_EQ(itemGapLabels(gapsOfItem(data.c_str())), c.gaps) << c.weapon;
  }
  const auto ranged = gapsOfItem(R"({"category": "WEAPON", "weapon": {"damage": "1d8", "ranged": true}})");
  EXPECT_EQ(ranged, (std::vector<ItemGap>{{ItemStep::gear, "Ammunition or Thrown, for a ranged weapon",
                                           "A ranged weapon needs a range, from Ammunition or Thrown."}}));
  // An empty weapon object is kept as it is, so its first gap is the damage, and that gap blocks
  // saving.
  EXPECT_EQ(gapsOfItem(R"({"category": "WEAPON", "weapon": {}})")[0].blocking, "A weapon needs its damage.");
}

TEST(ItemGaps, ArmorAndShieldGaps) {
  // The constructor adds an armor object marked as a shield but without a base, so the bonus is
  // the one gap and the kind check passes.
  EXPECT_EQ(gapsOfItem(R"({"category": "SHIELD"})"),
            (std::vector<ItemGap>{{ItemStep::gear, "Its AC bonus", std::nullopt}}));
  EXPECT_EQ(gapsOfItem(R"({"category": "ARMOR", "armor": {"category": "HEAVY"}})"),
            (std::vector<ItemGap>{{ItemStep::gear, "Its base AC", std::nullopt}}));
  // The base is present, so the one gap is the clash between an armor item and armor data that
  // says shield.
  EXPECT_EQ(gapsOfItem(R"({"category": "ARMOR", "armor": {"category": "SHIELD", "base": 2}})"),
            (std::vector<ItemGap>{{ItemStep::gear, "Shield as its kind, for a shield",
                                   "A shield is a Shield item, and a Shield item's armor is a shield."}}));
  // A ring may have no armor object at all. The same label appears as in the case above, but the
  // blocking text differs.
  EXPECT_EQ(gapsOfItem(R"({"category": "RING", "armor": {"base": 1}})"),
            (std::vector<ItemGap>{{ItemStep::gear, "Shield as its kind, for a shield",
                                   "Armor and shields, and only they, have armor data."}}));
  // An armor object without a category reads as light armor.
  EXPECT_EQ(itemGapLabels(gapsOfItem(R"({"category": "SHIELD", "armor": {"base": 2}})")),
            Labels{"Shield as its kind, for a shield"});
}

TEST(ItemGaps, MagicLightAndChargesGaps) {
  // Charges make the ring magic, so it is asked for a rarity, without holding back saving. The
  // count of 100 is the largest allowed and adds no gap.
  EXPECT_EQ(gapsOfItem(R"({"category": "RING", "charges": {"max": 100}})"),
            (std::vector<ItemGap>{{ItemStep::magic, "Its rarity", std::nullopt}}));
  // With attunement the same missing rarity blocks.
  EXPECT_EQ(gapsOfItem(R"({"category": "RING", "attunement": {"required": true}})"),
            (std::vector<ItemGap>{{ItemStep::magic, "Its rarity", "Only a magic item with a rarity can need attuning."}}));
  // The charges cases miss, undershoot and overshoot the range from 1 to 100, or give the count as
  // text. The light case has no magic at all, which shows that light is checked on a mundane item.
  // In the last case "effects" is an object and not a list, so the ring is neither magic nor
  // searched for choices.
  const struct {
    const char* data;
    Labels gaps;
  } cases[] = {
      {R"({"category": "RING", "rarity": "RARE", "charges": {}})", {"How many charges"}},
      {R"({"category": "RING", "rarity": "RARE", "charges": {"max": 0}})", {"How many charges"}},
      {R"({"category": "RING", "rarity": "RARE", "charges": {"max": 101}})", {"How many charges"}},
      {R"({"category": "RING", "rarity": "RARE", "charges": {"max": "3"}})", {"How many charges"}},
      {R"({"category": "RING", "rarity": "MYTHIC"})", {"Its rarity"}},
      {R"({"category": "RING", "rarity": "RARE", "effects": [{"type": "proficiency", "choose": 1}]})",
       {"A proficiency that asks the player to choose"}},
      {R"({"category": "RING", "rarity": "RARE", "effects": [{"type": "proficiency"}, {"type": "skills", "choose": 1}, 4]})",
       {}},
      {R"({"category": "RING", "light": {"bright": 0, "dim": 0}})", {"How far its light reaches"}},
      {R"({"category": "RING", "effects": {"type": "proficiency", "choose": 1}})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(itemGapLabels(gapsOfItem(c.data)), c.gaps) << c.data;

  // Only a magic item asks for a rarity and is held to its modifiers.
  ItemDraft mundane(Json::parse(R"({"category": "RING", "rarity": "RARE", "effects": [{"type": "proficiency",
      "choose": 2}]})"));
  // Sets both the rarity and the effects aside, and the next line writes the modifiers back by
  // hand. The switch stays off, so neither the missing rarity nor the choice is reported.
  mundane.setMagic(false);
  mundane.data()["effects"] = Json::parse(R"([{"type": "proficiency", "choose": 2}])");
  EXPECT_TRUE(itemGaps("Ring", mundane).empty());
  // White space alone is no name, and that gap only warns.
  const auto blank = itemGaps(" \t", mundane);
  EXPECT_EQ(blank, (std::vector<ItemGap>{{ItemStep::basics, "A name", std::nullopt}}));
}

TEST(ItemGaps, StepLabelsAndStandardBases) {
  EXPECT_EQ(labelFor(ItemStep::gear, ItemCategory::weapon), "Weapon");
  EXPECT_EQ(labelFor(ItemStep::gear, ItemCategory::armor), "Armor");
  EXPECT_EQ(labelFor(ItemStep::gear, ItemCategory::shield), "Shield");
  // A ring has no label of its own for the gear step and falls back to the general one.
  EXPECT_EQ(labelFor(ItemStep::gear, ItemCategory::ring), "Weapon or armor");
  EXPECT_EQ(labelFor(ItemStep::magic, ItemCategory::weapon), "Magic");

  using sheet_test::entryOf;
  // The weapons after the first two each fail one condition: Flame Tongue has a rarity, Longsword
  // +1 has a type, and Axe of Mine is made without the standard source. Longsword is put in before
  // Dagger, so the expected names also check the sorting.
  const ContentLibrary library({
      entryOf("ITEM", "1", "Longsword", R"({"category": "WEAPON", "weapon": {"damageType": "SLASHING"}})", "SRD_5_2"),
      entryOf("ITEM", "2", "Dagger", R"({"category": "WEAPON"})", "SRD_5_2"),
      entryOf("ITEM", "3", "Flame Tongue", R"({"category": "WEAPON", "rarity": "RARE"})", "SRD_5_2"),
      entryOf("ITEM", "4", "Longsword +1", R"({"category": "WEAPON", "type": "Longsword"})", "SRD_5_2"),
      entryOf("ITEM", "5", "Axe of Mine", R"({"category": "WEAPON"})"),
      entryOf("ITEM", "6", "Chain Mail", R"({"category": "ARMOR", "armor": {"category": "HEAVY"}})", "SRD_5_2"),
  });
  Labels names;
  for (const ContentEntry* entry : srdBases(library, ItemCategory::weapon)) names.push_back(entry->name());
  EXPECT_EQ(names, (Labels{"Dagger", "Longsword"}));
  // Chain Mail passes for armor, so an armor object in the data does not rule an entry out.
  EXPECT_EQ(srdBases(library, ItemCategory::armor).size(), 1U);
  EXPECT_TRUE(srdBases(library, ItemCategory::shield).empty());
}

}  // namespace
}  // namespace rules
