/*
 * Reads a subclass's stored Json beside its class's typed data to work out what is missing, which
 * levels and counters the class offers and what new data the editor begins with. The small readers
 * at the top check a value's type before taking it, so a malformed one counts as absent.
 * subclassGaps brings the parts together: it collects the column names of subclass and class,
 * checks name, class and casting, then walks the features and last the columns they count by. The
 * order of those checks is the order of the result.
 */
#include "vtt_app/content_editors/subclass_wizard/subclass_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <set>

#include "base/ascii_space.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {

using base::Json;

namespace {

// A whole number within 64 bits; a fraction is truncated. None for anything else.
std::optional<std::int64_t> wholeNumber(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // From 2^63 on the cast would wrap to a negative level, so 18446744073709551615 reads as none
    // instead of -1.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Truncates toward zero before the range test: 2.9 becomes 2. Casting a double outside the
    // range would be undefined, hence the test before the cast.
    const double number = std::trunc(value.get<double>());
    // 2^63 is the first double past the range.
    if (!std::isfinite(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

// A cell's text as a whole number ("3"), none when it is not one or is past 64 bits.
std::optional<std::int64_t> cellNumber(std::string_view text) {
  text = base::trimAsciiSpace(text);
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that doesn't fit, so "3rd" is caught by `at != end`;
  // digits past 64 bits come back as an error.
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

std::string textOf(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto found = map.find(key);
  return found != map.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The pointer leads into `data` and holds only while that list stays in place.
const Json* listOf(const Json& data, const char* key) {
  if (!data.is_object()) return nullptr;
  const auto found = data.find(key);
  return found != data.end() && found->is_array() ? &*found : nullptr;
}

}  // namespace

const rules::ClassData* classDataOf(const rules::ContentEntry* classEntry) {
  return classEntry ? classEntry->parsedAs<rules::ClassData>() : nullptr;
}

std::optional<std::int64_t> firstFeatureLevel(const Json& feature) {
  const Json* levels = listOf(feature, "levels");
  // The empty test also guards front(), which is undefined on an empty list.
  if (!levels || levels->empty()) return 1;
  return wholeNumber(levels->front());
}

std::vector<SubclassGap> subclassGaps(std::string_view name, const std::optional<std::string>& parentId,
                                      const Json& data, const rules::ContentEntry* classEntry) {
  const rules::ClassData* parent = classDataOf(classEntry);
  // The fallback values are harmless: both the level check and the column check below run only
  // with a known class.
  const std::int64_t subclassLevel = parent ? parent->subclassLevel() : 1;
  const std::string className = parent ? classEntry->name() : std::string();

  std::set<std::string> known;
  if (const Json* table = listOf(data, "table")) {
    for (const Json& column : *table) {
      if (column.is_object() && column.contains("name") && column["name"].is_string()) known.insert(column["name"].get<std::string>());
    }
  }
  if (parent) {
    for (const rules::TableColumn& column : parent->table()) known.insert(column.name());
  }

  std::vector<SubclassGap> gaps;
  if (base::trimAsciiSpace(name).empty()) gaps.push_back({SubclassStep::basics, "A name"});
  if (!parentId) gaps.push_back({SubclassStep::basics, "Its class"});
  if (spellcasting(data)) {
    std::int64_t prepared = 0;
    // The last cell decides. A dash, other text or a number past 64 bits becomes 0 there and so
    // leaves the gap open.
    if (const std::optional<SpellCounts> counts = readSpellCounts(data); counts && !counts->prepared.empty()) {
      prepared = cellNumber(counts->prepared.back()).value_or(0);
    }
    if (prepared < 1) gaps.push_back({SubclassStep::spellcasting, "How many spells it prepares"});
  }
  const Json* features = listOf(data, "features");
  if (!features || features->empty()) gaps.push_back({SubclassStep::features, "Its features"});
  if (features) {
    int number = 0;
    for (const Json& feature : *features) {
      // Counted before any test, so "feature 2" means the second list item even when the first is
      // malformed.
      ++number;
      const std::string stored = textOf(feature, "name");
      const std::string_view trimmed = base::trimAsciiSpace(stored);
      if (trimmed.empty()) {
        gaps.push_back({SubclassStep::features, "A name for feature " + std::to_string(number)});
      } else if (feature.is_object() && rules::unnamedOption(feature)) {
        gaps.push_back({SubclassStep::features, "A name for each of " + stored + "'s options"});
      }
      if (!parent) continue;
      const std::optional<std::int64_t> first = firstFeatureLevel(feature);
      // A first level that is no number gives no gap here, as there is nothing to compare.
      if (first && *first < subclassLevel) {
        gaps.push_back({SubclassStep::features, (trimmed.empty() ? std::string("Unnamed feature") : std::string(trimmed)) +
                                                    " comes before level " + std::to_string(subclassLevel) + ", when " +
                                                    className + "s pick a subclass"});
      }
    }
  }
  // Without the class's table, a column it does have would be reported as unknown.
  if (parent) {
    for (const auto& [column, feature] : rules::columnsInUseInOrder(data)) {
      if (known.contains(column)) continue;
      gaps.push_back({SubclassStep::features, feature + " counts by " + column + ", which neither it nor " + className + " has"});
    }
  }
  return gaps;
}

std::vector<int> subclassLevels(const rules::ClassData& classData, const std::vector<const rules::ContentEntry*>& others) {
  const int from = classData.subclassLevel();
  std::vector<int> levels{from};
  // Keeps the order of first sight: from level 3, adding 1, 7, 3 and 7 leaves 3, 7.
  const auto add = [&levels, from](int level) {
    if (level >= from && std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
  };
  for (const rules::ContentEntry* other : others) {
    const auto* subclass = other ? other->parsedAs<rules::SubclassData>() : nullptr;
    if (!subclass) continue;
    for (const rules::Feature& feature : subclass->features()) {
      // A feature without levels counts as level 1, as in firstFeatureLevel, so it marks nothing
      // when the class picks later.
      if (feature.levels().empty()) add(1);
      for (int level : feature.levels()) add(level);
    }
  }
  return levels;
}

std::vector<rules::TableColumn> classCounters(const rules::ClassData& classData) {
  std::vector<rules::TableColumn> found;
  for (const rules::TableColumn& column : classData.table()) {
    if (!rules::isWizardColumn(column.name())) found.push_back(column);
  }
  return found;
}

Json preparedSubclassData(const Json& data) {
  // Data that is no object is replaced by an empty one, because setting a key on a list or number
  // throws.
  Json copy = data.is_object() ? data : Json::object();
  if (!copy.contains("table")) copy["table"] = Json::array();
  if (!copy.contains("features")) copy["features"] = Json::array();
  return copy;
}

Json subclassSpellsFeature(std::string_view subclassName, int level) {
  const std::string_view trimmed = base::trimAsciiSpace(subclassName);
  Json feature = rules::newFeature();
  feature["name"] = (trimmed.empty() ? std::string("Subclass") : std::string(trimmed)) + " Spells";
  // A list even for one level, since firstFeatureLevel reads "levels" only from an array.
  feature["levels"] = Json::array({level});
  feature["effects"] = Json::array({newModifier("spells")});
  return feature;
}

}  // namespace app::content_editors
