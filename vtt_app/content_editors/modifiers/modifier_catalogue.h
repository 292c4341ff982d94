#pragma once
// The effect types an author can add to a feature, trait, benefit, option or item, as the type picker shows
// them, the JSON of a new effect of each, and the labels and hints the modifier card puts on schema fields in
// place of the rules schema's own. Constant data, built once.
//
//   for (const ModifierType& entry : pickableModifiers(context.forItem)) ...
//   base::Json effect = newModifier("resource");   // {"type": "resource", "key": "uses", "name": "Uses", ...}
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace app::content_editors {

struct ModifierType {
  // The effect's "type".
  const char* type;
  const char* title;
  // The line under the title in the picker.
  const char* blurb;
  // The picker's section.
  const char* group;
};

// The 20 types in picker order. The rules know one more, "wildShape", which can't be added.
const std::vector<ModifierType>& modifierCatalogue();
// "feat", "abilityScores" and "expertise": not offered on an item.
bool notForItems(std::string_view type);
// The catalogue, without the types an item can't have when `forItem`.
std::vector<ModifierType> pickableModifiers(bool forItem);
// The effect's "type", or empty text when it has none.
std::string modifierType(const base::Json& effect);
// The catalogue title of the effect's "type", whatever the host; "Unknown modifier" for any other type.
QString modifierTitle(const base::Json& effect);

// A fresh effect of a catalogue type: the schema's defaults with a resource keyed "uses" and named "Uses"
// and a spells effect granting none yet. On an item a new proficiency asks the player nothing ("choose"
// dropped): an item's card hides that choice and the item may not ask for one.
base::Json newModifier(std::string_view type, bool forItem = false);

// A state's key from its name: the slug ("state" when nothing is left), cut to 40 characters without a
// trailing hyphen.
std::string stateKey(std::string_view name);

// The card's own label and hint for a field of an effect type, where it has one.
std::optional<QString> modifierFieldLabel(std::string_view type, std::string_view key);
std::optional<QString> modifierFieldHint(std::string_view type, std::string_view key);

}  // namespace app::content_editors
