#pragma once
// The reference content the local service answers in every library: three classes, two species, a
// background with its feat, a beast, a condition, a few weapons, armor and spells, enough for the sample
// characters to show a real sheet.
#include <string>
#include <vector>

#include "base/json.h"

namespace testing_support {

inline base::Json sampleContentEntry(const char* kind, const char* id, const char* name, base::Json data) {
  return base::Json{{"id", id},     {"source", "SRD_5_2"}, {"kind", kind},
                    {"key", id},    {"name", name},        {"data", std::move(data)}};
}

inline base::Json sampleClassFeature(const char* key, const char* name, int level, const char* description,
                                     base::Json effects = base::Json::array()) {
  return {{"key", key}, {"name", name}, {"levels", {level}}, {"description", description}, {"effects", std::move(effects)}};
}

inline std::vector<base::Json> sampleContent() {
  using base::Json;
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
  const Json caster = {{"progression", "FULL"}, {"ability", "INT"}};
  const Json wizard = {{"hitDie", 6},
                       {"primaryAbility", {{"abilities", {"INT"}}}},
                       {"savingThrows", {"INT", "WIS"}},
                       {"skills", {{"choose", 2}, {"from", {"ARCANA", "HISTORY", "INSIGHT", "INVESTIGATION"}}}},
                       {"weapons", {"Simple weapons"}},
                       {"spellcasting", caster},
                       {"features",
                        {sampleClassFeature("arcane-recovery", "Arcane Recovery", 1,
                                            "Recover spell slots on a short rest once a day.")}}};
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
  return {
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
      sampleContentEntry("FEAT", "watchful", "Watchful",
                         {{"category", "ORIGIN"},
                          {"benefits", {{{"key", "wary"}, {"name", "Wary"}, {"description", "You are hard to surprise."}}}}}),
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
}

}  // namespace testing_support
