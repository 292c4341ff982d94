/*
 * Suggests where a class should put the six standard scores and tells which parts of a derived
 * sheet an ability feeds. For a suggestion, an SRD class with a row in the reference table gets
 * that row; other input falls through to an order built from the class's primary abilities, to
 * which the scores are dealt from the highest down. A missing entry takes the same path with no
 * primary abilities. The ability uses are read from the finished sheet and do not depend on the
 * suggestion.
 */
#include "vtt_rules/sheet/standard_array.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "vtt_rules/class_data.h"

namespace rules {

namespace {

struct ReferenceArray {
  std::string_view key;
  std::array<int, 6> scores;  // STR, DEX, CON, INT, WIS, CHA
};

// Each row is a rearrangement of the standard array, with its scores in the order of
// kAbilityOrder; the two are paired by index, so neither order can change alone.
constexpr std::array<ReferenceArray, 12> kReferenceArrays{{
    {"barbarian", {15, 13, 14, 10, 12, 8}},
    {"bard", {8, 14, 12, 13, 10, 15}},
    {"cleric", {14, 8, 13, 10, 15, 12}},
    {"druid", {8, 12, 14, 13, 15, 10}},
    {"fighter", {15, 14, 13, 8, 10, 12}},
    {"monk", {12, 15, 13, 10, 14, 8}},
    {"paladin", {15, 10, 13, 8, 12, 14}},
    {"ranger", {12, 15, 13, 8, 14, 10}},
    {"rogue", {12, 15, 13, 14, 10, 8}},
    {"sorcerer", {10, 13, 14, 8, 12, 15}},
    {"warlock", {8, 14, 13, 12, 10, 15}},
    {"wizard", {8, 12, 13, 15, 14, 10}},
}};

// Must stay in descending order, because the abilities receive these scores by position.
constexpr std::array<int, 6> kStandardArray{15, 14, 13, 12, 10, 8};
constexpr std::array<Ability, 6> kAbilityOrder{Ability::strength,     Ability::dexterity, Ability::constitution,
                                               Ability::intelligence, Ability::wisdom,    Ability::charisma};
// Where the abilities a class does not lean on go, best first.
constexpr std::array<Ability, 6> kOtherAbilityOrder{Ability::constitution, Ability::dexterity,    Ability::wisdom,
                                                    Ability::charisma,     Ability::intelligence, Ability::strength};

}  // namespace

bool hasReferenceArrangement(const ContentEntry& entry) {
  // The source is checked as well as the key, so a custom class named "Wizard" is not arranged by
  // the reference row.
  return entry.source() == ContentSource::srd &&
         std::any_of(kReferenceArrays.begin(), kReferenceArrays.end(),
                     [&entry](const ReferenceArray& reference) { return reference.key == entry.key(); });
}

std::vector<std::pair<Ability, int>> suggestedStandardArray(const std::optional<ContentEntry>& entry) {
  std::vector<std::pair<Ability, int>> scores;
  if (entry && entry->source() == ContentSource::srd) {
    for (const ReferenceArray& reference : kReferenceArrays) {
      if (reference.key != entry->key()) continue;
      for (std::size_t i = 0; i < kAbilityOrder.size(); ++i) scores.emplace_back(kAbilityOrder[i], reference.scores[i]);
      return scores;
    }
  }
  const auto* data = entry ? entry->parsedAs<ClassData>() : nullptr;
  // No entry, or one without class data, counts as having no primary abilities.
  const std::vector<Ability> primary = data ? data->abilities() : std::vector<Ability>{};
  std::vector<Ability> order;
  // Primary abilities are taken in sheet order, not in the order the class lists them, and repeats
  // drop out: WIS and DEX give DEX 15 and WIS 14.
  for (const Ability ability : kAbilityOrder) {
    if (std::find(primary.begin(), primary.end(), ability) != primary.end()) order.push_back(ability);
  }
  // The list is picked once, before the loop starts, so filling order does not switch it midway.
  // With STR as the primary ability the rest follow as CON 14, DEX 13, WIS 12, CHA 10, INT 8.
  for (const Ability ability : order.empty() ? kAbilityOrder : kOtherAbilityOrder) {
    if (std::find(order.begin(), order.end(), ability) == order.end()) order.push_back(ability);
  }
  // By now order holds each of the six abilities exactly once, which keeps the index inside
  // kStandardArray.
  for (std::size_t i = 0; i < order.size(); ++i) scores.emplace_back(order[i], kStandardArray[i]);
  return scores;
}

std::vector<AbilityUse> abilityUses(const CharacterSheet& sheet, Ability ability) {
  const auto& fields = sheet.fields();
  std::vector<AbilityUse> uses;
  if (fields.armorClassAbilities.contains(ability)) uses.push_back(AbilityUse::armorClass);
  // Initiative and hit points belong to fixed abilities and are reported whatever the sheet
  // contains.
  if (ability == Ability::dexterity) uses.push_back(AbilityUse::initiative);
  if (ability == Ability::constitution) uses.push_back(AbilityUse::hitPoints);
  if (std::any_of(fields.attacks.begin(), fields.attacks.end(), [ability](const SheetAttack& attack) {
        // Unarmed and other kinds of attack do not count as weapon attacks, even when they use
        // this ability.
        return attack.kind == AttackKind::weapon && attack.ability == ability;
      })) {
    uses.push_back(AbilityUse::weaponAttacks);
  }
  if (std::any_of(fields.spellcasting.begin(), fields.spellcasting.end(),
                  [ability](const SheetSpellcasting& caster) { return caster.ability == ability; })) {
    uses.push_back(AbilityUse::spellcasting);
  }
  return uses;
}

}  // namespace rules
