/*
 * Defines the damage types and one table that ties each to its texts. Reading goes through
 * requireWord with the enum as its template argument.
 */
#pragma once
// The thirteen damage types, stored as the name in upper case ("FIRE") and labelled "Fire".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class DamageType {
  acid,
  bludgeoning,
  cold,
  fire,
  force,
  lightning,
  necrotic,
  piercing,
  poison,
  psychic,
  radiant,
  slashing,
  thunder
};

// A new damage type needs an enumerator, a row at the same position and a higher count here.
inline constexpr EnumWords<DamageType, 13> kDamageTypeWords{{
    {DamageType::acid, "acid", "ACID", "Acid"},
    {DamageType::bludgeoning, "bludgeoning", "BLUDGEONING", "Bludgeoning"},
    {DamageType::cold, "cold", "COLD", "Cold"},
    {DamageType::fire, "fire", "FIRE", "Fire"},
    {DamageType::force, "force", "FORCE", "Force"},
    {DamageType::lightning, "lightning", "LIGHTNING", "Lightning"},
    {DamageType::necrotic, "necrotic", "NECROTIC", "Necrotic"},
    {DamageType::piercing, "piercing", "PIERCING", "Piercing"},
    {DamageType::poison, "poison", "POISON", "Poison"},
    {DamageType::psychic, "psychic", "PSYCHIC", "Psychic"},
    {DamageType::radiant, "radiant", "RADIANT", "Radiant"},
    {DamageType::slashing, "slashing", "SLASHING", "Slashing"},
    {DamageType::thunder, "thunder", "THUNDER", "Thunder"},
}};
// Stops the build when the rows fail the order check, so a misplaced row cannot go unnoticed.
static_assert(inDeclarationOrder(kDamageTypeWords));
// The parameter has no name because only its type matters: overload resolution picks the table
// that belongs to the enum.
constexpr const auto& wordsOf(DamageType) { return kDamageTypeWords; }

// Strict: a FormatError "Unknown damage type: <text>".
inline DamageType damageTypeFromJson(std::string_view text) { return requireWord<DamageType>(text, "damage type"); }

}  // namespace rules
