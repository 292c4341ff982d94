#pragma once
// The subclass editor's operations on a subclass's data map and its class's typed data: what the subclass
// still lacks (its gaps), the levels at which the class's subclasses usually gain features, the class's
// counters a subclass may count by, and the new data the editor writes (its prepared working copy, the
// feature of "Add subclass spells"). Plain functions; none keeps state or changes what it reads.
//
//   const rules::ContentEntry* parent = library.ofKindById(rules::ContentKind::characterClass, *parentId);
//   for (const SubclassGap& gap : subclassGaps(name, parentId, data, parent)) ...
//
// Data from the service or edited as JSON may hold any shape: "features", "levels" or "table" of another
// type read as absent, numbers are read as 64-bit (none past the range) and nothing here throws on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/table_column.h"

namespace rules {
class ClassData;
}

namespace app::content_editors {

// The subclass editor's steps, in rail order; a step's name goes into view keys, its label into the rail.
enum class SubclassStep { basics, spellcasting, features, review };

inline constexpr rules::EnumWords<SubclassStep, 4> kSubclassStepWords{{
    {SubclassStep::basics, "basics", "", "Basics"},
    {SubclassStep::spellcasting, "spellcasting", "", "Spellcasting"},
    {SubclassStep::features, "features", "", "Features"},
    {SubclassStep::review, "review", "", "Review"},
}};
static_assert(rules::inDeclarationOrder(kSubclassStepWords));
constexpr const auto& wordsOf(SubclassStep) { return kSubclassStepWords; }

// Something a subclass still lacks, and the step that fixes it.
struct SubclassGap {
  SubclassStep step = SubclassStep::basics;
  std::string text;
  friend bool operator==(const SubclassGap&, const SubclassGap&) = default;
};

// The class's typed data; null without an entry, or when the entry is no class.
const rules::ClassData* classDataOf(const rules::ContentEntry* classEntry);

// What the subclass lacks, in step order. `classEntry` is the library's entry of the parent class, null when
// `parentId` is unset or the library does not know it; an unknown id still counts as a class being set.
std::vector<SubclassGap> subclassGaps(std::string_view name, const std::optional<std::string>& parentId,
                                      const base::Json& data, const rules::ContentEntry* classEntry);

// The levels to mark on the features timeline, in the order first added: the class's subclass level, then
// each level from it on at which one of `others` (the class's other subclasses) gains a feature.
std::vector<int> subclassLevels(const rules::ClassData& classData, const std::vector<const rules::ContentEntry*>& others);

// The class's table columns that are counters (no column the class editor writes itself), in table order.
std::vector<rules::TableColumn> classCounters(const rules::ClassData& classData);

// A feature's first level: its first "levels" value, 1 when it has none; none when that is no whole number
// within 64 bits.
std::optional<std::int64_t> firstFeatureLevel(const base::Json& feature);

// The working copy: `data` itself, with an empty "table" and "features" list where either is missing (one of
// another type stays as it came, so nothing the author wrote is lost).
base::Json preparedSubclassData(const base::Json& data);

// The feature of "Add subclass spells": "<name> Spells" ("Subclass Spells" for an empty name) at `level`,
// with one "spells" effect.
base::Json subclassSpellsFeature(std::string_view subclassName, int level);

}  // namespace app::content_editors
