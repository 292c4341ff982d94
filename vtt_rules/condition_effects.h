#pragma once
// The conditions in force on one creature and what they do together: which apply (each once, with its
// level, and the ones others include), and their effect on one d20 test, on a speed and on damage, with the
// reminders and roll notes shown beside them.
//
//   const auto effects = ConditionEffects::of(token.conditions, entries);
//   const ConditionRoll roll = effects.roll(D20Test::save, Ability::dexterity);
//   if (!roll.failSaveSources().empty()) ...
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sheet/attack_extra.h"
#include "vtt_rules/sheet/d20_test.h"

namespace rules {

// One condition as a token holds it.
struct CreatureCondition {
  std::string key;
  std::optional<int> level;
};

// A condition entry's data and name, by key.
struct ConditionSource {
  ConditionData data;
  std::string name;
};
using ConditionLibrary = std::map<std::string, ConditionSource, std::less<>>;

class AppliedCondition {
 public:
  AppliedCondition(std::string key, std::string name, ConditionData data, std::optional<int> level,
                   std::optional<std::string> includedBy)
      : _key(std::move(key)),
        _name(std::move(name)),
        _data(std::move(data)),
        _level(level),
        _includedBy(std::move(includedBy)) {}

  const std::string& key() const { return _key; }
  const std::string& name() const { return _name; }
  const ConditionData& data() const { return _data; }
  // Set only when the data has levels.
  const std::optional<int>& level() const { return _level; }
  // The label of the condition that brought this one, when it is in force only through it.
  const std::optional<std::string>& includedBy() const { return _includedBy; }
  // The name, or "<name> <level>" for a condition with levels ("Exhaustion 2").
  std::string label() const;
  // What a per-level amount is multiplied by: the level when there is one, else 1.
  int multiplier(bool perLevel) const { return perLevel && _level ? *_level : 1; }

  friend bool operator==(const AppliedCondition&, const AppliedCondition&) = default;

 private:
  std::string _key;
  std::string _name;
  ConditionData _data;
  std::optional<int> _level;
  std::optional<std::string> _includedBy;
};

struct ConditionBonus {
  std::string amount;  // dice or a number, as stored
  std::string from;    // the condition's label
  friend bool operator==(const ConditionBonus&, const ConditionBonus&) = default;
};

// What the conditions do to one d20 test. Source lists hold condition labels, each once.
class ConditionRoll {
 public:
  ConditionRoll() = default;
  ConditionRoll(std::vector<std::string> advantageSources, std::vector<std::string> disadvantageSources, int penalty,
                std::vector<std::string> penaltySources, std::vector<std::string> failSaveSources,
                std::vector<ConditionBonus> bonuses)
      : _advantageSources(std::move(advantageSources)),
        _disadvantageSources(std::move(disadvantageSources)),
        _penalty(penalty),
        _penaltySources(std::move(penaltySources)),
        _failSaveSources(std::move(failSaveSources)),
        _bonuses(std::move(bonuses)) {}

  const std::vector<std::string>& advantageSources() const { return _advantageSources; }
  const std::vector<std::string>& disadvantageSources() const { return _disadvantageSources; }
  // The sum of every penalty, subtracted from the roll.
  int penalty() const { return _penalty; }
  const std::vector<std::string>& penaltySources() const { return _penaltySources; }
  // Not empty: the save fails without a roll.
  const std::vector<std::string>& failSaveSources() const { return _failSaveSources; }
  // One per bonus effect, not merged.
  const std::vector<ConditionBonus>& bonuses() const { return _bonuses; }

  // Advantage or disadvantage when only one side has sources; none when neither or both do.
  std::optional<RollEdge> edge() const;
  // The sheet's own edges appended to the sources (repeats kept); the same roll when both lists are empty.
  ConditionRoll withEdges(const std::pair<std::vector<std::string>, std::vector<std::string>>& edges) const;
  // "−<penalty>: <sources>"; none without a penalty.
  std::optional<std::string> penaltyText() const;
  // "<signed amount>: <from>" per bonus.
  std::vector<std::string> bonusTexts() const;
  // The penalty text and the bonus texts joined with "; "; none when there are none.
  std::optional<std::string> titleNote() const;

  friend bool operator==(const ConditionRoll&, const ConditionRoll&) = default;

 private:
  std::vector<std::string> _advantageSources;
  std::vector<std::string> _disadvantageSources;
  int _penalty = 0;
  std::vector<std::string> _penaltySources;
  std::vector<std::string> _failSaveSources;
  std::vector<ConditionBonus> _bonuses;
};

struct ConditionSpeedResult {
  std::vector<std::string> sources;  // the labels of the conditions that changed it
  int speed = 0;
  friend bool operator==(const ConditionSpeedResult&, const ConditionSpeedResult&) = default;
};

struct ConditionReminderText {
  AppliedCondition condition;  // the first condition that gave it
  std::string text;
};

class ConditionEffects {
 public:
  // A token's conditions over content entries; only condition entries count, a later entry replacing an
  // earlier one of the same key.
  static ConditionEffects of(std::span<const CreatureCondition> conditions, std::span<const ContentEntry> entries);
  // Conditions missing from the library, and includes of them, are ignored.
  static ConditionEffects ofData(std::span<const CreatureCondition> conditions, const ConditionLibrary& library);
  // A creature without conditions.
  static const ConditionEffects& none();

  // The directly applied conditions in the order given, then the included ones in the order they came.
  const std::vector<AppliedCondition>& applied() const { return *_applied; }
  // Distinct, in order.
  const std::vector<std::string>& rollNotes() const { return *_rollNotes; }
  // The abilities whose saving throws fail without a roll.
  const std::set<Ability>& autoFailSaves() const { return _autoFailSaves; }

  // `ability` is the ability of the check or save.
  ConditionRoll roll(D20Test test, std::optional<Ability> ability = std::nullopt) const;
  // A set speed wins over reductions and halving; never below 0. Unchanged without sources.
  ConditionSpeedResult speed(int speed) const;
  // One per damage bonus, weapon-only ones only for a weapon attack.
  std::vector<AttackExtra> damageBonuses(bool weapon) const;
  // Each reminder text once, with the condition that gave it first.
  std::vector<ConditionReminderText> reminders() const;

 private:
  ConditionEffects() = default;
  base::Shared<std::vector<AppliedCondition>> _applied;
  base::Shared<std::vector<std::string>> _rollNotes;
  std::set<Ability> _autoFailSaves;
};

// A dice-or-number amount with its sign: "1d4" gives "+1d4", "-1d4" gives "−1d4", "+2" stays.
std::string signedAmount(std::string_view amount);

}  // namespace rules
