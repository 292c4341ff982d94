#pragma once
// Two aids of the builder's ability step: a placement of the standard array (15, 14, 13, 12, 10, 8) for a
// class, and what each ability feeds on the derived sheet.
#include <optional>
#include <utility>
#include <vector>

#include "vtt_rules/ability.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace rules {

// Ability to score, in the order the scores were handed out: the reference classes by their own table, any
// other class by its primary abilities first.
std::vector<std::pair<Ability, int>> suggestedStandardArray(const std::optional<ContentEntry>& entry);
// A reference class that the suggestion arranges by its own table rather than by its primary abilities.
bool hasReferenceArrangement(const ContentEntry& entry);

enum class AbilityUse { armorClass, initiative, hitPoints, weaponAttacks, spellcasting };

std::vector<AbilityUse> abilityUses(const CharacterSheet& sheet, Ability ability);

}  // namespace rules
