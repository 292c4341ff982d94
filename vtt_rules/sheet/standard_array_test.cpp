/*
 * Checks the suggested score placements for reference, custom and missing classes, and the uses
 * found for an ability on a hand-made sheet. Class entries differ just in source, name and primary
 * abilities, the three things that decide which path a suggestion takes. The expected lists are
 * compared in order, so they also fix the sequence in which scores are dealt and uses are
 * reported.
 */
#include "vtt_rules/sheet/standard_array.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;
using Scores = std::vector<std::pair<Ability, int>>;
constexpr Ability STR = Ability::strength, DEX = Ability::dexterity, CON = Ability::constitution,
                  INT = Ability::intelligence, WIS = Ability::wisdom, CHA = Ability::charisma;

// The abilities argument is the text of a JSON array. The name matters too, as entryOf derives
// from it the key that the reference table is searched by.
ContentEntry classWith(const char* source, const char* name, const char* abilities) {
  const std::string data = std::string(R"({"primaryAbility":{"abilities":)") + abilities + R"(},"skills":{}})";
  return entryOf("CLASS", "c", name, data.c_str(), source);
}

TEST(StandardArray, Suggestions) {
  EXPECT_EQ(suggestedStandardArray(classWith("SRD_5_2", "Wizard", "[]")),
            (Scores{{STR, 8}, {DEX, 12}, {CON, 13}, {INT, 15}, {WIS, 14}, {CHA, 10}}));
  // Same name but a custom source: DEX and WIS lead in sheet order, then CON, CHA, INT and STR
  // take 13, 12, 10 and 8.
  EXPECT_EQ(suggestedStandardArray(classWith("CUSTOM", "Wizard", R"(["WIS","DEX"])")),
            (Scores{{DEX, 15}, {WIS, 14}, {CON, 13}, {CHA, 12}, {INT, 10}, {STR, 8}}));
  EXPECT_EQ(suggestedStandardArray(classWith("CUSTOM", "Brute", R"(["STR"])")),
            (Scores{{STR, 15}, {CON, 14}, {DEX, 13}, {WIS, 12}, {CHA, 10}, {INT, 8}}));
  const Scores plain{{STR, 15}, {DEX, 14}, {CON, 13}, {INT, 12}, {WIS, 10}, {CHA, 8}};
  EXPECT_EQ(suggestedStandardArray(std::nullopt), plain);
  EXPECT_EQ(suggestedStandardArray(classWith("CUSTOM", "Odd", "[]")), plain);
  // An SRD class without a reference row is treated like a custom one, here with no primary
  // abilities.
  EXPECT_EQ(suggestedStandardArray(classWith("SRD_5_2", "Artificer", "[]")), plain);
  EXPECT_TRUE(hasReferenceArrangement(classWith("SRD_5_2", "Wizard", "[]")));
  EXPECT_FALSE(hasReferenceArrangement(classWith("CUSTOM", "Wizard", "[]")));
  EXPECT_FALSE(hasReferenceArrangement(classWith("SRD_5_2", "Artificer", "[]")));
}

TEST(StandardArray, AbilityUses) {
  CharacterSheet::Fields fields;
  fields.armorClassAbilities = {DEX};
  SheetAttack sword;
  sword.kind = AttackKind::weapon;
  sword.ability = STR;
  // The unarmed attack uses Wisdom so that the Wisdom check below fails if unarmed attacks were
  // counted as weapon attacks.
  SheetAttack unarmed;
  unarmed.kind = AttackKind::unarmed;
  unarmed.ability = WIS;
  fields.attacks = {sword, unarmed};
  SheetSpellcasting caster;
  caster.ability = WIS;
  fields.spellcasting = {caster};
  const CharacterSheet sheet(fields);
  EXPECT_EQ(abilityUses(sheet, DEX), (std::vector<AbilityUse>{AbilityUse::armorClass, AbilityUse::initiative}));
  EXPECT_EQ(abilityUses(sheet, CON), std::vector<AbilityUse>{AbilityUse::hitPoints});
  EXPECT_EQ(abilityUses(sheet, STR), std::vector<AbilityUse>{AbilityUse::weaponAttacks});
  EXPECT_EQ(abilityUses(sheet, WIS), std::vector<AbilityUse>{AbilityUse::spellcasting});
  // Nothing on this sheet uses Charisma, and it has no fixed use, so the list is empty.
  EXPECT_TRUE(abilityUses(sheet, CHA).empty());
}

}  // namespace
}  // namespace rules
