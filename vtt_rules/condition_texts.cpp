/*
 * Puts condition effects into English in three forms: a full sentence for one effect, a short
 * summary of one condition, and a list of notes for all conditions in force. The sentence comes
 * from visiting the effect with EffectSentence, and the notes reuse it for everything but
 * penalties. A sentence knows no level and says "per level", while the summary and the notes have
 * the applied condition at hand and show the multiplied amount. The functions keep no state, and
 * their wording is compared literally in tests, so a changed word in a helper shows up in several
 * texts.
 */
#include "vtt_rules/condition_texts.h"

#include <algorithm>
#include <cstdint>

#include "base/saturated_int.h"

namespace rules {

namespace {

// Goes in front of d20 penalties, which are subtracted from the roll; bonus amounts get their sign
// from signedAmount instead.
constexpr std::string_view kTextMinus = "\u2212";

// "a", "a and b", "a, b and c".
std::string joinedForReading(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // " and " goes before the last item only, with no comma in front of it. One item stands alone,
    // and an empty list gives empty text.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string joinedWith(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  return text;
}

// "heat-stroke" as "Heat stroke".
std::string nameOfKey(std::string_view key) {
  std::string name(key);
  std::replace(name.begin(), name.end(), '-', ' ');
  // Compares plain ASCII ranges, so the result does not depend on the locale and a first byte
  // outside a to z stays as it is. The empty check must come before name[0] is read.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

bool holdsRoll(const std::vector<ConditionRolls>& rolls, ConditionRolls kind) {
  return std::find(rolls.begin(), rolls.end(), kind) != rolls.end();
}

// For the wording, an empty list reads the same as one that names d20: every kind of test.
bool coversAll(const std::vector<ConditionRolls>& rolls) {
  return rolls.empty() || holdsRoll(rolls, ConditionRolls::d20);
}

std::vector<std::string> abilityLabels(const std::vector<Ability>& abilities) {
  std::vector<std::string> labels;
  for (const Ability ability : abilities) labels.emplace_back(label(ability));
  return labels;
}

// The stored codes, such as "STR, DEX", for the short summary; the sentences use the full labels.
std::string abilityCodes(const std::vector<Ability>& abilities) {
  std::vector<std::string> codes;
  for (const Ability ability : abilities) codes.emplace_back(jsonText(ability));
  return joinedWith(codes, ", ");
}

// "attack rolls and saving throws", "attack rolls, and Wisdom ability checks and saving throws".
std::string rollsPhrase(const std::vector<ConditionRolls>& rolls, const std::vector<Ability>& abilities = {}) {
  const bool all = coversAll(rolls);
  if (abilities.empty()) {
    if (all) return std::string(label(ConditionRolls::d20));
    std::vector<std::string> kinds;
    // Walks the kinds in a fixed order, not in that of the list, so SAVE, ATTACK, CHECK reads
    // "attack rolls, ability checks and saving throws" and a repeated kind is named once.
    for (const auto kind : {ConditionRolls::attack, ConditionRolls::check, ConditionRolls::save}) {
      if (holdsRoll(rolls, kind)) kinds.emplace_back(label(kind));
    }
    return joinedForReading(kinds);
  }
  // Abilities narrow checks and saves but not attacks, so attacks are kept out of the phrase that
  // carries the ability names. D20 with Wisdom therefore reads "attack rolls, and Wisdom ability
  // checks and saving throws".
  const bool attacks = all || holdsRoll(rolls, ConditionRolls::attack);
  std::vector<std::string> kinds;
  for (const auto kind : {ConditionRolls::check, ConditionRolls::save}) {
    if (all || holdsRoll(rolls, kind)) kinds.emplace_back(label(kind));
  }
  // With attacks alone there is nothing for the abilities to narrow, so they are left out: ATTACK
  // with Wisdom is just "attack rolls".
  const std::string text =
      kinds.empty() ? std::string() : joinedForReading(abilityLabels(abilities)) + " " + joinedForReading(kinds);
  if (!attacks) return text;
  return text.empty() ? std::string(label(ConditionRolls::attack)) : "attack rolls, and " + text;
}

// "d20", "attacks, STR, DEX checks, STR, DEX saves".
std::string shortRolls(const std::vector<ConditionRolls>& rolls, const std::vector<Ability>& abilities = {}) {
  const bool all = coversAll(rolls);
  // "d20" is short for every test without limits. Once abilities are given, the kinds have to be
  // spelled out, since only checks and saves carry the codes.
  if (all && abilities.empty()) return "d20";
  const std::string prefix = abilities.empty() ? std::string() : abilityCodes(abilities) + " ";
  std::vector<std::string> parts;
  if (all || holdsRoll(rolls, ConditionRolls::attack)) parts.emplace_back("attacks");
  if (all || holdsRoll(rolls, ConditionRolls::check)) parts.push_back(prefix + "checks");
  if (all || holdsRoll(rolls, ConditionRolls::save)) parts.push_back(prefix + "saves");
  return joinedWith(parts, ", ");
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The amount of a penalty on this condition, per-level ones multiplied by its level, held within `int`.
std::string penaltyAmount(const ConditionD20Penalty& penalty, const AppliedCondition& applied) {
  // Widened before multiplying, because the product of two ints may not fit in an int; the result
  // is capped afterwards. 2 per level at level 3 gives 6, and without a level the multiplier is 1,
  // so it stays 2.
  const std::int64_t amount = static_cast<std::int64_t>(penalty.amount()) * applied.multiplier(penalty.perLevel());
  return std::to_string(base::saturatedInt(amount));
}

// A visitor with one overload per kind of effect that has its own wording. It only refers to the
// names, so the map has to live until the visit is over.
struct EffectSentence {
  const ConditionNames& names;

  std::string operator()(const ConditionRollMode& effect) const {
    return std::string(label(effect.mode())) + " on " + rollsPhrase(effect.rolls(), effect.abilities());
  }
  std::string operator()(const ConditionFailSaves& effect) const {
    return "Fails " + joinedForReading(abilityLabels(effect.abilities())) + " saving throws";
  }
  std::string operator()(const ConditionD20Penalty& effect) const {
    return std::string(kTextMinus) + std::to_string(effect.amount()) + " to " + rollsPhrase(effect.rolls()) +
           (effect.perLevel() ? " per level" : "");
  }
  std::string operator()(const ConditionSpeed& effect) const {
    // Only the first part found is worded, in the order set speed, reduction, halving; an effect
    // with both a set speed and a reduction mentions the set speed alone.
    if (effect.set())
      return *effect.set() == 0 ? "Speed becomes 0" : "Speed becomes " + std::to_string(*effect.set()) + " feet";
    if (effect.reduce()) {
      return "Speed lowered by " + std::to_string(*effect.reduce()) + " feet" + (effect.perLevel() ? " per level" : "");
    }
    return "Speed halved";
  }
  std::string operator()(const ConditionDamageBonus& effect) const {
    return signedAmount(effect.amount()) + " " + lowerCase(label(effect.damageType())) + " damage on " +
           (effect.weaponOnly() ? "weapon hits" : "every hit");
  }
  std::string operator()(const ConditionD20Bonus& effect) const {
    return signedAmount(effect.amount()) + " to " + rollsPhrase(effect.rolls());
  }
  std::string operator()(const ConditionIncludes& effect) const {
    // A key without a display name, or an empty map as in the notes, falls back to the key turned
    // into words.
    const auto found = names.find(effect.condition());
    return "Includes " + (found != names.end() ? found->second : nameOfKey(effect.condition()));
  }
  // Takes the kinds without an overload above, as an exact non-template match is preferred. The
  // result is dereferenced unchecked, so every kind that ends up here must have a branch in
  // reminderText; a new kind of effect needs one or the other.
  template <class Reminder>
  std::string operator()(const Reminder& effect) const {
    return *reminderText(effect);
  }
};

}  // namespace

std::string describeConditionEffect(const ConditionEffect& effect, const ConditionNames& conditionNames) {
  return effect.visit(EffectSentence{conditionNames});
}

std::optional<std::string> reminderText(const ConditionEffect& effect) {
  if (const auto* against = effect.as<ConditionAttacksAgainst>()) {
    std::string text = "Attacks against it have " + std::string(label(against->mode()));
    // The distance is optional; without it the sentence covers attacks from anywhere.
    if (against->within()) text += " from within " + std::to_string(*against->within()) + " feet";
    return text;
  }
  if (const auto* critical = effect.as<ConditionCriticalWithin>()) {
    return "Hits from within " + std::to_string(critical->feet()) + " feet are critical hits";
  }
  if (const auto* reminder = effect.as<ConditionReminder>()) return reminder->text();
  return std::nullopt;
}

std::string conditionRollSummary(const AppliedCondition& applied) {
  std::vector<std::string> pieces;
  // Pieces follow the order of the effects. Speed, includes and reminders add none, so a condition
  // made up of those alone gives an empty string.
  for (const ConditionEffect& effect : applied.data().effects()) {
    if (const auto* damage = effect.as<ConditionDamageBonus>()) {
      pieces.push_back(signedAmount(damage->amount()) + " " + std::string(valueName(damage->damageType())));
    } else if (const auto* bonus = effect.as<ConditionD20Bonus>()) {
      pieces.push_back(signedAmount(bonus->amount()) + " " + shortRolls(bonus->rolls()));
    } else if (const auto* penalty = effect.as<ConditionD20Penalty>()) {
      // The level is applied here: 2 per level at level 3 shows as "−6 d20".
      pieces.push_back(std::string(kTextMinus) + penaltyAmount(*penalty, applied) + " " + shortRolls(penalty->rolls()));
    } else if (const auto* fails = effect.as<ConditionFailSaves>()) {
      pieces.push_back("fails " + abilityCodes(fails->abilities()) + " saves");
    } else if (const auto* mode = effect.as<ConditionRollMode>()) {
      pieces.push_back((mode->mode() == RollEdge::advantage ? "Adv. " : "Disadv. ") +
                       shortRolls(mode->rolls(), mode->abilities()));
    }
  }
  return joinedWith(pieces, "; ");
}

std::vector<std::string> conditionRollNotes(const std::vector<AppliedCondition>& applied) {
  std::vector<std::string> notes;
  // Searches the list itself instead of a set, which keeps the notes in order of first appearance.
  // The label is part of the text compared, so the same effect from two conditions still gives two
  // notes.
  const auto add = [&notes](std::string note) {
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
  };
  for (const AppliedCondition& condition : applied) {
    // Hides the free function label() inside this loop, so enum labels have to come from the
    // helpers called here.
    const std::string label = condition.label();
    for (const ConditionEffect& effect : condition.data().effects()) {
      // Penalties do not go through the sentence, which would say "per level"; the note shows what
      // is really subtracted, as in "−6 to d20 tests: Exhaustion 3".
      if (const auto* penalty = effect.as<ConditionD20Penalty>()) {
        add(std::string(kTextMinus) + penaltyAmount(*penalty, condition) + " to " + rollsPhrase(penalty->rolls()) +
            ": " + label);
      } else if (effect.as<ConditionRollMode>() || effect.as<ConditionFailSaves>() || effect.as<ConditionD20Bonus>() ||
                 effect.as<ConditionDamageBonus>()) {
        // No names are passed, since they matter only to includes, which never get here.
        add(describeConditionEffect(effect) + ": " + label);
      }
    }
  }
  return notes;
}

}  // namespace rules
