/*
 * Checks the names that targets take from a sheet and the names used when the sheet has no
 * matching row. One small sheet holds a row for each kind that looks up an id, and each case goes
 * from key to parsed target to both names. An empty sheet then shows which kinds can do without
 * rows.
 */
#include <gtest/gtest.h>

#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

TEST(AdjustmentTargetNames, NamesOnTheSheetAndFallbacks) {
  CharacterSheet::Fields fields;
  // The second caster has no source id, so the "other" key finds it, and the expected name is
  // "Given spells" rather than "Intelligence".
  fields.spellcasting = {sheet_test::casterNamed("Wizard", "w1"),
                         sheet_test::casterNamed("Intelligence", std::nullopt)};
  fields.attacks = {SheetAttack{.name = "Longsword", .id = "row-1"}};
  fields.resources = {sheet_test::resourceOf("rage", "Rage", 1)};
  const CharacterSheet sheet(fields);
  const CharacterSheet empty({});
  // Each row is the key, the name on the sheet and the fallback; none in the middle marks an id
  // that the sheet lacks.
  const std::vector<std::tuple<const char*, std::optional<std::string>, std::string>> cases{
      {"ability:STR", "Strength", "ability:STR"},
      {"save:DEX", "Dexterity save", "save:DEX"},
      {"skill:sleightOfHand", "Sleight of Hand", "skill:sleightOfHand"},
      {"vital:maxHp", "Hit point maximum", "vital:maxHp"},
      {"sense:darkvision", "Darkvision", "sense:darkvision"},
      {"resistances", "Resistances", "resistances"},
      {"spell:w1:dc", "Wizard · spell save DC", "Spell save DC"},
      {"spell:other:attack", "Given spells · spell attack", "Spell attack"},
      {"spell:gone:dc", std::nullopt, "Spell save DC"},
      {"attack:row-1:toHit", "Longsword · to hit", "An attack · to hit"},
      {"attack:row-1:damage", "Longsword · damage", "An attack · damage"},
      {"attack:row-2:toHit", std::nullopt, "An attack · to hit"},
      {"resource:rage:max", "Rage", "A resource"},
      {"resource:ki:max", std::nullopt, "A resource"},
  };
  for (const auto& [key, name, fallback] : cases) {
    const auto target = AdjustmentTarget::parse(key);
    // Stops the test on a key that doesn't parse, since the next lines dereference the target.
    ASSERT_TRUE(target) << key;
    EXPECT_EQ(target->describe(sheet), name) << key;
    EXPECT_EQ(target->fallbackName(), fallback) << key;
  }
  EXPECT_EQ(AdjustmentTarget::resistances().describe(empty), "Resistances");
  EXPECT_EQ(AdjustmentTarget::spellDc("other").describe(empty), std::nullopt);
}

}  // namespace
}  // namespace rules
