#pragma once
// The two sample characters every developer user finds in their roster on the local service: a level-5
// character and a level-20 multiclass one. One place for the local service, the widget tests, the
// screenshots and the benchmark.
#include <array>

#include "base/json.h"

namespace testing_support {

struct SampleCharacter {
  const char* name;
  // The "build" object as the service stores it.
  base::Json build;
};

inline std::array<SampleCharacter, 2> sampleCharacters() {
  using base::Json;
  // Ids of the reference content in testing/sample_content.h.
  Json fighter = {
      {"speciesId", "human"},
      {"backgroundId", "soldier"},
      {"abilityScores", {{"method", "MANUAL"}, {"scores", {{"STR", 16}, {"DEX", 12}, {"CON", 15}, {"INT", 10}, {"WIS", 13}, {"CHA", 8}}}}},
      {"classes", {{{"classId", "fighter"}, {"level", 5}}}},
      {"choices", {{"class:fighter/skills", {"ATHLETICS", "PERCEPTION"}}, {"background/abilities", {"STR", "DEX", "CON"}}}},
      {"items", {{{"itemId", "longsword"}, {"equipped", true}},
                 {{"itemId", "chain-mail"}, {"equipped", true}},
                 {{"itemId", "shield"}, {"equipped", true}},
                 {{"itemId", "dagger"}, {"quantity", 2}}}},
      {"adjustments", {{"vital:initiative", {{"bonus", 1}}}}},
      {"gold", 40}};
  Json wizard = {
      {"speciesId", "elf"},
      {"abilityScores", {{"method", "MANUAL"}, {"scores", {{"STR", 8}, {"DEX", 14}, {"CON", 14}, {"INT", 18}, {"WIS", 15}, {"CHA", 10}}}}},
      {"classes", {{{"classId", "wizard"}, {"level", 12}}, {{"classId", "cleric"}, {"level", 8}}}},
      {"choices", {{"class:wizard/skills", {"ARCANA", "HISTORY"}}}},
      {"items", {{{"itemId", "dagger"}, {"equipped", true}}}},
      {"spells", {{{"spellId", "fire-bolt"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "magic-missile"}, {"classId", "wizard"}, {"prepared", true}},
                  {{"spellId", "cure-wounds"}, {"classId", "cleric"}, {"prepared", true}}}},
      {"companions", {{{"id", "familiar"}, {"monsterId", "wolf"}}}},
      {"gold", 120}};
  return {SampleCharacter{"Brannoc Vell", std::move(fighter)}, SampleCharacter{"Isolde Marrow", std::move(wizard)}};
}

}  // namespace testing_support
