/*
 * Reads and edits a background directly in the caller's JSON map. Reads turn absent or wrongly
 * shaped values into empty results, while writes rebuild the list or object they touch, which is
 * how hand-edited data gets mended. The toggles read the current choice through abilitiesOf or
 * skillsOf, then store it again in the order of the word table. The label and the gap list are
 * built on the same reads, so they agree with what the editor shows as chosen.
 */
#include "vtt_app/content_editors/background_wizard/background_json.h"

#include <algorithm>
#include <string_view>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {

using base::Json;

namespace {

// The values of E whose stored words `data[key]` holds, in declaration order; anything but a list is empty.
template <rules::WordEnum E>
std::vector<E> backgroundWordsOf(const Json& data, const char* key) {
  std::vector<E> found;
  // A map that is not an object takes the same way out as a missing key.
  const auto list = data.is_object() ? data.find(key) : data.end();
  if (list == data.end() || !list->is_array()) return found;
  // Walking the word table rather than the stored list fixes the order, merges repeats and drops
  // unknown words: ["WIS", "LUCK", "WIS"] gives just wisdom.
  for (const auto& word : wordsOf(E{})) {
    const bool held = std::any_of(list->begin(), list->end(), [&](const Json& value) {
      return value.is_string() && value.get_ref<const std::string&>() == word.json;
    });
    if (held) found.push_back(word.value);
  }
  return found;
}

// Stores under `key` the chosen values with `value` flipped, in declaration order.
template <rules::WordEnum E>
void storeToggled(Json& data, const char* key, const std::vector<E>& chosen, E value) {
  Json list = Json::array();
  for (const auto& word : wordsOf(E{})) {
    const bool held = std::find(chosen.begin(), chosen.end(), word.value) != chosen.end();
    // The inequality acts as an exclusive or: with STR and WIS chosen, flipping WIS keeps STR
    // alone, while flipping CHA stores all three. Each other value keeps its state.
    if (held != (word.value == value)) list.push_back(std::string(word.json));
  }
  data[key] = std::move(list);
}

// The pointer leads into `data`, so it must not be kept across a change to the map.
const Json* backgroundFeatOf(const Json& data) {
  if (!data.is_object()) return nullptr;
  const auto feat = data.find("feat");
  return feat != data.end() && feat->is_object() ? &*feat : nullptr;
}

// The "feat" object, made afresh when it is absent or not an object.
Json& backgroundGrant(Json& data) {
  // operator[] adds a null under a missing key, so the one object test below covers both an absent
  // and a misshapen value.
  Json& feat = data["feat"];
  if (!feat.is_object()) feat = Json{{"key", ""}};
  return feat;
}

}  // namespace

Json newBackgroundData() {
  Json packages = Json::array();
  packages.push_back(Json{{"label", "A"}, {"items", Json::array()}, {"gold", 0}});
  packages.push_back(Json{{"label", "B"}, {"items", Json::array()}, {"gold", 50}});
  Json data = Json::object();
  data["description"] = "";
  data["abilityScores"] = Json::array();
  data["feat"] = Json{{"key", ""}};
  data["skills"] = Json::array();
  data["tools"] = Json::array();
  data["equipment"] = "";
  data["startingPackages"] = std::move(packages);
  return data;
}

std::vector<rules::Ability> abilitiesOf(const Json& data) {
  return backgroundWordsOf<rules::Ability>(data, "abilityScores");
}

std::vector<rules::Skill> skillsOf(const Json& data) { return backgroundWordsOf<rules::Skill>(data, "skills"); }

bool toggleAbility(Json& data, rules::Ability ability) {
  const std::vector<rules::Ability> chosen = abilitiesOf(data);
  const bool adding = std::find(chosen.begin(), chosen.end(), ability) == chosen.end();
  // The limit holds back additions only; a list of four set by hand can still be reduced by
  // tapping a chosen one.
  if (adding && chosen.size() >= 3) return false;
  storeToggled(data, "abilityScores", chosen, ability);
  return true;
}

void toggleSkill(Json& data, rules::Skill skill) { storeToggled(data, "skills", skillsOf(data), skill); }

std::optional<std::string> grantedKey(const Json& data) {
  const Json* feat = backgroundFeatOf(data);
  if (!feat) return std::nullopt;
  const auto key = feat->find("key");
  // An empty key is what a new background holds, so it has to read as no grant.
  if (key == feat->end() || !key->is_string() || key->get_ref<const std::string&>().empty()) return std::nullopt;
  return key->get<std::string>();
}

std::optional<std::string> fixedOption(const Json& data) {
  const Json* feat = backgroundFeatOf(data);
  if (!feat) return std::nullopt;
  const auto choice = feat->find("choice");
  if (choice == feat->end() || !choice->is_string()) return std::nullopt;
  return choice->get<std::string>();
}

void grantFeat(Json& data, const std::string& key) {
  Json& feat = backgroundGrant(data);
  const auto granted = feat.find("key");
  // Granting the same feat again returns early, which keeps the fixed option; past this point the
  // option belongs to another feat and is erased.
  if (granted != feat.end() && granted->is_string() && granted->get_ref<const std::string&>() == key) return;
  feat["key"] = key;
  feat.erase("choice");
}

void fixOption(Json& data, const std::optional<std::string>& choice) {
  Json& feat = backgroundGrant(data);
  if (choice) {
    feat["choice"] = *choice;
  } else {
    feat.erase("choice");
  }
}

std::optional<std::string> grantLabel(const Json& data, const rules::ContentLibrary& library) {
  const std::optional<std::string> key = grantedKey(data);
  if (!key) return std::nullopt;
  const rules::ContentEntry* entry = library.byKey(rules::ContentKind::feat, *key);
  // A key the library lacks still gets a label: the key itself stands in for the name.
  std::string label = entry ? entry->name() : *key;
  if (const std::optional<std::string> choice = fixedOption(data)) {
    label += " (" + characters::featOptionName(entry, *choice) + ")";
  }
  return label;
}

std::vector<BackgroundGap> backgroundGaps(const std::string& name, const Json& data,
                                          const rules::ContentLibrary& library) {
  std::vector<BackgroundGap> gaps;
  if (base::trimAsciiSpace(name).empty()) gaps.push_back({BackgroundStep::basics, "A name", true});
  // Only too few abilities make a gap; four set by hand pass. The count is of distinct known
  // words, not of list items.
  if (abilitiesOf(data).size() < 3) gaps.push_back({BackgroundStep::abilities, "Three abilities", true});
  if (const std::optional<std::string> key = grantedKey(data)) {
    // A granted feat missing from this library is reported without blocking, whereas no grant at
    // all blocks.
    if (!library.byKey(rules::ContentKind::feat, *key)) {
      gaps.push_back({BackgroundStep::feat, "A feat the campaign has (it has no '" + *key + "')", false});
    }
  } else {
    gaps.push_back({BackgroundStep::feat, "An Origin feat", true});
  }
  // Both too few and too many skills are reported, with the count found, and neither blocks.
  if (const std::size_t skills = skillsOf(data).size(); skills != 2) {
    gaps.push_back({BackgroundStep::proficiencies, "Two skills (it has " + std::to_string(skills) + ")", false});
  }
  return gaps;
}

}  // namespace app::content_editors
