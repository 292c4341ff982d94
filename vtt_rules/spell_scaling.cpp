/*
 * Works on a spell's scaling as a table with one row per level and writes that table back into the
 * roll's JSON. The first row is the base: writeScaling stores it in the roll's own fields and
 * turns later rows into steps where they differ from the row before. eachLevelAdds and
 * cantripSteps fill a table from its first row, using addDice and multiplyDice for arithmetic on
 * dice text, and withDiceCell and withTargetsCell change one cell. The table functions return a
 * new table, while writeScaling changes the JSON it is given.
 */
#include "vtt_rules/spell_scaling.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/ascii_space.h"
#include "base/saturated_int.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_texts.h"

namespace rules {

using base::Json;

namespace {

// One signed piece of a dice text: "2d6+3" splits into count 2 with sides "6" and no sign, then
// "+" with count 3 and no sides. The count carries no sign of its own, and the sides stay text
// because they are compared and printed but not calculated with.
struct DiceTerm {
  std::string sign;
  std::int64_t count = 0;
  std::optional<std::string> sides;
};

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

std::int64_t saturatedProduct(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  if (a == 0 || b == 0) return 0;
  // Dividing first finds the overflow before it happens. The test holds for non-negative values
  // only, as in saturatedSum.
  return a > most / b ? most : a * b;
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  return a > most - b ? most : a + b;
}

// A run of digits saturated at the largest 64-bit value.
std::int64_t countOf(std::string_view digits) {
  return digitsNumber(digits).value_or(std::numeric_limits<std::int64_t>::max());
}

// Every "[+-]?\d+(d\d+)?" of the text in order; characters that start no term are skipped.
std::vector<DiceTerm> diceTerms(std::string_view text) {
  std::vector<DiceTerm> terms;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    std::string sign;
    // A sign belongs to a term only when a digit follows directly; otherwise it is skipped like
    // other characters.
    if ((text[i] == '+' || text[i] == '-') && i + 1 < text.size() && isDigitChar(text[i + 1])) {
      sign = std::string(1, text[i]);
      ++start;
    } else if (!isDigitChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && isDigitChar(text[end])) ++end;
    DiceTerm term{sign, countOf(text.substr(start, end - start)), std::nullopt};
    if (end + 1 < text.size() && text[end] == 'd' && isDigitChar(text[end + 1])) {
      std::size_t facesEnd = end + 1;
      while (facesEnd < text.size() && isDigitChar(text[facesEnd])) ++facesEnd;
      term.sides = std::string(text.substr(end + 1, facesEnd - end - 1));
      end = facesEnd;
    }
    terms.push_back(std::move(term));
    i = end;
  }
  return terms;
}

}  // namespace

bool same(const std::vector<std::string>& a, const std::vector<std::string>& b) { return a == b; }

void writeScaling(Json& roll, const std::vector<ScalingRow>& table) {
  // An empty table has no base row, so the roll is left untouched.
  if (!roll.is_object() || table.empty()) return;
  const ScalingRow& first = table.front();
  if (Json* list = editedList(roll, "damage")) {
    std::size_t i = 0;
    for (Json& part : *list) {
      if (!part.is_object()) continue;
      // Only objects are counted, so a stray item doesn't shift the dice: in ["x", {...}] the
      // object gets dice[0].
      if (i < first.dice.size()) part["expression"] = first.dice[i];
      ++i;
    }
  }
  if (first.targets) {
    roll["targets"] = *first.targets;
  } else {
    roll.erase("targets");
  }
  // These pointers look into the roll, so they are collected after the edits above and last used
  // before "scaling" is written.
  const std::vector<const Json*> parts = partObjects(roll);
  Json steps = Json::array();
  for (std::size_t r = 1; r < table.size(); ++r) {
    const ScalingRow& row = table[r];
    const ScalingRow& before = table[r - 1];
    // A step stays in force until a later one replaces it, so comparing with the row before is
    // enough: 8d6, 9d6, 9d6 stores one step, while 8d6, 9d6, 8d6 stores two.
    const bool diceDiffer = !same(row.dice, before.dice);
    const bool targetsDiffer = row.targets != before.targets;
    if (!diceDiffer && !targetsDiffer) continue;
    Json step = Json::object();
    step["at"] = row.at;
    if (diceDiffer) {
      Json damage = Json::array();
      for (std::size_t j = 0; j < parts.size(); ++j) {
        Json part = Json::object();
        part["expression"] = j < row.dice.size() ? row.dice[j] : std::string();
        const std::string type = editedText(*parts[j], "damageType");
        // damageAt replaces a whole part, its type included, so the type is repeated in the step.
        // Without it the damage would lose its type from that level on.
        if (!type.empty()) part["damageType"] = type;
        damage.push_back(std::move(part));
      }
      step["damage"] = std::move(damage);
    }
    if (targetsDiffer && row.targets) step["targets"] = *row.targets;
    steps.push_back(std::move(step));
  }
  if (steps.empty()) {
    // Removing the key clears steps left from an earlier table.
    roll.erase("scaling");
  } else {
    roll["scaling"] = std::move(steps);
  }
}

std::vector<ScalingRow> eachLevelAdds(const std::vector<ScalingRow>& table, std::string_view addedDice,
                                      int addedTargets) {
  if (table.empty()) return table;
  const ScalingRow& first = table.front();
  const bool growDice = !base::isAsciiBlank(addedDice);
  std::vector<ScalingRow> result{first};
  for (std::size_t k = 1; k < table.size(); ++k) {
    // Rows start from the first one and not from the row before, so earlier edits in later rows
    // are replaced and only their levels survive.
    ScalingRow row = first;
    row.at = table[k].at;
    // Only the first part grows. With 8d6 and "1d6" added, row 1 becomes 9d6 and row 2 becomes
    // 10d6.
    if (growDice && !row.dice.empty()) row.dice[0] = addDice(first.dice[0], addedDice, static_cast<int>(k));
    if (first.targets && addedTargets != 0) {
      // The sum is worked out in 64 bits, so it can't overflow before it is cut to the range of an
      // int.
      row.targets = base::saturatedInt(std::int64_t{*first.targets} + std::int64_t{addedTargets} * static_cast<std::int64_t>(k));
    }
    result.push_back(std::move(row));
  }
  return result;
}

std::vector<ScalingRow> cantripSteps(const std::vector<ScalingRow>& table) {
  if (table.empty()) return table;
  const ScalingRow& first = table.front();
  std::vector<ScalingRow> result{first};
  for (std::size_t k = 1; k < table.size(); ++k) {
    ScalingRow row = first;
    row.at = table[k].at;
    // Row 1 doubles the base, row 2 triples it and row 3 makes it fourfold: 1d10 becomes 2d10,
    // 3d10 and 4d10.
    const int factor = static_cast<int>(k) + 1;
    if (k <= 3) {
      // A roll that has targets grows in targets and keeps its dice. Multiplying both would make
      // the total grow twice over.
      if (first.targets) {
        row.targets = base::saturatedInt(std::int64_t{*first.targets} * factor);
      } else {
        for (std::string& dice : row.dice) dice = multiplyDice(dice, factor);
      }
    }
    result.push_back(std::move(row));
  }
  return result;
}

std::string addDice(std::string_view dice, std::string_view added, int times) {
  // With nothing to add, the text comes back exactly as given, not even compacted.
  if (times < 1) return std::string(dice);
  std::vector<DiceTerm> terms = diceTerms(compactDice(dice));
  for (const DiceTerm& extra : diceTerms(compactDice(added))) {
    const bool minus = extra.sign == "-";
    const std::int64_t grown = saturatedProduct(times, extra.count);
    auto match = std::find_if(terms.begin(), terms.end(), [&extra, minus](const DiceTerm& term) {
      // Terms merge when sides and direction agree, with no sign counting as plus. Adding "1d6+1"
      // twice to "2d6+3" gives "4d6+5", but adding "1" to "1d6-1" keeps both numbers: "1d6-1+1".
      return term.sides == extra.sides && (term.sign == "-") == minus;
    });
    if (match != terms.end()) {
      match->count = saturatedSum(match->count, grown);
    } else {
      // The new term joins the list being searched, so a later extra of the same sides and
      // direction merges into it.
      terms.push_back({minus ? "-" : "+", grown, extra.sides});
    }
  }
  std::string text;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    // A leading plus is dropped but a leading minus is kept, and an unsigned term further on gets
    // a plus to keep it apart.
    if (i > 0 || terms[i].sign == "-") text += terms[i].sign.empty() ? "+" : terms[i].sign;
    text += std::to_string(terms[i].count);
    if (terms[i].sides) text += "d" + *terms[i].sides;
  }
  return text;
}

std::string multiplyDice(std::string_view dice, int factor) {
  const std::string text = compactDice(dice);
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isDigitChar(text[i])) {
      result += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isDigitChar(text[end])) ++end;
    if (end + 1 < text.size() && text[end] == 'd' && isDigitChar(text[end + 1])) {
      // Only the number of dice is multiplied, so "1d8+3" times 2 is "2d8+3".
      result += std::to_string(saturatedProduct(countOf(std::string_view(text).substr(i, end - i)), factor));
      result += 'd';
      // The sides are copied here so that the outer loop doesn't take them for a new number.
      for (++end; end < text.size() && isDigitChar(text[end]); ++end) result += text[end];
    } else {
      result.append(text, i, end - i);
    }
    i = end;
  }
  return result;
}

std::vector<ScalingRow> withDiceCell(std::vector<ScalingRow> table, std::size_t row, std::size_t part,
                                     std::string_view typed) {
  // A row or part outside the table changes nothing.
  if (row < table.size() && part < table[row].dice.size()) table[row].dice[part] = compactDice(typed);
  return table;
}

std::vector<ScalingRow> withTargetsCell(std::vector<ScalingRow> table, std::size_t row, std::string_view typed) {
  // Text that digitsNumber can't read leaves the old number in the cell.
  const auto number = digitsNumber(base::trimAsciiSpace(typed));
  if (row < table.size() && number) table[row].targets = base::saturatedInt(*number);
  return table;
}

}  // namespace rules
