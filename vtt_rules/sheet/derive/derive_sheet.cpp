/*
 * Derives a sheet by walking the build twice and words two small texts the sheet needs. Both walks
 * start from the same build, library and states, and the first one's scores and feat picks feed
 * the second.
 */
#include "vtt_rules/sheet/derive/derive_sheet.h"

#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/derive/walk.h"

namespace rules {

CharacterSheet deriveSheet(const CharacterBuild& build, const ContentLibrary& library, const DeriveOptions& options) {
  AbilityScores base;
  for (const auto& [ability, score] : build.scores()) base = base.with(ability, score);
  detail::Walk first(build, library, base, options.states, {});
  first.run();
  // Only this walk gets the wild-shape form, since only its sheet is returned.
  detail::Walk second(build, library, first.finalScores(), options.states, first.results().featPicks, options.form);
  second.run();
  return second.sheet();
}

std::string multiclassAbilities(const ClassData& data) {
  std::string text;
  for (const Ability ability : data.abilities()) {
    if (!text.empty()) text += data.all() ? " and " : " or ";
    text += label(ability);
  }
  return text;
}

std::string itemChargesKey(std::string_view itemId) { return "item:" + std::string(itemId); }

}  // namespace rules
