#pragma once
// The two sample characters every developer user finds in their roster on the local service: a level-5
// fighter with a subclass, a given feat, a hand adjustment, a state switched on and its own copy of its
// class, and a level-20 multiclass caster (wizard, cleric, warlock, druid) with pact slots, a rider on, a
// companion and a known form. One place for the local service, the widget tests, the screenshots and the
// benchmark.
#include <array>
#include <string>

#include "base/json.h"
#include "server/sample_content.h"

namespace server {

struct SampleCharacter {
  const char* name;
  // The "build" object as the service stores it.
  base::Json build;
  // "currentHp", "tempHp" and "uses" as the service stores them.
  base::Json play = base::Json::object();
  // Ids of reference classes the character keeps its own copy of, with the copy's changed feature
  // descriptions by feature key.
  base::Json copies = base::Json::object();
};

// The sample as stored for the character of that id: its own class copies are entries of the owner's
// library (`copiesOut`), and its build names them.
inline base::Json sampleBuildFor(const SampleCharacter& sample, const std::string& characterId, const std::string& ownerId,
                                 base::Json& copiesOut) {
  base::Json build = sample.build;
  for (const auto& [classId, changed] : sample.copies.items()) {
    for (base::Json entry : sampleContent()) {
      if (entry["id"] != classId) continue;
      const std::string copyId = classId + "-" + characterId;
      entry["id"] = copyId;
      entry["key"] = classId + "~" + characterId;
      entry["source"] = "CUSTOM";
      entry["ownerId"] = ownerId;
      entry["characterId"] = characterId;
      for (base::Json& feature : entry["data"]["features"]) {
        if (changed.contains(feature["key"].get<std::string>())) feature["description"] = changed[feature["key"].get<std::string>()];
      }
      for (base::Json& classLevel : build["classes"]) {
        if (classLevel["classId"] == classId) classLevel["classId"] = copyId;
      }
      // Choices of the class are stored under the id the build names.
      base::Json choices = base::Json::object();
      for (auto& [key, picks] : build["choices"].items()) {
        const std::string before = "class:" + classId + "/";
        choices[key.starts_with(before) ? "class:" + copyId + "/" + key.substr(before.size()) : key] = picks;
      }
      build["choices"] = std::move(choices);
      copiesOut.push_back(std::move(entry));
    }
  }
  return build;
}

inline std::array<SampleCharacter, 2> sampleCharacters() {
  using base::Json;
  // Ids of the reference content in server/sample_content.h.
  Json fighter = {
      {"speciesId", "human"},
      {"backgroundId", "soldier"},
      {"abilityScores", {{"method", "MANUAL"}, {"scores", {{"STR", 16}, {"DEX", 12}, {"CON", 15}, {"INT", 10}, {"WIS", 13}, {"CHA", 8}}}}},
      {"classes", {{{"classId", "fighter"}, {"subclassId", "champion"}, {"level", 5}}}},
      {"choices",
       {{"class:fighter/skills", {"ATHLETICS", "PERCEPTION"}},
        {"background/abilities", {"STR", "DEX", "CON"}},
        {"granted/drills/drill", {"quick-step"}}}},
      {"grantedFeats", {{{"entryId", "drills"}, {"featId", "battle-drills"}, {"notes", "Taught by the old sergeant"}}}},
      {"items", {{{"itemId", "longsword"}, {"equipped", true}},
                 {{"itemId", "chain-mail"}, {"equipped", true}},
                 {{"itemId", "shield"}, {"equipped", true}},
                 {{"itemId", "dagger"}, {"quantity", 2}}}},
      {"adjustments", {{"vital:initiative", {{"bonus", 1}}}}},
      {"gold", 40}};
  Json fighterPlay = {{"currentHp", 31},
                      {"tempHp", 5},
                      {"uses", {{"resources", {{"second-wind", 1}, {"heroic-stance", 1}}},
                                {"hitDice", {{"10", 2}}},
                                {"states", {"heroic-stance"}}}}};
  Json wizard = {
      {"speciesId", "elf"},
      {"abilityScores", {{"method", "MANUAL"}, {"scores", {{"STR", 8}, {"DEX", 14}, {"CON", 14}, {"INT", 18}, {"WIS", 15}, {"CHA", 13}}}}},
      {"classes",
       {{{"classId", "wizard"}, {"level", 12}},
        {{"classId", "cleric"}, {"level", 4}},
        {{"classId", "warlock"}, {"level", 2}},
        {{"classId", "druid"}, {"level", 2}}}},
      {"choices", {{"class:wizard/skills", {"ARCANA", "HISTORY"}}}},
      {"items", {{{"itemId", "dagger"}, {"equipped", true}}}},
      {"spells", {{{"spellId", "fire-bolt"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "magic-missile"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "scorching-ray"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "fireball"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "cone-of-cold"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "cure-wounds"}, {"classId", "cleric"}, {"prepared", true}},
                  {{"spellId", "hex"}, {"classId", "warlock"}, {"prepared", true}}}},
      {"companions", {{{"id", "familiar"}, {"monsterId", "wolf"}}}},
      {"knownForms", {"wolf"}},
      {"gold", 120}};
  Json wizardPlay = {{"currentHp", nullptr},
                     {"tempHp", 0},
                     {"uses", {{"spellSlots", {{"1", 2}, {"3", 1}}},
                               {"pactSlots", 1},
                               {"resources", {{"wild-shape", 1}}},
                               {"riders", {{"hex", true}}}}}};
  return {SampleCharacter{"Brannoc Vell", std::move(fighter), std::move(fighterPlay),
                          Json{{"fighter", {{"second-wind", "Regain 1d10 + your fighter level hit points, and stand a "
                                                            "little taller: the old sergeant's breathing drill."}}}}},
          SampleCharacter{"Isolde Marrow", std::move(wizard), std::move(wizardPlay)}};
}

}  // namespace server
