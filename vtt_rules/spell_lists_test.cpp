/*
 * Checks the class picker, the stored class keys and the sample rolls on small JSON snippets
 * written in place. The first test fills a ContentLibrary, the second toggles keys step by step so
 * that later expectations rest on earlier calls, and the third runs a table of spells through
 * spellSamples. The tests share no state.
 */
#include "vtt_rules/spell_lists.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using base::Json;
using sheet_test::entryOf;

TEST(SpellLists, CastingClassesAreTheLibrarysCastersByName) {
  const char* caster = R"({"primaryAbility":{},"skills":{},"spellcasting":{"progression":"FULL","ability":"WIS"}})";
  // Wizard stands before Cleric, so the expected order proves the sort. The other three entries
  // each miss for their own reason: Fighter has no spellcasting, Druid belongs to "character-1",
  // and Bolt is a spell.
  const ContentLibrary library({
      entryOf("CLASS", "w", "Wizard", caster, "SRD_5_2"),
      entryOf("CLASS", "f", "Fighter", R"({"primaryAbility":{},"skills":{}})"),
      entryOf("CLASS", "c", "Cleric", caster),
      entryOf("CLASS", "d", "Druid", caster, "CUSTOM", "character-1"),
      entryOf("SPELL", "s", "Bolt", R"({"level":0,"school":"EVOCATION"})"),
  });
  std::vector<std::string> names;
  for (const ContentEntry* entry : castingClasses(library)) names.push_back(entry->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Cleric", "Wizard"}));
  EXPECT_TRUE(castingClasses(ContentLibrary()).empty());
}

TEST(SpellLists, TogglingKeepsTheTickedOrder) {
  Json data = Json::object();
  EXPECT_TRUE(spellClassKeys(data).empty());
  toggleSpellClass(data, "b", true);
  // "b" is ticked before "a", so a list sorted by key would fail the next expectation.
  toggleSpellClass(data, "a", true);
  EXPECT_EQ(data["classes"], Json::parse(R"(["b", "a"])"));
  toggleSpellClass(data, "b", false);
  EXPECT_EQ(data["classes"], Json::parse(R"(["a"])"));
  toggleSpellClass(data, "a", false);
  EXPECT_EQ(data["classes"], Json::array());

  // Duplicates go with one tap; a list that is no list reads as empty.
  Json odd = Json::parse(R"({"classes": ["x", "gone", "x"]})");
  toggleSpellClass(odd, "x", false);
  EXPECT_EQ(odd["classes"], Json::parse(R"(["gone"])"));
  EXPECT_TRUE(spellClassKeys(Json::parse(R"({"classes": "wizard"})")).empty());
}

TEST(SpellLists, SamplesAtTheLowestAndHighestLevels) {
  // Each case pairs a spell's data with the labels and checks expected, in level order. The last
  // case has no "roll" and so expects no samples.
  const struct {
    const char* data;
    std::vector<std::string> labels;
    std::vector<std::string> checks;
  } cases[] = {
      {R"({"level":0,"school":"EVOCATION",
           "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10","damageType":"FIRE"}]}})",
       {"At character level 1", "At character level 17"}, {"Spell attack +5", "Spell attack +5"}},
      {R"({"level":3,"school":"EVOCATION","roll":{"kind":"SAVE","save":"DEX","onSave":"HALF",
           "damage":[{"expression":"8d6","damageType":"FIRE"}]}})",
       {"Cast at 3rd level", "Cast at 9th level"}, {"DC 13 Dexterity save", "DC 13 Dexterity save"}},
      {R"({"level":9,"school":"EVOCATION","roll":{"kind":"HEALING","damage":[{"expression":"1d8"}],"addModifier":true}})",
       {"Cast at 9th level"}, {""}},
      {R"({"level":2,"school":"EVOCATION"})", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    std::vector<std::string> checks;
    for (const SpellSample& sample : spellSamples(entryOf("SPELL", "s", "Sample spell", c.data))) {
      labels.push_back(sample.label);
      // A healing roll has no check, which shows up as the empty string expected in its case.
      const std::string check = sample.roll.check().value_or("");
      // Only the text before the first separator is compared. With no separator, find gives npos
      // and substr keeps the whole text.
      checks.push_back(check.substr(0, check.find(" · ")));
    }
    EXPECT_EQ(labels, c.labels) << c.data;
    EXPECT_EQ(checks, c.checks) << c.data;
  }
  const auto healing = spellSamples(entryOf("SPELL", "h", "Heal", R"({"level":1,"school":"EVOCATION",
      "roll":{"kind":"HEALING","damage":[{"expression":"1d8"}],"addModifier":true}})"));
  // An assertion that ends the test here keeps healing[0] from being read out of an empty vector.
  ASSERT_EQ(healing.size(), 2U);
  // The 3 is the sample caster's modifier, added because "addModifier" is true.
  EXPECT_EQ(healing[0].roll.effect(), "Heal 1d8 + 3");
}

}  // namespace
}  // namespace rules
