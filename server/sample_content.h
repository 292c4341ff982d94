/*
 * Builds JSON library entries in memory, with no file or database behind them and no state kept
 * between calls. The small helpers wrap an entry's data in the common envelope, and
 * `sampleContent` assembles the reference list from them, adds the remaining standard conditions,
 * and then gives the conditions their icons in one last pass. `manyHomebrewEntries` stands apart
 * and writes its own envelope, because homebrew carries an owner. Entries refer to one another by
 * plain strings (ids, keys, column and state names), and nothing here checks them, so a rename has
 * to be carried through by hand, including to the sample characters' builds.
 */
#pragma once
// The reference content the local service answers in every library: five classes (one pact caster, one
// shaping beasts), a subclass with a state it switches on, two species, a background with its feat, a feat
// with choices, a beast, the fifteen standard conditions with their icons, weapons with a versatile one,
// armor and a shield, and spells from cantrips to the 9th level (an attack, plain damage, healing, a save and
// a rider), enough for both sample characters to derive completely.
#include <iterator>
#include <string>
#include <vector>

#include "base/json.h"

namespace server {

// The id is also written as the "key", so the two are equal for entries made here;
// `sampleBuildFor` gives them different values when it turns a class into a character's own copy.
// There is no parameter for a parent or a publisher: an entry that needs one sets it on the
// returned object, beside "data" and not inside it.
inline base::Json sampleContentEntry(const char* kind, const char* id, const char* name, base::Json data) {
  return base::Json{{"id", id},     {"source", "SRD_5_2"}, {"kind", kind},
                    {"key", id},    {"name", name},        {"data", std::move(data)}};
}

// A feature left without effects gets an empty array and not null, so "effects" can be iterated
// for each feature built here.
inline base::Json sampleClassFeature(const char* key, const char* name, int level, const char* description,
                                     base::Json effects = base::Json::array()) {
  // The braces around `level` make a one-element array: level 5 is stored as "levels": [5]. The
  // feature "key" is what `sampleBuildFor` looks up to replace a description in a character's
  // copy, so "second-wind" must stay the same in both places.
  return {{"key", key}, {"name", name}, {"levels", {level}}, {"description", description}, {"effects", std::move(effects)}};
}

// The standard conditions the entries of `sampleContent` leave out (grappled, paralyzed and poisoned are
// there), with what each does as far as condition effects say it.
inline std::vector<base::Json> sampleStandardConditions() {
  using base::Json;
  // The condition's key serves as its id too. Effects go in as an array, and the braces decide
  // that: a list made up only of pairs that begin with a string becomes an object, and any other
  // list an array. A single effect therefore needs one more pair of braces around it, or "effects"
  // would be the effect object itself.
  const auto condition = [](const char* key, const char* name, const char* description, Json effects) {
    return sampleContentEntry("CONDITION", key, name, {{"description", description}, {"effects", std::move(effects)}});
  };
  // The effects named here are used by several conditions below. Each use copies the constant into
  // the list, so the conditions share no data afterwards. This one concerns rolls made against the
  // creature that has the condition.
  const Json attackedWithAdvantage = {{"type", "attacksAgainst"}, {"mode", "ADVANTAGE"}};
  // The other direction: the creature's own attack rolls. "rolls" is a list, so the same effect
  // type can cover more, as frightened does with ATTACK and CHECK.
  const Json attacksAtDisadvantage = {{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"ATTACK"}}};
  // An outright failure of the named saves, which is different from the disadvantage on Dexterity
  // saves that restrained expresses with a "rollMode" effect.
  const Json failsStrengthAndDexterity = {{"type", "failSaves"}, {"abilities", {"STR", "DEX"}}};
  // Points to another condition by its key and does not repeat its effects, so the "incapacitated"
  // entry below has to keep that key. Unconscious refers to "prone" in the same way.
  const Json incapacitated = {{"type", "includes"}, {"condition", "incapacitated"}};
  // "set" gives the speed a fixed value, where exhaustion uses "reduce" to take a number of feet
  // off it.
  const Json stopped = {{"type", "speed"}, {"set", 0}};
  // Made without the `condition` helper, which has no place for "levels". The amounts are for one
  // level and marked "perLevel": by the description, level 3 means 2 x 3 = 6 off each d20 test and
  // 5 x 3 = 15 feet off the speed. The description repeats these numbers as text, so change both
  // together.
  Json exhaustion = sampleContentEntry(
      "CONDITION", "exhaustion", "Exhaustion",
      {{"levels", 6},
       {"description", "Each level takes 2 off every d20 test and 5 feet off your speed. At level 6 you die."},
       {"effects", {{{"type", "d20Penalty"}, {"amount", 2}, {"perLevel", true}},
                    {{"type", "speed"}, {"reduce", 5}, {"perLevel", true}}}}});
  // "reminder" effects carry only text, for consequences that are not written as a roll, a save or
  // a speed. The narrower effects add a limit of their own: prone has "within" 5 on its advantage,
  // and restrained limits its save disadvantage to DEX. `exhaustion` can be moved from because it
  // is not read again.
  return {
      condition("blinded", "Blinded", "You can't see. Attacks against you have advantage, and yours disadvantage.",
                {attackedWithAdvantage, attacksAtDisadvantage,
                 {{"type", "reminder"}, {"text", "Fails any ability check that needs sight"}}}),
      condition("charmed", "Charmed", "You can't attack the charmer, who has advantage on social checks with you.",
                {{{"type", "reminder"}, {"text", "Can't attack or harm the charmer"}}}),
      condition("deafened", "Deafened", "You can't hear.",
                {{{"type", "reminder"}, {"text", "Fails any ability check that needs hearing"}}}),
      std::move(exhaustion),
      condition("frightened", "Frightened",
                "While the source of your fear is in sight, your checks and attacks have disadvantage and you can't "
                "move closer to it.",
                {{{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"ATTACK", "CHECK"}}},
                 {{"type", "reminder"}, {"text", "Can't willingly move closer to the source of fear"}}}),
      condition("incapacitated", "Incapacitated", "You can't take actions, bonus actions or reactions, nor speak.",
                {{{"type", "reminder"}, {"text", "Can't take actions, bonus actions or reactions"}}}),
      condition("invisible", "Invisible", "You can't be seen. Your attacks have advantage, and attacks against you disadvantage.",
                {{{"type", "rollMode"}, {"mode", "ADVANTAGE"}, {"rolls", {"ATTACK"}}},
                 {{"type", "attacksAgainst"}, {"mode", "DISADVANTAGE"}}}),
      condition("petrified", "Petrified", "You are turned to stone: incapacitated, unmoving and resistant to all damage.",
                {incapacitated, stopped, failsStrengthAndDexterity, attackedWithAdvantage,
                 {{"type", "reminder"}, {"text", "Resistance to all damage; immune to poison"}}}),
      condition("prone", "Prone",
                "Your attacks have disadvantage. Attacks against you from within 5 feet have advantage, from farther "
                "away disadvantage.",
                {attacksAtDisadvantage, {{"type", "attacksAgainst"}, {"mode", "ADVANTAGE"}, {"within", 5}},
                 {{"type", "reminder"}, {"text", "Standing up costs half your speed"}}}),
      condition("restrained", "Restrained",
                "Your speed is 0. Attacks against you have advantage; your attacks and Dexterity saves have disadvantage.",
                {stopped, attackedWithAdvantage, attacksAtDisadvantage,
                 {{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"SAVE"}}, {"abilities", {"DEX"}}}}),
      condition("stunned", "Stunned", "You are incapacitated, fail Strength and Dexterity saves, and are attacked with advantage.",
                {incapacitated, failsStrengthAndDexterity, attackedWithAdvantage}),
      condition("unconscious", "Unconscious",
                "You are incapacitated and prone, drop what you hold, fail Strength and Dexterity saves, and a hit "
                "from within 5 feet is a critical hit.",
                {incapacitated, {{"type", "includes"}, {"condition", "prone"}}, stopped, failsStrengthAndDexterity,
                 attackedWithAdvantage, {{"type", "criticalWithin"}, {"feet", 5}}}),
  };
}

// The whole list is built again on each call and returned by value, so a caller may change its
// entries freely; `sampleBuildFor` rewrites ids and descriptions in what it gets without touching
// anyone else's list. The order of the result is `first`, then `entries`, then the standard
// conditions.
inline std::vector<base::Json> sampleContent() {
  using base::Json;
  // The "Second Wind" column holds 20 strings, one for each class level: 3 times "2", 6 times "3"
  // and 11 times "4". A level-5 fighter reads the fifth value, "3". The resource's "uses" finds
  // the column by its name, so the "column" text must match the table's "name" exactly, capitals
  // and space included.
  const Json fighter = {
      {"hitDie", 10},
      {"primaryAbility", {{"abilities", {"STR", "DEX"}}}},
      {"savingThrows", {"STR", "CON"}},
      {"skills", {{"choose", 2}, {"from", {"ATHLETICS", "PERCEPTION", "INTIMIDATION", "SURVIVAL"}}}},
      {"armor", {"Light armor", "Medium armor", "Heavy armor", "Shields"}},
      {"weapons", {"Simple weapons", "Martial weapons"}},
      {"table", {{{"name", "Second Wind"}, {"values", {"2", "2", "2", "3", "3", "3", "3", "3", "3", "4", "4", "4",
                                                      "4", "4", "4", "4", "4", "4", "4", "4"}}}}},
      {"features",
       {sampleClassFeature("second-wind", "Second Wind", 1, "Regain 1d10 + your fighter level hit points.",
                           {{{"type", "resource"},
                             {"key", "second-wind"},
                             {"name", "Second Wind"},
                             {"uses", {{"type", "column"}, {"column", "Second Wind"}}},
                             {"recharge", "SHORT_REST"}}}),
        sampleClassFeature("action-surge", "Action Surge", 2, "Take one additional action on your turn."),
        sampleClassFeature("extra-attack", "Extra Attack", 5, "Attack twice when you take the Attack action.")}}};
  // The wizard's spellcasting block. Cleric and druid write the same FULL progression in place,
  // with WIS as their ability.
  const Json caster = {{"progression", "FULL"}, {"ability", "INT"}};
  // The class has no "armor" list at all, unlike the cleric below, so code reading these entries
  // has to accept that the key is absent.
  const Json wizard = {{"hitDie", 6},
                       {"primaryAbility", {{"abilities", {"INT"}}}},
                       {"savingThrows", {"INT", "WIS"}},
                       {"skills", {{"choose", 2}, {"from", {"ARCANA", "HISTORY", "INSIGHT", "INVESTIGATION"}}}},
                       {"weapons", {"Simple weapons"}},
                       {"spellcasting", caster},
                       {"features",
                        {sampleClassFeature("arcane-recovery", "Arcane Recovery", 1,
                                            "Recover spell slots on a short rest once a day.")}}};
  // Here the feature comes at level 2 and the spellcasting belongs to the class itself, not to a
  // feature. The sample caster has 4 cleric levels, enough for both.
  const Json cleric = {{"hitDie", 8},
                       {"primaryAbility", {{"abilities", {"WIS"}}}},
                       {"savingThrows", {"WIS", "CHA"}},
                       {"skills", {{"choose", 2}, {"from", {"HISTORY", "INSIGHT", "MEDICINE", "RELIGION"}}}},
                       {"armor", {"Light armor", "Medium armor", "Shields"}},
                       {"weapons", {"Simple weapons"}},
                       {"spellcasting", {{"progression", "FULL"}, {"ability", "WIS"}}},
                       {"features",
                        {sampleClassFeature("channel-divinity", "Channel Divinity", 2,
                                            "Channel divine energy to fuel magical effects.")}}};
  // "PACT" sets this class apart from the other three casters, which are "FULL". The sample
  // caster's play state keeps "pactSlots" separate from "spellSlots" accordingly.
  const Json warlock = {{"hitDie", 8},
                        {"primaryAbility", {{"abilities", {"CHA"}}}},
                        {"savingThrows", {"WIS", "CHA"}},
                        {"skills", {{"choose", 2}, {"from", {"ARCANA", "DECEPTION", "INTIMIDATION"}}}},
                        {"armor", {"Light armor"}},
                        {"weapons", {"Simple weapons"}},
                        {"spellcasting", {{"progression", "PACT"}, {"ability", "CHA"}}},
                        {"features",
                         {sampleClassFeature("pact-magic", "Pact Magic", 1,
                                             "Your pact slots come back when you finish a short rest.")}}};
  // The feature has two effects: a resource with 2 uses, and the table of shapes it allows. At
  // druid level 2 the table gives 4 known forms up to challenge rating "1/4". The wolf is stored
  // with exactly that rating and is the form the sample caster knows, while the brown bear at "1"
  // lies above it. Ratings are strings because of the fractions, so keep the same spelling in the
  // table and in the monsters.
  const Json druid = {
      {"hitDie", 8},
      {"primaryAbility", {{"abilities", {"WIS"}}}},
      {"savingThrows", {"INT", "WIS"}},
      {"skills", {{"choose", 2}, {"from", {"NATURE", "ANIMAL_HANDLING", "SURVIVAL"}}}},
      {"armor", {"Light armor", "Shields"}},
      {"weapons", {"Simple weapons"}},
      {"spellcasting", {{"progression", "FULL"}, {"ability", "WIS"}}},
      {"features",
       {sampleClassFeature("wild-shape", "Wild Shape", 2, "Take the shape of a beast you have seen.",
                           {{{"type", "resource"},
                             {"key", "wild-shape"},
                             {"name", "Wild Shape"},
                             {"uses", {{"type", "fixed"}, {"value", 2}}},
                             {"recharge", "SHORT_REST"}},
                            {{"type", "wildShape"}, {"table", {{{"level", 2}, {"known", 4}, {"maxCr", "1/4"}}}}}})}}};
  // Three effects are tied together by the key "heroic-stance": the resource that is spent, the
  // state that names it in "startedBy", and the advantage on Strength checks and saves that names
  // the state in "whileState". The sample fighter lists the key under both "resources" and
  // "states". Renaming it in one place would break the chain. The feature comes at level 3, so the
  // level-5 sample has it.
  const Json champion = {
      {"description", "A fighter who hones raw might."},
      {"features",
       {sampleClassFeature("heroic-stance", "Heroic Stance", 3,
                           "Plant your feet: advantage on Strength checks and saves while the stance lasts.",
                           {{{"type", "resource"},
                             {"key", "heroic-stance"},
                             {"name", "Heroic Stance"},
                             {"uses", {{"type", "fixed"}, {"value", 1}}},
                             {"recharge", "LONG_REST"}},
                            {{"type", "state"}, {"key", "heroic-stance"}, {"name", "Heroic Stance"}, {"startedBy", "heroic-stance"}},
                            {{"type", "rollEdge"},
                             {"edge", "ADVANTAGE"},
                             {"rolls", {"CHECK", "SAVE"}},
                             {"abilities", {"STR"}},
                             {"whileState", "heroic-stance"}}})}}};
  // The sample fighter's pick is stored under "granted/drills/drill": "drills" is the entry id of
  // the granted feat in the build, and "drill" is the benefit's key here. Its value "quick-step"
  // is an option key and brings a fixed +2 to initiative. The count is fixed at 1. The second
  // option has a description but no effects, so readers have to cope with an option that lacks
  // them.
  const Json drills = {
      {"category", "GENERAL"},
      {"description", "Drills that stay with you."},
      {"benefits",
       {{{"key", "drill"},
         {"name", "Drill"},
         {"description", "Choose one drill."},
         {"choice",
          {{"count", {{"type", "fixed"}, {"value", 1}}},
           {"options",
            {{{"key", "quick-step"},
              {"name", "Quick Step"},
              {"effects", {{{"type", "initiative"}, {"bonus", {{"type", "fixed"}, {"value", 2}}}}}}},
             {{"key", "iron-guard"}, {"name", "Iron Guard"}, {"description", "Raise your guard."}}}}}}}}}};
  // Casting time and range are fixed at "Action" and "120 feet" for spells made with this helper.
  // One that differs has to be written out with `sampleContentEntry`, as Cure Wounds is with its
  // range of "Touch".
  const auto spell = [](const char* id, const char* name, int level, const char* school, const char* description,
                        Json roll) {
    // "roll" is stored as given, and its shape depends on its "kind": SAVE adds "save" and
    // "onSave", RIDER adds "appliesTo", and a ranged attack has just its damage. Damage is a list
    // even for one die expression, because Meteor Swarm deals two types, 20d6 fire and 20d6
    // bludgeoning.
    return sampleContentEntry("SPELL", id, name,
                              {{"level", level}, {"school", school}, {"castingTime", "Action"}, {"range", "120 feet"},
                               {"description", description}, {"roll", std::move(roll)}});
  };
  // This list is joined to the end of `first` below, so its place in the source is not its place
  // in the result. The class and subclass data are copied into their entries.
  std::vector<Json> entries{
      sampleContentEntry("CLASS", "warlock", "Warlock", warlock),
      sampleContentEntry("CLASS", "druid", "Druid", druid),
      [&] {
        // Offered to a fighter reaching its subclass level.
        Json entry = sampleContentEntry("SUBCLASS", "champion", "Champion", champion);
        // The parent is named by id, at the top level of the entry. A character's own copy of the
        // fighter has another id ("fighter-" and the character's id), while this value stays
        // "fighter".
        entry["parentId"] = "fighter";
        // The lambda exists so that the extra field can be set before the entry joins the list;
        // `sampleContentEntry` can't take it.
        return entry;
      }(),
      sampleContentEntry("FEAT", "battle-drills", "Battle Drills", drills),
      sampleContentEntry("CONDITION", "grappled", "Grappled",
                         {{"description", "Your speed is 0."}, {"effects", {{{"type", "speed"}, {"set", 0}}}}}),
      sampleContentEntry("CONDITION", "paralyzed", "Paralyzed",
                         {{"description", "You fail Strength and Dexterity saves."},
                          {"effects", {{{"type", "failSaves"}, {"abilities", {"STR", "DEX"}}}, {{"type", "speed"}, {"set", 0}}}}}),
      spell("hex", "Hex", 1, "ENCHANTMENT", "Your attacks deal an extra 1d6 necrotic damage to the cursed target.",
            {{"kind", "RIDER"}, {"appliesTo", "ATTACKS"}, {"damage", {{{"expression", "1d6"}, {"damageType", "NECROTIC"}}}}}),
      spell("scorching-ray", "Scorching Ray", 2, "EVOCATION", "Three rays of fire.",
            {{"kind", "RANGED_ATTACK"}, {"damage", {{{"expression", "2d6"}, {"damageType", "FIRE"}}}}}),
      spell("fireball", "Fireball", 3, "EVOCATION", "A bright streak blossoms into an explosion of flame.",
            {{"kind", "SAVE"}, {"save", "DEX"}, {"onSave", "half"},
             {"damage", {{{"expression", "8d6"}, {"damageType", "FIRE"}}}}}),
      spell("cone-of-cold", "Cone of Cold", 5, "EVOCATION", "A blast of cold air.",
            {{"kind", "SAVE"}, {"save", "CON"}, {"onSave", "half"},
             {"damage", {{{"expression", "8d8"}, {"damageType", "COLD"}}}}}),
      spell("meteor-swarm", "Meteor Swarm", 9, "EVOCATION", "Blazing orbs of fire plummet to the ground.",
            {{"kind", "SAVE"}, {"save", "DEX"}, {"onSave", "half"},
             {"damage", {{{"expression", "20d6"}, {"damageType", "FIRE"}}, {{"expression", "20d6"}, {"damageType", "BLUDGEONING"}}}}}),
  };
  // These entries come first in the result. The soldier background names its feat by key,
  // "watchful", and the FEAT entry of that key is in this same list; the homebrew backgrounds
  // below name it as well, so it can't be removed or renamed alone. Speeds and senses appear in
  // two forms: a species has a single "speed" and lists its senses as trait effects, while a
  // monster maps each movement or sense to a number.
  std::vector<Json> first{
      sampleContentEntry("CLASS", "fighter", "Fighter", fighter),
      sampleContentEntry("CLASS", "wizard", "Wizard", wizard),
      sampleContentEntry("CLASS", "cleric", "Cleric", cleric),
      sampleContentEntry("SPECIES", "human", "Human",
                         {{"speed", 30},
                          {"traits", {{{"key", "resourceful"}, {"name", "Resourceful"},
                                       {"description", "You gain Heroic Inspiration after each long rest."}}}}}),
      sampleContentEntry("SPECIES", "elf", "Elf",
                         {{"speed", 30},
                          {"traits", {{{"key", "darkvision"},
                                       {"name", "Darkvision"},
                                       {"description", "You see in dim light within 60 feet."},
                                       {"effects", {{{"type", "sense"}, {"sense", "DARKVISION"}, {"range", 60}}}}}}}}),
      sampleContentEntry("BACKGROUND", "soldier", "Soldier",
                         {{"abilityScores", {"STR", "DEX", "CON"}},
                          {"skills", {"ATHLETICS", "INTIMIDATION"}},
                          {"feat", {{"key", "watchful"}}},
                          {"description", "You trained as a soldier."}}),
      [] {
        // Reference content of another publisher, whose chip names it.
        Json entry = sampleContentEntry("FEAT", "watchful", "Watchful",
                                        {{"category", "ORIGIN"},
                                         {"benefits",
                                          {{{"key", "wary"}, {"name", "Wary"}, {"description", "You are hard to surprise."}}}}});
        // "source" keeps the value that `sampleContentEntry` writes, so this field alone tells the
        // entry apart from the other reference feats.
        entry["publisher"] = "Open Press";
        return entry;
      }(),
      sampleContentEntry("MONSTER", "wolf", "Wolf",
                         {{"type", "Beast"},
                          {"challengeRating", "1/4"},
                          {"hitPoints", 11},
                          {"armorClass", 13},
                          {"speeds", {{"WALK", 40}}},
                          {"abilities", {{"STR", 12}, {"DEX", 15}, {"CON", 12}}},
                          {"senses", {{"DARKVISION", 60}}},
                          {"actions", {{{"name", "Bite"},
                                        {"attack", {{"kind", "MELEE"}, {"bonus", 4}, {"reach", 5},
                                                    {"damage", {{{"parts", {{{"expression", "2d4+2"}, {"damageType", "PIERCING"}}}}}}}}}}}}}),
      // Monsters of several sizes for the table's stat blocks and placing: a small one with skills, a large
      // one, and the wolf above without a size.
      sampleContentEntry("MONSTER", "goblin", "Goblin",
                         {{"sizes", {"SMALL"}},
                          {"type", "Humanoid"},
                          {"alignment", "neutral evil"},
                          {"challengeRating", "1/4"},
                          {"experience", 50},
                          {"hitPoints", 7},
                          {"hitDice", "2d6"},
                          {"armorClass", 15},
                          {"initiative", 2},
                          {"speeds", {{"WALK", 30}}},
                          {"abilities", {{"STR", 8}, {"DEX", 14}, {"CON", 10}, {"INT", 10}, {"WIS", 8}, {"CHA", 8}}},
                          {"skills", {{"STEALTH", 6}, {"SLEIGHT_OF_HAND", -1}}},
                          {"senses", {{"DARKVISION", 60}}},
                          {"passivePerception", 9},
                          {"languages", "Common, Goblin"},
                          {"traits", {{{"name", "Nimble Escape"},
                                       {"description", "The goblin takes the **Disengage** or **Hide** action."}}}},
                          {"actions", {{{"name", "Scimitar"},
                                        {"description", "Melee attack: +4 to hit, reach 5 ft."},
                                        {"attack", {{"kind", "MELEE"}, {"bonus", 4}, {"reach", 5},
                                                    {"damage", {{{"parts", {{{"expression", "1d6+2"}, {"damageType", "SLASHING"}}}}}}}}}}}}}),
      sampleContentEntry("MONSTER", "ogre", "Ogre",
                         {{"sizes", {"LARGE"}},
                          {"type", "Giant"},
                          {"alignment", "chaotic evil"},
                          {"challengeRating", "2"},
                          {"experience", 450},
                          {"hitPoints", 59},
                          {"hitDice", "7d10 + 21"},
                          {"armorClass", 11},
                          {"initiative", -1},
                          {"speeds", {{"WALK", 40}}},
                          {"abilities", {{"STR", 19}, {"DEX", 8}, {"CON", 16}, {"INT", 5}, {"WIS", 7}, {"CHA", 7}}},
                          {"senses", {{"DARKVISION", 60}}},
                          {"passivePerception", 8},
                          {"languages", "Common, Giant"},
                          {"actions", {{{"name", "Greatclub"},
                                        {"attack", {{"kind", "MELEE"}, {"bonus", 6}, {"reach", 5},
                                                    {"damage", {{{"parts", {{{"expression", "2d8+4"}, {"damageType", "BLUDGEONING"}}}}}}}}}}}}}),
      // Its saves fail: a monster under it shows "Fails" on its Strength and Dexterity saves.
      sampleContentEntry("CONDITION", "paralyzed", "Paralyzed",
                         {{"description", "The creature can't move or speak."},
                          {"effects", {{{"type", "failSaves"}, {"abilities", {"STR", "DEX"}}},
                                       {{"type", "speed"}, {"set", 0}},
                                       {{"type", "reminder"}, {"text", "Can't take actions or reactions"}}}}}),
      // Beasts of other challenge ratings, one that flies, and a monster that is not a beast.
      sampleContentEntry("MONSTER", "hawk", "Hawk",
                         {{"type", "Beast"}, {"sizes", {"TINY"}}, {"challengeRating", "0"}, {"hitPoints", 1},
                          {"armorClass", 13}, {"speeds", {{"WALK", 10}, {"FLY", 60}}}}),
      sampleContentEntry("MONSTER", "brown-bear", "Brown Bear",
                         {{"type", "Beast"}, {"sizes", {"LARGE"}}, {"challengeRating", "1"}, {"hitPoints", 34},
                          {"armorClass", 11}, {"speeds", {{"WALK", 40}}}}),
      sampleContentEntry("MONSTER", "imp", "Imp",
                         {{"type", "Fiend"}, {"sizes", {"TINY"}}, {"challengeRating", "1"}, {"hitPoints", 21},
                          {"armorClass", 13}, {"speeds", {{"WALK", 20}, {"FLY", 40}}}}),
      sampleContentEntry("CONDITION", "poisoned", "Poisoned",
                         {{"description", "Disadvantage on attack rolls and ability checks."},
                          {"effects", {{{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"ATTACK", "CHECK"}}}}}}),
      sampleContentEntry("ITEM", "longsword", "Longsword",
                         {{"category", "WEAPON"},
                          {"weapon", {{"martial", true}, {"damage", "1d8"}, {"damageType", "SLASHING"},
                                      {"versatile", "1d10"}, {"properties", {"VERSATILE"}}, {"mastery", "SAP"}}}}),
      sampleContentEntry("ITEM", "dagger", "Dagger",
                         {{"category", "WEAPON"},
                          {"weapon", {{"damage", "1d4"}, {"damageType", "PIERCING"},
                                      {"properties", {"FINESSE", "LIGHT", "THROWN"}}}}}),
      sampleContentEntry("ITEM", "chain-mail", "Chain Mail",
                         {{"category", "ARMOR"},
                          {"armor", {{"category", "HEAVY"}, {"base", 16}, {"stealthDisadvantage", true}}}}),
      sampleContentEntry("ITEM", "shield", "Shield", {{"category", "ARMOR"}, {"armor", {{"category", "SHIELD"}, {"base", 2}}}}),
      sampleContentEntry("SPELL", "fire-bolt", "Fire Bolt",
                         {{"level", 0}, {"school", "EVOCATION"}, {"castingTime", "Action"}, {"range", "120 feet"},
                          {"description", "Hurl a mote of fire at a creature or object."},
                          {"roll", {{"kind", "RANGED_ATTACK"}, {"damage", {{{"expression", "1d10"}, {"damageType", "FIRE"}}}}}}}),
      sampleContentEntry("SPELL", "magic-missile", "Magic Missile",
                         {{"level", 1}, {"school", "EVOCATION"}, {"castingTime", "Action"}, {"range", "120 feet"},
                          {"description", "Three glowing darts of magical force strike their targets."},
                          {"roll", {{"kind", "DAMAGE"}, {"damage", {{{"expression", "3d4+3"}, {"damageType", "FORCE"}}}}}}}),
      sampleContentEntry("SPELL", "cure-wounds", "Cure Wounds",
                         {{"level", 1}, {"school", "ABJURATION"}, {"castingTime", "Action"}, {"range", "Touch"},
                          {"description", "A creature you touch regains hit points."},
                          {"roll", {{"kind", "HEALING"}, {"damage", {{{"expression", "2d8"}}}}}}}),
  };
  // The move iterators hand the JSON trees over without a deep copy. `entries` keeps its size but
  // its elements are moved from, so nothing may read them after this line.
  first.insert(first.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  // Added before the icon pass below, so that these conditions get their icons from it too.
  std::vector<Json> conditions = sampleStandardConditions();
  // Moved in the same way; `conditions` is not used again.
  first.insert(first.end(), std::make_move_iterator(conditions.begin()), std::make_move_iterator(conditions.end()));
  // A standard condition's badge shows the icon of its own name.
  for (Json& entry : first) {
    // Runs once all three lists are joined, which is why no condition sets an icon itself. The
    // "prone" entry gets "data": {"icon": "prone"} beside its description and effects. An icon
    // written by hand in a condition would be overwritten here.
    if (entry["kind"] == "CONDITION") entry["data"]["icon"] = entry["key"];
  }
  // The local vector is handed to the caller without copying its entries.
  return first;
}

// `count` entries of an owner's homebrew, every kind in turn: classes, subclasses of those classes, species,
// backgrounds, feats, spells of every level, items of every category with their data, conditions and
// monsters; for trying the library pages at size.
inline std::vector<base::Json> manyHomebrewEntries(const std::string& ownerId, const std::string& ownerName, int count) {
  using base::Json;
  // The order matters: SUBCLASS has to follow CLASS directly, since a subclass takes the entry
  // just before it as its parent. The loop writes the array's length as the plain number 9, so
  // adding a kind means changing each 9 below, and the 144 with it.
  static const char* const kinds[] = {"CLASS", "SUBCLASS", "SPECIES", "BACKGROUND", "FEAT",
                                      "SPELL", "ITEM", "CONDITION", "MONSTER"};
  // Twelve categories, matched by the plain number 12 where an item picks its own.
  static const char* const categories[] = {"WEAPON", "AMMUNITION", "ARMOR", "SHIELD", "RING", "WAND",
                                           "WONDROUS", "POTION", "SCROLL", "CONSUMABLE", "GEAR", "TOOL"};
  // Sixteen words, used twice in each name. The length appears below as 16 and as part of 144,
  // which is 9 x 16.
  static const char* const words[] = {"Amber", "Brass", "Cinder", "Dusk", "Ember", "Frost", "Gloam", "Hollow",
                                      "Iron", "Jade", "Kestrel", "Lantern", "Moss", "Night", "Oak", "Pale"};
  // Filled in the order of `i`, so an entry's position in the result equals the number at the end
  // of its id and name.
  std::vector<Json> entries;
  // `count` must not be negative: the cast would turn it into a huge size and `reserve` would
  // throw. Zero is fine and gives an empty list.
  entries.reserve(static_cast<std::size_t>(count));
  // Everything in an entry follows from `i` and the owner, with no randomness, so the same
  // arguments give the same entries each time.
  for (int i = 0; i < count; ++i) {
    // A `count` of 9 gives one entry of each kind; a `count` of 10 ends with a second class.
    const std::string kind = kinds[i % 9];
    // The number keeps ids distinct within one call. Calling again for the same owner produces the
    // same ids, starting again from 0.
    const std::string id = ownerId + "-many-" + std::to_string(i);
    // The first word changes every 9 entries and the second every 144, once the first has gone
    // through all sixteen. For i = 1000, 1000 / 9 = 111 and 111 % 16 = 15 give "Pale", 1000 / 144
    // = 6 gives "Gloam", and the name is "Pale Gloam 1000". The words repeat after 2304 entries;
    // the number at the end still keeps names distinct.
    const std::string name = std::string(words[(i / 9) % 16]) + " " + words[(i / 144) % 16] + " " + std::to_string(i);
    // Subclasses and conditions have no branch below and keep this empty object, so "data" is an
    // object for them too, not null.
    Json data = Json::object();
    if (kind == "CLASS") {
      // The empty lists are written as `Json::array()` because an empty pair of braces would not
      // produce an array.
      data = {{"hitDie", 8 + 2 * (i % 3)},
              {"primaryAbility", {{"abilities", {"STR"}}}},
              {"skills", {{"choose", 2}, {"from", Json::array()}}},
              {"features", Json::array()}};
    } else if (kind == "SPECIES") {
      // "sizes" is a list even for one size, in the same form as the monsters of `sampleContent`.
      data = {{"creatureType", "Humanoid"}, {"sizes", {"MEDIUM"}}, {"speed", 30}};
    } else if (kind == "BACKGROUND") {
      // Refers to the reference feat "watchful" from `sampleContent`, not to a homebrew feat of
      // this list.
      data = {{"abilityScores", {"STR", "DEX", "CON"}}, {"feat", {{"key", "watchful"}}}};
    } else if (kind == "FEAT") {
      // The feat has no "benefits", unlike the reference feats, so readers can't count on that
      // key.
      data = {{"category", "GENERAL"}};
    } else if (kind == "SPELL") {
      // Dividing by 9 gives the round of kinds, so consecutive spells rise by one level and wrap
      // after 9: i = 5 is level 0, i = 50 is level 5, and i = 95 is level 0 again. Ten spells, and
      // so at least 86 entries, are needed to see all levels.
      data = {{"level", (i / 9) % 10}, {"school", "EVOCATION"}, {"castingTime", "Action"}, {"range", "60 feet"}};
    } else if (kind == "ITEM") {
      // Each round of nine takes the next category: i = 6 is a WEAPON, i = 15 is AMMUNITION, and i
      // = 114 is a WEAPON again, because 114 / 9 = 12 wraps to 0.
      data = {{"category", categories[(i / 9) % 12]}, {"description", "A thing of " + name + "."}};
      // The nested object is added only after the category is known, so items of other categories
      // have no "weapon" key.
      if (data["category"] == "WEAPON") data["weapon"] = {{"damage", "1d6"}, {"damageType", "SLASHING"}};
    } else if (kind == "MONSTER") {
      // The rating is a string here as well, to agree with the reference monsters.
      data = {{"type", "Beast"}, {"challengeRating", "1"}, {"hitPoints", 11}, {"armorClass", 12}};
    }
    // Written out in full because `sampleContentEntry` marks its entries as reference content and
    // has no owner fields. As there, the id doubles as the key. `data` is moved from here, which
    // is fine because each pass of the loop starts with a new one.
    Json entry = {{"id", id},         {"ownerId", ownerId}, {"source", "CUSTOM"},       {"kind", kind},
                  {"key", id},        {"name", name},       {"ownerName", ownerName}, {"data", std::move(data)}};
    // Each subclass belongs to the class made just before it.
    if (kind == "SUBCLASS") entry["parentId"] = ownerId + "-many-" + std::to_string(i - 1);
    // Comes last, after a subclass has received its parent, because `entry` is empty once it has
    // been moved.
    entries.push_back(std::move(entry));
  }
  // Holds exactly `count` entries. When the count cuts a round of nine short, a last class may
  // have no subclass, but no subclass is without its class.
  return entries;
}

}  // namespace server
