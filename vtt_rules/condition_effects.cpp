/*
 * Works out what a creature's conditions do together. The conditions are first matched with their
 * content and reduced to one applied entry per key, then the conditions they include are added.
 * The queries for rolls, speed, damage and reminders each walk that applied list and its effects
 * anew, and name the conditions behind a result by their labels. The applied list must be in place
 * before the roll notes and the automatically failed saves are derived from it.
 */
#include "vtt_rules/condition_effects.h"

#include <algorithm>
#include <cstdint>

#include "base/saturated_int.h"
#include "vtt_rules/condition_texts.h"

namespace rules {

namespace {

// The typographic minus for shown text; stored amounts use the ASCII hyphen.
constexpr std::string_view kConditionMinus = "\u2212";

// Keeps the order of first appearance, so a condition with two matching effects is named once.
void addOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// For penalties and bonuses an empty list means every d20 test, whereas
// ConditionRollMode::appliesTo takes an empty list as no test.
bool coversOrAll(D20Test test, const std::vector<ConditionRolls>& rolls) { return rolls.empty() || isIn(test, rolls); }

std::string joinedSources(const std::vector<std::string>& sources) {
  std::string text;
  for (const auto& source : sources) text += (text.empty() ? "" : ", ") + source;
  return text;
}

}  // namespace

// The level shows only when the condition's data has levels and one is set, as in "Exhaustion 3".
std::string AppliedCondition::label() const {
  return _data.levels() && _level ? _name + " " + std::to_string(*_level) : _name;
}

// Advantage and disadvantage cancel whatever their numbers: two sources against one still give
// none, as does having no source at all.
std::optional<RollEdge> ConditionRoll::edge() const {
  if (_advantageSources.empty() == _disadvantageSources.empty()) return std::nullopt;
  return _advantageSources.empty() ? RollEdge::disadvantage : RollEdge::advantage;
}

// Returns a copy with the further sources at the end, `first` for advantage and `second` for
// disadvantage; this roll stays as it was, and repeated names are not filtered out.
ConditionRoll ConditionRoll::withEdges(
    const std::pair<std::vector<std::string>, std::vector<std::string>>& edges) const {
  if (edges.first.empty() && edges.second.empty()) return *this;
  ConditionRoll roll = *this;
  roll._advantageSources.insert(roll._advantageSources.end(), edges.first.begin(), edges.first.end());
  roll._disadvantageSources.insert(roll._disadvantageSources.end(), edges.second.begin(), edges.second.end());
  return roll;
}

// With a penalty of 4 from "Exhaustion 2" this gives the minus sign, then "4: Exhaustion 2".
std::optional<std::string> ConditionRoll::penaltyText() const {
  if (_penalty == 0) return std::nullopt;
  return std::string(kConditionMinus) + std::to_string(_penalty) + ": " + joinedSources(_penaltySources);
}

std::vector<std::string> ConditionRoll::bonusTexts() const {
  std::vector<std::string> texts;
  for (const auto& bonus : _bonuses) texts.push_back(signedAmount(bonus.amount) + ": " + bonus.from);
  return texts;
}

// Puts the penalty first and then each bonus, joined by "; "; none when there is neither, so the
// caller never gets an empty note.
std::optional<std::string> ConditionRoll::titleNote() const {
  std::vector<std::string> pieces;
  if (auto penalty = penaltyText()) pieces.push_back(std::move(*penalty));
  for (auto& text : bonusTexts()) pieces.push_back(std::move(text));
  if (pieces.empty()) return std::nullopt;
  std::string note;
  for (const auto& piece : pieces) note += (note.empty() ? "" : "; ") + piece;
  return note;
}

ConditionEffects ConditionEffects::of(std::span<const CreatureCondition> conditions,
                                      std::span<const ContentEntry> entries) {
  ConditionLibrary library;
  for (const ContentEntry& entry : entries) {
    const auto* data = entry.parsedAs<ConditionData>();
    if (!data) continue;
    // When two entries share a key, the later one in `entries` replaces the earlier.
    library.insert_or_assign(entry.key(), ConditionSource{*data, entry.name()});
  }
  return ofData(conditions, library);
}

ConditionEffects ConditionEffects::ofData(std::span<const CreatureCondition> conditions,
                                          const ConditionLibrary& library) {
  // One level per key, in order of first appearance; a later one wins when it is higher (none counting as 0)
  // or when none was kept.
  std::vector<CreatureCondition> kept;
  for (const CreatureCondition& condition : conditions) {
    // Conditions without content are dropped here, which is why the lookup further down can use
    // its result without checking for end().
    if (!library.contains(condition.key)) continue;
    const auto same = std::find_if(kept.begin(), kept.end(),
                                   [&condition](const CreatureCondition& k) { return k.key == condition.key; });
    // For one key, the levels none, 2 and 1 in turn leave 2: none is replaced, and 1 is not
    // higher.
    if (same == kept.end()) {
      kept.push_back(condition);
    } else if (!same->level || condition.level.value_or(0) > *same->level) {
      same->level = condition.level;
    }
  }

  std::vector<AppliedCondition> applied;
  for (const CreatureCondition& condition : kept) {
    const ConditionSource& source = library.find(condition.key)->second;
    // A condition with levels counts as level 1 when none was given; one without levels loses any
    // level it came with.
    const std::optional<int> level =
        source.data.levels() ? std::optional<int>(condition.level.value_or(1)) : std::nullopt;
    applied.emplace_back(condition.key, source.name, source.data, level, std::nullopt);
  }
  const auto isApplied = [&applied](const std::string& key) {
    return std::any_of(applied.begin(), applied.end(), [&key](const AppliedCondition& a) { return a.key() == key; });
  };
  // Includes, breadth first: transitive, each condition once, and a direct one never becomes included.
  for (std::size_t next = 0; next < applied.size(); ++next) {
    // The loop goes by index because emplace_back below may move the elements, and it reads the
    // size anew on each pass, so added conditions are searched for includes as well.
    const std::string includer = applied[next].label();
    const std::vector<ConditionEffect> effects = applied[next].data().effects();  // a copy: `applied` grows
    for (const ConditionEffect& effect : effects) {
      const auto* includes = effect.as<ConditionIncludes>();
      if (!includes) continue;
      const auto found = library.find(includes->condition());
      // Skipping what is already applied also ends circles: when two conditions include each
      // other, each appears once.
      if (found == library.end() || isApplied(includes->condition())) continue;
      // An included condition starts at level 1, whatever the level of the one that brings it.
      const std::optional<int> level = found->second.data.levels() ? std::optional<int>(1) : std::nullopt;
      applied.emplace_back(includes->condition(), found->second.name, found->second.data, level, includer);
    }
  }

  ConditionEffects result;
  result._applied = base::Shared(std::move(applied));
  result._rollNotes = base::Shared(conditionRollNotes(*result._applied));
  // Runs after _applied is set, because roll() reads it.
  for (const auto& word : kAbilityWords) {
    if (!result.roll(D20Test::save, word.value).failSaveSources().empty()) result._autoFailSaves.insert(word.value);
  }
  return result;
}

const ConditionEffects& ConditionEffects::none() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const ConditionEffects empty;
  return empty;
}

ConditionRoll ConditionEffects::roll(D20Test test, std::optional<Ability> ability) const {
  std::vector<std::string> advantage, disadvantage, penaltySources, failSources;
  std::vector<ConditionBonus> bonuses;
  int penalty = 0;
  for (const AppliedCondition& condition : *_applied) {
    const std::string label = condition.label();
    for (const ConditionEffect& effect : condition.data().effects()) {
      if (const auto* mode = effect.as<ConditionRollMode>()) {
        if (mode->appliesTo(test, ability)) {
          addOnce(mode->mode() == RollEdge::advantage ? advantage : disadvantage, label);
        }
      } else if (const auto* d20Penalty = effect.as<ConditionD20Penalty>()) {
        if (!coversOrAll(test, d20Penalty->rolls())) continue;
        addOnce(penaltySources, label);
        // Amounts add up across conditions: 2 per level at level 3 adds 6. The sum is formed in 64
        // bits and then held within int, so huge stored amounts cannot wrap around.
        penalty = base::saturatedInt(static_cast<std::int64_t>(penalty) +
                                     base::saturatedInt(static_cast<std::int64_t>(d20Penalty->amount()) *
                                                        condition.multiplier(d20Penalty->perLevel())));
      } else if (const auto* fails = effect.as<ConditionFailSaves>()) {
        // Without an ability no failing save is reported, since the effect is tied to abilities.
        if (test == D20Test::save && ability &&
            std::find(fails->abilities().begin(), fails->abilities().end(), *ability) != fails->abilities().end()) {
          addOnce(failSources, label);
        }
      } else if (const auto* bonus = effect.as<ConditionD20Bonus>()) {
        // Bonuses are not merged: each matching effect adds its own entry, even from the same
        // condition.
        if (coversOrAll(test, bonus->rolls())) bonuses.push_back({bonus->amount(), label});
      }
    }
  }
  return ConditionRoll(std::move(advantage), std::move(disadvantage), penalty, std::move(penaltySources),
                       std::move(failSources), std::move(bonuses));
}

ConditionSpeedResult ConditionEffects::speed(int speed) const {
  std::vector<std::string> sources;
  std::optional<int> lowestSet;
  std::int64_t reduction = 0;
  bool halve = false;
  for (const AppliedCondition& condition : *_applied) {
    for (const ConditionEffect& effect : condition.data().effects()) {
      const auto* change = effect.as<ConditionSpeed>();
      if (!change) continue;
      // Each effect counts through its strongest field only: one with both "reduce" and "halve"
      // reduces and does not halve.
      if (change->set()) {
        lowestSet = std::min(lowestSet.value_or(*change->set()), *change->set());
      } else if (change->reduce()) {
        reduction = base::saturatedInt(reduction + static_cast<std::int64_t>(*change->reduce()) *
                                                       condition.multiplier(change->perLevel()));
      } else if (change->halve()) {
        halve = true;
      } else {
        continue;
      }
      addOnce(sources, condition.label());
    }
  }
  // With no speed effect the given speed goes back untouched, without the floor of 0 below.
  if (sources.empty()) return {{}, speed};
  // The lowest set speed overrides every reduction and halving. Otherwise the reduction comes off
  // first and the rest is halved once, however many effects halve: 30 less 5 gives 25, then 12.
  std::int64_t result = lowestSet ? *lowestSet : static_cast<std::int64_t>(speed) - reduction;
  if (!lowestSet && halve) result /= 2;
  return {std::move(sources), base::saturatedInt(std::max<std::int64_t>(result, 0))};
}

std::vector<AttackExtra> ConditionEffects::damageBonuses(bool weapon) const {
  std::vector<AttackExtra> extras;
  for (const AppliedCondition& condition : *_applied) {
    for (const ConditionEffect& effect : condition.data().effects()) {
      const auto* bonus = effect.as<ConditionDamageBonus>();
      if (!bonus || (bonus->weaponOnly() && !weapon)) continue;
      std::string_view amount = bonus->amount();
      // Drops a leading plus, so "+2" is passed on as "2"; a leading minus stays part of the
      // amount.
      if (amount.starts_with('+')) amount.remove_prefix(1);
      const std::string label = condition.label();
      extras.emplace_back(label, label, "While " + label, 0, 0, std::nullopt,
                          std::vector<DamagePart>{DamagePart(std::string(amount), bonus->damageType())},
                          std::vector<DamageType>{});
    }
  }
  return extras;
}

std::vector<ConditionReminderText> ConditionEffects::reminders() const {
  std::vector<ConditionReminderText> out;
  for (const AppliedCondition& condition : *_applied) {
    for (const ConditionEffect& effect : condition.data().effects()) {
      auto text = reminderText(effect);
      if (!text) continue;
      // Compares the text alone, so the same reminder from two conditions appears once, under the
      // first of them.
      const bool seen = std::any_of(out.begin(), out.end(), [&text](const auto& r) { return r.text == *text; });
      if (!seen) out.push_back({condition, std::move(*text)});
    }
  }
  return out;
}

// Only the leading sign changes: "2" becomes "+2", and "1d4-1" becomes "+1d4-1" with its inner
// hyphen kept.
std::string signedAmount(std::string_view amount) {
  if (amount.starts_with('-')) return std::string(kConditionMinus) + std::string(amount.substr(1));
  if (amount.starts_with('+')) return std::string(amount);
  return "+" + std::string(amount);
}

}  // namespace rules
