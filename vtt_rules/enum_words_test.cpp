/*
 * Checks the word tables of the rules' enumerations and the readers built on them. Two template
 * helpers walk a whole table through `wordsOf`, so a new row is covered at once, while a new
 * enumeration must be added to the tests by hand. The other tests pin single labels, the messages
 * of the strict readers, the fallbacks of the lenient ones, and the plurals and groups that some
 * enumerations carry besides their words.
 */
#include "vtt_rules/enum_words.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "vtt_rules/ability_method.h"
#include "vtt_rules/condition_rolls.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/content_source.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/feat_category.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/martial_arts_weapons.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/proficiency.h"
#include "vtt_rules/proficiency_category.h"
#include "vtt_rules/rarity.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/school.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/spell_levels.h"
#include "vtt_rules/test_support.h"
#include "vtt_rules/weapon.h"
#include "vtt_rules/weapon_filter.h"

namespace rules {
namespace {

// Whether a table's stored words can be derived from its names. `otherwise` skips only that
// comparison; the round trip is still checked.
enum class Stored { asUpperName, otherwise };

// Every stored word and name reads back as its value; most stored words are the name in upper snake case.
template <WordEnum E>
void expectWordsRoundTrip(Stored stored = Stored::asUpperName) {
  for (const auto& word : wordsOf(E{})) {
    // The search returns the first match, so a word or name used twice fails at its second row. An
    // empty stored word fails too, because `findWord` skips it.
    EXPECT_EQ(findWord<E>(word.json), word.value) << word.json;
    EXPECT_EQ(findName<E>(word.name), word.value) << word.name;
    if (stored != Stored::asUpperName) continue;
    std::string upper;
    for (const char c : word.name) {
      // Each capital starts a new word: "sleightOfHand" becomes "SLEIGHT_OF_HAND". Digits are
      // copied without a break, so "d20" becomes "D20".
      if (c >= 'A' && c <= 'Z') upper += '_';
      upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    EXPECT_EQ(word.json, upper) << word.name;
  }
}

// Labels made by the shared rule from the stored word.
template <WordEnum E>
void expectEnumLabels() {
  // Compares with the stored word, not the name, because `enumLabel` splits words at underscores
  // and would run "fightingStyle" together as "Fightingstyle".
  for (const auto& word : wordsOf(E{})) EXPECT_EQ(word.label, enumLabel(word.json)) << word.json;
}

TEST(EnumWords, StoredWordsRoundTrip) {
  expectWordsRoundTrip<Ability>(Stored::otherwise);  // "STR"
  expectWordsRoundTrip<Skill>();
  expectWordsRoundTrip<Size>();
  expectWordsRoundTrip<DamageType>();
  expectWordsRoundTrip<Movement>();
  expectWordsRoundTrip<SenseKind>();
  expectWordsRoundTrip<School>();
  expectWordsRoundTrip<Rest>();
  expectWordsRoundTrip<Proficiency>();
  expectWordsRoundTrip<ConditionRolls>();
  // The value is called `characterClass`, so the derived word would be "CHARACTER_CLASS".
  expectWordsRoundTrip<ContentKind>(Stored::otherwise);    // "CLASS"
  expectWordsRoundTrip<ContentSource>(Stored::otherwise);  // "SRD_5_2"
  expectWordsRoundTrip<RollEdge>();
  expectWordsRoundTrip<WeaponFilter>();
  expectWordsRoundTrip<MartialArtsWeapons>();
  expectWordsRoundTrip<SpellLevels>();
  expectWordsRoundTrip<FeatCategory>();
  expectWordsRoundTrip<ProficiencyCategory>();
  expectWordsRoundTrip<AbilityMethod>();
  expectWordsRoundTrip<ItemCategory>();
  expectWordsRoundTrip<WeaponProperty>();
  expectWordsRoundTrip<Mastery>();
  expectWordsRoundTrip<Rarity>();
}

TEST(EnumWords, LabelsFollowTheSharedRuleWhereNoneIsGiven) {
  expectEnumLabels<Size>();
  expectEnumLabels<Movement>();
  expectEnumLabels<SenseKind>();
  expectEnumLabels<School>();
  expectEnumLabels<Rest>();
  expectEnumLabels<Proficiency>();
  expectEnumLabels<FeatCategory>();
  expectEnumLabels<ProficiencyCategory>();
  expectEnumLabels<Mastery>();
  expectEnumLabels<Rarity>();
  // The shared rule would turn "TWO_HANDED" into "Two handed", but this table says "Two-Handed",
  // so that row is left out here and checked by itself below.
  for (const auto& word : kWeaponPropertyWords) {
    if (word.value != WeaponProperty::twoHanded) {
      EXPECT_EQ(word.label, enumLabel(word.json));
    }
  }
  EXPECT_EQ(label(WeaponProperty::twoHanded), "Two-Handed");
  EXPECT_EQ(label(ProficiencyCategory::savingThrow), "Saving throw");
  EXPECT_EQ(label(FeatCategory::epicBoon), "Epic boon");
  EXPECT_EQ(label(Rarity::veryRare), "Very rare");
  // Damage types are compared with their names instead: the first letter is raised and the rest
  // kept, as in "fire" and "Fire". The arithmetic needs names that begin with a lower-case ASCII
  // letter.
  for (const auto& word : kDamageTypeWords) {
    std::string capitalised(word.name);
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    EXPECT_EQ(word.label, capitalised);
  }
}

// The inputs are near misses: a name ("fire"), a label ("Medium"), a shortened word ("SRD").
// Strict readers match the stored word exactly, so each must fail and repeat the text it was
// given.
TEST(EnumWords, StrictReadersNameWhatTheyFound) {
  const struct {
    // Lambdas that capture nothing convert to plain function pointers, so calls to readers with
    // different return types fit in one table.
    void (*read)();
    const char* message;
  } cases[] = {
      {[] { damageTypeFromJson("fire"); }, "Unknown damage type: fire"},
      {[] { sizeFromJson("Medium"); }, "Unknown size: Medium"},
      {[] { schoolFromJson("evocation"); }, "Unknown school: evocation"},
      {[] { movementFromJson(""); }, "Unknown movement: "},
      {[] { senseKindFromJson("Darkvision"); }, "Unknown sense: Darkvision"},
      {[] { proficiencyFromJson("HALF"); }, "Unknown proficiency: HALF"},
      {[] { featCategoryFromJson("origin"); }, "Unknown feat category: origin"},
      {[] { proficiencyCategoryFromJson("SAVE"); }, "Unknown proficiency category: SAVE"},
      {[] { contentKindFromJson("class"); }, "Unknown content kind: class"},
      {[] { contentSourceFromJson("SRD"); }, "Unknown content source: SRD"},
      {[] { weaponPropertyFromJson("Finesse"); }, "Unknown weapon property: Finesse"},
      {[] { masteryFromJson("Topple"); }, "Unknown mastery: Topple"},
  };
  // For the empty movement the message ends right after the colon and space, since the text found
  // is added as it is.
  for (const auto& c : cases) EXPECT_EQ(errorMessage<base::FormatError>(c.read), c.message);
  EXPECT_EQ(damageTypeFromJson("FIRE"), DamageType::fire);
  EXPECT_EQ(label(DamageType::fire), "Fire");
  EXPECT_EQ(sizeFromJson("MEDIUM"), Size::medium);
  EXPECT_EQ(contentKindFromJson("CLASS"), ContentKind::characterClass);
  EXPECT_EQ(jsonText(ProficiencyCategory::savingThrow), "SAVING_THROW");
  EXPECT_EQ(jsonText(FeatCategory::fightingStyle), "FIGHTING_STYLE");
}

// Two kinds of reader that don't throw: the `...FromJson` ones here replace an unknown word with a
// fixed value, while the `tryParse...` ones return none and leave the choice to the caller.
TEST(EnumWords, LenientAndTolerantReadersFallBack) {
  EXPECT_EQ(restFromJson("SHORT_REST"), Rest::shortRest);
  // "LONG_REST" is the real word for this value; the other three reach it only as the fallback.
  for (const char* text : {"SHORT", "", "short_rest", "LONG_REST"}) EXPECT_EQ(restFromJson(text), Rest::longRest);
  EXPECT_EQ(weaponFilterFromJson("FINESSE_OR_RANGED"), WeaponFilter::finesseOrRanged);
  EXPECT_EQ(weaponFilterFromJson("melee"), WeaponFilter::any);
  EXPECT_EQ(martialArtsWeaponsFromJson("MONK"), MartialArtsWeapons::monk);
  EXPECT_EQ(martialArtsWeaponsFromJson("SWORDS"), MartialArtsWeapons::unarmed);
  // "ROLLED" is no stored word, as the round trip above requires "MANUAL" for this value; it
  // arrives here through the fallback.
  EXPECT_EQ(abilityMethodFromJson("ROLLED"), AbilityMethod::manual);
  EXPECT_EQ(abilityMethodFromJson("POINT_BUY"), AbilityMethod::pointBuy);
  // The match is case-sensitive, so the lower-case word falls back to `gear`.
  EXPECT_EQ(itemCategoryFromJson("wondrous"), ItemCategory::gear);
  EXPECT_EQ(tryParseRollEdge("advantage"), std::nullopt);
  EXPECT_EQ(tryParseRollEdge("DISADVANTAGE"), RollEdge::disadvantage);
  EXPECT_EQ(tryParseSpellLevels("SLOTTED"), SpellLevels::slotted);
  EXPECT_EQ(tryParseSpellLevels("ALL"), std::nullopt);
  EXPECT_EQ(tryParseConditionRolls("D20"), ConditionRolls::d20);
  EXPECT_EQ(tryParseMovement("RUN"), std::nullopt);
  EXPECT_EQ(tryParseSenseKind("TRUESIGHT"), SenseKind::truesight);
  // Stored words join their parts with an underscore, so the spelling with a space is unknown.
  EXPECT_EQ(tryParseRarity("VERY RARE"), std::nullopt);
}

TEST(EnumWords, KindsAndCategoriesCarryPluralsAndGroups) {
  EXPECT_EQ(pluralLabel(ContentKind::characterClass), "Classes");
  // The plural of species is the same word, so a rule that just adds an ending would not do.
  EXPECT_EQ(pluralLabel(ContentKind::species), "Species");
  EXPECT_EQ(label(ItemCategory::wand), "Wand, rod or staff");
  EXPECT_EQ(pluralLabel(ItemCategory::wand), "Wands, rods & staffs");
  // One category from each of the three groups is checked here, not the whole mapping.
  EXPECT_EQ(group(ItemCategory::shield), ItemKindGroup::arms);
  EXPECT_EQ(group(ItemCategory::scroll), ItemKindGroup::magic);
  EXPECT_EQ(group(ItemCategory::tool), ItemKindGroup::everyday);
  EXPECT_EQ(label(ItemKindGroup::magic), "Magic and wonders");
  EXPECT_EQ(label(ConditionRolls::d20), "d20 tests");
  EXPECT_EQ(label(WeaponFilter::finesseOrRanged), "Finesse or Ranged weapons");
  EXPECT_EQ(label(SpellLevels::slotted), "spells of level 1 or higher");
  EXPECT_EQ(label(AbilityMethod::manual), "Rolled or entered");
}

}  // namespace
}  // namespace rules
