#pragma once
// The builder's side of starting equipment: the packages a class or background offers a build, what picking
// a package or the item of a line does to its carried items and gold, whether picked-up armor is worn at
// once, and the one-line summary of a package.
//
//   const CharacterBuild next = chooseStartingPackage(build, library, StartingSource::characterClass, "B");
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/starting_package.h"

namespace rules {

// "equipment/class" or "equipment/background": the choice key of a source's package.
std::string startingPackageDecision(StartingSource source);
// The background's packages, or the first class's.
std::vector<StartingPackage> startingPackagesFor(const CharacterBuild& build, const ContentLibrary& library,
                                                 StartingSource source);
// Picks a package (none clears the pick): its line picks go, and the source's items and gold are replaced by
// the new package's.
CharacterBuild chooseStartingPackage(const CharacterBuild& build, const ContentLibrary& library, StartingSource source,
                                     const std::optional<std::string>& label);
// Picks the item of line `index` of the chosen package, in the place of the item picked there before.
CharacterBuild chooseStartingItem(const CharacterBuild& build, const ContentLibrary& library, StartingSource source,
                                  std::size_t index, const std::string& itemKey);
// Armor is worn on pickup unless body armor (or, for a shield, a shield) already is.
bool wearsOnPickup(const CharacterBuild& build, const ContentLibrary& library, const ContentEntry& entry);
bool isWornArmor(const ContentLibrary& library, const CarriedItem& carried);
bool isWornShield(const ContentLibrary& library, const CarriedItem& carried);
// "Longsword, One of 3, Explorer's Pack ×2, 10 GP"; "Nothing" for an empty package.
std::string startingPackageSummary(const StartingPackage& package, const ContentLibrary& library);

}  // namespace rules
