#pragma once
// A level-gated feature with its effects and an optional player choice: what classes and subclasses grant,
// and the shape of species traits and feat benefits too. Picks made for a feature are stored under its key.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/amount.h"
#include "vtt_rules/effect.h"

namespace rules {

// One option of a feature's choice.
class ChoiceOption {
 public:
  // "key", "name" (required strings), "description", "effects", "repeatable".
  static ChoiceOption fromJson(const base::Json& object);

  const std::string& key() const { return _key; }
  const std::string& name() const { return _name; }
  const std::string& description() const { return _description; }
  const std::vector<Effect>& effects() const { return *_effects; }
  // The option may be picked more than once.
  bool repeatable() const { return _repeatable; }

  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;

 private:
  ChoiceOption() = default;
  std::string _key;
  std::string _name;
  std::string _description;
  base::Shared<std::vector<Effect>> _effects;
  bool _repeatable = false;
};

// `count` of `options` for the player to pick.
class FeatureChoice {
 public:
  // "count" (a required amount object), "options".
  static FeatureChoice fromJson(const base::Json& object);

  const Amount& count() const { return _count; }
  const std::vector<ChoiceOption>& options() const { return *_options; }

  friend bool operator==(const FeatureChoice&, const FeatureChoice&) = default;

 private:
  FeatureChoice(Amount count, std::vector<ChoiceOption> options);
  Amount _count;
  base::Shared<std::vector<ChoiceOption>> _options;
};

class Feature {
 public:
  // "key", "name" (required strings), "levels" (numbers, truncated), "description", "effects", "choice".
  static Feature fromJson(const base::Json& object);

  // Stable within its entry.
  const std::string& key() const { return _key; }
  const std::string& name() const { return _name; }
  // The class or character levels at which the feature is gained; empty means from the start.
  const std::vector<int>& levels() const { return *_levels; }
  const std::string& description() const { return _description; }
  const std::vector<Effect>& effects() const { return *_effects; }
  const std::optional<FeatureChoice>& choice() const { return _choice; }

  // The first of `levels`, 1 when there are none.
  int firstLevel() const { return _levels->empty() ? 1 : _levels->front(); }

  friend bool operator==(const Feature&, const Feature&) = default;

 private:
  Feature() = default;
  std::string _key;
  std::string _name;
  base::Shared<std::vector<int>> _levels;
  std::string _description;
  base::Shared<std::vector<Effect>> _effects;
  std::optional<FeatureChoice> _choice;
};

}  // namespace rules
