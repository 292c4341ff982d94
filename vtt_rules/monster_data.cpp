/*
 * Turns the JSON of a monster entry into a MonsterData and works out what a stat block shows from
 * it. Reading goes field by field through shared helpers, which supply a fallback for a missing
 * value or throw on a malformed one, so a caller gets a complete object or an exception. The
 * methods then derive from the stored fields: modifiers and saves from the keyed pairs,
 * proficiency from the rating text, display lines from the stored order. The static functions need
 * no monster and also serve code that has just a size or a rating.
 */
#include "vtt_rules/monster_data.h"

#include <charconv>
#include <cmath>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/monster_numbers.h"

namespace rules {

using base::Json;

namespace {

// A linear scan that keeps absence apart from a stored 0, so modifier() and save() can each choose
// their own fallback.
template <class Key>
std::optional<int> findKeyed(const KeyedNumbers<Key>& numbers, Key key) {
  for (const auto& [name, value] : numbers) {
    if (name == key) return value;
  }
  return std::nullopt;
}

// A null or a bare string in the list fails the whole read instead of being skipped.
std::vector<StatBlockEntry> readStatBlockEntries(const Json& data, std::string_view key) {
  return base::readList(data, key, [](const Json& element, std::string_view what) {
    return StatBlockEntry::fromJson(base::requireObject(element, what));
  });
}

struct ExperienceRow {
  std::string_view rating;
  int experience;
};

// The ratings are looked up as exact text. The array has a fixed length, so a new row needs a new
// count: too many rows do not compile, too few leave rows with an empty rating.
constexpr std::array<ExperienceRow, 34> kExperienceByRating{{
    {"0", 10},     {"1/8", 25},   {"1/4", 50},    {"1/2", 100},   {"1", 200},     {"2", 450},     {"3", 700},
    {"4", 1100},   {"5", 1800},   {"6", 2300},    {"7", 2900},    {"8", 3900},    {"9", 5000},    {"10", 5900},
    {"11", 7200},  {"12", 8400},  {"13", 10000},  {"14", 11500},  {"15", 13000},  {"16", 15000},  {"17", 18000},
    {"18", 20000}, {"19", 22000}, {"20", 25000},  {"21", 33000},  {"22", 41000},  {"23", 50000},  {"24", 62000},
    {"25", 75000}, {"26", 90000}, {"27", 105000}, {"28", 120000}, {"29", 135000}, {"30", 155000},
}};

}  // namespace

MonsterData MonsterData::fromJson(const Json& data) {
  base::requireObject(data, "Monster data");
  MonsterData monster;
  monster._sizes = base::Shared(readWordList(data, "sizes", sizeFromJson));
  monster._type = readText(data, "type");
  monster._alignment = readText(data, "alignment");
  monster._armorClass = readTruncatedInt(data, "armorClass");
  monster._hitPoints = readTruncatedInt(data, "hitPoints", 1);
  monster._hitDice = readText(data, "hitDice");
  monster._initiative = readTruncatedInt(data, "initiative");
  monster._speeds = base::Shared(readKeyedNumbers(data, "speeds", tryParseMovement));
  monster._hover = readFlag(data, "hover");
  monster._abilities = base::Shared(readKeyedNumbers(data, "abilities", tryParseAbility));
  monster._savingThrows = base::Shared(readKeyedNumbers(data, "savingThrows", tryParseAbility));
  monster._skills = base::Shared(readKeyedNumbers(data, "skills", tryParseSkill));
  monster._vulnerabilities = readText(data, "vulnerabilities");
  monster._resistances = readText(data, "resistances");
  monster._immunities = readText(data, "immunities");
  monster._conditionImmunities = readText(data, "conditionImmunities");
  monster._senses = base::Shared(readKeyedNumbers(data, "senses", tryParseSenseKind));
  monster._passivePerception = readTruncatedInt(data, "passivePerception", 10);
  monster._languages = readText(data, "languages");
  monster._challengeRating = readText(data, "challengeRating", "0");
  monster._experience = readTruncatedInt(data, "experience");
  // The enumerator doubles as the index into _entries, so MonsterSection, kMonsterSections and the
  // array length must change together.
  for (const auto& words : kMonsterSections) {
    monster._entries[static_cast<std::size_t>(words.section)] = base::Shared(readStatBlockEntries(data, words.key));
  }
  monster._npc = readFlag(data, "npc");
  monster._imageId = base::readOptionalString(data, "imageId");
  monster._notes = readText(data, "notes");
  return monster;
}

// A reference is returned, so the empty list has to outlive the call.
const std::vector<Feature>& MonsterData::features() const {
  static const std::vector<Feature> none;
  return none;
}

// Each Section holds a span into this monster's list, not a copy, and must not outlive that list.
std::vector<MonsterData::Section> MonsterData::sections() const {
  std::vector<Section> out;
  for (const auto& words : kMonsterSections) {
    const auto& list = entries(words.section);
    if (!list.empty()) out.push_back({words.section, words.title, list});
  }
  return out;
}

int MonsterData::proficiencyBonus() const { return proficiencyBonusFor(_challengeRating); }

int MonsterData::modifier(Ability ability) const {
  return abilityModifier(findKeyed(*_abilities, ability).value_or(10));
}

// The optional is tested, not the number, so a stored bonus of 0 still wins over the modifier.
int MonsterData::save(Ability ability) const {
  if (const auto stored = findKeyed(*_savingThrows, ability)) return *stored;
  return modifier(ability);
}

std::string MonsterData::sensesText() const {
  std::string text;
  // Each sense brings its own "; " because Passive Perception follows in every case.
  for (const auto& [sense, feet] : *_senses) {
    text += std::string(label(sense)) + " " + std::to_string(feet) + " ft.; ";
  }
  return text + "Passive Perception " + std::to_string(_passivePerception);
}

std::string MonsterData::speedText() const {
  std::string text;
  for (const auto& [movement, feet] : *_speeds) {
    if (!text.empty()) text += ", ";
    const std::string distance = std::to_string(feet) + " ft.";
    if (movement == Movement::walk) {
      // Walking is written without its name: {"FLY": 60, "WALK": 30} gives "Fly 60 ft., 30 ft.".
      text += distance;
    } else if (movement == Movement::fly && _hover) {
      text += "Fly " + distance + " (hover)";
    } else {
      text += std::string(label(movement)) + " " + distance;
    }
  }
  return text;
}

std::string MonsterData::description() const {
  std::string sizes;
  for (const Size size : *_sizes) {
    if (!sizes.empty()) sizes += " or ";
    sizes += enumLabel(jsonText(size));
  }
  std::string text = sizes + " " + _type;
  if (!_alignment.empty()) text += ", " + _alignment;
  return text;
}

double MonsterData::cellsFor(Size size) {
  switch (size) {
    case Size::tiny:
      return 0.5;
    case Size::small:
    case Size::medium:
      return 1;
    case Size::large:
      return 2;
    case Size::huge:
      return 3;
    case Size::gargantuan:
      return 4;
  }
  // Reached for a value outside the enumerators; such a creature takes one cell.
  return 1;
}

double MonsterData::challengeValue(std::string_view text) {
  if (text == "1/8") return 0.125;
  if (text == "1/4") return 0.25;
  if (text == "1/2") return 0.5;
  text = base::trimAsciiSpace(text);
  // std::from_chars does not accept a leading plus, so one is dropped. "+-5" and "++5" keep theirs
  // and fail to parse.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "1/3" stops at the slash and gives 0. "NaN" parses and
  // is caught by isfinite, while "1e400" is reported as out of range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

int MonsterData::experienceFor(std::string_view text) {
  for (const auto& row : kExperienceByRating) {
    if (row.rating == text) return row.experience;
  }
  return 0;
}

}  // namespace rules
