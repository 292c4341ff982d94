/*
 * Reads a table's rules from JSON, writes them back, makes changed copies, counts departures from
 * the defaults and hashes the result. Reading starts from a default-built object and replaces what
 * the JSON validly names, so whatever is left out ends at its default. The with-methods all pass
 * through one private helper, which changes a copy and leaves the original as it was. A new rule
 * has to be added to the reader, the writer and the hash, and to the count if it is to be counted.
 */
#include "vtt_rules/table_rules.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// A rule word: absent, null or unknown gives the rule's first value; a non-string is a TypeError.
template <WordEnum E>
E readRule(const Json& object, std::string_view key) {
  // E{} is the enumerator valued 0, the first one declared. The field defaults in TableRules name
  // those same first values, so reordering an enum would make an absent key differ from the
  // default.
  const auto text = base::readOptionalString(object, key);
  return (text ? findWord<E>(*text) : std::nullopt).value_or(E{});
}

}  // namespace

PointBuyRules PointBuyRules::fromJson(const Json& object) {
  base::requireObject(object, "\"pointBuy\"");
  const PointBuyRules defaults;
  // Each limit falls back on its own: {"highest":17} gives 27, 8 and 17.
  const int budget = readTruncatedInt(object, "budget", defaults.budget());
  const int lowest = readTruncatedInt(object, "lowest", defaults.lowest());
  return PointBuyRules(budget, lowest, readTruncatedInt(object, "highest", defaults.highest()));
}

Json PointBuyRules::toJson() const { return Json{{"budget", _budget}, {"lowest", _lowest}, {"highest", _highest}}; }

std::int64_t PointBuyRules::spent(std::span<const int> scores) {
  std::int64_t total = 0;
  // The two formulas meet at 13, where both give 5; from there each further point costs 2.
  // Widening comes before the arithmetic because doubling a large int would overflow.
  for (const int score : scores) total += score <= 13 ? std::int64_t{score} - 8 : 2 * std::int64_t{score} - 21;
  return total;
}

TableRules TableRules::fromJson(const Json& object) {
  base::requireObject(object, "Table rules");
  TableRules rules;
  if (const auto methods = object.find("methods"); methods != object.end() && methods->is_array()) {
    // Collected apart from rules._methods, which already holds every default method: inserting
    // there could never take one away.
    Methods read;
    for (const Json& method : *methods) {
      // Skipped before get_ref, which throws when the value is not a string.
      if (!method.is_string()) continue;
      if (const auto value = findWord<AbilityMethod>(method.get_ref<const std::string&>())) read.insert(*value);
    }
    // A list that names none is an empty set: the checks then report every method as not used.
    rules._methods = std::move(read);
  }
  // The kind is tested first because PointBuyRules::fromJson throws on a non-object, while here
  // one leaves the defaults.
  if (const auto pointBuy = object.find("pointBuy"); pointBuy != object.end() && pointBuy->is_object()) {
    rules._pointBuy = PointBuyRules::fromJson(*pointBuy);
  }
  rules._rolling = readRule<RollingRule>(object, "rolling");
  rules._backgroundIncreases = readRule<BackgroundIncreaseRule>(object, "backgroundIncreases");
  rules._hitPoints = readRule<HitPointRule>(object, "hitPoints");
  rules._criticalHits = readRule<CriticalHitRule>(object, "criticalHits");
  rules._partyHitPoints = readRule<PartyHitPointRule>(object, "partyHitPoints");
  return rules;
}

Json TableRules::toJson() const {
  // Starts as an array, not as null, so that an empty set is written as []. A null would be read
  // back as the default methods.
  Json methods = Json::array();
  for (const AbilityMethod method : _methods) methods.push_back(std::string(jsonText(method)));  // declaration order
  return Json{{"methods", std::move(methods)},
              {"pointBuy", _pointBuy.toJson()},
              {"rolling", std::string(jsonText(_rolling))},
              {"backgroundIncreases", std::string(jsonText(_backgroundIncreases))},
              {"hitPoints", std::string(jsonText(_hitPoints))},
              {"criticalHits", std::string(jsonText(_criticalHits))},
              {"partyHitPoints", std::string(jsonText(_partyHitPoints))}};
}

// T is deduced from the member pointer and from the value, so both must agree exactly on the
// field's type.
template <class T>
TableRules TableRules::withField(T TableRules::*field, T value) const {
  TableRules copy = *this;
  copy.*field = std::move(value);
  return copy;
}

TableRules TableRules::withMethods(Methods methods) const {
  return withField(&TableRules::_methods, std::move(methods));
}
TableRules TableRules::withPointBuy(PointBuyRules pointBuy) const {
  return withField(&TableRules::_pointBuy, pointBuy);
}
TableRules TableRules::withRolling(RollingRule rolling) const { return withField(&TableRules::_rolling, rolling); }
TableRules TableRules::withBackgroundIncreases(BackgroundIncreaseRule backgroundIncreases) const {
  return withField(&TableRules::_backgroundIncreases, backgroundIncreases);
}
TableRules TableRules::withHitPoints(HitPointRule hitPoints) const {
  return withField(&TableRules::_hitPoints, hitPoints);
}
TableRules TableRules::withCriticalHits(CriticalHitRule criticalHits) const {
  return withField(&TableRules::_criticalHits, criticalHits);
}
TableRules TableRules::withPartyHitPoints(PartyHitPointRule partyHitPoints) const {
  return withField(&TableRules::_partyHitPoints, partyHitPoints);
}

// Each comparison adds 0 or 1, so the result runs from 0 to 5. Point buy counts once however many
// of its limits differ.
int TableRules::houseRuleCount() const {
  const TableRules defaults;
  return (_methods != defaults._methods) + (_pointBuy != defaults._pointBuy) + (_rolling != defaults._rolling) +
         (_backgroundIncreases != defaults._backgroundIncreases) + (_hitPoints != defaults._hitPoints);
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const TableRules& defaultTableRules() {
  static const TableRules rules;
  return rules;
}

}  // namespace rules

std::size_t std::hash<rules::PointBuyRules>::operator()(const rules::PointBuyRules& rules) const {
  return base::hashValues(rules.budget(), rules.lowest(), rules.highest());
}

std::size_t std::hash<rules::TableRules>::operator()(const rules::TableRules& rules) const {
  // The set iterates in declaration order whatever order it was built in.
  return base::hashValues(base::hashRange(0, rules.methods()), rules.pointBuy(), rules.rolling(),
                          rules.backgroundIncreases(), rules.hitPoints(), rules.criticalHits(), rules.partyHitPoints());
}
