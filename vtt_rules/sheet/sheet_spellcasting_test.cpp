/*
 * Pins down how caster levels turn into spell slots and how a caster's numbers and spell lists are
 * worked out. The first test checks the slot table row by row and the way levels of several
 * classes combine into one caster level; the second does the same for the separate pact slots. The
 * third builds a Caster by hand to show where a named column is looked up. The last one derives a
 * caster from ability modifiers alone, then asks casters which spells they offer. The tests share
 * no state and can run in any order.
 */
#include "vtt_rules/sheet/sheet_spellcasting.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/caster.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;

TEST(SpellSlots, TableRowsAndMulticlassLevels) {
  // Levels below 1 have no slots, and levels past 20 read as 20, so callers need not clamp the
  // level first.
  EXPECT_TRUE(spellSlotsAt(0).empty());
  EXPECT_TRUE(spellSlotsAt(-3).empty());
  EXPECT_EQ(spellSlotsAt(1), (std::map<int, int>{{1, 2}}));
  EXPECT_EQ(spellSlotsAt(5), (std::map<int, int>{{1, 4}, {2, 3}, {3, 2}}));
  EXPECT_EQ(spellSlotsAt(18),
            (std::map<int, int>{{1, 4}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}));
  EXPECT_EQ(spellSlotsAt(25), spellSlotsAt(20));

  // The multiclass spellcaster table, caster level by caster level.
  const std::vector<std::vector<int>> table{{2},
                                            {3},
                                            {4, 2},
                                            {4, 3},
                                            {4, 3, 2},
                                            {4, 3, 3},
                                            {4, 3, 3, 1},
                                            {4, 3, 3, 2},
                                            {4, 3, 3, 3, 1},
                                            {4, 3, 3, 3, 2},
                                            {4, 3, 3, 3, 2, 1},
                                            {4, 3, 3, 3, 2, 1},
                                            {4, 3, 3, 3, 2, 1, 1},
                                            {4, 3, 3, 3, 2, 1, 1},
                                            {4, 3, 3, 3, 2, 1, 1, 1},
                                            {4, 3, 3, 3, 2, 1, 1, 1},
                                            {4, 3, 3, 3, 2, 1, 1, 1, 1},
                                            {4, 3, 3, 3, 3, 1, 1, 1, 1},
                                            {4, 3, 3, 3, 3, 2, 1, 1, 1},
                                            {4, 3, 3, 3, 3, 2, 2, 1, 1}};
  for (int level = 1; level <= 20; ++level) {
    std::map<int, int> expected;
    // Row level - 1 belongs to the caster level, and position i in it holds the number of slots of
    // spell level i + 1. Row {4, 2} at level 3 thus becomes {1: 4, 2: 2}; spell levels without
    // slots are absent from the map rather than 0.
    for (std::size_t i = 0; i < table[level - 1].size(); ++i) expected[static_cast<int>(i) + 1] = table[level - 1][i];
    EXPECT_EQ(spellSlotsAt(level), expected) << level;
  }

  using P = CasterProgression;
  // The vector parameter gives the braced lists below a type to build.
  const auto levelOf = [](std::vector<CasterLevels> casters) { return spellcasterLevel(casters); };
  EXPECT_EQ(levelOf({}), 0);
  EXPECT_EQ(levelOf({{P::full, 5}, {P::full, 3}}), 8);
  EXPECT_EQ(spellSlotsAt(8), (std::map<int, int>{{1, 4}, {2, 3}, {3, 3}, {4, 2}}));
  // Half casters round up: 5 / 2 gives 3.
  EXPECT_EQ(levelOf({{P::half, 5}}), 3);
  // Rounding is done per class before adding: 5 gives 3 and 3 gives 2, so 5 in all. Halving the
  // sum of 8 would give 4.
  EXPECT_EQ(levelOf({{P::half, 5}, {P::half, 3}}), 5);
  EXPECT_EQ(levelOf({{P::third, 3}}), 1);
  // A third caster on its own rounds up: 4 / 3 gives 2.
  EXPECT_EQ(levelOf({{P::third, 4}}), 2);
  EXPECT_EQ(levelOf({{P::full, 2}, {P::third, 3}}), 3);
  // Beside another slotted caster a third caster rounds down: 4 / 3 gives 1, and 2 + 1 is 3.
  EXPECT_EQ(levelOf({{P::full, 2}, {P::third, 4}}), 3);
  // Pact levels add nothing to the shared caster level, so just the 2 full levels count.
  EXPECT_EQ(levelOf({{P::pact, 5}, {P::full, 2}}), 2);
  // A third caster beside only a pact caster is alone among the slotted ones.
  EXPECT_EQ(levelOf({{P::pact, 5}, {P::third, 4}}), 2);
}

TEST(SpellSlots, PactSlotsByWarlockLevel) {
  // The index is the warlock level and each pair is slot count, then slot level. Row 0 makes a
  // missing warlock level count as no slots.
  const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 2}, {2, 3}, {2, 3},
                                                  {2, 4}, {2, 4}, {2, 5}, {2, 5}, {3, 5}, {3, 5}, {3, 5},
                                                  {3, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 5}, {4, 5}, {4, 5}};
  for (int level = 0; level <= 20; ++level) {
    EXPECT_EQ(pactSlotCount(level), expected[level].first) << level;
    EXPECT_EQ(pactSlotLevel(level), expected[level].second) << level;
  }
  EXPECT_EQ(pactSlotCount(-1), 0);
  EXPECT_EQ(pactSlotLevel(-1), 0);
}

TEST(SpellSlots, CasterColumnsOwnFirstThenTheClassTable) {
  const ContentEntry warlock = entryOf("CLASS", "w", "Warlock", R"({"primaryAbility":{},"skills":{},
      "spellcasting":{"progression":"PACT","ability":"CHA"},
      "table":[{"name":"Spell Slots","values":["1","2","3"]},{"name":"Slot Level","values":["1st","1st","2nd"]}]})");
  const Spellcasting pact = Spellcasting::fromJson(base::Json::parse(R"({"progression":"PACT","ability":"CHA"})"));
  // Empty own columns make the lookup fall through to the table of the class entry.
  Caster caster{.name = "Warlock", .spellcasting = pact, .classEntry = warlock, .level = 3, .columns = {}};
  ASSERT_TRUE(caster.column("Spell Slots"));
  EXPECT_EQ(caster.column("Spell Slots")->numberAt(3), 3);
  // The cell reads "2nd": numberAt takes the number out of an ordinal.
  EXPECT_EQ(caster.column("Slot Level")->numberAt(3), 2);
  // Column names match by exact case.
  EXPECT_FALSE(caster.column("spell slots"));
  // An own column hides the class column of the same name, so level 3 now gives 4 instead of 3.
  caster.columns = {TableColumn::fromJson(base::Json::parse(R"({"name":"Spell Slots","values":["4","4","4"]})"))};
  EXPECT_EQ(caster.column("Spell Slots")->numberAt(3), 4);
}

TEST(SpellSlots, FallbackCasterAndWhatACasterOffers) {
  const std::map<Ability, int> modifiers{{Ability::intelligence, 2}, {Ability::wisdom, 2}, {Ability::charisma, 1}};
  const ModifierOf modifierOf = [&modifiers](Ability ability) {
    const auto it = modifiers.find(ability);
    return it == modifiers.end() ? 0 : it->second;
  };
  // Intelligence and Wisdom tie at 2, and Intelligence wins. With a proficiency bonus of 2 the
  // save DC is 8 + 2 + 2 = 12 and the attack bonus 2 + 2 = 4.
  const SheetSpellcasting fallback = bestCasting(2, modifierOf, {});
  EXPECT_EQ(fallback.name, "Intelligence");
  EXPECT_EQ(fallback.saveDc, 12);
  EXPECT_EQ(fallback.attackBonus, 4);
  EXPECT_EQ(fallback.progression, CasterProgression::full);
  EXPECT_EQ(fallback.sourceId, std::nullopt);
  EXPECT_EQ(fallback.level, 0);

  // The set value replaces the worked DC of 8 + 2 + 3 = 13, which stays readable in workedSaveDc,
  // while the bonus adds to the attack: 2 + 3 + 3 = 8.
  const AdjustmentMap adjustments(
      {{"spell:other:dc", Adjustment({.set = -4})}, {"spell:other:attack", Adjustment({.bonus = 3})}});
  const SheetSpellcasting adjusted = bestCasting(
      2, [](Ability a) { return a == Ability::charisma ? 3 : 0; }, adjustments);
  EXPECT_EQ(adjusted.name, "Charisma");
  EXPECT_EQ(adjusted.saveDc, 1);  // the DC's floor
  EXPECT_EQ(adjusted.workedSaveDc, 13);
  EXPECT_EQ(adjusted.attackBonus, 8);

  // Returns the spell data by value, since the entry it is parsed from is a temporary that ends
  // with the statement.
  const auto spell = [](const char* classes) {
    return *entryOf("SPELL", "s", "Spell", (std::string(R"({"school":"EVOCATION","classes":)") + classes + "}").c_str())
                .parsedAs<SpellData>();
  };
  SheetSpellcasting knight = sheet_test::casterNamed("Eldritch Knight", "fighter-id");
  // A spell is offered when its classes name the caster's own list key or one of the extra lists;
  // allSpellLists then lets through even a spell that names no class.
  knight.listKey = "fighter";
  knight.extraLists = {"wizard"};
  EXPECT_TRUE(knight.offers(spell(R"(["bard","wizard"])")));
  EXPECT_FALSE(knight.offers(spell(R"(["cleric"])")));
  EXPECT_TRUE(knight.offers(spell(R"(["fighter"])")));
  knight.allSpellLists = true;
  EXPECT_TRUE(knight.offers(spell(R"([])")));
  // Casting with Intelligence does not by itself give the fallback caster the wizard list.
  EXPECT_FALSE(fallback.offers(spell(R"(["wizard"])")));
}

}  // namespace
}  // namespace rules
