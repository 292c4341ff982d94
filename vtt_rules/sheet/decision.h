#pragma once
// A choice the derivation raises: what the rules let the player pick now, under which choice key the picks
// are stored in the build, and the stored picks that are still valid. Stale and surplus picks are dropped by
// the walk; a decision without enough picks stays open on the sheet.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/feat_category.h"

namespace rules {

// How a decision is picked: option keys (each once unless repeatable), ability codes one per point, or
// free texts.
enum class DecisionKind { options, abilityPoints, text };

// Which part of the builder a decision belongs to.
enum class DecisionTopic { classOptions, species, abilities, feats, skills, languages, equipment, items };

struct DecisionOption {
  // What is stored when it is picked.
  std::string key;
  std::string name;
  std::string description{};
  bool repeatable = false;
  friend bool operator==(const DecisionOption&, const DecisionOption&) = default;
};

struct Decision {
  // The choice key the picks are stored under.
  std::string key;
  std::string name;
  std::string source;
  DecisionKind kind = DecisionKind::options;
  int count = 0;
  // Empty for a text decision.
  std::vector<DecisionOption> options{};
  // The valid stored picks, in stored order.
  std::vector<std::string> picks{};
  std::string description{};
  // Ability points: the most points one ability may take (0: no cap per ability).
  int maxPerAbility = 0;
  // Ability points: the score no point may raise an ability past.
  int limit = 20;
  DecisionTopic topic = DecisionTopic::classOptions;
  // Feat decisions: the categories allowed, any when empty.
  std::vector<FeatCategory> featCategories{};
  bool spellPick = false;
  // Spell picks: what to learn first while there are fewer options than the count.
  std::optional<std::string> shortNote{};

  // Enough picks, or (for a plain options decision) nothing left that could be picked.
  bool isComplete() const;
  // How many picks are that option.
  int takes(std::string_view option) const;

  friend bool operator==(const Decision&, const Decision&) = default;
};

}  // namespace rules
