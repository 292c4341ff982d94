/*
 * Holds the constant tables behind the type picker and the modifier card, and makes the JSON of
 * new effects. Catalogue entries, labels and hints are looked up by the effect's type text, so the
 * type strings here must match those of the rules schema. `newModifier` starts from the schema's
 * defaults and changes only what the editor wants different, while `modifierTitle` goes from an
 * effect back to its catalogue entry through `modifierType`.
 */
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

#include "vtt_rules/effect_schema.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {

using base::Json;

namespace {

// Counted in bytes of the finished slug, not of the name it came from.
constexpr std::size_t kStateKeyLength = 40;

using ModifierFieldTexts = std::map<std::pair<std::string_view, std::string_view>, const char*>;

// Keyed by effect type and field key, since one key such as "condition" reads differently from
// type to type. The keys are views that copy nothing, so entries must be string literals or other
// text that lives as long as the program.
const ModifierFieldTexts& modifierFieldLabels() {
  static const ModifierFieldTexts labels{
      {{"resource", "name"}, "Name, as the sheet shows it"},
      {{"resource", "uses"}, "How many uses"},
      {{"resource", "recharge"}, "All back on a"},
      {{"resource", "shortRestRegain"}, "Some back on a short rest"},
      {{"resourceRecharge", "recharge"}, "Now back on a"},
      {{"expertise", "choose"}, "How many skills"},
      {{"expertise", "from"}, "From (any skill it's proficient in when none)"},
      {{"speed", "movement"}, "Kind of speed"},
      {{"speed", "value"}, "Set to (feet)"},
      {{"speed", "bonus"}, "Raised by (feet)"},
      {{"speed", "equalToWalk"}, "Equal to its walking speed"},
      {{"speed", "condition"}, "While"},
      {{"armorClass", "base"}, "Base AC"},
      {{"armorClass", "condition"}, "While"},
      {{"armorClassBonus", "condition"}, "While (optional)"},
      {{"hitPoints", "bonus"}, "Extra hit points"},
      {{"resistance", "condition"}, "While (optional)"},
      {{"abilityScores", "points"}, "Points to spend"},
      {{"abilityScores", "limit"}, "Up to a score of"},
      {{"abilityScores", "from"}, "Abilities (any when none)"},
      {{"weaponBonus", "attack"}, "To hit"},
      {{"weaponBonus", "condition"}, "While (a toggle when rolling)"},
      {{"weaponBonus", "damageTypes"}, "Extra dice types (needs While)"},
      {{"weaponBonus", "diceAt"}, "Twice the extra dice from class level"},
      {{"feat", "categories"}, "Of (any feat when none)"},
      {{"spellBonus", "damage"}, "Adds to damage"},
      {{"spellBonus", "healing"}, "Adds to healing"},
      {{"spellBonus", "selfHealing"}, "The caster regains (plus the slot level)"},
      {{"spellBonus", "range"}, "Adds to range (feet)"},
      {{"spellBonus", "note"}, "Note on the spell (optional)"},
  };
  return labels;
}

// Same keys and same lifetime rule as the labels. A field may have a label and no hint.
const ModifierFieldTexts& modifierFieldHints() {
  static const ModifierFieldTexts hints{
      {{"armorClass", "condition"}, "Such as While you aren't wearing armor"},
      {{"armorClassBonus", "condition"}, "Such as While wearing armor"},
      {{"speed", "condition"}, "Such as While you aren't wearing heavy armor"},
      {{"resistance", "condition"}, "Such as While raging"},
      {{"weaponBonus", "condition"}, "Such as While raging"},
      {{"spellBonus", "note"}, "Such as Half damage on a miss"},
  };
  return hints;
}

// No entry gives `nullopt` rather than empty text, so a caller can tell that the card has no
// wording of its own for the field. Views compare by content, so the arguments need to live only
// for the call.
std::optional<QString> modifierFieldText(const ModifierFieldTexts& texts, std::string_view type, std::string_view key) {
  const auto found = texts.find({type, key});
  if (found == texts.end()) return std::nullopt;
  return QString::fromUtf8(found->second);
}

}  // namespace

// The order matters: entries of one group stand next to each other, and `pickableModifiers` keeps
// this order. A new entry needs an effect schema of the same type, or `newModifier` hits its
// assertion.
const std::vector<ModifierType>& modifierCatalogue() {
  static const std::vector<ModifierType> catalogue{
      {"armorClass", "Armor Class when unarmored", "A formula such as 10 + Dexterity + Constitution", "Defense"},
      {"armorClassBonus", "Bonus to AC", "+1 to AC, maybe only while something is true", "Defense"},
      {"resistance", "Resistance", "Half damage from some damage types", "Defense"},
      {"hitPoints", "More hit points", "A higher hit point maximum, such as 1 a level", "Defense"},
      {"speed", "Speed", "Faster, or a climbing, swimming or flying speed", "Movement and senses"},
      {"sense", "A sense such as darkvision", "Darkvision, blindsight, tremorsense or truesight",
       "Movement and senses"},
      {"initiative", "Bonus to initiative", "Added to initiative rolls", "Movement and senses"},
      {"proficiency", "Proficiency", "Skills, saving throws, armor, weapons, tools or languages", "Training"},
      {"expertise", "Expertise", "Double the proficiency bonus in some skills", "Training"},
      {"abilityScores", "Ability score increase", "Points the player spends on ability scores", "Abilities and feats"},
      {"feat", "A feat to pick", "Such as an Ability Score Improvement or a Fighting Style", "Abilities and feats"},
      {"resource", "Uses that come back on a rest", "Rage, Channel Divinity: counted on the sheet", "Limited uses"},
      {"resourceRecharge", "Change when uses come back", "Uses that now come back on a short rest", "Limited uses"},
      {"state", "A state, on or off", "Rage, a stance: its effects apply only while it is on", "Limited uses"},
      {"rollEdge", "Advantage or Disadvantage", "On its own checks, saves or attacks, such as while raging", "Attacks"},
      {"attack", "A natural weapon or special attack", "Claws, a breath weapon: an attack of its own", "Attacks"},
      {"weaponBonus", "Bonus to attacks or damage", "To hit, damage or extra dice, such as Sneak Attack", "Attacks"},
      {"martialArts", "Martial Arts", "Dexterity and a class die with Unarmed Strikes, while unarmored", "Attacks"},
      {"spells", "Spells always prepared", "Spells it always has ready, which don't count against its own", "Spells"},
      {"spellBonus", "Bonus to spells", "Damage, healing or range, such as Agonizing Blast", "Spells"},
  };
  return catalogue;
}

// Only the picker's list is filtered with this; `modifierTitle` still names these types.
bool notForItems(std::string_view type) { return type == "feat" || type == "abilityScores" || type == "expertise"; }

// For an item, 17 of the 20 entries remain. The entries are copied, but their texts are pointers
// to literals, so the copies stay valid.
std::vector<ModifierType> pickableModifiers(bool forItem) {
  std::vector<ModifierType> shown;
  for (const ModifierType& entry : modifierCatalogue()) {
    if (!forItem || !notForItems(entry.type)) shown.push_back(entry);
  }
  return shown;
}

// Each step guards the next: only an object is searched, and only a string is read. An array, an
// object without "type" and {"type": 3} all give empty text.
std::string modifierType(const Json& effect) {
  if (!effect.is_object()) return {};
  const auto type = effect.find("type");
  return type != effect.end() && type->is_string() ? type->get<std::string>() : std::string();
}

// Empty text from `modifierType` matches no entry, so malformed effects end at the same fallback
// as unknown types.
QString modifierTitle(const Json& effect) {
  const std::string type = modifierType(effect);
  for (const ModifierType& entry : modifierCatalogue()) {
    if (type == entry.type) return QString::fromUtf8(entry.title);
  }
  return QStringLiteral("Unknown modifier");
}

Json newModifier(std::string_view type, bool forItem) {
  const rules::TypeSchema* schema = rules::effectSchema(type);
  assert(schema && "only catalogue types, which all have a schema");
  // Reached only in builds with assertions off: the effect then holds nothing but its type.
  if (!schema) return Json{{"type", std::string(type)}};
  // A value of its own, so the edits below leave the schema's defaults as they are.
  Json effect = schema->defaults();
  if (type == "resource") {
    // These take the place of the schema's own key and name; the other defaults, such as the
    // number of uses, stay.
    effect["key"] = "uses";
    effect["name"] = "Uses";
  } else if (type == "spells") {
    // An empty list, not a missing key, so the effect has the field from the start but grants no
    // spell.
    effect["spells"] = Json::array();
  } else if (type == "proficiency" && forItem) {
    // Depends on `forItem`: elsewhere a new proficiency keeps the default of one choice.
    effect.erase("choose");
  }
  return effect;
}

// The slug is made first and cut afterwards. "Stance of the Seven Storms and the Grey Sea" gives
// 43 characters; the cut at 40 leaves "grey-" at the end, and dropping the hyphen makes the key 39
// long. A cut that ends in a letter keeps all 40.
std::string stateKey(std::string_view name) {
  std::string key = rules::slug(name, "state");
  if (key.size() > kStateKeyLength) {
    key.resize(kStateKeyLength);
    if (key.back() == '-') key.pop_back();
  }
  return key;
}

// For example, "condition" of "weaponBonus" has a label here, while its "dice" has none and gives
// `nullopt`.
std::optional<QString> modifierFieldLabel(std::string_view type, std::string_view key) {
  return modifierFieldText(modifierFieldLabels(), type, key);
}

std::optional<QString> modifierFieldHint(std::string_view type, std::string_view key) {
  return modifierFieldText(modifierFieldHints(), type, key);
}

}  // namespace app::content_editors
