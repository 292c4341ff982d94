/*
 * Reads and rewrites the class table, spellcasting block and proficiency lists of a class held as
 * JSON. Readers turn table columns into lists of twenty texts and give none for a missing column;
 * writers set or remove whole columns by name. The derived columns depend on the progression
 * stored in the data: it picks a caster level for each class level, the slots follow from that,
 * and the table is sorted last. Apart from one constant list built on first use, no state is kept,
 * so results depend on the arguments alone.
 */
#include "vtt_app/content_editors/class_wizard/class_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/ascii_space.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/sheet/sheet_spellcasting.h"

namespace app::content_editors {

using base::Json;
using rules::CasterProgression;

namespace {

constexpr int kLevels = rules::kClassTableLevels;
// Slot columns up to this spell level are cleared before new ones are written, whatever the
// progression.
constexpr int kHighestSlotColumn = 9;

std::string slotColumnName(int spellLevel) { return "Level " + std::to_string(spellLevel) + " Slots"; }

LevelTexts levelTexts(const std::array<int, kLevels>& numbers) {
  LevelTexts texts;
  texts.reserve(kLevels);
  for (int number : numbers) texts.push_back(std::to_string(number));
  return texts;
}

// The whole of a text as a 64-bit whole number; none for anything else, an overflow included.
std::optional<std::int64_t> wholeNumberOf(std::string_view text) {
  text = base::trimAsciiSpace(text);
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number);
  // Checking that parsing stopped at the end refuses trailing text: "2 spells" yields 2 but stops
  // at the space. A leading plus sign is refused too, because from_chars does not accept one.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return number;
}

std::optional<LevelTexts> columnTexts(const Json& data, std::string_view name) {
  const Json* found = rules::column(data, name);
  if (!found) return std::nullopt;
  return rules::columnValues(*found);
}

std::optional<LevelTexts> typedColumnTexts(const rules::ClassData& classData, std::string_view name) {
  const std::optional<rules::TableColumn> found = classData.column(name);
  if (!found) return std::nullopt;
  LevelTexts texts = found->values();
  // A library class may list fewer than twenty values. Padding with the dash makes its lists
  // comparable with those read from JSON, and a longer list is cut.
  texts.resize(kLevels, std::string(rules::kNoValue));
  return texts;
}

// The counts of the columns `texts` finds by name; none without "Prepared Spells".
template <typename ColumnTexts>
std::optional<SpellCounts> countsOfColumns(const ColumnTexts& texts) {
  // "Prepared Spells" decides whether there are counts at all: a table with only "Cantrips" reads
  // as none. The other three lists may be absent one by one.
  std::optional<LevelTexts> prepared = texts("Prepared Spells");
  if (!prepared) return std::nullopt;
  return SpellCounts{.cantrips = texts("Cantrips"),
                     .prepared = std::move(*prepared),
                     .spellSlots = texts("Spell Slots"),
                     .slotLevel = texts("Slot Level")};
}

// An absent list removes its column, so no values from an earlier write stay behind.
void writeOrRemoveColumn(Json& data, std::string_view name, const std::optional<LevelTexts>& values) {
  if (values) {
    rules::setColumn(data, name, *values);
  } else {
    rules::removeColumn(data, name);
  }
}

std::optional<LevelTexts> fromLevel(const std::optional<LevelTexts>& values, int level) {
  if (!values) return std::nullopt;
  LevelTexts kept = *values;
  // Level 3 blanks the first two cells. The clamp lets level 1 or less blank nothing, and level 25
  // blank all twenty cells instead of running past the end.
  const int before = std::clamp(level - 1, 0, static_cast<int>(kept.size()));
  std::fill(kept.begin(), kept.begin() + before, std::string(rules::kNoValue));
  return kept;
}

// The caster level whose slots a class level gives; 0 for a pact caster, who has no slot columns.
int casterLevelOf(CasterProgression progression, int classLevel) {
  switch (progression) {
    case CasterProgression::full:
      return classLevel;
    case CasterProgression::half:
      // Rounds up, so a half caster has slots from class level 1: levels 1 and 2 give 1, level 5
      // gives 3, level 20 gives 10.
      return (classLevel + 1) / 2;
    case CasterProgression::third:
      // Rounds up as well: levels 1 to 3 give 1, level 4 gives 2, level 19 is the first to give 7.
      return (classLevel + 2) / 3;
    case CasterProgression::pact:
      return 0;
  }
  return 0;
}

// Where a column goes in the ordered table.
int tableRank(const Json& column) {
  const std::string name = rules::editedText(column, "name");
  if (name == "Proficiency Bonus") return 0;
  // The bonus has to be tested before this line, since it is a wizard column too. Any column the
  // wizard does not own, a nameless one included, ranks as a counter.
  if (!rules::isWizardColumn(name)) return 1;
  if (name == "Cantrips") return 2;
  if (name == "Prepared Spells") return 3;
  return 4;
}

// Changes only A to Z, so the bytes of UTF-8 letters outside ASCII pass through unchanged.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::vector<std::string> proficiencyWords(std::string_view entry) {
  std::vector<std::string> words;
  std::string word;
  for (char c : asciiLower(base::trimAsciiSpace(entry))) {
    // Spaces and commas both end a word, and empty words are dropped: " Heavy,  medium armor "
    // gives "heavy", "medium", "armor".
    if (base::isAsciiSpace(c) || c == ',') {
      if (!word.empty()) words.push_back(std::move(word));
      // The word may just have been moved from, so clear() puts it in a known empty state before
      // it is reused.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The order matters twice: namedProficiencies refers to these entries by index 0 to 5, and the
// known entries are written back in this order. Moving an entry means changing those indices too.
constexpr std::array<std::string_view, 6> kKnownProficiencies = {"Light armor", "Medium armor",   "Heavy armor",
                                                                 "Shields",     "Simple weapons", "Martial weapons"};

bool isAllowedWord(std::string_view word, bool aboutArmor) {
  if (word == "and" || word == "&") return true;
  if (aboutArmor) {
    return word == "light" || word == "medium" || word == "heavy" || word == "armor" || word == "shields" ||
           word == "shield";
  }
  return word == "simple" || word == "martial" || word == "weapons";
}

// The known proficiencies an entry names, as indices into kKnownProficiencies; none when it goes to other.
std::optional<std::vector<std::size_t>> namedProficiencies(std::string_view entry) {
  const std::vector<std::string> words = proficiencyWords(entry);
  if (words.empty()) return std::nullopt;
  // An entry is read as armor or as weapons, never as both. "Light armor and simple weapons"
  // counts as armor, where "simple" is not allowed, so the whole entry goes to other. "Shieldwall"
  // also counts as armor here and is then refused as a word.
  const bool aboutArmor = std::any_of(words.begin(), words.end(), [](const std::string& word) {
    return word == "armor" || word.starts_with("shield");
  });
  bool saysWeapons = false;
  std::vector<std::size_t> named;
  for (const std::string& word : words) {
    // One unknown word sends the whole entry to other, so text the editor cannot show as chips is
    // kept as written.
    if (!isAllowedWord(word, aboutArmor)) return std::nullopt;
    saysWeapons = saysWeapons || word == "weapons";
    if (aboutArmor) {
      if (word == "light") named.push_back(0);
      if (word == "medium") named.push_back(1);
      if (word == "heavy") named.push_back(2);
      if (word.starts_with("shield")) named.push_back(3);
    } else {
      if (word == "simple") named.push_back(4);
      if (word == "martial") named.push_back(5);
    }
  }
  // "Simple" alone does not say what it is about, so without "weapons" the entry goes to other.
  // The same check catches a lone "and".
  if (!aboutArmor && !saysWeapons) return std::nullopt;
  // The list can be empty: "armor" alone passes the checks but names no kind. Such an entry ends
  // up neither in known nor in other.
  return named;
}

}  // namespace

const Json* spellcasting(const Json& data) { return rules::editedObject(data, "spellcasting"); }

Json* spellcasting(Json& data) { return rules::editedObject(data, "spellcasting"); }

std::optional<CasterProgression> progressionOf(const Json& data) {
  const Json* block = spellcasting(data);
  if (!block) return std::nullopt;
  const auto it = block->find("progression");
  // The type is checked first because get_ref throws on a value that is not a string.
  if (it == block->end() || !it->is_string()) return std::nullopt;
  return rules::findWord<CasterProgression>(it->get_ref<const std::string&>());
}

std::optional<SpellCounts> readSpellCounts(const Json& data) {
  return countsOfColumns([&](std::string_view name) { return columnTexts(data, name); });
}

std::optional<SpellCounts> spellCountsOf(const rules::ClassData& classData) {
  return countsOfColumns([&](std::string_view name) { return typedColumnTexts(classData, name); });
}

void writeSpellCounts(Json& data, const SpellCounts& counts) {
  writeOrRemoveColumn(data, "Cantrips", counts.cantrips);
  rules::setColumn(data, "Prepared Spells", counts.prepared);
  // The progression is read from the data, so it has to be stored there before the counts are
  // written. An unknown or missing one compares unequal to pact, and both pact columns are then
  // removed.
  const bool pact = progressionOf(data) == CasterProgression::pact;
  writeOrRemoveColumn(data, "Spell Slots", pact ? counts.spellSlots : std::nullopt);
  writeOrRemoveColumn(data, "Slot Level", pact ? counts.slotLevel : std::nullopt);
}

SpellCounts spellCountPreset(CasterProgression progression) {
  switch (progression) {
    case CasterProgression::full:
      return {.cantrips = levelTexts({3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
              .prepared = levelTexts({4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 16, 17, 17, 18, 18, 19, 20, 21, 22})};
    case CasterProgression::half:
      return {.prepared = levelTexts({2, 3, 4, 5, 6, 6, 7, 7, 9, 9, 10, 10, 11, 11, 12, 12, 14, 14, 15, 15})};
    case CasterProgression::third:
      return {.cantrips = levelTexts({2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}),
              .prepared = levelTexts({3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12})};
    case CasterProgression::pact:
      // The pact lists are built below the switch because the slot levels are computed rather than
      // listed.
      break;
  }
  LevelTexts slotLevel;
  for (int level = 1; level <= kLevels; ++level) {
    static constexpr std::array<std::string_view, 5> kOrdinals = {"1st", "2nd", "3rd", "4th", "5th"};
    // The slot level rises every two class levels and stops at the fifth: level 3 gives 4 / 2 = 2,
    // so "2nd", while level 20 gives 10, which is capped to 5.
    slotLevel.emplace_back(kOrdinals[std::min(5, (level + 1) / 2) - 1]);
  }
  return {.cantrips = levelTexts({2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}),
          .prepared = levelTexts({2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15}),
          .spellSlots = levelTexts({1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4}),
          .slotLevel = std::move(slotLevel)};
}

SpellCounts countsFrom(const SpellCounts& counts, int level) {
  return {.cantrips = fromLevel(counts.cantrips, level),
          .prepared = *fromLevel(counts.prepared, level),
          .spellSlots = fromLevel(counts.spellSlots, level),
          .slotLevel = fromLevel(counts.slotLevel, level)};
}

std::vector<Json> takeSpellColumns(Json& data) {
  std::vector<Json> taken;
  Json* list = rules::editedList(data, "table");
  if (!list) return taken;
  // Columns are moved out of the old list into one of two new ones. The old list then holds only
  // moved-from elements, so it has to be replaced before anyone reads it.
  Json kept = Json::array();
  for (Json& column : *list) {
    const std::string name = rules::editedText(column, "name");
    // The bonus stays because it does not depend on spellcasting. An element that is no object has
    // no name and stays as well.
    if (rules::isWizardColumn(name) && name != "Proficiency Bonus") {
      taken.push_back(std::move(column));
    } else {
      kept.push_back(std::move(column));
    }
  }
  *list = std::move(kept);
  return taken;
}

const LevelTexts& proficiencyValues() {
  static const LevelTexts values = [] {
    LevelTexts texts;
    // Whole-number division keeps the bonus for four levels: level 4 gives 3 / 4 + 2 = 2, level 5
    // gives 3, level 17 gives 6.
    for (int level = 1; level <= kLevels; ++level) texts.push_back("+" + std::to_string((level - 1) / 4 + 2));
    return texts;
  }();
  return values;
}

void writeDerivedColumns(Json& data) {
  rules::setColumn(data, "Proficiency Bonus", proficiencyValues());
  // Old slot columns go first, because the new progression may write fewer. After a change from
  // full to half, the columns for spell levels 6 to 9 would otherwise remain.
  for (int spellLevel = 1; spellLevel <= kHighestSlotColumn; ++spellLevel) {
    rules::removeColumn(data, slotColumnName(spellLevel));
  }
  const std::optional<CasterProgression> progression = progressionOf(data);
  if (progression && *progression != CasterProgression::pact) {
    std::vector<std::map<int, int>> byLevel;
    for (int level = 1; level <= kLevels; ++level)
      byLevel.push_back(rules::spellSlotsAt(casterLevelOf(*progression, level)));
    // The map is sorted by spell level, so its last key at class level 20 is the highest slot
    // level. It sets how many columns are written: nine for a full caster, five for half, four for
    // third.
    const int highest = byLevel.back().empty() ? 0 : byLevel.back().rbegin()->first;
    for (int spellLevel = 1; spellLevel <= highest; ++spellLevel) {
      LevelTexts values;
      for (const std::map<int, int>& atLevel : byLevel) {
        const auto it = atLevel.find(spellLevel);
        // A class level without slots of this spell level gets the dash, so the column still has
        // twenty cells.
        values.push_back(it == atLevel.end() ? std::string(rules::kNoValue) : std::to_string(it->second));
      }
      rules::setColumn(data, slotColumnName(spellLevel), values);
    }
  }
  // Sorting comes last so that the columns written above are placed as well.
  orderTable(data);
}

void orderTable(Json& data) {
  Json* list = rules::editedList(data, "table");
  if (!list) return;
  std::vector<Json*> columns;
  // Pointers are sorted instead of the columns themselves. They point into the list, so it must
  // not change size until the columns have been moved out.
  for (Json& column : *list) columns.push_back(&column);
  std::stable_sort(columns.begin(), columns.end(),
                   [](const Json* a, const Json* b) { return tableRank(*a) < tableRank(*b); });
  Json ordered = Json::array();
  for (Json* column : columns) ordered.push_back(std::move(*column));
  *list = std::move(ordered);
}

std::map<int, std::map<int, int>> slotPreview(CasterProgression progression) {
  std::map<int, std::map<int, int>> preview;
  // A pact caster has caster level 0, so its preview is read from the preset's own slot lists.
  const SpellCounts pact = progression == CasterProgression::pact ? spellCountPreset(progression) : SpellCounts{};
  for (int level : {1, 5, 11, 20}) {
    if (progression != CasterProgression::pact) {
      preview[level] = rules::spellSlotsAt(casterLevelOf(progression, level));
      continue;
    }
    const std::string& slotLevel = (*pact.slotLevel)[level - 1];
    const int count = static_cast<int>(wholeNumberOf((*pact.spellSlots)[level - 1]).value_or(0));
    // The first character of the ordinal is the spell level: at class level 5, "3rd" gives 3 and
    // the count is "2", so the entry is {3: 2}. This works because the ordinals have a single
    // digit.
    preview[level] = {{slotLevel.front() - '0', count}};
  }
  return preview;
}

std::vector<std::string> strings(const Json& data, std::string_view key) {
  std::vector<std::string> texts;
  if (const Json* list = rules::editedList(data, key)) {
    for (const Json& value : *list) texts.push_back(value.is_string() ? value.get<std::string>() : value.dump());
  }
  return texts;
}

SplitProficiencies splitProficiencies(const std::vector<std::string>& entries) {
  // One flag per known proficiency merges duplicates across entries and lets the result follow the
  // fixed order, not the order of the input.
  std::array<bool, kKnownProficiencies.size()> named{};
  SplitProficiencies split;
  for (const std::string& entry : entries) {
    const std::optional<std::vector<std::size_t>> found = namedProficiencies(entry);
    if (!found) {
      split.other.push_back(entry);
      continue;
    }
    for (std::size_t index : *found) named[index] = true;
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (named[i]) split.known.emplace_back(kKnownProficiencies[i]);
  }
  return split;
}

void normaliseProficiencies(Json& data) {
  for (std::string_view key : {"armor", "weapons", "multiclassProficiencies"}) {
    Json* list = rules::editedList(data, key);
    if (!list) continue;
    // The split holds copies of the texts, so the list can be overwritten from it. Running this a
    // second time changes nothing, since known and other entries are sorted the same way again.
    SplitProficiencies split = splitProficiencies(strings(data, key));
    Json written = Json::array();
    for (std::string& entry : split.known) written.push_back(std::move(entry));
    for (std::string& entry : split.other) written.push_back(std::move(entry));
    *list = std::move(written);
  }
}

Json preparedClassData(const Json& data) {
  // Data that is not an object is replaced by an empty one, so the keys below can be added.
  Json prepared = data.is_object() ? data : Json::object();
  normaliseProficiencies(prepared);
  // Called for its effect only: it makes "table" a list if it is not one yet.
  rules::table(prepared);
  // Indexing creates a missing key as null, so absent and null both become an empty list. Any
  // other type is kept as it is.
  if (Json& features = prepared["features"]; features.is_null()) features = Json::array();
  return prepared;
}

std::vector<ClassGap> classGaps(std::string_view name, const Json& data) {
  std::vector<ClassGap> gaps;
  if (base::isAsciiBlank(name)) gaps.push_back({ClassStep::basics, "A name"});
  const Json* primary = rules::editedObject(data, "primaryAbility");
  const Json* abilities = primary ? rules::editedList(*primary, "abilities") : nullptr;
  if (!abilities || abilities->empty()) gaps.push_back({ClassStep::basics, "A primary ability"});
  const Json* saves = rules::editedList(data, "savingThrows");
  if (!saves || saves->empty()) gaps.push_back({ClassStep::proficiencies, "Saving throws"});
  if (spellcasting(data)) {
    const std::optional<LevelTexts> prepared = columnTexts(data, "Prepared Spells");
    // A column reads as twenty texts, so the last one is class level 20. A column that stops
    // earlier ends in the dash, which is no number and counts as a gap.
    const std::optional<std::int64_t> atTwenty = prepared ? wholeNumberOf(prepared->back()) : std::nullopt;
    if (!atTwenty || *atTwenty < 1) gaps.push_back({ClassStep::spellcasting, "How many spells it prepares"});
  }
  if (const Json* features = rules::editedList(data, "features")) {
    int position = 0;
    for (const Json& feature : *features) {
      // Counted before any check, so the number in the message is the feature's place in the list,
      // with elements that are no objects counted too.
      ++position;
      const std::string written = rules::editedText(feature, "name");
      const std::string_view featureName = base::trimAsciiSpace(written);
      if (featureName.empty()) {
        gaps.push_back({ClassStep::features, "A name for feature " + std::to_string(position)});
      } else if (rules::unnamedOption(feature)) {
        gaps.push_back({ClassStep::features, "A name for each of " + std::string(featureName) + "'s options"});
      }
    }
  }
  return gaps;
}

// Appends to both lists without clearing them or dropping repeats, so a key found twice appears
// twice.
void featureEffects(const Json& value, std::vector<rules::KeyedName>& resources, std::vector<rules::KeyedName>& states) {
  if (value.is_array()) {
    for (const Json& each : value) featureEffects(each, resources, states);
    return;
  }
  if (!value.is_object()) return;
  const auto type = value.find("type");
  const auto key = value.find("key");
  if (type != value.end() && key != value.end() && key->is_string()) {
    const auto name = value.find("name");
    rules::KeyedName named{key->get<std::string>(),
                           name != value.end() && name->is_string() ? name->get<std::string>() : std::string()};
    // Comparing JSON with text is simply false for another type, so an odd "type" value is passed
    // over without throwing.
    if (*type == "resource") resources.push_back(std::move(named));
    else if (*type == "state") states.push_back(std::move(named));
  }
  // The search goes on inside an effect that matched, so nested effects are found after the one
  // that holds them.
  for (const auto& member : value.items()) featureEffects(member.value(), resources, states);
}

}  // namespace app::content_editors
