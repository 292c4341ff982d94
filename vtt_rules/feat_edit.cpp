/*
 * Creates and edits the raw JSON of a feat while it is being written, when members may be missing
 * or of the wrong shape. New data starts from a category and its default level, and `featGaps`
 * lists what still has to be filled in. An ability score increase is an ordinary benefit
 * recognised by its shape: `splitIncrease` lifts it from the front of the list, and `featGaps`
 * takes it as a separate argument. Its description is generated, so changes to its abilities go
 * through `setIncreaseFrom`, which writes it anew.
 */
#include "vtt_rules/feat_edit.h"

#include <algorithm>
#include <array>

#include "base/ascii_space.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/sheet/decision.h"

namespace rules {

using base::Json;

namespace {

bool blankFeatText(const Json& map, std::string_view key) { return base::isAsciiBlank(editedText(map, key)); }

// A key set to null counts as absent.
bool hasFeatValue(const Json& map, std::string_view key) {
  if (!map.is_object()) return false;
  const auto it = map.find(key);
  return it != map.end() && !it->is_null();
}

// Some option of the benefit's choice is nameless.
bool lacksOptionName(const Json& benefit) {
  // A benefit without a choice, or whose choice has no option list, lacks no names.
  const Json* choice = editedObject(benefit, "choice");
  const Json* options = choice ? editedList(*choice, "options") : nullptr;
  return options && std::any_of(options->begin(), options->end(),
                                [](const Json& option) { return blankFeatText(option, "name"); });
}

}  // namespace

int defaultMinimumLevel(FeatCategory category) {
  // Indexed by the enumeration's order: origin 1, general 4, fighting style 1, epic boon 19. A new
  // or moved category needs the same change here.
  constexpr std::array<int, 4> levels{1, 4, 1, 19};
  return levels[static_cast<std::size_t>(category)];
}

Json newFeatData(FeatCategory category) {
  Json data = Json::object();
  data["category"] = jsonText(category);
  data["minimumLevel"] = defaultMinimumLevel(category);
  data["repeatable"] = false;
  data["description"] = "";
  data["benefits"] = Json::array();
  return data;
}

Json newFeatFor(const Decision& decision, int level) {
  const FeatCategory category = decision.featCategories.empty() ? FeatCategory::general : decision.featCategories.front();
  Json data = newFeatData(category);
  // Lowers the default so that the feat can be taken at the level of the decision, but never below
  // 1. An epic boon at level 12 gets min(19, 12) = 12; an origin feat there keeps 1.
  data["minimumLevel"] = std::min(defaultMinimumLevel(category), std::max(level, 1));
  return data;
}

// Repairs the data on the way: anything but an object is replaced, and so is a "benefits" that is
// no list. The reference points into `data` and lasts only as long as that member does.
Json& benefits(Json& data) {
  if (!data.is_object()) data = Json::object();
  if (!editedList(data, "benefits")) data["benefits"] = Json::array();
  return data["benefits"];
}

FeatCategory categoryOf(const Json& data) {
  return findWord<FeatCategory>(editedText(data, "category")).value_or(FeatCategory::general);
}

void setCategory(Json& data, FeatCategory category) {
  if (!data.is_object()) data = Json::object();
  // Must be read before the new category is stored, because the old default decides whether the
  // level follows. From general to epic boon, 4 becomes 19 but 6 stays 6.
  const FeatCategory old = categoryOf(data);
  data["category"] = jsonText(category);
  // A level the author changed stays.
  if (editedWholeNumber(data, "minimumLevel") == defaultMinimumLevel(old)) {
    data["minimumLevel"] = defaultMinimumLevel(category);
  }
}

std::vector<FeatGap> featGaps(std::string_view name, const Json& data, const Json* increase) {
  std::vector<FeatGap> gaps;
  if (base::isAsciiBlank(name)) gaps.push_back({FeatStep::basics, "A name"});
  const Json* list = editedList(data, "benefits");
  // An increase that was split off counts as a benefit, so the list may then be empty.
  if ((!list || list->empty()) && !increase) gaps.push_back({FeatStep::benefits, "Its benefits"});
  if (!list) return gaps;
  int number = 0;
  for (const Json& benefit : *list) {
    // Counts named benefits too, so the number is the place in this list, from 1.
    ++number;
    if (blankFeatText(benefit, "name")) {
      gaps.push_back({FeatStep::benefits, "A name for benefit " + std::to_string(number)});
    } else if (lacksOptionName(benefit)) {
      // Reported only for a named benefit, since the message quotes the name; a nameless one gives
      // a single gap.
      gaps.push_back({FeatStep::benefits, "A name for each of " + editedText(benefit, "name") + "'s options"});
    }
  }
  return gaps;
}

// Goes by shape alone: no choice, and exactly one effect, which gives one ability score point.
// Name, limit and abilities are not looked at, so a renamed increase is still found.
bool isIncrease(const Json& benefit) {
  if (!benefit.is_object() || hasFeatValue(benefit, "choice")) return false;
  const Json* effects = editedList(benefit, "effects");
  if (!effects || effects->size() != 1) return false;
  const Json& effect = effects->front();
  return editedTextIs(effect, "type", "abilityScores") && editedWholeNumber(effect, "points") == 1 &&
         (!hasFeatValue(effect, "maxPerAbility") || editedWholeNumber(effect, "maxPerAbility") == 1);
}

// Only the first benefit is considered; an increase further down stays in the list. When none is
// returned, `data` is unchanged.
std::optional<Json> splitIncrease(Json& data) {
  Json* list = editedList(data, "benefits");
  if (!list || list->empty() || !isIncrease(list->front())) return std::nullopt;
  // Moved out before the erase, which destroys the element and shifts the others forward.
  Json increase = std::move(list->front());
  list->erase(list->begin());
  return increase;
}

Json newIncrease(int limit) {
  Json effect = Json::object();
  effect["type"] = "abilityScores";
  effect["points"] = 1;
  effect["maxPerAbility"] = 1;
  effect["limit"] = limit;
  // An empty list leaves the choice of ability open.
  effect["from"] = Json::array();
  Json benefit = Json::object();
  benefit["key"] = "ability-score-increase";
  benefit["name"] = "Ability Score Increase";
  benefit["levels"] = Json::array();
  benefit["description"] = "";
  benefit["effects"] = Json::array({std::move(effect)});
  // Has to come after the effects are in place, because the limit and abilities are read from
  // them.
  describeIncrease(benefit);
  return benefit;
}

const Json* increaseEffect(const Json& benefit) {
  const Json* effects = editedList(benefit, "effects");
  return effects && !effects->empty() && effects->front().is_object() ? &effects->front() : nullptr;
}

// The cast is sound because `benefit` itself is not const here.
Json* increaseEffect(Json& benefit) { return const_cast<Json*>(increaseEffect(static_cast<const Json&>(benefit))); }

std::vector<Ability> increaseFrom(const Json& benefit) {
  std::vector<Ability> abilities;
  const Json* effect = increaseEffect(benefit);
  const Json* from = effect ? editedList(*effect, "from") : nullptr;
  if (!from) return abilities;
  for (const Json& code : *from) {
    // Entries that are not strings or name no ability are skipped, so the result can be shorter
    // than the stored list.
    if (!code.is_string()) continue;
    if (const auto ability = tryParseAbility(code.get_ref<const std::string&>())) abilities.push_back(*ability);
  }
  return abilities;
}

void setIncreaseFrom(Json& benefit, const std::set<Ability>& abilities) {
  Json* effect = increaseEffect(benefit);
  // Without an effect object there is nowhere to store the abilities, so nothing changes, the
  // description included.
  if (!effect) return;
  Json codes = Json::array();
  for (const Ability ability : abilities) codes.push_back(jsonText(ability));  // the set is in ability order
  (*effect)["from"] = std::move(codes);
  describeIncrease(benefit);
}

void describeIncrease(Json& benefit) {
  if (!benefit.is_object()) return;
  const Json* effect = increaseEffect(benefit);
  // A missing effect or limit is described with a maximum of 20.
  const int limit = effect ? editedWholeNumber(*effect, "limit").value_or(20) : 20;
  const std::vector<Ability> from = increaseFrom(benefit);
  std::string choice;
  if (from.empty()) {
    choice = "one ability score of your choice";
  } else {
    choice = "your ";
    for (std::size_t i = 0; i < from.size(); ++i) {
      // Three labels A, B and C give "your A, B or C score": a comma before the second, "or"
      // before the last.
      if (i > 0) choice += i + 1 == from.size() ? " or " : ", ";
      choice += label(from[i]);
    }
    choice += " score";
  }
  benefit["description"] = "Increase " + choice + " by 1, to a maximum of " + std::to_string(limit) + ".";
}

}  // namespace rules
