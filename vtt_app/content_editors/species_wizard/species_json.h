#pragma once
// The species editor's operations on a species's data map, all on the live map and its nested lists: the
// traits, the lineage trait taken out and put back, the lineages of that trait, a new lineage trait and
// lineage, the sizes, the speed as typed, and what the species still lacks.
//
// The lineage trait is the first trait whose "choice" is set, whatever its key or name; the editor holds it
// apart while the page is open and puts it back before every other trait with a choice, so splitting again
// finds the same trait.
//
//   std::optional<LineageSplit> split = splitLineage(data);   // "traits" no longer holds it
//   putBackLineage(data, split->trait, split->position);
//
// Data edited as JSON may hold any shape: a "traits" that is no list, a "choice" that is no object or
// "options" that are no list read as absent, stay as they came, and nothing here throws on them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/enum_words.h"

namespace app::content_editors {

// The species editor's steps, in rail order.
enum class SpeciesStep { basics, traits, lineages, review };

inline constexpr rules::EnumWords<SpeciesStep, 4> kSpeciesStepWords{{
    {SpeciesStep::basics, "basics", "", "Basics"},
    {SpeciesStep::traits, "traits", "", "Traits"},
    {SpeciesStep::lineages, "lineages", "", "Lineages"},
    {SpeciesStep::review, "review", "", "Review"},
}};
static_assert(rules::inDeclarationOrder(kSpeciesStepWords));
constexpr const auto& wordsOf(SpeciesStep) { return kSpeciesStepWords; }

// Something the species still lacks, and the step that fixes it.
struct SpeciesGap {
  SpeciesStep step = SpeciesStep::basics;
  std::string text;
  friend bool operator==(const SpeciesGap&, const SpeciesGap&) = default;
};

struct LineageSplit {
  std::size_t position = 0;
  base::Json trait;
};

// The live list under "traits", stored first as an empty list when absent; null when it holds another type.
base::Json* traits(base::Json& data);
// Takes the lineage trait out of "traits"; none (and no change) when no trait has a choice.
std::optional<LineageSplit> splitLineage(base::Json& data);
// Inserts `trait` at `position` (the end when none, clamped), or earlier, before the first trait that still
// has a choice. A "traits" of another type takes nothing.
void putBackLineage(base::Json& data, base::Json trait, std::optional<std::size_t> position);
// The trait's lineages (its choice's "options"); null when it has none.
base::Json* lineageOptions(base::Json& trait);
const base::Json* lineageOptions(const base::Json& trait);
// "<trimmed name> Lineage", or "Lineage" for a blank name.
std::string lineageTraitName(std::string_view speciesName);
// A lineage trait at level 1 choosing one of no lineages yet, keyed "lineage" until it is saved.
base::Json newLineageTrait(std::string_view speciesName);
// An empty lineage keyed "option" until it is saved.
base::Json newLineage();

// The sizes listed under "sizes", in the stored order; values that name no size are skipped.
std::vector<rules::Size> sizesOf(const base::Json& data);
// Adds or removes `size` and writes "sizes" in the order tiny to gargantuan, once each.
void setSize(base::Json& data, rules::Size size, bool on);
// The speed field's text as feet: digits, blanks around them allowed, within a whole number's range.
std::optional<int> typedSpeed(std::string_view text);

// What the species lacks, in the order of its steps. `lineageTrait` is given only while lineages are on,
// and is then not in the data's "traits". None of it blocks saving.
std::vector<SpeciesGap> speciesGaps(std::string_view name, const base::Json& data, const base::Json* lineageTrait);

}  // namespace app::content_editors
