/*
 * Turns the JSON of an effect into one of the typed effect records. Effect::fromJson looks up the
 * "type" text in a table of reader functions and calls the one that matches; a type that is
 * unknown, missing or not text ends as an UnknownEffect that keeps the JSON. A known type with a
 * bad field throws and does not fall back to UnknownEffect. The records read their fields one
 * statement after another, so the first bad field decides the error.
 */
#include "vtt_rules/effect.h"

#include <array>
#include <string>
#include <string_view>

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

Amount readAmount(const Json& object, std::string_view key) { return Amount::fromJson(base::readObject(object, key)); }

std::optional<Amount> readOptionalAmount(const Json& object, std::string_view key) {
  return readOptionalRecord(object, key, Amount::fromJson);
}

std::vector<Ability> readAbilities(const Json& object, std::string_view key) {
  return readWordList(object, key, abilityFromJson);
}

// A word read only when the value is a string (an unknown word still fails); any other value reads as none.
template <class Parse>
auto readWordIfString(const Json& object, std::string_view key, Parse parse)
    -> std::optional<decltype(parse(std::string_view()))> {
  // {"ability":5} reads as none here, while a text is always passed to parse, which may refuse it.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return parse(it->get_ref<const std::string&>());
}

// A list of records, each element an object.
template <class Record>
std::vector<Record> readRecords(const Json& object, std::string_view key) {
  // readList supplies the description of the element, which requireObject takes in the same place
  // as "An effect" further down.
  return base::readList(object, key, [](const Json& element, std::string_view what) {
    return Record::fromJson(base::requireObject(element, what));
  });
}

}  // namespace

ResourceEffect::ResourceEffect(std::string key, std::string name, Amount uses, Rest recharge,
                               std::optional<Amount> shortRestRegain)
    : _key(std::move(key)),
      _name(std::move(name)),
      _uses(std::move(uses)),
      _recharge(recharge),
      _shortRestRegain(std::move(shortRestRegain)) {}

ResourceEffect ResourceEffect::fromJson(const Json& object) {
  // The fields are read into locals because C++ does not fix the order in which constructor
  // arguments are evaluated; reading them inside the call could change which error is reported
  // first. Only the last field is read there, after all the others.
  auto key = base::readString(object, "key");
  auto name = base::readString(object, "name");
  auto uses = readAmount(object, "uses");
  const Rest recharge = restFromJson(base::readString(object, "recharge"));
  return ResourceEffect(std::move(key), std::move(name), std::move(uses), recharge,
                        readOptionalAmount(object, "shortRestRegain"));
}

ResourceRechargeEffect ResourceRechargeEffect::fromJson(const Json& object) {
  ResourceRechargeEffect effect;
  effect._resource = base::readString(object, "resource");
  effect._recharge = restFromJson(base::readString(object, "recharge"));
  return effect;
}

ProficiencyEffect ProficiencyEffect::fromJson(const Json& object) {
  ProficiencyEffect effect;
  effect._category = proficiencyCategoryFromJson(base::readString(object, "category"));
  effect._values = base::Shared(base::readStrings(object, "values"));
  effect._choose = base::readOptionalTruncatedInt(object, "choose");
  return effect;
}

ExpertiseEffect::ExpertiseEffect(Amount choose, std::vector<Skill> from)
    : _choose(std::move(choose)), _from(std::move(from)) {}

ExpertiseEffect ExpertiseEffect::fromJson(const Json& object) {
  // Read before the call for the same reason: a bad "choose" is reported ahead of a bad "from".
  auto choose = readAmount(object, "choose");
  return ExpertiseEffect(std::move(choose), readWordList(object, "from", skillFromJson));
}

SenseEffect SenseEffect::fromJson(const Json& object) {
  SenseEffect effect;
  effect._sense = senseKindFromJson(base::readString(object, "sense"));
  effect._range = readTruncatedInt(object, "range");
  return effect;
}

SpeedEffect SpeedEffect::fromJson(const Json& object) {
  SpeedEffect effect;
  effect._movement = movementFromJson(base::readString(object, "movement"));
  effect._value = base::readOptionalTruncatedInt(object, "value");
  effect._bonus = readOptionalAmount(object, "bonus");
  effect._equalToWalk = readFlag(object, "equalToWalk");
  effect._condition = base::readOptionalString(object, "condition");
  return effect;
}

ArmorClassEffect ArmorClassEffect::fromJson(const Json& object) {
  ArmorClassEffect effect;
  // An armour class effect that gives no base, or null, starts from 10.
  effect._base = readTruncatedInt(object, "base", 10);
  effect._abilities = base::Shared(readAbilities(object, "abilities"));
  effect._shieldAllowed = readFlag(object, "shieldAllowed");
  // Read as plain text, so a null condition becomes "" here, whereas the speed, bonus and
  // resistance effects read theirs as an optional string.
  effect._condition = readText(object, "condition");
  return effect;
}

ArmorClassBonusEffect ArmorClassBonusEffect::fromJson(const Json& object) {
  ArmorClassBonusEffect effect;
  effect._bonus = readTruncatedInt(object, "bonus");
  effect._condition = base::readOptionalString(object, "condition");
  effect._whileState = base::readOptionalString(object, "whileState");
  return effect;
}

HitPointsEffect HitPointsEffect::fromJson(const Json& object) { return HitPointsEffect(readAmount(object, "bonus")); }

ResistanceEffect ResistanceEffect::fromJson(const Json& object) {
  ResistanceEffect effect;
  effect._damageTypes = base::Shared(readWordList(object, "damageTypes", damageTypeFromJson));
  effect._condition = base::readOptionalString(object, "condition");
  effect._whileState = base::readOptionalString(object, "whileState");
  return effect;
}

SpellGrant SpellGrant::fromJson(const Json& object) {
  SpellGrant grant;
  grant._spell = base::readString(object, "spell");
  // A grant without a level, such as {"spell":"light"}, counts from level 1.
  grant._level = readTruncatedInt(object, "level", 1);
  return grant;
}

SpellsEffect SpellsEffect::fromJson(const Json& object) {
  SpellsEffect effect;
  effect._spells = base::Shared(readRecords<SpellGrant>(object, "spells"));
  return effect;
}

AbilityScoresEffect AbilityScoresEffect::fromJson(const Json& object) {
  AbilityScoresEffect effect;
  effect._points = readTruncatedInt(object, "points");
  effect._maxPerAbility = readTruncatedInt(object, "maxPerAbility");
  // Without a limit in the JSON the value is 20; "points" and "maxPerAbility" name no default of
  // their own here.
  effect._limit = readTruncatedInt(object, "limit", 20);
  effect._from = base::Shared(readAbilities(object, "from"));
  return effect;
}

InitiativeEffect InitiativeEffect::fromJson(const Json& object) {
  return InitiativeEffect(readAmount(object, "bonus"));
}

AttackEffect AttackEffect::fromJson(const Json& object) {
  AttackEffect effect;
  effect._name = base::readString(object, "name");
  effect._abilities = base::Shared(readAbilities(object, "abilities"));
  effect._damage = base::readString(object, "damage");
  // The damage type is required for an attack, unlike in a DamagePart, where it may be left out.
  effect._damageType = damageTypeFromJson(base::readString(object, "damageType"));
  return effect;
}

WeaponBonusEffect WeaponBonusEffect::fromJson(const Json& object) {
  WeaponBonusEffect effect;
  effect._attack = readOptionalAmount(object, "attack");
  effect._damage = readOptionalAmount(object, "damage");
  effect._dice = base::readOptionalString(object, "dice");
  effect._diceColumn = base::readOptionalString(object, "diceColumn");
  // The default goes through the same strict parser as a given word, so "ANY" must remain one of
  // the words weaponFilterFromJson knows.
  effect._weapons = weaponFilterFromJson(readText(object, "weapons", "ANY"));
  // The one field of this record that tolerates a value of the wrong type: anything but text
  // counts as no ability, but an unknown word still fails.
  effect._ability = readWordIfString(object, "ability", abilityFromJson);
  effect._condition = base::readOptionalString(object, "condition");
  effect._damageTypes = base::Shared(readWordList(object, "damageTypes", damageTypeFromJson));
  effect._diceAt = base::readOptionalTruncatedInt(object, "diceAt");
  effect._whileState = base::readOptionalString(object, "whileState");
  return effect;
}

FeatEffect FeatEffect::fromJson(const Json& object) {
  FeatEffect effect;
  effect._categories = base::Shared(readWordList(object, "categories", featCategoryFromJson));
  return effect;
}

MartialArtsEffect MartialArtsEffect::fromJson(const Json& object) {
  MartialArtsEffect effect;
  effect._abilities = base::Shared(readAbilities(object, "abilities"));
  effect._diceColumn = base::readOptionalString(object, "diceColumn");
  // An empty column name is turned into none, so users of the effect need to test only whether a
  // column is there. WeaponBonusEffect does not do this with its own diceColumn.
  if (effect._diceColumn && effect._diceColumn->empty()) effect._diceColumn.reset();
  effect._weapons = martialArtsWeaponsFromJson(readText(object, "weapons", "UNARMED"));
  return effect;
}

SpellBonusEffect SpellBonusEffect::fromJson(const Json& object) {
  SpellBonusEffect effect;
  // Without a filter in the JSON a default-built SpellFilter stands in, so the member always holds
  // a filter and needs no test for none.
  effect._spells = readOptionalRecord(object, "spells", SpellFilter::fromJson).value_or(SpellFilter());
  effect._choose = base::readOptionalTruncatedInt(object, "choose");
  effect._damage = readOptionalAmount(object, "damage");
  effect._healing = readOptionalAmount(object, "healing");
  effect._healingPlusSlot = readFlag(object, "healingPlusSlot");
  effect._maxHealingDice = readFlag(object, "maxHealingDice");
  effect._selfHealing = readOptionalAmount(object, "selfHealing");
  effect._range = readOptionalAmount(object, "range");
  effect._note = base::readOptionalString(object, "note");
  effect._fromLevel = base::readOptionalTruncatedInt(object, "fromLevel");
  return effect;
}

StateEffect StateEffect::fromJson(const Json& object) {
  StateEffect effect;
  effect._key = base::readString(object, "key");
  effect._name = base::readString(object, "name");
  effect._startedBy = base::readOptionalString(object, "startedBy");
  return effect;
}

RollEdgeEffect RollEdgeEffect::fromJson(const Json& object) {
  RollEdgeEffect effect;
  // The edge is required and strict, in contrast to the rolls below: without a known edge the
  // effect cannot be built.
  effect._edge = requireWord<RollEdge>(base::readString(object, "edge"), "roll edge");
  std::vector<ConditionRolls> rolls;
  // Elements that are not text, and words that tryParseConditionRolls does not know, are skipped
  // without an error, so ["SAVE",7] keeps just the first. If everything is skipped the list is
  // empty, the same as when "rolls" is absent.
  if (const Json* list = base::readOptionalArray(object, "rolls")) {
    for (const Json& element : *list) {
      if (!element.is_string()) continue;
      if (const auto roll = tryParseConditionRolls(element.get_ref<const std::string&>())) rolls.push_back(*roll);
    }
  }
  effect._rolls = base::Shared(std::move(rolls));
  effect._abilities = base::Shared(readAbilities(object, "abilities"));
  effect._whileState = base::readOptionalString(object, "whileState");
  return effect;
}

WildShapeEffect WildShapeEffect::fromJson(const Json& object) {
  WildShapeEffect effect;
  effect._table = base::Shared(readRecords<WildShapeRow>(object, "table"));
  return effect;
}

// Finds the row with the highest level that does not exceed the given one. The rows need not be
// sorted, and of two rows with the same level the first wins, because a later one must be strictly
// higher. With rows for levels 2, 4 and 8, level 5 gives the row for 4 and level 1 gives null, as
// does an empty table. The pointer leads into the effect's own table, so it must not be used once
// that table is gone.
const WildShapeRow* WildShapeEffect::at(int level) const {
  const WildShapeRow* best = nullptr;
  for (const WildShapeRow& row : *_table) {
    if (row.level() <= level && (!best || row.level() > best->level())) best = &row;
  }
  return best;
}

// The inner parentheses make the comma an operator: the depth check runs first, and the JSON is
// stored only if the check did not throw.
UnknownEffect::UnknownEffect(const Json& json)
    : _json((base::requireDepthAtMost(json, kMaxContentDepth, "An effect"), json)) {}

// Gives a text even when "type" is missing ("null") or is not text ([1,2] gives "[1,2]").
std::string UnknownEffect::type() const { return storedTypeText(*_json); }

namespace {

// The fromJson functions return different record types, so their addresses cannot share one table.
// This wrapper converts each result to Effect and gives them all the same signature.
template <class Record>
Effect readRecord(const Json& object) {
  return Record::fromJson(object);
}

struct EffectType {
  std::string_view type;
  Effect (*read)(const Json&);
};

// A new effect type needs a row here, or its JSON ends up as an UnknownEffect. The count must
// match the rows: a spare element would have an empty type and a null function, and a "type" of ""
// would match it and call that null.
constexpr std::array<EffectType, 21> kEffectTypes{{
    {"resource", readRecord<ResourceEffect>},
    {"resourceRecharge", readRecord<ResourceRechargeEffect>},
    {"proficiency", readRecord<ProficiencyEffect>},
    {"expertise", readRecord<ExpertiseEffect>},
    {"sense", readRecord<SenseEffect>},
    {"speed", readRecord<SpeedEffect>},
    {"armorClass", readRecord<ArmorClassEffect>},
    {"armorClassBonus", readRecord<ArmorClassBonusEffect>},
    {"hitPoints", readRecord<HitPointsEffect>},
    {"resistance", readRecord<ResistanceEffect>},
    {"spells", readRecord<SpellsEffect>},
    {"abilityScores", readRecord<AbilityScoresEffect>},
    {"initiative", readRecord<InitiativeEffect>},
    {"attack", readRecord<AttackEffect>},
    {"weaponBonus", readRecord<WeaponBonusEffect>},
    {"feat", readRecord<FeatEffect>},
    {"martialArts", readRecord<MartialArtsEffect>},
    {"spellBonus", readRecord<SpellBonusEffect>},
    {"state", readRecord<StateEffect>},
    {"rollEdge", readRecord<RollEdgeEffect>},
    {"wildShape", readRecord<WildShapeEffect>},
}};

}  // namespace

Effect Effect::fromJson(const Json& object) {
  base::requireObject(object, "An effect");
  const auto type = object.find("type");
  if (type != object.end() && type->is_string()) {
    const auto& name = type->get_ref<const std::string&>();
    // The comparison is exact, case included, so "Resource" matches no row. The types in the table
    // are all different, so the order of the rows does not affect the result.
    for (const auto& known : kEffectTypes) {
      if (known.type == name) return known.read(object);
    }
  }
  return UnknownEffect(object);
}

}  // namespace rules
