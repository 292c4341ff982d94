#pragma once
// The full character sheet from what a player chose, against the content library as the character's owner
// sees it. Pure: nothing is changed or kept, and the same inputs always give the same sheet. The build is
// walked twice: amounts in features may depend on ability scores, which depend on the increases the walk
// itself collects, so the second pass evaluates them with the first pass's final scores (and leaves out the
// feats the first pass settled elsewhere).
//
//   const CharacterSheet sheet = deriveSheet(build, library.forOwner(ownerId), {.states = {"rage"}});
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vtt_rules/class_data.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"

namespace rules {

struct DeriveOptions {
  // Keys of the character's active states.
  std::set<std::string> states{};
  // The monster entry of the wild-shape form in effect.
  std::optional<ContentEntry> form{};
};

CharacterSheet deriveSheet(const CharacterBuild& build, const ContentLibrary& library,
                           const DeriveOptions& options = {});

// A class's primary abilities as its multiclassing requirement words: "Strength or Dexterity", "Strength and
// Charisma" when all are needed.
std::string multiclassAbilities(const ClassData& data);

// The resource key of an item's charges, under which its spent uses are stored: "item:<itemId>".
std::string itemChargesKey(std::string_view itemId);

}  // namespace rules
