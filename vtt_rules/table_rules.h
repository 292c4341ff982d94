#pragma once
// A campaign's house rules for making and playing characters: the allowed ways of setting ability scores,
// the point-buy limits, rolling, background increases, hit points at level-up, critical hits and what
// players see of each other's hit points. The same JSON object travels with campaign records, the
// table-rules requests, the realtime rules change and a build's own house rules.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/ability_method.h"
#include "vtt_rules/enum_words.h"

namespace rules {

// How manual scores are made: typed in from the players' own dice, or rolled by the app (4d6 drop the
// lowest, six times, once a character).
enum class RollingRule { typed, inApp };
inline constexpr EnumWords<RollingRule, 2> kRollingRuleWords{{
    {RollingRule::typed, "typed", "TYPED", ""},
    {RollingRule::inApp, "inApp", "IN_APP", ""},
}};
static_assert(inDeclarationOrder(kRollingRuleWords));
constexpr const auto& wordsOf(RollingRule) { return kRollingRuleWords; }

// Which abilities a background's increases may raise: its three listed ones, or any (none past 20).
enum class BackgroundIncreaseRule { listed, any };
inline constexpr EnumWords<BackgroundIncreaseRule, 2> kBackgroundIncreaseRuleWords{{
    {BackgroundIncreaseRule::listed, "listed", "LISTED", ""},
    {BackgroundIncreaseRule::any, "any", "ANY", ""},
}};
static_assert(inDeclarationOrder(kBackgroundIncreaseRuleWords));
constexpr const auto& wordsOf(BackgroundIncreaseRule) { return kBackgroundIncreaseRuleWords; }

// Hit points at level-up: each character picks, everyone takes the die's average, or everyone rolls.
enum class HitPointRule { playerChoice, fixed, rolled };
inline constexpr EnumWords<HitPointRule, 3> kHitPointRuleWords{{
    {HitPointRule::playerChoice, "playerChoice", "PLAYER_CHOICE", ""},
    {HitPointRule::fixed, "fixed", "FIXED", ""},
    {HitPointRule::rolled, "rolled", "ROLLED", ""},
}};
static_assert(inDeclarationOrder(kHitPointRuleWords));
constexpr const auto& wordsOf(HitPointRule) { return kHitPointRuleWords; }

// Critical damage: the dice rolled twice, or the first set at its highest and the second rolled.
enum class CriticalHitRule { rollTwice, maxFirst };
inline constexpr EnumWords<CriticalHitRule, 2> kCriticalHitRuleWords{{
    {CriticalHitRule::rollTwice, "rollTwice", "ROLL_TWICE", ""},
    {CriticalHitRule::maxFirst, "maxFirst", "MAX_FIRST", ""},
}};
static_assert(inDeclarationOrder(kCriticalHitRuleWords));
constexpr const auto& wordsOf(CriticalHitRule) { return kCriticalHitRuleWords; }

// What players see of other characters' hit points: nicked, bloodied or down, or the numbers.
enum class PartyHitPointRule { described, shown };
inline constexpr EnumWords<PartyHitPointRule, 2> kPartyHitPointRuleWords{{
    {PartyHitPointRule::described, "described", "DESCRIBED", ""},
    {PartyHitPointRule::shown, "shown", "SHOWN", ""},
}};
static_assert(inDeclarationOrder(kPartyHitPointRuleWords));
constexpr const auto& wordsOf(PartyHitPointRule) { return kPartyHitPointRuleWords; }

// The point-buy budget and score limits. The campaign form offers a budget of 1 to 60, a lowest score of 3
// to 8 and a highest of 15 to 18; the record itself enforces no range.
class PointBuyRules {
 public:
  constexpr PointBuyRules() = default;
  constexpr PointBuyRules(int budget, int lowest, int highest) : _budget(budget), _lowest(lowest), _highest(highest) {}
  // Each key any number, truncated; absent or null keeps its default.
  static PointBuyRules fromJson(const base::Json& object);
  base::Json toJson() const;

  int budget() const { return _budget; }
  int lowest() const { return _lowest; }
  int highest() const { return _highest; }

  // 27 / 8 / 15.
  bool isAsWritten() const { return *this == PointBuyRules(); }
  // The point-buy cost of a set of scores: s − 8 up to 13, else 2s − 21 (so 15 costs 9); scores under 8
  // give points back.
  static std::int64_t spent(std::span<const int> scores);

  friend bool operator==(const PointBuyRules&, const PointBuyRules&) = default;

 private:
  int _budget = 27;
  int _lowest = 8;
  int _highest = 15;
};

class TableRules {
 public:
  using Methods = std::set<AbilityMethod>;

  // The default rules: every method, 27 / 8 / 15, and the first value of each rule.
  TableRules() = default;
  // Lenient about absent keys, unknown words and a "methods" or "pointBuy" of another kind; a non-string
  // rule or a non-number inside "pointBuy" is a TypeError.
  static TableRules fromJson(const base::Json& object);
  // Keys in order: "methods", "pointBuy", "rolling", "backgroundIncreases", "hitPoints", "criticalHits",
  // "partyHitPoints".
  base::Json toJson() const;

  const Methods& methods() const { return _methods; }
  const PointBuyRules& pointBuy() const { return _pointBuy; }
  RollingRule rolling() const { return _rolling; }
  BackgroundIncreaseRule backgroundIncreases() const { return _backgroundIncreases; }
  HitPointRule hitPoints() const { return _hitPoints; }
  CriticalHitRule criticalHits() const { return _criticalHits; }
  PartyHitPointRule partyHitPoints() const { return _partyHitPoints; }

  TableRules withMethods(Methods methods) const;
  TableRules withPointBuy(PointBuyRules pointBuy) const;
  TableRules withRolling(RollingRule rolling) const;
  TableRules withBackgroundIncreases(BackgroundIncreaseRule backgroundIncreases) const;
  TableRules withHitPoints(HitPointRule hitPoints) const;
  TableRules withCriticalHits(CriticalHitRule criticalHits) const;
  TableRules withPartyHitPoints(PartyHitPointRule partyHitPoints) const;

  // How many of methods, point buy, rolling, background increases and hit points differ from the defaults
  // (critical hits and party hit points are not counted).
  int houseRuleCount() const;

  friend bool operator==(const TableRules&, const TableRules&) = default;

 private:
  template <class T>
  TableRules withField(T TableRules::*field, T value) const;

  Methods _methods{AbilityMethod::standardArray, AbilityMethod::pointBuy, AbilityMethod::manual};
  PointBuyRules _pointBuy;
  RollingRule _rolling = RollingRule::typed;
  BackgroundIncreaseRule _backgroundIncreases = BackgroundIncreaseRule::listed;
  HitPointRule _hitPoints = HitPointRule::playerChoice;
  CriticalHitRule _criticalHits = CriticalHitRule::rollTwice;
  PartyHitPointRule _partyHitPoints = PartyHitPointRule::described;
};

// The rules every reader uses where it finds none.
const TableRules& defaultTableRules();

}  // namespace rules

template <>
struct std::hash<rules::PointBuyRules> {
  std::size_t operator()(const rules::PointBuyRules& rules) const;
};

template <>
struct std::hash<rules::TableRules> {
  std::size_t operator()(const rules::TableRules& rules) const;
};
