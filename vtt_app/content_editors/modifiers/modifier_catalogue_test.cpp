/*
 * Pins down the catalogue against the rules schema: the exact JSON of every new effect, the groups
 * and the item filter, titles of malformed effects, and the keys made from state names. The
 * expected JSON is written out in full, so a changed schema default shows up here as well as a
 * change in `newModifier`. Further checks tie the case table to the catalogue, so neither can grow
 * alone unnoticed.
 */
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "vtt_rules/effect_schema.h"

namespace app::content_editors {
namespace {

using base::Json;

TEST(ModifierCatalogue, NewModifiersAreTheTypesDefaultsWithTheCardsOwnStarts) {
  struct NewCase {
    const char* type;
    const char* json;
  };
  // One row per catalogue type, made for a feature and not an item. The "resource" and "spells"
  // rows include what `newModifier` sets on top of the defaults.
  const NewCase cases[] = {
      {"armorClass",
       R"({"type": "armorClass", "base": 10, "abilities": ["DEX"], "shieldAllowed": true,
           "condition": "While you aren't wearing armor"})"},
      {"armorClassBonus", R"({"type": "armorClassBonus", "bonus": 1})"},
      {"resistance", R"({"type": "resistance", "damageTypes": ["FIRE"]})"},
      {"hitPoints", R"({"type": "hitPoints", "bonus": {"type": "perLevel", "multiplier": 1}})"},
      {"speed",
       R"({"type": "speed", "movement": "WALK", "bonus": {"type": "fixed", "value": 10}, "equalToWalk": false})"},
      {"sense", R"({"type": "sense", "sense": "DARKVISION", "range": 60})"},
      {"initiative", R"({"type": "initiative", "bonus": {"type": "proficiencyBonus"}})"},
      {"proficiency", R"({"type": "proficiency", "category": "SKILL", "values": [], "choose": 1})"},
      {"expertise", R"({"type": "expertise", "choose": {"type": "fixed", "value": 1}, "from": []})"},
      {"abilityScores", R"({"type": "abilityScores", "points": 2, "maxPerAbility": 2, "limit": 20, "from": []})"},
      {"feat", R"({"type": "feat", "categories": []})"},
      {"resource",
       R"({"type": "resource", "key": "uses", "name": "Uses", "uses": {"type": "fixed", "value": 1},
           "recharge": "LONG_REST"})"},
      {"resourceRecharge", R"({"type": "resourceRecharge", "resource": "resource", "recharge": "SHORT_REST"})"},
      {"state", R"({"type": "state", "key": "state", "name": "State"})"},
      {"rollEdge", R"({"type": "rollEdge", "edge": "ADVANTAGE", "rolls": ["CHECK", "SAVE"]})"},
      {"attack",
       R"({"type": "attack", "name": "Attack", "abilities": ["STR"], "damage": "1d6", "damageType": "SLASHING"})"},
      {"weaponBonus", R"({"type": "weaponBonus", "attack": {"type": "fixed", "value": 1}, "weapons": "ANY"})"},
      {"martialArts", R"({"type": "martialArts", "abilities": ["DEX"], "weapons": "MONK"})"},
      {"spells", R"({"type": "spells", "spells": []})"},
      {"spellBonus", R"({"type": "spellBonus", "damage": {"type": "abilityModifier", "ability": "CHA"}})"},
  };
  // Collects the types that have a row, for the comparison with the catalogue after the loop.
  std::set<std::string> covered;
  for (const NewCase& c : cases) {
    const Json made = newModifier(c.type);
    EXPECT_EQ(made, Json::parse(c.json)) << c.type;
    // The type must come first in the object. This relies on `Json` keeping insertion order:
    // sorted keys would put "abilities" first in "armorClass".
    EXPECT_EQ(made.begin().key(), "type") << c.type;
    covered.insert(c.type);
  }
  // A type added to the catalogue without a row above fails here.
  for (const ModifierType& entry : modifierCatalogue()) EXPECT_TRUE(covered.contains(entry.type)) << entry.type;

  // Each new effect is its own: changing one leaves the schema and the next one alone.
  Json first = newModifier("speed");
  // If effects shared their nested "bonus" object, the next new speed would start at 30 and not at
  // 10.
  first["bonus"]["value"] = 30;
  EXPECT_EQ(newModifier("speed")["bonus"]["value"], 10);
  // An item's proficiency asks the player nothing.
  EXPECT_FALSE(newModifier("proficiency", true).contains("choose"));
  // The item flag must leave the other types alone; a resource stands in for them.
  EXPECT_EQ(newModifier("resource", true), newModifier("resource"));
}

TEST(ModifierCatalogue, GroupsItemTypesAndTitles) {
  ASSERT_EQ(modifierCatalogue().size(), 20U);
  std::vector<std::string> groups;
  for (const ModifierType& entry : modifierCatalogue()) {
    EXPECT_NE(rules::effectSchema(entry.type), nullptr) << entry.type;
    // A name is added only when the group changes from one entry to the next. A group split into
    // two places would therefore appear twice and fail the comparison, which checks order and
    // adjacency together.
    if (groups.empty() || groups.back() != entry.group) groups.emplace_back(entry.group);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"Defense", "Movement and senses", "Training", "Abilities and feats",
                                              "Limited uses", "Attacks", "Spells"}));
  const std::vector<ModifierType> forItem = pickableModifiers(true);
  // The 20 types without "feat", "abilityScores" and "expertise".
  EXPECT_EQ(forItem.size(), 17U);
  for (const ModifierType& entry : forItem) {
    // "feat" and "abilityScores" are the whole of their group, so the section vanishes for items;
    // without "expertise", Training is left with "proficiency" alone.
    EXPECT_STRNE(entry.group, "Abilities and feats");
    if (std::string_view(entry.group) == "Training") EXPECT_STREQ(entry.type, "proficiency");
  }
  EXPECT_EQ(pickableModifiers(false).size(), 20U);

  EXPECT_EQ(modifierTitle(Json{{"type", "feat"}}), "A feat to pick") << "the whole catalogue, item or not";
  EXPECT_EQ(modifierTitle(Json{{"type", "wildShape"}}), "Unknown modifier");
  // A type that isn't text and an effect that isn't an object must both get the fallback title,
  // not an error.
  EXPECT_EQ(modifierTitle(Json{{"type", 3}}), "Unknown modifier");
  EXPECT_EQ(modifierTitle(Json::array()), "Unknown modifier");
}

TEST(ModifierCatalogue, StateKeysAreSlugsOfFortyCharactersAtMost) {
  struct KeyCase {
    const char* name;
    const char* key;
  };
  // Names with nothing to make a slug from fall back to "state". In the last row the first 40
  // characters are all letters and the cut falls just before the hyphen, so nothing more is
  // dropped.
  const KeyCase cases[] = {
      {"Rage", "rage"},
      {"", "state"},
      {"!!!", "state"},
      // Cut at 40, which ends in a hyphen: dropped.
      {"Stance of the Seven Storms and the Grey Sea", "stance-of-the-seven-storms-and-the-grey"},
      {"Aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd eeee", "aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd"},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(stateKey(c.name), c.key) << c.name;
  EXPECT_EQ(modifierFieldLabel("weaponBonus", "condition"), "While (a toggle when rolling)");
  // A field without wording of its own must give `nullopt`, not an empty label.
  EXPECT_EQ(modifierFieldLabel("weaponBonus", "dice"), std::nullopt);
  EXPECT_EQ(modifierFieldHint("spellBonus", "note"), "Such as Half damage on a miss");
}

}  // namespace
}  // namespace app::content_editors
