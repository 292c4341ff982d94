// Sums over content and builds that would leave the range of an int stop at a limit instead of wrapping:
// each case feeds numbers far beyond it to one of them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/sheet_attack.h"
#include "vtt_rules/sheet/starting_equipment.h"

namespace rules {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

struct LimitCase {
  const char* what;
  std::function<std::string()> value;
  std::string expected;
};

int spellPickCount(const std::string& choose) {
  const ContentLibrary library({walk_fixtures::classOf(
      "wiz", "Wizard",
      R"("features":[{"key":"potent","name":"Potent","effects":[{"type":"spellBonus","choose":)" + choose +
          R"(,"spells":{"levels":"CANTRIPS"}}]}])")});
  const CharacterBuild build = walk_fixtures::buildOf(R"({"classes":[{"classId":"wiz","level":3}]})");
  std::set<std::string> states;
  detail::Walk walk(build, library, AbilityScores(), states, {});
  walk.run();
  return walk_fixtures::decisionAt(walk.results().decisions, "class:wiz/potent/0")->count;
}

int maxHitPoints(const std::string& level, const std::string& hitDie) {
  const ContentLibrary library({walk_fixtures::classOf("fig", "Fighter", R"("hitDie":)" + hitDie)});
  return deriveSheet(walk_fixtures::buildOf(R"({"abilityScores":{"scores":{"CON":30}},"classes":[{"classId":"fig",)"
                                            R"("level":)" +
                                            level + "}]}"),
                     library)
      .fields()
      .maxHp;
}

std::string hitDiceRollOf(int constitution, std::vector<std::pair<int, int>> dice) {
  CharacterSheet::Fields fields;
  fields.scores = {{Ability::constitution, constitution}};
  return hitDiceRoll(CharacterSheet(fields), dice).value_or("none");
}

int goldAfter(int gold, const std::vector<std::string>& packages) {
  const ContentLibrary library({walk_fixtures::entryOf(ContentKind::characterClass, "fighter", "Fighter",
                                                       R"({"primaryAbility":{},"skills":{},"startingPackages":[
                                                           {"label":"Rich","gold":2147483647},
                                                           {"label":"Poor","gold":5}]})")});
  CharacterBuild build(CharacterBuild::Fields{.classes = {ClassLevel({.classId = "fighter", .level = 1})}, .gold = gold});
  for (const std::string& label : packages) {
    build = chooseStartingPackage(build, library, StartingSource::characterClass, label);
  }
  return build.gold();
}

TEST(SheetNumberLimits, SumsBeyondAnIntStopAtTheirLimit) {
  const std::vector<LimitCase> cases = {
      {"spell picks asked for", [] { return std::to_string(spellPickCount("2")); }, "2"},
      {"spell picks beyond a million", [] { return std::to_string(spellPickCount("2147483647")); }, "1000000"},
      {"closed-form hit points", [] { return std::to_string(maxHitPoints("3", "10")); }, "52"},
      {"closed-form hit points of huge levels and dice",
       [] { return std::to_string(maxHitPoints("2147483647", "2147483647")); }, std::to_string(kMaxInt)},
      {"twice the average of dice", [] { return std::to_string(twiceAverage("2d6")); }, "14"},
      {"twice the average of huge dice", [] { return std::to_string(twiceAverage("1000000000d1000000000")); },
       "2000000000"},
      {"twice a huge negative number", [] { return std::to_string(twiceAverage("-1000000000")); }, "-2000000000"},
      {"twice a number past the limit", [] { return std::to_string(twiceAverage("1000000001")); }, "0"},
      {"hit-dice roll modifier", [] { return hitDiceRollOf(14, {{8, 2}}); }, "2d8+4"},
      {"hit-dice roll modifier of huge counts", [] { return hitDiceRollOf(30, {{8, kMaxInt}, {10, kMaxInt}}); },
       "2147483647d8+2147483647d10+1000000000"},
      {"hit-dice roll modifier of huge counts below zero", [] { return hitDiceRollOf(1, {{8, kMaxInt}, {10, kMaxInt}}); },
       "2147483647d8+2147483647d10-1000000000"},
      {"starting gold", [] { return std::to_string(goldAfter(3, {"Poor"})); }, "8"},
      {"starting gold past the limit", [] { return std::to_string(goldAfter(kMaxInt, {"Rich"})); }, std::to_string(kMaxInt)},
      {"starting gold given back after spending", [] { return std::to_string(goldAfter(0, {"Poor", "Rich", "Poor"})); },
       "5"},
  };
  for (const LimitCase& c : cases) EXPECT_EQ(c.value(), c.expected) << c.what;
}

}  // namespace
}  // namespace rules
