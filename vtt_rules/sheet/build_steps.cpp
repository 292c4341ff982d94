/*
 * Works out which steps the builder shows for a character and what is still left to choose.
 * buildGaps reads the build, the sheet and the library side by side and lists the gaps in a fixed
 * order. Open decisions pass through raisesBuildGap and are sent to a step by buildStepOf, while
 * spell shortages are counted per caster by spellsToPick. Nothing is kept between calls, so the
 * sheet passed in has to belong to the same build.
 */
#include "vtt_rules/sheet/build_steps.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/ascii_space.h"
#include "vtt_rules/sheet/ability_checks.h"
#include "vtt_rules/species_data.h"

namespace rules {

namespace {

// Nothing left that could be picked: no option repeats and every one is taken.
bool everyOptionPicked(const Decision& decision) {
  // With an empty option list both tests hold, so a decision that offers nothing counts as used
  // up.
  return std::none_of(decision.options.begin(), decision.options.end(),
                      [](const DecisionOption& option) { return option.repeatable; }) &&
         std::all_of(decision.options.begin(), decision.options.end(),
                     [&](const DecisionOption& option) { return decision.takes(option.key) > 0; });
}

bool raisesBuildGap(const Decision& decision) {
  // The count is tested for zero or less first, because a negative one cast to size_t would turn
  // huge and make the decision look unfinished.
  if (decision.count <= 0 || decision.picks.size() >= static_cast<std::size_t>(decision.count)) return false;
  if (everyOptionPicked(decision) || decision.kind == DecisionKind::text) return false;
  // Open language and equipment choices raise no gap, and neither do the free-text ones above.
  return decision.topic != DecisionTopic::languages && decision.topic != DecisionTopic::equipment;
}

std::optional<SpellsToPick> spellsLeftToPick(const CharacterSheet& sheet, const SheetSpellcasting& caster,
                                             const std::string& sourceId) {
  SpellsToPick pick{.caster = caster.name,
                    .cantripsAllowed = caster.cantripsKnown.value_or(0),
                    .spellsAllowed = caster.preparedCount.value_or(0)};
  for (const SheetSpell& spell : sheet.fields().spells) {
    // Granted spells don't use up the allowance, and spells from another source belong to another
    // caster's count.
    if (spell.granted || !spell.known || spell.classId != sourceId) continue;
    if (spell.isCantrip()) {
      ++pick.cantripsPicked;
    } else if (spell.prepared) {
      ++pick.spellsPicked;
    }
  }
  // Too many of one kind doesn't make up for too few of the other: 3 of 2 cantrips with 3 of 4
  // spells still returns a pick.
  if (pick.cantripsPicked >= pick.cantripsAllowed && pick.spellsPicked >= pick.spellsAllowed) return std::nullopt;
  return pick;
}

}  // namespace

BuildStep buildStepOf(DecisionTopic topic) {
  switch (topic) {
    case DecisionTopic::classOptions:
      return BuildStep::characterClass;
    case DecisionTopic::species:
      return BuildStep::species;
    case DecisionTopic::abilities:
      return BuildStep::abilities;
    case DecisionTopic::feats:
      return BuildStep::feats;
    case DecisionTopic::skills:
      return BuildStep::skills;
    case DecisionTopic::languages:
      return BuildStep::about;
    case DecisionTopic::equipment:
    case DecisionTopic::items:
      return BuildStep::equipment;
  }
  return BuildStep::characterClass;
}

std::string BuildGap::text() const { return std::string(rules::label(step)) + ": " + label; }

// Names only the kinds that are short: with 3 of 3 cantrips and 2 of 4 spells, the text is "Spells
// 2 of 4", then the caster.
std::string SpellsToPick::text() const {
  std::string parts;
  if (cantripsPicked < cantripsAllowed) {
    parts = "Cantrips " + std::to_string(cantripsPicked) + " of " + std::to_string(cantripsAllowed);
  }
  if (spellsPicked < spellsAllowed) {
    if (!parts.empty()) parts += ", ";
    parts += "Spells " + std::to_string(spellsPicked) + " of " + std::to_string(spellsAllowed);
  }
  return parts + " · " + caster;
}

std::vector<BuildStep> buildSteps(const CharacterBuild& build, const CharacterSheet& sheet) {
  const auto& decisions = sheet.fields().decisions;
  const bool feats = std::any_of(decisions.begin(), decisions.end(),
                                 [](const Decision& decision) { return decision.topic == DecisionTopic::feats; });
  // Spells still stored in the build keep the step even when the sheet has no spellcasting.
  const bool spells = !sheet.fields().spellcasting.empty() || !build.spells().empty();
  std::vector<BuildStep> steps;
  for (const auto& word : kBuildStepWords) {
    if ((word.value == BuildStep::feats && !feats) || (word.value == BuildStep::spells && !spells)) continue;
    steps.push_back(word.value);
  }
  return steps;
}

int missingHitPointRolls(const CharacterBuild& build, const ContentLibrary& library) {
  int missing = 0;
  for (std::size_t position = 0; position < build.classes().size(); ++position) {
    const ClassLevel& entry = build.classes()[position];
    const ContentEntry* found = library.byId(entry.classId());
    if (found == nullptr || found->kind() != ContentKind::characterClass) continue;
    // The first level of the first class takes no roll: level 3 there needs 2 rolls, and level 2
    // in a second class needs 2 as well.
    const int rolled = position == 0 ? entry.level() - 1 : entry.level();
    const auto stored = static_cast<int>(entry.hitPointRolls().size());
    // Surplus rolls of one class don't offset another's shortage.
    if (stored < rolled) missing += rolled - stored;
  }
  return missing;
}

std::vector<BuildGap> buildGaps(const CharacterBuild& build, const CharacterSheet& sheet, const ContentLibrary& library,
                                const std::string& name) {
  // The library's table rules win, then the build's house rules, then the defaults.
  const TableRules rules = library.tableRules().value_or(build.tableRules().value_or(TableRules()));
  std::vector<BuildGap> gaps;
  if (build.classes().empty()) gaps.push_back({BuildStep::characterClass, "Class"});
  if (rules.hitPoints() == HitPointRule::playerChoice && build.hitPoints() == HitPointMethod::rolled &&
      missingHitPointRolls(build, library) > 0) {
    gaps.push_back({BuildStep::characterClass, "Hit point rolls"});
  }
  // A size is asked for only when the chosen species is on the sheet and offers two or more.
  if (!build.speciesId()) {
    gaps.push_back({BuildStep::species, "Species"});
  } else if (const SpeciesData* species =
                 sheet.fields().species ? sheet.fields().species->parsedAs<SpeciesData>() : nullptr;
             species != nullptr && species->sizes().size() >= 2 && !build.size()) {
    gaps.push_back({BuildStep::species, "Size"});
  }
  if (!build.backgroundId()) gaps.push_back({BuildStep::background, "Background"});
  // However many problems the scores have, they make a single gap.
  if (!abilityScoreProblems(build, rules, library.campaignId()).empty()) {
    gaps.push_back({BuildStep::abilities, std::string(label(build.abilityMethod())) + " scores"});
  }
  for (const Decision& decision : sheet.fields().decisions) {
    if (!raisesBuildGap(decision)) continue;
    gaps.push_back({buildStepOf(decision.topic), decision.name + " · " + decision.source, decision.key});
  }
  for (const SpellsToPick& pick : spellsToPick(sheet)) gaps.push_back({BuildStep::spells, pick.text()});
  if (base::isAsciiBlank(name)) gaps.push_back({BuildStep::about, "Name"});
  return gaps;
}

std::vector<SpellsToPick> spellsToPick(const CharacterSheet& sheet) {
  std::vector<SpellsToPick> picks;
  std::set<std::string> seen;
  for (const SheetSpellcasting& caster : sheet.fields().spellcasting) {
    // Spells are matched by source id, so an entry without one can't be counted. Entries that
    // share an id are counted once, with the first one's allowances.
    if (!caster.sourceId || !seen.insert(*caster.sourceId).second) continue;
    if (auto pick = spellsLeftToPick(sheet, caster, *caster.sourceId)) picks.push_back(std::move(*pick));
  }
  return picks;
}

}  // namespace rules
