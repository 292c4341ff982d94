// A sheet is derived on every change of a character and for every token that shows one. A level-20
// multiclass character (fighter 8 / wizard 12 with a subclass) against a full library: 300 feats, 400
// spells, 300 items and a dozen classes, each class with a feature per level, choices, resources and feat
// improvements; the character knows 30 spells and carries 20 items.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace {

using base::Json;
using rules::ContentEntry;
using rules::ContentKind;

// The id doubles as the key, so the build, which names entries by id, and the background, which
// names its feat by key ("feat-0"), use the same strings.
ContentEntry deriveBenchEntry(ContentKind kind, const std::string& id, const std::string& name, const Json& data) {
  return ContentEntry({.id = id, .kind = kind, .key = id, .name = name}, data);
}

// Gives the class features f1 to f20, one per level, with a few levels carrying the effects that
// cost work. A feature's key and an effect's position in its list are part of the strings under
// which deriveBenchBuild stores its answers ("class:class-0/f3/0"), so renaming a feature or
// putting an effect ahead of another leaves those answers pointing elsewhere, with no compile
// error.
Json deriveBenchClass(int index) {
  Json features = Json::array();
  for (int level = 1; level <= 20; ++level) {
    Json feature = {{"key", "f" + std::to_string(level)},
                    {"name", "Feature " + std::to_string(level)},
                    {"levels", {level}},
                    {"effects", Json::array()}};
    // Levels 4, 8, 12, 16 and 20 grant a feat. None of the special levels below is a multiple of
    // four, so the feat stays effect 0, as the "/0@" in the build's keys has it.
    if (level % 4 == 0) feature["effects"].push_back({{"type", "feat"}});
    // The resource's key holds the class index, which keeps r0 and r1 apart in a character of two
    // classes. Its uses name the column "Uses" of the table returned below; the two names must
    // stay the same.
    if (level == 1) {
      feature["effects"].push_back({{"type", "resource"},
                                    {"key", "r" + std::to_string(index)},
                                    {"name", "Surge"},
                                    {"uses", {{"type", "column"}, {"column", "Uses"}}},
                                    {"recharge", "SHORT_REST"}});
      feature["effects"].push_back({{"type", "armorClass"},
                                    {"base", 10},
                                    {"abilities", {"DEX", "CON"}},
                                    {"condition", "While you aren't wearing armor"}});
    }
    // Two of three options, of which just "a" has an effect. The build picks a and b for class-0
    // and leaves the same choice open for class-1.
    if (level == 2) {
      feature["choice"] = {{"count", {{"type", "fixed"}, {"value", 2}}},
                           {"options",
                            {{{"key", "a"},
                              {"name", "A"},
                              {"effects", {{{"type", "initiative"}, {"bonus", {{"type", "fixed"}, {"value", 1}}}}}}},
                             {{"key", "b"}, {"name", "B"}},
                             {{"key", "c"}, {"name", "C"}}}}};
    }
    if (level == 3)
      feature["effects"].push_back({{"type", "expertise"}, {"choose", {{"type", "fixed"}, {"value", 2}}}});
    // Both of the character's classes are past level 5, yet the build holds no answer for this
    // choice.
    if (level == 5) {
      feature["effects"].push_back({{"type", "spellBonus"},
                                    {"choose", 2},
                                    {"damage", {{"type", "abilityModifier"}, {"ability", "INT"}}},
                                    {"spells", {{"levels", "CANTRIPS"}}}});
    }
    features.push_back(std::move(feature));
  }
  // One string per level, by integer division: level 4 gives "2", level 8 gives "3", level 12
  // gives "4" and level 20 gives "6".
  Json uses = Json::array();
  for (int level = 1; level <= 20; ++level) uses.push_back(std::to_string(2 + level / 5));
  // The hit die cycles through 8, 10 and 12 with the index, so class-0 has 8 and class-1 has 10.
  return {{"hitDie", 8 + index % 3 * 2},
          {"primaryAbility", {{"abilities", {"STR"}}}},
          {"savingThrows", {"STR", "CON"}},
          {"skills", {{"choose", 2}, {"from", {"ATHLETICS", "ARCANA", "STEALTH", "HISTORY"}}}},
          {"armor", {"Light armor", "Shields"}},
          {"multiclassProficiencies", {"Light armor"}},
          {"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}}},
          {"table", {{{"name", "Uses"}, {"values", uses}}}},
          {"features", std::move(features)}};
}

// Makes 1015 entries in all. The character uses two of the twelve classes and a small part of the
// feats, spells and items; the others are there to give the library its size.
std::vector<ContentEntry> deriveBenchLibrary() {
  std::vector<ContentEntry> entries;
  for (int i = 0; i < 12; ++i) {
    entries.push_back(deriveBenchEntry(ContentKind::characterClass, "class-" + std::to_string(i),
                                       "Class " + std::to_string(i), deriveBenchClass(i)));
  }
  entries.push_back(
      deriveBenchEntry(ContentKind::subclass, "sub", "Evoker",
                       {{"features",
                         {{{"key", "s3"},
                           {"name", "Sculpt"},
                           {"levels", {3}},
                           {"effects", {{{"type", "sense"}, {"sense", "DARKVISION"}, {"range", 60}}}}}}}}));
  // Two points with at most two on one ability, so the build's "INT", "INT" spends a feat exactly.
  // Numbers divisible by four are ORIGIN, among them feat-0, which the background grants.
  for (int i = 0; i < 300; ++i) {
    Json data = {{"category", i % 4 == 0 ? "ORIGIN" : "GENERAL"},
                 {"benefits",
                  {{{"key", "b"},
                    {"name", "Benefit"},
                    {"effects", {{{"type", "abilityScores"}, {"points", 2}, {"maxPerAbility", 2}}}}}}}};
    entries.push_back(
        deriveBenchEntry(ContentKind::feat, "feat-" + std::to_string(i), "Feat " + std::to_string(i), data));
  }
  // Levels run from 0 to 9 in turn, which makes 40 spells of each.
  for (int i = 0; i < 400; ++i) {
    const Json data = {
        {"level", i % 10},
        {"school", "EVOCATION"},
        {"range", "120 feet"},
        {"roll", {{"kind", "RANGED_ATTACK"}, {"damage", {{{"expression", "1d10"}, {"damageType", "FIRE"}}}}}}};
    entries.push_back(
        deriveBenchEntry(ContentKind::spell, "spell-" + std::to_string(i), "Spell " + std::to_string(i), data));
  }
  for (int i = 0; i < 300; ++i) {
    const Json data = {{"category", "WONDROUS"},
                       {"attunement", {{"required", i % 2 == 0}}},
                       {"charges", {{"max", 3}}},
                       {"effects", {{{"type", "armorClassBonus"}, {"bonus", 1}}}}};
    entries.push_back(
        deriveBenchEntry(ContentKind::item, "item-" + std::to_string(i), "Item " + std::to_string(i), data));
  }
  entries.push_back(deriveBenchEntry(ContentKind::species, "species", "Elf",
                                     {{"speed", 35}, {"traits", {{{"key", "t"}, {"name", "Trance"}}}}}));
  entries.push_back(deriveBenchEntry(ContentKind::background, "bg", "Sage",
                                     {{"abilityScores", {"INT", "WIS", "CHA"}}, {"feat", {{"key", "feat-0"}}}}));
  return entries;
}

// Refers to the library purely by strings, so ids and feature keys here must follow
// deriveBenchLibrary and deriveBenchClass. The levels, 8 and 12, add up to 20.
rules::CharacterBuild deriveBenchBuild() {
  Json choices = {{"background/abilities", {"INT", "INT", "WIS"}},
                  {"class:class-0/skills", {"ATHLETICS", "ARCANA"}},
                  {"class:class-0/f2", {"a", "b"}},
                  {"class:class-0/f3/0", {"ATHLETICS", "ARCANA"}}};
  // Class-1's three feats up to its level 12. For level 4 the key is "class:class-1/f4/0@4" and
  // the pick feat-4; that feat's own points are then answered under
  // "feat:class:class-1/f4/0@4/b/0", where b is the benefit's key.
  for (int level = 4; level <= 12; level += 4) {
    const std::string key = "class:class-1/f" + std::to_string(level) + "/0@" + std::to_string(level);
    choices[key] = {"feat-" + std::to_string(level)};
    choices["feat:" + key + "/b/0"] = {"INT", "INT"};
  }
  // Steps of three give spell-0 to spell-87, all within the library's 400, and three spells of
  // each level from 0 to 9.
  Json spells = Json::array();
  for (int i = 0; i < 30; ++i)
    spells.push_back({{"spellId", "spell-" + std::to_string(i * 3)}, {"classId", "class-1"}});
  // All twenty are equipped but just the first three attuned, so there are items that require
  // attunement both with it (item-0, item-2) and without it (item-4 and the even ones after).
  Json items = Json::array();
  for (int i = 0; i < 20; ++i)
    items.push_back({{"itemId", "item-" + std::to_string(i)}, {"equipped", true}, {"attuned", i < 3}});
  const Json build = {
      {"speciesId", "species"},
      {"backgroundId", "bg"},
      {"abilityScores", {{"method", "MANUAL"}, {"scores", {{"STR", 13}, {"DEX", 14}, {"CON", 14}, {"INT", 15}}}}},
      {"classes",
       {{{"classId", "class-0"}, {"level", 8}}, {{"classId", "class-1"}, {"subclassId", "sub"}, {"level", 12}}}},
      {"choices", std::move(choices)},
      {"spells", std::move(spells)},
      {"items", std::move(items)}};
  return rules::CharacterBuild::fromJson(build);
}

// Library and build are made once, ahead of the loop, so the time is that of deriveSheet and not
// of building or parsing JSON.
void BM_DeriveSheetLevel20Multiclass(benchmark::State& state) {
  const rules::ContentLibrary library(deriveBenchLibrary());
  const rules::CharacterBuild build = deriveBenchBuild();
  for (auto _ : state) benchmark::DoNotOptimize(rules::deriveSheet(build, library));
}
BENCHMARK(BM_DeriveSheetLevel20Multiclass)->Unit(benchmark::kMicrosecond);

}  // namespace
