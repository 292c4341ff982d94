/*
 * Works on a species's JSON map in place: takes the trait with a choice out of the trait list and
 * puts it back, builds new lineage data, and reads sizes, speed and gaps. Splitting and putting
 * back use the same test for a choice, so a put-back trait that has one is the first the next
 * split meets. Both change the caller's list, so pointers into that list must be fetched again
 * afterwards.
 */
#include "vtt_app/content_editors/species_wizard/species_json.h"

#include <algorithm>
#include <limits>
#include <set>

#include "base/ascii_space.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_rules/edited_json.h"

namespace app::content_editors {

using base::Json;

namespace {

// A choice only counts when it is an object; any other value is data to fix in Edit as JSON.
bool hasSpeciesChoice(const Json& trait) { return rules::editedObject(trait, "choice") != nullptr; }

// A missing or null value counts as blank, but a number such as 7 reads as text and passes.
bool blankValue(const Json& map, std::string_view key) {
  return base::isAsciiBlank(rules::editedValueText(map, key));
}

}  // namespace

// The object check comes first because indexing by key turns a null into an object and throws on a
// list or a number.
Json* traits(Json& data) {
  if (!data.is_object()) return nullptr;
  Json& list = data["traits"];
  if (list.is_null()) list = Json::array();
  return list.is_array() ? &list : nullptr;
}

std::optional<LineageSplit> splitLineage(Json& data) {
  Json* list = traits(data);
  if (!list) return std::nullopt;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (!hasSpeciesChoice((*list)[i])) continue;
    // Moved out before the erase, which then drops the empty element left at `i`; later traits
    // move down by one.
    LineageSplit split{.position = i, .trait = std::move((*list)[i])};
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    return split;
  }
  return std::nullopt;
}

void putBackLineage(Json& data, Json trait, std::optional<std::size_t> position) {
  Json* list = traits(data);
  if (!list) return;
  std::size_t at = std::min(position.value_or(list->size()), list->size());
  // Walks only the traits before `at`: with a choice at 0 and `position` 2, the trait goes in at
  // 0, since behind that choice the next split would take the wrong one.
  for (std::size_t i = 0; i < at; ++i) {
    if (hasSpeciesChoice((*list)[i])) {
      at = i;
      break;
    }
  }
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), std::move(trait));
}

Json* lineageOptions(Json& trait) {
  Json* choice = rules::editedObject(trait, "choice");
  return choice ? rules::editedList(*choice, "options") : nullptr;
}

// The cast relies on the overload above only looking up; it must not start storing a missing list.
const Json* lineageOptions(const Json& trait) { return lineageOptions(const_cast<Json&>(trait)); }

std::string lineageTraitName(std::string_view speciesName) {
  const std::string_view trimmed = base::trimAsciiSpace(speciesName);
  return trimmed.empty() ? std::string("Lineage") : std::string(trimmed) + " Lineage";
}

Json newLineageTrait(std::string_view speciesName) {
  Json trait = rules::newFeature();
  trait["key"] = "lineage";
  trait["name"] = lineageTraitName(speciesName);
  trait["choice"] = Json::object();
  // A list of pairs that each start with a string becomes an object, not a nested array.
  trait["choice"]["count"] = {{"type", "fixed"}, {"value", 1}};
  trait["choice"]["options"] = Json::array();
  return trait;
}

Json newLineage() { return newOption(); }

std::vector<rules::Size> sizesOf(const Json& data) {
  std::vector<rules::Size> sizes;
  const Json* list = rules::editedList(data, "sizes");
  if (!list) return sizes;
  for (const Json& value : *list) {
    if (!value.is_string()) continue;
    const std::string& text = value.get_ref<const std::string&>();
    // The match is exact, so "small" names no size while "SMALL" does, and repeats stay.
    for (const auto& word : rules::kSizeWords) {
      if (word.json == text) sizes.push_back(word.value);
    }
  }
  return sizes;
}

void setSize(Json& data, rules::Size size, bool on) {
  const std::vector<rules::Size> listed = sizesOf(data);
  // The set drops repeats and sorts by enum value, and values sizesOf() skipped are gone once the
  // list is written.
  std::set<rules::Size> chosen(listed.begin(), listed.end());
  if (on) {
    chosen.insert(size);
  } else {
    chosen.erase(size);
  }
  Json written = Json::array();
  for (const rules::Size each : chosen) written.push_back(std::string(rules::jsonText(each)));
  data["sizes"] = std::move(written);
}

std::optional<int> typedSpeed(std::string_view text) {
  const std::string_view digits = base::trimAsciiSpace(text);
  if (digits.empty()) return std::nullopt;
  long long number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
    // Tested after each digit, so `number` is at most 2147483647 before the next multiplication
    // and a long run of digits can't overflow.
    if (number > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(number);
}

std::vector<SpeciesGap> speciesGaps(std::string_view name, const Json& data, const Json* lineageTrait) {
  std::vector<SpeciesGap> gaps;
  if (base::isAsciiBlank(name)) gaps.push_back({SpeciesStep::basics, "A name"});
  const auto sizes = data.is_object() ? data.find("sizes") : data.end();
  // The raw list counts: values that name no size are the reader's to refuse.
  if (!data.is_object() || sizes == data.end() || (sizes->is_array() && sizes->empty())) {
    gaps.push_back({SpeciesStep::basics, "Its size"});
  }
  if (const Json* list = rules::editedList(data, "traits")) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& trait = (*list)[i];
      if (!trait.is_object()) continue;
      const std::string stored = rules::editedValueText(trait, "name");
      if (base::isAsciiBlank(stored)) {
        // Numbered by place in the raw list, entries that are no object included: after 1 and "x"
        // an unnamed trait is trait 3.
        gaps.push_back({SpeciesStep::traits, "A name for trait " + std::to_string(i + 1)});
        continue;
      }
      const Json* options = lineageOptions(trait);
      if (options && std::any_of(options->begin(), options->end(), [](const Json& option) {
            return option.is_object() && blankValue(option, "name");
          })) {
        gaps.push_back({SpeciesStep::traits, "A name for each of " + stored + "'s options"});
      }
    }
  }
  if (lineageTrait) {
    const Json* lineages = lineageOptions(*lineageTrait);
    std::size_t count = 0;
    bool unnamed = false;
    if (lineages) {
      for (const Json& lineage : *lineages) {
        if (!lineage.is_object()) continue;
        ++count;
        unnamed = unnamed || blankValue(lineage, "name");
      }
    }
    if (count < 2) gaps.push_back({SpeciesStep::lineages, "At least two lineages"});
    if (unnamed) gaps.push_back({SpeciesStep::lineages, "A name for each lineage"});
  }
  return gaps;
}

}  // namespace app::content_editors
