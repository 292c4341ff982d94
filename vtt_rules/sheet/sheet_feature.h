#pragma once
// What the derivation lists of the features and feats a character has gained.
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/feature.h"
#include "vtt_rules/sheet/granted_feat.h"

namespace rules {

// One feature gained: a class or subclass feature, a species trait, a feat's benefit or a custom feature.
struct SheetFeature {
  std::string name;
  // The class, subclass or species name, "Feat: <name>", or a custom feature's source.
  std::string source;
  // The custom feature it was made from.
  std::optional<std::string> customId{};
  // The entry it belongs to; none for a custom feature and for the feature that stands for a feat without
  // benefits.
  std::optional<ContentEntry> entry{};
  std::optional<std::string> key{};
  // The first of the feature's levels, 1 when it lists none.
  int level = 1;
  std::string description{};
  // The names of the options picked in its choice, each once, in the options' order, and the options.
  std::vector<std::string> choices{};
  std::vector<ChoiceOption> chosenOptions{};

  friend bool operator==(const SheetFeature&, const SheetFeature&) = default;
};

// One feat taken: through a background, a feat decision, or the build's granted feats.
struct SheetFeat {
  ContentEntry entry;
  std::optional<GrantedFeat> granted{};
  std::string description{};
  // The features its benefits added; empty when it has none.
  std::vector<SheetFeature> features{};

  // The entry is a character's own copy.
  bool copied() const { return entry.characterId().has_value(); }

  friend bool operator==(const SheetFeat&, const SheetFeat&) = default;
};

}  // namespace rules
