/*
 * Builds the tables that tell the editors which effect and amount types exist, and looks them up
 * by type name. Enum word tables become option lists, fields point to those lists, and a field
 * list plus a default instance makes the schema of one type. The schemas end up in two separate
 * vectors, one for effects and one for amounts; a spell filter gets a plain field list. Each table
 * is built on the first call that needs it and does not change afterwards, so lookups can hand out
 * pointers into it. The default instances are kept without their "type", which
 * `TypeSchema::defaults` adds on every call.
 */
#include "vtt_rules/effect_schema.h"

#include <algorithm>

#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/feat_category.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/proficiency_category.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/school.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/spell_levels.h"
#include "vtt_rules/weapon_filter.h"

namespace rules {

using base::Json;

namespace {

using Options = std::shared_ptr<const SchemaOptions>;

// One pair per value of the table, in its order.
template <class E, std::size_t N, class Stored, class Label>
Options schemaOptionsOf(const EnumWords<E, N>& words, Stored stored, Label label) {
  // Both halves of a pair are copied into strings, so the finished list does not depend on what
  // the two callables return.
  SchemaOptions options;
  for (const auto& word : words) options.emplace_back(std::string(stored(word)), std::string(label(word)));
  // The list becomes shared and const: copies of a field point to the same list, and none of them
  // can change it.
  return std::make_shared<const SchemaOptions>(std::move(options));
}

// Takes both texts from the table as they stand, as in SHORT_REST with "Short rest".
template <class E, std::size_t N>
Options storedAndLabel(const EnumWords<E, N>& words) {
  return schemaOptionsOf(
      words, [](const auto& word) { return word.json; }, [](const auto& word) { return word.label; });
}

// Derives the label from the stored value: `enumLabel` turns WALK into "Walk" and ABJURATION into
// "Abjuration".
template <class E, std::size_t N>
Options storedAndEnumLabel(const EnumWords<E, N>& words) {
  return schemaOptionsOf(
      words, [](const auto& word) { return word.json; }, [](const auto& word) { return enumLabel(word.json); });
}

// Passes the table's label, not its stored value, through `enumLabel`, so the text can say more
// than the value does: FINESSE_OR_RANGED shows as "Finesse or ranged weapons".
template <class E, std::size_t N>
Options storedAndLabelAsEnumLabel(const EnumWords<E, N>& words) {
  return schemaOptionsOf(
      words, [](const auto& word) { return word.json; }, [](const auto& word) { return enumLabel(word.label); });
}

// Each call makes a new list. `sharesOptionsWith` compares pointers, so two lists made here do not
// count as shared even when their pairs are equal.
Options listedOptions(SchemaOptions options) { return std::make_shared<const SchemaOptions>(std::move(options)); }

// The option lists several fields share.
struct SharedSchemaOptions {
  // The empty list that `schemaField` gives to fields without options.
  Options none = listedOptions({});
  // Fields share a list only by taking it from here: the recharge fields of `resource` and
  // `resourceRecharge` both point to this one. Another `storedAndLabel(kRestWords)` call would
  // give equal pairs in a different list.
  Options rests = storedAndLabel(kRestWords);
  Options abilities = storedAndLabel(kAbilityWords);
  Options skills = storedAndLabel(kSkillWords);
  Options damageTypes = storedAndLabel(kDamageTypeWords);
  Options featCategories = storedAndLabel(kFeatCategoryWords);
};

// The local static is initialized once, even when several threads make the first call. Its member
// initializers must not use `plainField`, or `schemaField` without options: those call this
// function again while the object is still being built.
const SharedSchemaOptions& sharedOptions() {
  static const SharedSchemaOptions options;
  return options;
}

// Names the flag at the call sites; a field that leaves it out is not optional.
constexpr bool kOpt = true;
constexpr const char* kWhileStateHelp = "A state such as Rage: it applies only while that is on";

// Null `options` are replaced by the shared empty list, because `SchemaField::options`
// dereferences the pointer it was given. As a result, two fields without options count as sharing
// theirs.
SchemaField schemaField(std::string key, std::string label, FieldKind kind, Options options = nullptr,
                        bool optional = false, std::optional<std::string> help = std::nullopt) {
  return SchemaField(std::move(key), std::move(label), kind, options ? std::move(options) : sharedOptions().none,
                     optional, std::move(help));
}

// To pass a help text, write the optional flag before it, even when it is false. A string literal
// in the flag's place would compile, convert to true, and leave the field optional and without
// help.
SchemaField plainField(std::string key, std::string label, FieldKind kind, bool optional = false,
                       std::optional<std::string> help = std::nullopt) {
  return schemaField(std::move(key), std::move(label), kind, nullptr, optional, std::move(help));
}

// Takes the defaults before the fields, the reverse of the `TypeSchema` constructor. The text is
// parsed once, here, and must be an object without a "type" of its own.
TypeSchema typeSchema(std::string type, std::string label, const char* defaults, std::vector<SchemaField> fields) {
  return TypeSchema(std::move(type), std::move(label), std::move(fields), Json::parse(defaults));
}

// The push order is the editor's order, and the order of a type's fields is the order of its
// inputs. It differs from the order of Effect's variant, where feat comes before martialArts. A
// type added here also has to be known to `Effect::fromJson`, or its default instance reads as an
// UnknownEffect.
std::vector<TypeSchema> buildEffectSchemas() {
  using enum FieldKind;
  const SharedSchemaOptions& shared = sharedOptions();
  std::vector<TypeSchema> schemas;
  // `uses` is a whole amount object with its own "type", here a fixed 1. The default leaves out
  // `shortRestRegain`, so it starts unset.
  schemas.push_back(typeSchema(
      "resource", "Resource (limited uses)",
      R"({"key": "resource", "name": "Resource", "uses": {"type": "fixed", "value": 1}, "recharge": "LONG_REST"})",
      {plainField("key", "Key", text, false, "Lowercase words joined by dashes, unique on the character"),
       plainField("name", "Name", text), plainField("uses", "Uses", amount),
       schemaField("recharge", "Recharge", choice, shared.rests),
       plainField("shortRestRegain", "Regained on a short rest", amount, kOpt)}));
  // The default names the key "resource", which is also the key a new resource effect starts with.
  schemas.push_back(typeSchema(
      "resourceRecharge", "Change a resource's recharge", R"({"resource": "resource", "recharge": "SHORT_REST"})",
      {plainField("resource", "Resource key", text), schemaField("recharge", "Recharge", choice, shared.rests)}));
  // The empty `values` go with `choose` 1: by the help text, that lets the player pick any one
  // skill.
  schemas.push_back(
      typeSchema("proficiency", "Proficiency", R"({"category": "SKILL", "values": [], "choose": 1})",
                 {schemaField("category", "Category", choice, storedAndLabel(kProficiencyCategoryWords)),
                  plainField("values", "In", strings, false,
                             "Skills as ATHLETICS, saving throws as STR; empty with a number to choose means any"),
                  plainField("choose", "Choose how many", integer, kOpt)}));
  schemas.push_back(typeSchema("expertise", "Expertise", R"({"choose": {"type": "fixed", "value": 1}, "from": []})",
                               {plainField("choose", "Skills", amount),
                                schemaField("from", "From (any proficient skill when none)", choices, shared.skills)}));
  schemas.push_back(typeSchema("sense", "Sense", R"({"sense": "DARKVISION", "range": 60})",
                               {schemaField("sense", "Sense", choice, storedAndLabel(kSenseKindWords)),
                                plainField("range", "Range (feet)", integer)}));
  // Three fields can give the speed. The default uses `bonus`, a fixed 10 feet, and leaves `value`
  // unset; `equalToWalk` is not optional, so it is written out as false.
  schemas.push_back(typeSchema(
      "speed", "Speed", R"({"movement": "WALK", "bonus": {"type": "fixed", "value": 10}, "equalToWalk": false})",
      {schemaField("movement", "Movement", choice, storedAndEnumLabel(kMovementWords)),
       plainField("value", "Set to (feet)", integer, kOpt, "Give one: a speed, a bonus, or equal to walking"),
       plainField("bonus", "Raised by (feet)", amount, kOpt), plainField("equalToWalk", "Equal to walking", boolean),
       plainField("condition", "While", text, kOpt)}));
  // With base 10 and DEX, a Dexterity modifier of 3 gives an Armor Class of 13 before a Shield.
  // The condition is not optional here, while an armorClassBonus may go without one.
  schemas.push_back(typeSchema(
      "armorClass", "Armor Class formula",
      R"({"base": 10, "abilities": ["DEX"], "shieldAllowed": true, "condition": "While you aren't wearing armor"})",
      {plainField("base", "Base", integer),
       schemaField("abilities", "Plus the modifiers of", choices, shared.abilities),
       plainField("shieldAllowed", "A Shield still adds", boolean), plainField("condition", "While", text)}));
  schemas.push_back(typeSchema("armorClassBonus", "Armor Class bonus", R"({"bonus": 1})",
                               {plainField("bonus", "Bonus", integer), plainField("condition", "While", text, kOpt),
                                plainField("whileState", "Only while", state, kOpt, kWhileStateHelp)}));
  schemas.push_back(typeSchema("hitPoints", "Hit point maximum", R"({"bonus": {"type": "perLevel", "multiplier": 1}})",
                               {plainField("bonus", "Raised by", amount)}));
  schemas.push_back(typeSchema(
      "resistance", "Resistance", R"({"damageTypes": ["FIRE"]})",
      {schemaField("damageTypes", "To", choices, shared.damageTypes), plainField("condition", "While", text, kOpt),
       plainField("whileState", "Only while", state, kOpt, kWhileStateHelp)}));
  schemas.push_back(typeSchema("spells", "Spells always prepared", R"({"spells": [{"spell": "spell", "level": 1}]})",
                               {plainField("spells", "Spells", spellGrants, false,
                                           "Each spell's key, such as misty-step, and the level it comes at")}));
  // With 2 points and at most 2 to one ability, the player can raise one ability by 2 or two
  // abilities by 1 each.
  schemas.push_back(typeSchema(
      "abilityScores", "Ability score increase", R"({"points": 2, "maxPerAbility": 2, "limit": 20, "from": []})",
      {plainField("points", "Points", integer), plainField("maxPerAbility", "At most to one ability", integer),
       plainField("limit", "Up to", integer), schemaField("from", "To (any when none)", choices, shared.abilities)}));
  schemas.push_back(typeSchema("initiative", "Initiative bonus", R"({"bonus": {"type": "proficiencyBonus"}})",
                               {plainField("bonus", "Bonus", amount)}));
  schemas.push_back(typeSchema(
      "attack", "Attack", R"({"name": "Attack", "abilities": ["STR"], "damage": "1d6", "damageType": "SLASHING"})",
      {plainField("name", "Name", text), schemaField("abilities", "Using the best of", choices, shared.abilities),
       plainField("damage", "Damage dice", text, false, "Such as 1d8"),
       schemaField("damageType", "Damage type", choice, shared.damageTypes)}));
  // A schema describes each field by itself and has no way to state a rule between fields. The
  // rules that span them (at least one bonus, no `diceColumn` together with `dice`, `damageTypes`
  // only with a condition) are therefore given to the user as help lines.
  schemas.push_back(typeSchema(
      "weaponBonus", "Attack bonus", R"({"attack": {"type": "fixed", "value": 1}, "weapons": "ANY"})",
      {plainField("attack", "To hit", amount, kOpt, "Give at least one: to hit, damage, or dice"),
       plainField("damage", "Damage", amount, kOpt), plainField("dice", "Extra damage dice", text, kOpt, "Such as 1d6"),
       plainField("diceColumn", "Extra dice from the class table column", text, kOpt,
                  "Such as Sneak Attack; not with extra dice"),
       schemaField("weapons", "With", choice, storedAndLabelAsEnumLabel(kWeaponFilterWords)),
       schemaField("ability", "Made with", choice, shared.abilities, kOpt),
       plainField("condition", "Only while", text, kOpt, "With a condition it is a toggle when rolling"),
       plainField("whileState", "Only while", state, kOpt, kWhileStateHelp),
       schemaField("damageTypes", "Extra dice are", choices, shared.damageTypes, kOpt,
                   "Their own damage, of the type picked when rolling; needs a condition"),
       plainField("diceAt", "Twice the dice from level", integer, kOpt,
                  "The class level from which 1d8 becomes 2d8")}));
  // The two weapon choices are written out by hand because they are not among the values of
  // `kWeaponFilterWords` that weaponBonus offers.
  schemas.push_back(typeSchema(
      "martialArts", "Martial Arts", R"({"abilities": ["DEX"], "weapons": "MONK"})",
      {schemaField("abilities", "Instead of Strength, the best of", choices, shared.abilities),
       plainField("diceColumn", "Damage die from the class table column", text, kOpt, "Such as Martial Arts"),
       schemaField("weapons", "With", choice,
                   listedOptions(
                       {{"UNARMED", "Unarmed Strikes"},
                        {"MONK", "Unarmed Strikes and Monk weapons (Simple Melee, and Martial Melee with Light)"}}))}));
  schemas.push_back(typeSchema("feat", "Feat to pick", R"({"categories": []})",
                               {schemaField("categories", "Of (any when none)", choices, shared.featCategories)}));
  // Every field is optional, so the default decides what a new spell bonus does: it adds the
  // Charisma modifier to damage and, with no filter set, covers every spell.
  schemas.push_back(typeSchema(
      "spellBonus", "Spell bonus", R"({"damage": {"type": "abilityModifier", "ability": "CHA"}})",
      {plainField("spells", "Which spells", spellFilter, kOpt, "every spell the character has when nothing is set"),
       plainField("choose", "The player picks this many of them", integer, kOpt),
       plainField("damage", "Damage", amount, kOpt, "Added to the first damage part (of a type it deals)"),
       plainField("healing", "Healing", amount, kOpt),
       plainField("healingPlusSlot", "Add the slot's level to healing", boolean, kOpt),
       plainField("maxHealingDice", "Healing dice at their maximum", boolean, kOpt),
       plainField("selfHealing", "The caster regains (plus slot level)", amount, kOpt),
       plainField("range", "Range (feet)", amount, kOpt), plainField("note", "Note", text, kOpt),
       plainField("fromLevel", "From level", integer, kOpt)}));
  // Other effects refer to this `key` from their `whileState` fields, and `startedBy` refers to
  // the key of a resource. Both links are plain text, so the two sides have to be spelled alike.
  schemas.push_back(
      typeSchema("state", "State (on or off)", R"({"key": "state", "name": "State"})",
                 {plainField("key", "Key", text, false, "Lowercase words joined by dashes, such as rage"),
                  plainField("name", "Name", text),
                  plainField("startedBy", "Started by", text, kOpt, "A resource's key: spending a use turns it on")}));
  // The default covers checks and saves but not attack rolls, and with `abilities` unset it holds
  // for any ability.
  schemas.push_back(typeSchema(
      "rollEdge", "Advantage or Disadvantage", R"({"edge": "ADVANTAGE", "rolls": ["CHECK", "SAVE"]})",
      {schemaField("edge", "Gives", choice, storedAndLabel(kRollEdgeWords)),
       schemaField("rolls", "On", choices,
                   listedOptions({{"ATTACK", "Attack rolls"}, {"CHECK", "Ability checks"}, {"SAVE", "Saving throws"}})),
       schemaField("abilities", "Only these abilities' checks and saves (any when none)", choices, shared.abilities,
                   kOpt),
       plainField("whileState", "Only while", state, kOpt, kWhileStateHelp)}));
  // Each row counts from its own level: the default gives 4 forms from level 2. `maxCr` is text,
  // so it can hold a fraction such as 1/4.
  schemas.push_back(typeSchema(
      "wildShape", "Wild Shape forms", R"({"table": [{"level": 2, "known": 4, "maxCr": "1/4", "fly": false}]})",
      {plainField("table", "Beast Shapes", beastShapes, false,
                  "From each class level: how many Beast forms, their highest challenge rating, and whether they "
                  "may fly")}));
  return schemas;
}

// These describe the objects that fields of kind `amount` hold, such as the `uses` of a resource.
std::vector<TypeSchema> buildAmountSchemas() {
  using enum FieldKind;
  std::vector<TypeSchema> schemas;
  schemas.push_back(typeSchema("fixed", "Fixed number", R"({"value": 1})", {plainField("value", "Value", integer)}));
  schemas.push_back(
      typeSchema("column", "Class table column", R"({"column": "Proficiency Bonus"})",
                 {plainField("column", "Column", text, false, "The column's name in the class table, such as Rages")}));
  // Calls the constructor directly, since this default is computed rather than parsed from text.
  // The parentheses in `(20, 1)` matter: they make twenty ones, while braces would make a list of
  // the two numbers 20 and 1.
  schemas.push_back(
      TypeSchema("byLevel", "By level",
                 {plainField("values", "Values at levels 1\u201320", integers, false, "20 numbers, comma-separated")},
                 Json{{"values", Json(std::vector<int>(20, 1))}}));
  // There is nothing to set, so a new instance is just {"type": "proficiencyBonus"}.
  schemas.push_back(typeSchema("proficiencyBonus", "Proficiency bonus", "{}", {}));
  // `minimum` is a floor: with 1, a Charisma modifier of -1 still counts as 1.
  schemas.push_back(typeSchema("abilityModifier", "Ability modifier", R"({"ability": "CHA", "minimum": 1})",
                               {schemaField("ability", "Ability", choice, sharedOptions().abilities),
                                plainField("minimum", "At least", integer, kOpt)}));
  schemas.push_back(typeSchema("perLevel", "Per level", R"({"multiplier": 1})",
                               {plainField("multiplier", "Times the level", integer)}));
  return schemas;
}

// The result points into `schemas`, so that vector has to outlive it and must not grow. The static
// tables passed in below meet both conditions.
const TypeSchema* schemaOfType(const std::vector<TypeSchema>& schemas, std::string_view type) {
  const auto found =
      std::find_if(schemas.begin(), schemas.end(), [type](const TypeSchema& schema) { return schema.type() == type; });
  return found == schemas.end() ? nullptr : &*found;
}

}  // namespace

Json TypeSchema::defaults() const {
  Json instance = Json::object();
  // Set before the loop because Json keeps its keys in insertion order, which puts "type" first. A
  // top-level "type" among the defaults would overwrite this value; a nested one, as in `uses`,
  // does not.
  instance["type"] = _type;
  // Json copies deeply, so the caller may change what it gets.
  for (const auto& [key, value] : _defaults.items()) instance[key] = value;
  return instance;
}

const std::vector<TypeSchema>& effectSchemas() {
  // Later calls return the same vector, so callers may keep references to its schemas and fields.
  static const std::vector<TypeSchema> schemas = buildEffectSchemas();
  return schemas;
}

const std::vector<TypeSchema>& amountSchemas() {
  static const std::vector<TypeSchema> schemas = buildAmountSchemas();
  return schemas;
}

const std::vector<SchemaField>& spellFilterFields() {
  using enum FieldKind;
  // A filter object has no "type", hence a bare field list instead of a TypeSchema. The damage
  // types come from the shared options, so this field shares its list with the effects that offer
  // them.
  static const std::vector<SchemaField> fields{
      plainField("classes", "Cast as (class keys, any when none)", strings, kOpt, "Such as warlock; one per line"),
      schemaField("levels", "Only", choice, storedAndLabelAsEnumLabel(kSpellLevelsWords), kOpt),
      schemaField("school", "School", choice, storedAndEnumLabel(kSchoolWords), kOpt),
      schemaField("damageTypes", "Deals one of", choices, sharedOptions().damageTypes, kOpt),
      plainField("damaging", "Deals damage", boolean, kOpt),
      plainField("minRange", "Range at least (feet)", integer, kOpt),
  };
  return fields;
}

// Effect and amount names are looked up apart from each other: "resource" is found here, but is
// null in `amountSchema`.
const TypeSchema* effectSchema(std::string_view type) { return schemaOfType(effectSchemas(), type); }

const TypeSchema* amountSchema(std::string_view type) { return schemaOfType(amountSchemas(), type); }

}  // namespace rules
