/*
 * Finds what a spell still lacks and decides which of those gaps hold back saving. spellGaps walks
 * the spell's data in the editor's order, hands the roll's other effects to effectGaps, and
 * unfolds the scaling steps with scalingTable to compare the average damage of neighbouring
 * levels. blocksSaving then judges a gap by its step or its exact text, so the message texts are
 * part of the logic. The helpers read loosely typed JSON and hand out pointers into it, so the
 * data must outlive them unchanged.
 */
#include "vtt_rules/spell_gaps.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "vtt_rules/content_light_edit.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_roll.h"

namespace rules {

using base::Json;

namespace {

// Twelve still passes, thirteen does not. The message in effectGaps and its copy in blocksSaving
// spell the number out and must change with it.
constexpr std::size_t kMostOtherEffects = 12;
// Counted in UTF-16 units after trimming; the message texts repeat this number too.
constexpr std::size_t kLongestEffectName = 50;

// The view points into the argument, so a temporary string may be trimmed only within the same
// expression, as blankAt does.
std::string_view trimmedOf(const std::string& text) { return base::trimAsciiSpace(text); }

// A missing key and mere white space are both blank, while a number such as 60 counts as filled.
bool blankAt(const Json& map, std::string_view key) { return trimmedOf(editedValueText(map, key)).empty(); }

// Compares directly because std::isdigit is undefined for negative char values, which bytes of
// non-ASCII text can be.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits from `i`.
std::size_t digitsEnd(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  // Equal to the starting index when no digit stands there, which callers take as "no number
  // here".
  return i;
}

// A run of digits as a number, saturated at the largest 64-bit value.
double digitsValue(std::string_view digits) {
  constexpr std::uint64_t most = std::numeric_limits<std::int64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The limit is tested by division before multiplying, so the product cannot overflow. Once the
    // value is at the limit, it stays there for the remaining digits.
    value = value > (most - digit) / 10 ? most : value * 10 + digit;
  }
  return static_cast<double>(value);
}

// The object parts of a roll, an effect or a step; never adds a list.
std::vector<const Json*> partsOf(const Json& holder) {
  // Elements that are no objects are left out, so a position in the result counts object parts
  // only. The pointers lead into the holder.
  std::vector<const Json*> parts;
  if (const Json* list = editedList(holder, "damage")) {
    for (const Json& part : *list) {
      if (part.is_object()) parts.push_back(&part);
    }
  }
  return parts;
}

bool anyFilledPart(const Json& holder) {
  const auto parts = partsOf(holder);
  return std::any_of(parts.begin(), parts.end(), [](const Json* part) { return !blankAt(*part, "expression"); });
}

bool anyInvalidPart(const Json& holder) {
  const auto parts = partsOf(holder);
  return std::any_of(parts.begin(), parts.end(), [](const Json* part) {
    const std::string expression = editedValueText(*part, "expression");
    // A blank part is not invalid, merely unfilled; anyFilledPart answers for those.
    return !trimmedOf(expression).empty() && !validDice(expression);
  });
}

bool addsModifier(const Json& holder) {
  const auto it = holder.find("addModifier");
  // The type is checked before the value is taken, so "yes" or 1 counts as no modifier.
  return it != holder.end() && it->is_boolean() && it->get<bool>();
}

// Accepts any JSON value as the map, so scaling steps need no check beforehand. A string such as
// "8" gives none.
std::optional<int> wholeNumber(const Json& map, std::string_view key) {
  if (!map.is_object()) return std::nullopt;
  const auto it = map.find(key);
  if (it == map.end() || !it->is_number_integer()) return std::nullopt;
  return base::asTruncatedInt(*it, key);
}

std::vector<const Json*> objectsIn(const Json& list) {
  std::vector<const Json*> objects;
  if (list.is_array()) {
    for (const Json& element : list) {
      if (element.is_object()) objects.push_back(&element);
    }
  }
  return objects;
}

// An unreadable kind is not reported as empty, and neither is a save, which may do without damage.
bool emptyEffect(const Json& effect) {
  const auto kind = tryParseSpellEffectKind(editedText(effect, "kind"));
  if (!kind) return false;
  switch (*kind) {
    case SpellEffectKind::damage:
    case SpellEffectKind::healing:
      return !anyFilledPart(effect);
    case SpellEffectKind::tempHp:
      // The modifier alone is enough for temporary hit points, as it is for a roll of that kind in
      // spellGaps.
      return !anyFilledPart(effect) && !addsModifier(effect);
    case SpellEffectKind::text:
      return blankAt(effect, "text");
    case SpellEffectKind::save:
      return false;
  }
  return false;
}

}  // namespace

// Each pass reads one term and then needs either the end or a sign. "2d6 + 3" becomes "2d6+3": the
// dice end at index 3, the sign is passed, and the constant ends the text.
bool validDice(std::string_view text) {
  const std::string dice = compactDice(text);
  const std::string_view view = dice;
  std::size_t i = 0;
  while (true) {
    const std::size_t count = digitsEnd(view, i);
    // A term must begin with a digit, which rejects the empty text, a leading sign as in "+2d6", a
    // doubled sign and a trailing one as in "2d6+".
    if (count == i) return false;
    if (count < view.size() && view[count] == 'd') {
      const std::size_t faces = digitsEnd(view, count + 1);
      // The limits are on digits, not values: "100d100" and "0d6" pass, "1000d6" does not. Equal
      // ends mean that nothing follows the "d".
      if (count - i > 3 || faces == count + 1 || faces - count - 1 > 3) return false;
      i = faces;
    } else {
      if (count - i > 4) return false;
      i = count;
    }
    if (i == view.size()) return true;
    if (view[i] != '+' && view[i] != '-') return false;
    ++i;
  }
}

// Unlike validDice, this reads whatever terms it can find, so half-typed text still has an
// average. In "x2d6y+-1" the letters and the "+" are skipped, 2d6 gives 7 and "-1" takes one off,
// leaving 6.
double spellDiceAverage(std::string_view text) {
  const std::string dice = compactDice(text);
  const std::string_view view = dice;
  double total = 0;
  std::size_t i = 0;
  while (i < view.size()) {
    std::size_t start = i;
    bool minus = false;
    // A sign belongs to a term only when a digit follows directly; otherwise start stays on the
    // sign and the next check skips it.
    if ((view[i] == '+' || view[i] == '-') && i + 1 < view.size() && isDigit(view[i + 1])) {
      minus = view[i] == '-';
      start = i + 1;
    }
    if (!isDigit(view[start])) {
      ++i;
      continue;
    }
    const std::size_t countEnd = digitsEnd(view, start);
    double term = digitsValue(view.substr(start, countEnd - start));
    i = countEnd;
    // Without faces after the "d" the count stands as a constant, so "2d" gives 2 and the "d" is
    // skipped on the next pass.
    if (i + 1 < view.size() && view[i] == 'd' && isDigit(view[i + 1])) {
      const std::size_t facesEnd = digitsEnd(view, i + 1);
      // One die averages (faces + 1) / 2, so 2d6 is 2 × 3.5 = 7.
      term *= (digitsValue(view.substr(i + 1, facesEnd - i - 1)) + 1) / 2;
      i = facesEnd;
    }
    total += minus ? -term : term;
  }
  return total;
}

std::optional<int> effectDieFaces(std::string_view text) {
  const std::string die = compactDice(text);
  // Three to five characters are "1d" and one to three digits, so the value is at most 999 and
  // fits an int. A die of 0 or 1 faces is returned too; effectGaps turns it down.
  if (die.size() < 3 || die.size() > 5 || die.compare(0, 2, "1d") != 0) return std::nullopt;
  if (digitsEnd(die, 2) != die.size()) return std::nullopt;
  return static_cast<int>(digitsValue(std::string_view(die).substr(2)));
}

std::vector<int> scalingLevels(int spellLevel) {
  if (spellLevel == 0) return {5, 11, 17};
  std::vector<int> levels;
  // A negative level never enters the loop and yields no levels; level 7 yields 8 and 9, level 9
  // none.
  for (int level = std::max(spellLevel, 0) + 1; spellLevel > 0 && level <= 9; ++level) levels.push_back(level);
  return levels;
}

std::vector<ScalingRow> scalingTable(const Json& roll, int spellLevel) {
  // A cantrip's first row is character level 1, any other spell's is its own slot level.
  ScalingRow row{.at = spellLevel == 0 ? 1 : spellLevel, .dice = {}, .targets = wholeNumber(roll, "targets")};
  for (const Json* part : partsOf(roll)) row.dice.push_back(editedValueText(*part, "expression"));
  std::map<int, const Json*> steps;
  if (const Json* list = editedList(roll, "scaling")) {
    for (const Json& step : *list) {
      // A later step with the same "at" replaces an earlier one. Steps at levels outside
      // scalingLevels are stored but never looked up.
      if (const auto at = wholeNumber(step, "at")) steps[*at] = &step;
    }
  }
  std::vector<ScalingRow> rows{row};
  for (const int level : scalingLevels(spellLevel)) {
    // Each row starts as a copy of the one before, so a step stays in force at later levels until
    // another changes it.
    ScalingRow next = rows.back();
    next.at = level;
    if (const auto found = steps.find(level); found != steps.end()) {
      const auto parts = partsOf(*found->second);
      // The roll decides the number of dice texts: surplus parts of a step are ignored, and parts
      // the step lacks keep their earlier dice.
      for (std::size_t j = 0; j < next.dice.size() && j < parts.size(); ++j) {
        next.dice[j] = editedValueText(*parts[j], "expression");
      }
      if (const auto targets = wholeNumber(*found->second, "targets")) next.targets = targets;
    }
    rows.push_back(std::move(next));
  }
  return rows;
}

std::vector<SpellGap> effectGaps(const Json& roll, const Json& effects) {
  std::vector<SpellGap> gaps;
  const auto add = [&gaps](const char* text) { gaps.push_back({SpellStep::effect, text}); };
  const std::vector<const Json*> others = objectsIn(effects);
  const auto anyOther = [&others](const auto& test) { return std::any_of(others.begin(), others.end(), test); };
  if (others.size() > kMostOtherEffects) add("More than 12 other effects");
  // The roll's own save also serves its effects, so an effect without one is a gap only when the
  // roll has none either.
  if (blankAt(roll, "save") && anyOther([](const Json* effect) {
        return editedTextIs(*effect, "kind", "SAVE") && blankAt(*effect, "save");
      })) {
    add("An effect's save needs its ability");
  }
  // Once there are other effects the roll itself counts as the first, and only then needs a name.
  if (!others.empty() && blankAt(roll, "name")) add("The first effect needs a name");
  if (anyOther([](const Json* effect) { return blankAt(*effect, "name"); })) add("An effect needs a name");
  const auto tooLong = [](const Json& holder) {
    return base::utf16Length(trimmedOf(editedValueText(holder, "name"))) > kLongestEffectName;
  };
  if (tooLong(roll) || anyOther([&tooLong](const Json* effect) { return tooLong(*effect); })) {
    add("An effect's name over 50 characters");
  }
  if (anyOther([](const Json* effect) { return emptyEffect(*effect); })) add("An effect with nothing in it");
  // A blank die means that no effect is picked by die, which is fine with or without effects.
  if (!blankAt(roll, "effectDie")) {
    const auto faces = effectDieFaces(editedValueText(roll, "effectDie"));
    if (!faces || *faces < 2) {
      add("The effect die is one die, such as 1d8");
    } else if (others.empty()) {
      add("The effect die needs effects");
    } else if (static_cast<std::size_t>(*faces) > others.size() + 1) {
      // Face 1 is the roll itself, so two other effects allow at most 1d3. Fewer faces than
      // effects is not reported.
      add("More faces on the effect die than effects");
    }
  }
  return gaps;
}

std::vector<SpellGap> spellGaps(std::string_view name, const Json& data) {
  std::vector<SpellGap> gaps;
  const auto add = [&gaps](SpellStep step, std::string text) { gaps.push_back({step, std::move(text)}); };
  if (base::trimAsciiSpace(name).empty()) add(SpellStep::basics, "No name");
  for (const auto& [key, what] : {std::pair{"castingTime", "casting time"}, std::pair{"range", "range"},
                                  std::pair{"duration", "duration"}}) {
    if (blankAt(data, key)) add(SpellStep::casting, std::string("No ") + what);
  }
  if (contentLightProblem(data)) add(SpellStep::casting, "No reach for its light");
  if (blankAt(data, "description")) add(SpellStep::effect, "No description");

  if (const Json* roll = rollOf(data)) {
    // An unreadable kind gives none, which matches no kind test below, yet its parts are still
    // checked for dice and damage types.
    const auto kind = tryParseSpellRollKind(editedText(*roll, "kind"));
    const bool rider = kind == SpellRollKind::rider;
    const bool filled = anyFilledPart(*roll);
    // An empty list for rolls without "effects", so the code below can dereference the pointer;
    // static keeps it alive.
    static const Json noEffects = Json::array();
    const Json* effects = editedList(*roll, "effects");
    if (!effects) effects = &noEffects;
    if (kind == SpellRollKind::damage && !filled) add(SpellStep::effect, "No damage to roll");
    if (kind == SpellRollKind::healing && !filled) add(SpellStep::effect, "No healing to roll");
    if (rider && !filled) add(SpellStep::effect, "A rider needs its extra damage");
    if (rider && blankAt(*roll, "appliesTo")) add(SpellStep::effect, "A rider needs the attacks it adds to");
    if (kind == SpellRollKind::tempHp && !filled && !addsModifier(*roll)) {
      add(SpellStep::effect, "Temporary hit points need dice or the modifier");
    }
    const auto others = objectsIn(*effects);
    // A rider's other effects are ignored here and in the effectGaps call, so leftovers from an
    // earlier kind raise no gap.
    if (anyInvalidPart(*roll) ||
        (!rider && std::any_of(others.begin(), others.end(), [](const Json* effect) { return anyInvalidPart(*effect); }))) {
      add(SpellStep::effect, "Damage that isn't dice");
    }
    if (!rider) {
      for (SpellGap& gap : effectGaps(*roll, *effects)) gaps.push_back(std::move(gap));
    }
    if (kind != SpellRollKind::healing && kind != SpellRollKind::tempHp) {
      const auto parts = partsOf(*roll);
      if (std::any_of(parts.begin(), parts.end(), [](const Json* part) { return editedText(*part, "damageType").empty(); })) {
        add(SpellStep::effect, "Damage with no type");
      }
    }
    // A spell without a whole-number level is treated as a cantrip.
    const int level = wholeNumber(data, "level").value_or(0);
    const auto rows = scalingTable(*roll, level);
    // Targets multiply the damage and a missing count means one. Going from 1d10 at one target
    // (5.5) to 1d6 at two (7) is therefore no loss.
    const auto total = [](const ScalingRow& row) {
      double sum = 0;
      for (const std::string& dice : row.dice) sum += spellDiceAverage(dice);
      return sum * row.targets.value_or(1);
    };
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (total(rows[i]) < total(rows[i - 1])) {
        add(SpellStep::effect, "Less damage at " + std::string(level != 0 ? "slot level " : "character level ") +
                                   std::to_string(rows[i].at) + " than before");
        // Only the first drop is reported, since later rows often carry the same lower dice on.
        break;
      }
    }
  }
  const Json* classes = editedList(data, "classes");
  if (!classes || classes->empty()) add(SpellStep::lists, "On no class's list");
  return gaps;
}

bool blocksSaving(const SpellGap& gap) {
  // Matched character by character: rewording a message where it is added, but not here, would
  // silently let that gap through. A text missing from this list only warns, unless it belongs to
  // the casting step.
  static const std::vector<std::string_view> blocking = {
      "Damage that isn't dice",
      "No damage to roll",
      "No healing to roll",
      "A rider needs its extra damage",
      "Temporary hit points need dice or the modifier",
      "An effect needs a name",
      "An effect's name over 50 characters",
      "An effect with nothing in it",
      "The effect die needs effects",
      "A rider needs the attacks it adds to",
      "More than 12 other effects",
      "An effect's save needs its ability",
      "The effect die is one die, such as 1d8",
  };
  return gap.step == SpellStep::casting || std::find(blocking.begin(), blocking.end(), gap.text) != blocking.end();
}

bool blocksSaving(const std::vector<SpellGap>& gaps) {
  return std::any_of(gaps.begin(), gaps.end(), [](const SpellGap& gap) { return blocksSaving(gap); });
}

}  // namespace rules
