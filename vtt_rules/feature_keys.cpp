/*
 * Gives new features and choice options their keys when edited content is saved, and holds small
 * readers for feature JSON that is still being edited. A key is the slug of the name, with a
 * number added when the list already uses it; entries that are not new keep theirs. Which entries
 * are new is asked of the live data and carried over to the saved copy by position, so both must
 * have the same order when the keys are assigned.
 */
#include "vtt_rules/feature_keys.h"

#include <functional>
#include <set>
#include <string>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "vtt_rules/edited_json.h"

namespace rules {

using base::Json;

namespace {

const Json* featureChoiceOptions(const Json& feature) {
  const Json* choice = editedObject(feature, "choice");
  return choice ? editedList(*choice, "options") : nullptr;
}

// The static_cast picks the const overload; without it the function would call itself. The
// const_cast only gives back the write access the caller already had.
Json* featureChoiceOptions(Json& feature) { return const_cast<Json*>(featureChoiceOptions(static_cast<const Json&>(feature))); }

// Keys the maps of `list` at the indexes for which `isNew` holds.
void keyNewEntries(Json& list, const std::function<bool(std::size_t)>& isNew) {
  if (!list.is_array()) return;
  // The keys of all older entries are gathered before any new one is given, so a new entry placed
  // ahead of an old one cannot take its key.
  std::set<std::string> taken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!isNew(i) && list[i].is_object() && list[i].contains("key") && list[i]["key"].is_string()) {
      taken.insert(editedText(list[i], "key"));
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!isNew(i) || !list[i].is_object()) continue;
    const std::string base = slug(editedText(list[i], "name"));
    std::string key = base;
    // Numbering starts at 2: with "rage" taken, two new entries named Rage become "rage-2" and
    // "rage-3". Each new key joins the taken ones at once.
    for (int n = 2; taken.contains(key); ++n) key = base + "-" + std::to_string(n);
    list[i]["key"] = key;
    taken.insert(key);
  }
}

}  // namespace

std::string_view featureKindName(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::feature:
      return "feature";
    case FeatureKind::trait:
      return "trait";
    case FeatureKind::benefit:
      return "benefit";
  }
  return "feature";
}

// Apostrophes vanish without a gap, while a run of other characters becomes one dash between kept
// ones: "Hunter's Mark!" gives "hunters-mark". A gap is only written before the next letter or
// digit, so no dash can lead or trail. Bytes outside ASCII count as gaps.
std::string slug(std::string_view text, std::string_view fallback) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') continue;
    // The curly apostrophe takes three bytes in UTF-8; two are skipped here and the loop steps
    // over the third.
    if (text.substr(i, 3) == "\u2019") {
      i += 2;
      continue;
    }
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      if (gap && !out.empty()) out += '-';
      gap = false;
      out += lower;
    } else {
      gap = true;
    }
  }
  return out.empty() ? std::string(fallback) : out;
}

void assignKeys(Json& list, const JsonIdentitySet& added) {
  keyNewEntries(list, [&](std::size_t i) { return added.contains(list[i]); });
}

void assignFeatureKeys(const Json& data, Json& saved, const JsonIdentitySet& added, std::string_view property) {
  const Json* live = editedList(data, property);
  Json* copy = editedList(saved, property);
  if (live && copy) {
    std::set<std::size_t> newFeatures;
    for (std::size_t i = 0; i < live->size() && i < copy->size(); ++i) {
      // Noted before the options are looked at, since a new feature without a choice needs a key
      // as well.
      if (added.contains((*live)[i])) newFeatures.insert(i);
      const Json* liveOptions = featureChoiceOptions((*live)[i]);
      Json* savedOptions = featureChoiceOptions((*copy)[i]);
      if (!liveOptions || !savedOptions) continue;
      // Option keys need to be unique only within their own feature, so each options list is keyed
      // by itself.
      keyNewEntries(*savedOptions,
                    [&](std::size_t j) { return j < liveOptions->size() && added.contains((*liveOptions)[j]); });
    }
    keyNewEntries(*copy, [&](std::size_t i) { return newFeatures.contains(i); });
  }
  // Runs even when either list is missing, so the marks are taken out of the saved data in each
  // case.
  stripJsonMarks(saved);
}

Json withFeatureKeys(const Json& data, const JsonIdentitySet& added, std::string_view property) {
  Json saved = data;
  assignFeatureKeys(data, saved, added, property);
  return saved;
}

Json newFeature() {
  Json feature = Json::object();
  // A placeholder: when the feature is saved as new, its key is replaced by one made from its
  // name.
  feature["key"] = "feature";
  feature["name"] = "";
  feature["levels"] = Json::array();
  feature["description"] = "";
  feature["effects"] = Json::array();
  return feature;
}

bool unnamedOption(const Json& feature) {
  const Json* options = featureChoiceOptions(feature);
  if (!options) return false;
  for (const Json& option : *options) {
    if (base::trimAsciiSpace(editedText(option, "name")).empty()) return true;
  }
  return false;
}

std::vector<int> featureLevels(const Json& feature) {
  std::vector<int> levels;
  if (const Json* list = editedList(feature, "levels")) {
    for (const Json& level : *list) {
      if (level.is_number()) levels.push_back(base::asTruncatedInt(level, "level"));
    }
  }
  // A feature with no usable level counts as gained at level 1, so the result is never empty.
  if (levels.empty()) levels.push_back(1);
  return levels;
}

}  // namespace rules
