#pragma once
// The background editor's operations on a background's data map: a new background, its abilities and
// skills read and toggled (every list rebuilt in the fixed order), the Origin feat it grants and the
// option fixed for every character, the grant's label, and what the background still lacks. Plain
// functions over the caller's live map; none keeps state or copies.
//
//   base::Json data = newBackgroundData();
//   toggleAbility(data, rules::Ability::wisdom);   // "abilityScores": ["WIS"]
//   grantFeat(data, "alert");                       // "feat": {"key": "alert"}
//
// Data edited as JSON may hold any shape: "abilityScores" or "skills" that are not lists read as empty and
// "feat" that is not an object reads as no grant; the next toggle, grant or option fix replaces them.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/skill.h"

namespace rules {
class ContentLibrary;
}

namespace app::content_editors {

// The background editor's steps, in rail order; a step's name goes into view keys, its label into the rail.
enum class BackgroundStep { basics, abilities, feat, proficiencies, equipment, review };

inline constexpr rules::EnumWords<BackgroundStep, 6> kBackgroundStepWords{{
    {BackgroundStep::basics, "basics", "", "Basics"},
    {BackgroundStep::abilities, "abilities", "", "Abilities"},
    {BackgroundStep::feat, "feat", "", "Feat"},
    {BackgroundStep::proficiencies, "proficiencies", "", "Proficiencies"},
    {BackgroundStep::equipment, "equipment", "", "Equipment"},
    {BackgroundStep::review, "review", "", "Review"},
}};
static_assert(rules::inDeclarationOrder(kBackgroundStepWords));
constexpr const auto& wordsOf(BackgroundStep) { return kBackgroundStepWords; }

// Something a background still lacks, the step that mends it, and whether it holds saving back.
struct BackgroundGap {
  BackgroundStep step = BackgroundStep::basics;
  std::string text;
  bool blocks = false;
  friend bool operator==(const BackgroundGap&, const BackgroundGap&) = default;
};

// "description", "abilityScores", "feat" (an empty key), "skills", "tools", "equipment" and the packages A
// (no gold) and B (50 gold), in that order.
base::Json newBackgroundData();

std::vector<rules::Ability> abilitiesOf(const base::Json& data);
std::vector<rules::Skill> skillsOf(const base::Json& data);
// False, changing nothing, when the ability is missing and three are chosen already.
bool toggleAbility(base::Json& data, rules::Ability ability);
void toggleSkill(base::Json& data, rules::Skill skill);

// The granted feat's key; none when nothing (or an empty key) is granted.
std::optional<std::string> grantedKey(const base::Json& data);
// The option fixed for every character; an empty text counts as fixed.
std::optional<std::string> fixedOption(const base::Json& data);
// Grants the feat; another key than the granted one drops the fixed option.
void grantFeat(base::Json& data, const std::string& key);
// Fixes the feat's option, or with none leaves it to the player; the granted key stays.
void fixOption(base::Json& data, const std::optional<std::string>& choice);

// The granted feat's name (its key when the library lacks it) and the fixed option's name in parentheses;
// none when nothing is granted.
std::optional<std::string> grantLabel(const base::Json& data, const rules::ContentLibrary& library);
// What the background lacks, in step order: a name, three abilities, a feat (or one the library has), two
// skills. `name` is the editor's name field.
std::vector<BackgroundGap> backgroundGaps(const std::string& name, const base::Json& data,
                                          const rules::ContentLibrary& library);

}  // namespace app::content_editors
