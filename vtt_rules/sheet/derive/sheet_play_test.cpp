// Whole characters: a level-1 build made from nothing through the builder's operations, a caster levelled
// to 20 across two classes, and a derived druid played through the quick bar, casting, spending, resting,
// wild shape, riders and lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vtt_rules/sheet/build_steps.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/level_up.h"
#include "vtt_rules/sheet/light_sources.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/sheet_test_content.h"
#include "vtt_rules/sheet/standard_array.h"
#include "vtt_rules/sheet/starting_equipment.h"
#include "vtt_rules/sheet/wild_shape.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::entryOf;

const ContentLibrary kGrove({
    classOf("druid", "Druid", R"("hitDie":8,"spellcasting":{"progression":"FULL","ability":"WIS"},
        "features":[{"key":"wild","name":"Wild Shape","levels":[2],"effects":[
            {"type":"resource","key":"wild-shape","name":"Wild Shape","uses":{"type":"fixed","value":2},
             "recharge":"SHORT_REST"},
            {"type":"wildShape","table":[{"level":2,"known":4,"maxCr":"1/4"}]}]}])"),
    entryOf(ContentKind::spell, "flame", "Produce Flame",
            R"({"school":"CONJURATION","level":0,"classes":["druid"],"light":{"bright":10,"dim":20},
                "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d8","damageType":"FIRE"}]}})"),
    entryOf(ContentKind::spell, "cure", "Cure Wounds",
            R"({"school":"ABJURATION","level":1,"classes":["druid"],
                "roll":{"kind":"HEALING","damage":[{"expression":"2d8"}],"addModifier":true}})"),
    entryOf(ContentKind::spell, "thorns", "Thorn Whip Rider",
            R"({"school":"EVOCATION","level":1,"classes":["druid"],
                "roll":{"kind":"RIDER","appliesTo":"WEAPON_ATTACKS","damage":[{"expression":"1d6","damageType":"PIERCING"}]}})"),
    walk_fixtures::itemOf("torch", "Torch", R"("light":{"bright":20,"dim":40})"),
    entryOf(ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","armorClass":13,"speeds":{"WALK":40},
        "abilities":{"STR":12,"DEX":15,"CON":12},"actions":[{"name":"Bite","attack":{"kind":"MELEE","bonus":4,
        "reach":5,"damage":[{"parts":[{"expression":"2d4+2","damageType":"PIERCING"}]}]}}]})"),
});

const CharacterBuild kDruid = buildOf(R"({"abilityScores":{"scores":{"WIS":16,"CON":14}},
    "classes":[{"classId":"druid","level":3}],"items":[{"itemId":"torch","entryId":"row-torch"}],
    "spells":[{"spellId":"flame","classId":"druid"},{"spellId":"cure","classId":"druid","prepared":true},
              {"spellId":"thorns","classId":"druid","prepared":true}],"knownForms":["wolf"]})");

std::vector<std::string> groupTitles(const QuickActions& bar) {
  std::vector<std::string> titles;
  for (const QuickGroup& group : bar.groups) titles.push_back(group.title);
  return titles;
}

const char* kWizardData = R"({"hitDie":6,"primaryAbility":{"abilities":["INT"]},
    "skills":{"choose":2,"from":["ARCANA","HISTORY","INSIGHT"]},"savingThrows":["INT","WIS"],
    "spellcasting":{"progression":"FULL","ability":"INT"},
    "table":[{"name":"Cantrips","values":["3","3","3","4"]},{"name":"Prepared Spells","values":["4","5","6","7"]}],
    "startingPackages":[{"label":"A","gold":5,"items":[{"item":"staff"}]},{"label":"B","gold":55}]})";

const char* kClericData = R"({"hitDie":8,"primaryAbility":{"abilities":["WIS"]},"skills":{},
    "spellcasting":{"progression":"FULL","ability":"WIS"},
    "table":[{"name":"Cantrips","values":["3","3","3","4"]},{"name":"Prepared Spells","values":["4","5","6","7"]}]})";

const ContentLibrary kAcademy({
    sheet_test::entryOf("CLASS", "wizard", "Wizard", kWizardData, "SRD_5_2"),
    sheet_test::entryOf("CLASS", "cleric", "Cleric", kClericData, "SRD_5_2"),
    entryOf(ContentKind::species, "elf", "Elf", R"({"sizes":["MEDIUM"]})"),
    entryOf(ContentKind::background, "sage", "Sage", R"({"feat":{"key":"alert"}})"),
    walk_fixtures::featOf("alert", "Alert"),
    walk_fixtures::itemOf("staff", "Staff"),
    entryOf(ContentKind::spell, "bolt", "Fire Bolt", R"({"school":"EVOCATION","level":0,"classes":["wizard"]})"),
    entryOf(ContentKind::spell, "light", "Light", R"({"school":"EVOCATION","level":0,"classes":["wizard"]})"),
    entryOf(ContentKind::spell, "hand", "Mage Hand", R"({"school":"CONJURATION","level":0,"classes":["wizard"]})"),
    entryOf(ContentKind::spell, "shield", "Shield", R"({"school":"ABJURATION","level":1,"classes":["wizard"]})"),
});

std::vector<std::string> gapTexts(const CharacterBuild& build, const std::string& name) {
  std::vector<std::string> texts;
  for (const BuildGap& gap : buildGaps(build, deriveSheet(build, kAcademy), kAcademy, name)) {
    texts.push_back(gap.text());
  }
  return texts;
}

TEST(SheetPlay, ALevelOneWizardFromNothing) {
  CharacterBuild build;
  EXPECT_EQ(gapTexts(build, ""),
            (std::vector<std::string>{"Class: Class", "Species: Species", "Background: Background", "About: Name"}));
  EXPECT_EQ(buildSteps(build, deriveSheet(build, kAcademy)).size(), 7u);  // no feats, no spells

  // Class, species, background, the suggested array.
  const ContentEntry& wizard = *kAcademy.byId("wizard");
  EXPECT_EQ(multiclassBlocker(deriveSheet(build, kAcademy), wizard), std::nullopt);
  build = withLevelIn(build, "wizard");
  std::map<Ability, int> scores;
  for (const auto& [ability, score] : suggestedStandardArray(wizard)) scores[ability] = score;
  build = build.copyWith(
      {.speciesId = "elf", .backgroundId = "sage", .abilityMethod = AbilityMethod::standardArray, .scores = scores});
  const CharacterSheet chosen = deriveSheet(build, kAcademy);
  const Decision* skills = walk_fixtures::decisionAt(chosen.fields().decisions, "class:wizard/skills");
  ASSERT_NE(skills, nullptr);
  EXPECT_EQ(gapTexts(build, "Ash"), (std::vector<std::string>{"Skills: " + skills->name + " · " + skills->source,
                                                              "Spells: Cantrips 0 of 3, Spells 0 of 4 · Wizard"}));
  EXPECT_EQ(buildSteps(build, chosen).back(), BuildStep::about);

  // Skills, spells and starting equipment: package B after A swaps the staff for gold.
  build = build.choose(skills->key, {"ARCANA", "HISTORY"});
  std::vector<KnownSpell> spells;
  for (const char* id : {"bolt", "light", "hand"}) spells.push_back(KnownSpell({.spellId = id, .classId = "wizard"}));
  spells.push_back(KnownSpell({.spellId = "shield", .classId = "wizard", .prepared = true}));
  build = build.copyWith({.spells = spells});
  EXPECT_EQ(gapTexts(build, "Ash"), std::vector<std::string>{"Spells: Spells 1 of 4 · Wizard"});
  build = chooseStartingPackage(build, kAcademy, StartingSource::characterClass, "A");
  EXPECT_EQ(build.gold(), 5);
  build = chooseStartingPackage(build, kAcademy, StartingSource::characterClass, "B");
  EXPECT_EQ(build.gold(), 55);
  EXPECT_TRUE(build.items().empty());

  const CharacterSheet sheet = deriveSheet(build, kAcademy);
  EXPECT_EQ(sheet.fields().scores.at(Ability::intelligence), 15);
  EXPECT_EQ(sheet.fields().maxHp, 7);  // 6 + CON 13's +1
  EXPECT_EQ(sheet.fields().armorClass, 11);
  EXPECT_EQ(sheet.fields().spellSlots, (std::map<int, int>{{1, 2}}));
  EXPECT_EQ(sheet.fields().spellcasting.at(0).saveDc, 12);
  EXPECT_EQ(sheet.skill(Skill::arcana), 4);
  EXPECT_EQ(spellsToPick(sheet).size(), 1u);  // Shield alone of four prepared
}

TEST(SheetPlay, AWizardClericLevelledToTwenty) {
  CharacterBuild build = buildOf(R"({"speciesId":"elf","backgroundId":"sage","hitPoints":"ROLLED",
      "abilityScores":{"method":"MANUAL","scores":{"INT":16,"WIS":12,"CON":14}},
      "classes":[{"classId":"wizard","level":1}]})");
  const ContentEntry& cleric = *kAcademy.byId("cleric");
  EXPECT_EQ(multiclassBlocker(deriveSheet(build, kAcademy), cleric), "Needs 13 Wisdom (Cleric)");
  build = build.copyWith({.scores = std::map<Ability, int>{
                              {Ability::intelligence, 16}, {Ability::wisdom, 13}, {Ability::constitution, 14}}});
  EXPECT_EQ(multiclassBlocker(deriveSheet(build, kAcademy), cleric), std::nullopt);

  // Cleric 1: a new caster counts in full; then wizard and cleric levels, each rolled 4.
  const CharacterSheet wizardOnly = deriveSheet(build, kAcademy);
  build = withHitPointRoll(withLevelIn(build, "cleric"), "cleric", 4, 8);
  const LevelUpChanges multiclassed = levelUpChanges(wizardOnly, deriveSheet(build, kAcademy));
  EXPECT_EQ(multiclassed.spells, (std::vector<SpellChange>{{"Cleric", 3, 4}}));
  EXPECT_EQ(multiclassed.slots, (std::map<int, std::pair<int, int>>{{1, {2, 3}}}));
  for (int i = 0; i < 3; ++i) build = withHitPointRoll(withLevelIn(build, "cleric"), "cleric", 4, 8);
  CharacterSheet before = deriveSheet(build, kAcademy);
  for (int level = 6; level <= 20; ++level) {
    before = deriveSheet(build, kAcademy);
    build = withHitPointRoll(withLevelIn(build, "wizard"), "wizard", 4, 6);
  }
  EXPECT_EQ(missingHitPointRolls(build, kAcademy), 0);
  EXPECT_EQ(build.classes()[0].hitPointRolls(), std::vector<int>(15, 4));

  const CharacterSheet sheet = deriveSheet(build, kAcademy);
  EXPECT_EQ(sheet.fields().level, 20);
  EXPECT_EQ(sheet.classSummary(), "Wizard 16 / Cleric 4");
  EXPECT_EQ(sheet.fields().proficiencyBonus, 6);
  EXPECT_EQ(sheet.fields().spellSlots,
            (std::map<int, int>{{1, 4}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 2}, {7, 2}, {8, 1}, {9, 1}}));
  // 6 + 2 at level 1, then 19 rolls of 4 + 2.
  EXPECT_EQ(sheet.fields().maxHp, 8 + 19 * 6);
  const LevelUpChanges last = levelUpChanges(before, sheet);
  EXPECT_EQ(last.proficiencyBonus, (std::pair<int, int>{6, 6}));
  EXPECT_EQ(last.slots, (std::map<int, std::pair<int, int>>{{7, {1, 2}}}));
  const auto rollGaps = [](const CharacterBuild& levelled) {
    const std::vector<std::string> gaps = gapTexts(levelled, "Ash");
    return std::count(gaps.begin(), gaps.end(), "Class: Hit point rolls");
  };
  EXPECT_EQ(rollGaps(build), 0);
  EXPECT_EQ(rollGaps(withHitPointRoll(build, "wizard", std::nullopt, 6)), 1);  // the newest roll cleared
}

TEST(SheetPlay, CastSpendRestAndShapeADruid) {
  const CharacterSheet sheet = deriveSheet(kDruid, kGrove);
  EXPECT_EQ(sheet.fields().spellSlots, (std::map<int, int>{{1, 4}, {2, 2}}));

  // The bar: Produce Flame joins the attacks, Cure Wounds sits at 1st level with its pips.
  const QuickActions bar = QuickActions::of(sheet, CharacterUses());
  EXPECT_EQ(groupTitles(bar), (std::vector<std::string>{"Attacks", "Spells", "Resources"}));
  EXPECT_EQ(bar.groups[0].sections[0].actions.back().id(), "spell-flame");
  const QuickSection& first = bar.groups[1].sections.at(0);
  EXPECT_EQ(first.title, "1st level");
  EXPECT_EQ(first.pips, (QuickPips{1, 4, 0, false}));

  // Cast Cure Wounds with its lowest slot, heal by its roll, spend Wild Shape, rest.
  const SheetSpell& cure = sheet.fields().spells[1];
  const auto slot = lowestSlotFor(sheet, CharacterUses(), cure);
  ASSERT_EQ(slot, (CastSlot{1, false, false}));
  EXPECT_EQ(cure.roll(3, slot->level)->expression(), "2d8+3");
  CharacterUses uses = usesAfterCast(CharacterUses(), *slot);
  EXPECT_EQ(uses.slots(1), 1);
  uses = withResourceSpent(sheet, uses, "wild-shape", 1);
  EXPECT_EQ(wildShapeUsesLeft(sheet, uses), 1);
  EXPECT_EQ(hitDiceRoll(sheet, {{8, 1}}), "1d8+2");
  uses = withHitDiceSpent(afterShortRest(sheet, uses), {{8, 1}});
  EXPECT_EQ(wildShapeUsesLeft(sheet, uses), 2);  // back on a short rest
  EXPECT_EQ(uses.slots(1), 1);
  EXPECT_EQ(hitDiceLeft(sheet, uses), (HitDiceCounts{{8, 2}}));
  uses = afterLongRest(sheet, uses.withRider("thorns"));
  EXPECT_EQ(uses, CharacterUses());

  // Lights: the torch, then the cantrip.
  std::vector<std::string> lights;
  for (const LightSourceOption& option : lightSources(sheet, kDruid, kGrove)) lights.push_back(option.toString());
  EXPECT_EQ(lights,
            (std::vector<std::string>{"LightSourceOption(ITEM Torch)", "LightSourceOption(SPELL Produce Flame)"}));

  // A rider on weapon attacks only.
  const auto riders = activeRiders(sheet, CharacterUses().withRider("thorns"));
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(riders[0].summary(), "+1d6 piercing");
  EXPECT_EQ(riderExtras(riders, true).size(), 1u);
  EXPECT_TRUE(riderExtras(riders, false).empty());

  // In the wolf's shape: its bite, no spells on the bar, the form checked against the rules.
  const auto form = wildShapeForm("wolf", kGrove);
  ASSERT_TRUE(form);
  EXPECT_EQ(formProblem(sheet.fields().formRules, *form->parsedAs<MonsterData>()), std::nullopt);
  const CharacterSheet wolf = deriveSheet(kDruid, kGrove, {.form = form});
  EXPECT_EQ(wolf.fields().armorClass, 13);
  const QuickActions wolfBar = QuickActions::of(wolf, CharacterUses());
  EXPECT_EQ(groupTitles(wolfBar), (std::vector<std::string>{"Attacks", "Resources"}));
  EXPECT_EQ(wolfBar.groups[0].sections[0].actions.front().id(), "attack-Bite");
  EXPECT_EQ(attackCantrips(wolf).size(), 1u);  // the sheet page hides them in a form
}

}  // namespace
}  // namespace rules::detail
