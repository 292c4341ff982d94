/*
 * Turns one stored effect object into the matching typed record, or into none when it does not
 * read. tryParse checks the "type" against its list, then readConditionEffect picks the fields for
 * that type and builds the record. The helpers report a bad field by throwing, and tryParse is the
 * one place that catches, so they must run under it. Amounts are checked as text and kept as text.
 * The file also decides whether a roll mode covers a given d20 test.
 */
#include "vtt_rules/condition_effect.h"

#include <algorithm>
#include <string_view>

#include "base/errors.h"
#include "base/json_read.h"

namespace rules {

using base::Json;

namespace {

// No amount is longer; spaces aside, the longest one has 36 characters. Checked before any scan.
constexpr std::size_t kMaxAmountText = 1000;

bool isAmountDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the number of digits from `pos` on, 0 when there is none or `pos` is at the end.
std::size_t amountDigitRun(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && isAmountDigit(text[end])) ++end;
  return end - pos;
}

// A term at `pos`: dice of 1 to 100 dice (no leading zero) and 1 to 1000 sides, or a number of one to four
// digits. Moves past it.
bool readAmountTerm(std::string_view text, std::size_t& pos) {
  const std::string_view first = text.substr(pos, amountDigitRun(text, pos));
  if (first.empty()) return false;
  pos += first.size();
  // With no 'd' after it the run is a plain number, and leading zeros are fine: "0000" passes,
  // "12345" does not.
  if (pos >= text.size() || text[pos] != 'd') return first.size() <= 4;
  // The ranges are checked by length and first digit, with no conversion that could overflow: two
  // digits reach 99, so "100" is named on its own, as "1000" is for the sides.
  const bool count = first[0] != '0' && (first.size() <= 2 || first == "100");
  ++pos;
  const std::string_view sides = text.substr(pos, amountDigitRun(text, pos));
  pos += sides.size();
  return count && !sides.empty() && sides[0] != '0' && (sides.size() <= 3 || sides == "1000");
}

// The stored form of a dice-or-number text: spaces removed, an optional sign and one to four terms joined by
// signs. Anything else is a FormatError naming the text as written.
std::string diceOrNumber(const std::string& written) {
  const auto fail = [&written]() { throw base::FormatError("Not dice or a number: " + written); };
  // The size counts spaces too, so a short amount padded past the limit also fails.
  if (written.size() > kMaxAmountText) fail();
  std::string text;
  std::copy_if(written.begin(), written.end(), std::back_inserter(text), [](char c) { return c != ' '; });
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  for (int terms = 0;; ++terms) {
    // The count is checked before a fifth term is read, so "1+2+3+4+5" fails here. So does "1d4+",
    // because a sign must be followed by a term.
    if (terms == 4 || !readAmountTerm(text, pos)) fail();
    if (pos == text.size()) break;
    if (text[pos] != '+' && text[pos] != '-') fail();
    ++pos;
  }
  return text;
}

// Reads a required word; unlike in the list reader below, an unknown word fails the whole effect.
template <class E>
E requireConditionWord(const Json& object, std::string_view key) {
  const std::string word = base::readString(object, key);
  if (const auto value = findWord<E>(word)) return *value;
  throw base::FormatError("\"" + std::string(key) + "\" names no value: " + word);
}

// A list of stored words: absent or null is empty, a non-list fails, and elements that name no value (or
// are no strings) are skipped.
template <class E>
std::vector<E> readConditionWords(const Json& object, std::string_view key) {
  std::vector<E> out;
  const Json* list = base::readOptionalArray(object, key);
  if (!list) return out;
  for (const Json& element : *list) {
    if (!element.is_string()) continue;
    if (const auto value = findWord<E>(element.get_ref<const std::string&>())) out.push_back(*value);
  }
  return out;
}

// True only for the JSON value true.
bool readExactlyTrue(const Json& object, std::string_view key) {
  // The string "true" and the number 1 count as false, and so does an absent key; none of them
  // fails the effect.
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

int readRequiredTruncatedInt(const Json& object, std::string_view key) {
  return base::asTruncatedInt(base::readField(object, key), "\"" + std::string(key) + "\"");
}

// Expects `type` to be one of the names in tryParse's list, since whatever matches no branch is
// read as damageBonus.
ConditionEffect readConditionEffect(const Json& json, std::string_view type) {
  if (type == "rollMode") {
    const RollEdge mode = requireConditionWord<RollEdge>(json, "mode");
    auto rolls = readConditionWords<ConditionRolls>(json, "rolls");
    return ConditionRollMode(mode, std::move(rolls), readConditionWords<Ability>(json, "abilities"));
  }
  if (type == "failSaves") return ConditionFailSaves(readConditionWords<Ability>(json, "abilities"));
  if (type == "d20Penalty") {
    const int amount = readRequiredTruncatedInt(json, "amount");
    const bool perLevel = readExactlyTrue(json, "perLevel");
    return ConditionD20Penalty(amount, perLevel, readConditionWords<ConditionRolls>(json, "rolls"));
  }
  if (type == "speed") {
    const auto set = base::readOptionalTruncatedInt(json, "set");
    const auto reduce = base::readOptionalTruncatedInt(json, "reduce");
    return ConditionSpeed(set, reduce, readExactlyTrue(json, "perLevel"), readExactlyTrue(json, "halve"));
  }
  if (type == "attacksAgainst") {
    const RollEdge mode = requireConditionWord<RollEdge>(json, "mode");
    return ConditionAttacksAgainst(mode, base::readOptionalTruncatedInt(json, "within"));
  }
  if (type == "criticalWithin") return ConditionCriticalWithin(readRequiredTruncatedInt(json, "feet"));
  if (type == "reminder") return ConditionReminder(base::readString(json, "text"));
  if (type == "includes") return ConditionIncludes(base::readString(json, "condition"));
  if (type == "d20Bonus") {
    std::string amount = diceOrNumber(base::readString(json, "amount"));
    return ConditionD20Bonus(std::move(amount), readConditionWords<ConditionRolls>(json, "rolls"));
  }
  // damageBonus: the caller has matched every other type.
  std::string amount = diceOrNumber(base::readString(json, "amount"));
  const DamageType damageType = requireConditionWord<DamageType>(json, "damageType");
  const auto attacks = json.find("attacks");
  // An absent "attacks", another word such as "ALL" or a value that is no string leaves the bonus
  // on all attacks.
  const bool weaponOnly = attacks != json.end() && attacks->is_string() && *attacks == "WEAPON";
  return ConditionDamageBonus(std::move(amount), damageType, weaponOnly);
}

}  // namespace

bool ConditionRollMode::appliesTo(D20Test test, std::optional<Ability> ability) const {
  if (!isIn(test, *_rolls)) return false;
  // Attack rolls skip the ability filter, so a mode limited to strength still covers every attack
  // its rolls name.
  if (_abilities->empty() || test == D20Test::attack) return true;
  // With a filter set, a check or save whose ability is not given does not match.
  return ability && std::find(_abilities->begin(), _abilities->end(), *ability) != _abilities->end();
}

std::optional<ConditionEffect> ConditionEffect::tryParse(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto type = json.find("type");
  if (type == json.end() || !type->is_string()) return std::nullopt;
  // Keep this list in step with the branches of readConditionEffect: a name added only here would
  // be read as damageBonus, and one added only there would never be reached.
  constexpr std::array<std::string_view, 10> known{"rollMode",       "failSaves",      "d20Penalty", "speed",
                                                   "attacksAgainst", "criticalWithin", "reminder",   "includes",
                                                   "d20Bonus",       "damageBonus"};
  const std::string& name = type->get_ref<const std::string&>();
  if (std::find(known.begin(), known.end(), name) == known.end()) return std::nullopt;
  // Both kinds of read failure become none, so the caller loses this one effect and can go on with
  // the rest.
  try {
    return readConditionEffect(json, name);
  } catch (const base::FormatError&) {
    return std::nullopt;
  } catch (const base::TypeError&) {
    return std::nullopt;
  }
}

}  // namespace rules
