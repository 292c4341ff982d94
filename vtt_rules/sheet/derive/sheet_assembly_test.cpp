#include "vtt_rules/sheet/derive/sheet_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::entryOf;
using walk_fixtures::itemOf;

using Strings = std::vector<std::string>;
using HitDiceEntries = std::vector<std::pair<int, int>>;

ContentEntry armorOf(std::string id, std::string name, const std::string& armor, const std::string& rest = "") {
  return entryOf(ContentKind::item, std::move(id), std::move(name),
                 R"({"category":"ARMOR","armor":)" + armor + (rest.empty() ? "" : "," + rest) + "}");
}

// A species whose one trait carries these effects.
ContentEntry speciesWith(const std::string& effects, const std::string& rest = "") {
  return entryOf(
      ContentKind::species, "sp", "Folk",
      R"({"traits":[{"key":"t","name":"Trait","effects":[)" + effects + "]}]" + (rest.empty() ? "" : "," + rest) + "}");
}

const std::vector<ContentEntry> kArmory{
    armorOf("plate", "Plate", R"({"category":"HEAVY","base":18,"strength":15,"stealthDisadvantage":true})",
            R"("bonus":1)"),
    armorOf("scale", "Scale mail", R"({"category":"MEDIUM","base":14})"),
    armorOf("leather", "Leather", R"({"category":"LIGHT","base":11})"),
    armorOf("shield", "Shield", R"({"category":"SHIELD","base":2})"),
    armorOf("tower", "Tower shield", R"({"category":"SHIELD","base":3})"),
};

std::vector<ContentEntry> armoryWith(std::vector<ContentEntry> more) {
  std::vector<ContentEntry> entries = kArmory;
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

TEST(ArmorCondition, JudgesWhatTheWordsSayAboutArmor) {
  using enum ArmorCategory;
  struct Case {
    std::string condition;
    std::optional<ArmorCategory> worn;
    bool shield;
    ArmorTruth truth;
  };
  const std::vector<Case> cases{
      {"", heavy, true, ArmorTruth::holds},
      {"While you aren't wearing armor", std::nullopt, false, ArmorTruth::holds},
      {"While you aren't wearing armor", light, false, ArmorTruth::fails},
      {"while you are not wearing heavy armor", medium, false, ArmorTruth::holds},
      {"while you are not wearing heavy armor", heavy, false, ArmorTruth::fails},
      {"While you aren't wearing armor or wielding a shield", std::nullopt, true, ArmorTruth::fails},
      {"While wearing medium or heavy armor", medium, false, ArmorTruth::holds},
      {"While wearing medium or heavy armor", light, false, ArmorTruth::fails},
      {"While wearing armor", std::nullopt, false, ArmorTruth::fails},
      {"While wearing armor", light, false, ArmorTruth::holds},
      {"while raging", std::nullopt, false, ArmorTruth::undecided},
      {"when your armor gleams", light, false, ArmorTruth::undecided},
  };
  for (const Case& c : cases) EXPECT_EQ(armorCondition(c.condition, c.worn, c.shield), c.truth) << c.condition;
}

TEST(SheetArmorClass, WornArmorAndShieldsGiveTheFormula) {
  const ContentLibrary library(armoryWith({classOf("c1", "Fighter", R"("armor":["All armor"])")}));
  const auto sheetWith = [&library](const std::string& items, const std::string& scores = "{}") {
    return deriveSheet(buildOf(R"({"classes":[{"classId":"c1"}],"abilityScores":{"scores":)" + scores +
                               R"(},"items":[)" + items + "]}"),
                       library);
  };
  // Plate +1 on the row and +1 on the entry: 20, no Dexterity, too heavy for Strength 13, loud.
  const CharacterSheet plate = sheetWith(R"({"itemId":"plate","equipped":true,"bonus":1})", R"({"DEX":16,"STR":13})");
  EXPECT_EQ(plate.fields().armorClass, 20);
  EXPECT_TRUE(plate.fields().armorClassAbilities.empty());
  EXPECT_EQ(plate.fields().armorName, "+1 Plate");
  EXPECT_EQ(plate.fields().speeds.at(Movement::walk), 20);
  EXPECT_TRUE(plate.fields().stealthDisadvantage);
  EXPECT_EQ(plate.fields().notes, (Strings{"Speed \u221210 ft.: +1 Plate needs Strength 15.",
                                           "Disadvantage on Stealth checks in +1 Plate."}));
  EXPECT_EQ(sheetWith(R"({"itemId":"plate","equipped":true})", R"({"STR":15})").fields().speeds.at(Movement::walk), 30);

  EXPECT_EQ(sheetWith(R"({"itemId":"scale","equipped":true})", R"({"DEX":18})").fields().armorClass, 16);
  EXPECT_EQ(sheetWith(R"({"itemId":"scale","equipped":true})", R"({"DEX":8})").fields().armorClass, 13);
  // The first equipped shield counts; an unequipped one gives nothing.
  const CharacterSheet shields = sheetWith(
      R"({"itemId":"tower"},{"itemId":"leather","equipped":true},{"itemId":"shield","equipped":true},
         {"itemId":"tower","equipped":true})",
      R"({"DEX":14})");
  EXPECT_EQ(shields.fields().armorClass, 11 + 2 + 2);
  EXPECT_EQ(shields.fields().shieldName, "Shield");
  EXPECT_EQ(shields.fields().armorClassAbilities, std::set<Ability>{Ability::dexterity});
  // The old shield tick counts as +2 when no shield item is equipped.
  const CharacterSheet ticked = deriveSheet(
      buildOf(R"({"classes":[{"classId":"c1"}],"shield":true,"armor":{"name":"Hide","category":"MEDIUM","base":12}})"),
      library);
  EXPECT_EQ(ticked.fields().armorClass, 14);
  EXPECT_EQ(ticked.fields().shieldName, "Shield");
  EXPECT_EQ(ticked.fields().armorName, "Hide");
}

TEST(SheetArmorClass, EffectFormulasCompeteWithTheArmorFormula) {
  const std::string unarmored =
      R"({"type":"armorClass","base":10,"abilities":["DEX","CON"],"condition":"While you aren't wearing armor"})";
  const auto sheetWith = [](const std::string& effects, const std::string& rest = "") {
    return deriveSheet(
        buildOf(R"({"speciesId":"sp","abilityScores":{"scores":{"DEX":14,"CON":16}})" + rest + "}"),
        ContentLibrary(armoryWith({speciesWith(effects), classOf("c1", "Fighter", R"("armor":["Shields"])")})));
  };
  const CharacterSheet bare = sheetWith(unarmored);
  EXPECT_EQ(bare.fields().armorClass, 15);
  EXPECT_EQ(bare.fields().armorClassAbilities, (std::set<Ability>{Ability::dexterity, Ability::constitution}));
  // With a shield the formula is skipped.
  EXPECT_EQ(sheetWith(unarmored, R"(,"classes":[{"classId":"c1"}],"items":[{"itemId":"shield","equipped":true}])")
                .fields()
                .armorClass,
            14);
  // A tie puts both formulas' abilities in.
  const CharacterSheet tie = sheetWith(R"({"type":"armorClass","base":12,"abilities":["WIS"]})");
  EXPECT_EQ(tie.fields().armorClass, 12);
  EXPECT_EQ(tie.fields().armorClassAbilities, (std::set<Ability>{Ability::dexterity, Ability::wisdom}));
  // Undecided conditions become notes.
  const CharacterSheet noted = sheetWith(
      R"({"type":"armorClass","base":13,"abilities":["DEX"],"condition":"While raging"},
         {"type":"armorClassBonus","bonus":1,"condition":"While flying"},{"type":"armorClassBonus","bonus":1})");
  EXPECT_EQ(noted.fields().armorClass, 13);
  EXPECT_EQ(noted.fields().notes, (Strings{"AC 15 while raging (Folk)", "+1 AC while flying (Folk)"}));
  EXPECT_EQ(noted.fields().worked.at("vital:armorClass"), 13);
}

TEST(SheetArmorClass, AStateBonusCountsWhileTheStateIsOn) {
  const ContentLibrary library({speciesWith(R"({"type":"state","key":"rage","name":"Rage"},
      {"type":"armorClassBonus","bonus":2,"whileState":"rage"},
      {"type":"resistance","damageTypes":["BLUDGEONING","PIERCING"],"whileState":"rage"},
      {"type":"rollEdge","edge":"ADVANTAGE","rolls":["CHECK"],"abilities":["STR"],"whileState":"rage"})")});
  const CharacterBuild build = buildOf(R"({"speciesId":"sp"})");
  const CharacterSheet calm = deriveSheet(build, library);
  const CharacterSheet raging = deriveSheet(build, library, {.states = {"rage"}});
  EXPECT_EQ(calm.fields().armorClass, 10);
  EXPECT_EQ(raging.fields().armorClass, 12);
  EXPECT_TRUE(calm.fields().resistances.empty());
  EXPECT_EQ(raging.fields().resistances, (std::set<DamageType>{DamageType::bludgeoning, DamageType::piercing}));
  ASSERT_EQ(raging.fields().states.size(), 1u);
  EXPECT_EQ(raging.fields().states[0].summary, "+2 AC, resistant, Adv. Strength");
  EXPECT_EQ(raging.fields().states[0].effects,
            (Strings{"+2 AC", "Resistance to Bludgeoning, Piercing", "Advantage on Strength ability checks"}));
  EXPECT_EQ(raging.edgesFor(D20Test::check, Ability::strength).advantages, Strings{"Rage"});
  EXPECT_TRUE(calm.edgesFor(D20Test::check, Ability::strength).advantages.empty());
}

TEST(SheetWarnings, TrainingIsReadFromProficienciesAndMulticlassLists) {
  const std::vector<ContentEntry> classes{
      classOf("wiz", "Wizard", R"("armor":["Light armor"])"),
      classOf("war", "Warrior", R"("multiclassProficiencies":["Medium armor","Shields"])"),
      classOf("light", "Lightbringer", R"("multiclassProficiencies":["Simple weapons"])"),
  };
  const auto warnings = [&classes](const std::string& classList, const std::string& items) {
    return deriveSheet(buildOf(R"({"abilityScores":{"scores":{"STR":13,"DEX":13,"CON":13,"INT":13,"WIS":13,"CHA":13}},
        "classes":[)" + classList +
                               R"(],"items":[)" + items + "]}"),
                       ContentLibrary(armoryWith(classes)))
        .fields()
        .warnings;
  };
  const std::string scale = R"({"itemId":"scale","equipped":true})";
  EXPECT_EQ(warnings(R"({"classId":"wiz"})", scale),
            Strings{"Not trained with Medium armor (Scale mail): Disadvantage on Strength and Dexterity rolls, and no "
                    "spells."});
  EXPECT_TRUE(
      warnings(R"({"classId":"wiz"},{"classId":"war"})", scale + R"(,{"itemId":"shield","equipped":true})").empty());
  // A class named like an armor category trains nothing.
  EXPECT_EQ(warnings(R"({"classId":"wiz"},{"classId":"light"})", R"({"itemId":"leather","equipped":true})"), Strings{});
  EXPECT_EQ(warnings(R"({"classId":"light"},{"classId":"light"})", R"({"itemId":"leather","equipped":true})"),
            Strings{"Not trained with Light armor (Leather): Disadvantage on Strength and Dexterity rolls, and no "
                    "spells."});
  const CharacterSheet untrained =
      deriveSheet(buildOf(R"({"items":[{"itemId":"shield","equipped":true}]})"), ContentLibrary(kArmory));
  EXPECT_EQ(untrained.fields().warnings, Strings{"Not trained with Shields: no AC from Shield."});
  EXPECT_EQ(untrained.fields().armorClass, 10);
  EXPECT_EQ(untrained.fields().shieldName, "Shield");
}

TEST(SheetWarnings, MulticlassingNeedsThePrimaryAbilities) {
  const ContentLibrary library({classOf("fig", "Fighter", R"("primaryAbility":{"abilities":["STR","DEX"],"all":true})"),
                                classOf("rog", "Rogue", R"("primaryAbility":{"abilities":["STR","DEX"]})"),
                                classOf("any", "Commoner")});
  const auto warnings = [&library](const std::string& classList) {
    return deriveSheet(buildOf(R"({"abilityScores":{"scores":{"STR":13,"DEX":12}},"classes":[)" + classList + "]}"),
                       library)
        .fields()
        .warnings;
  };
  EXPECT_TRUE(warnings(R"({"classId":"fig"})").empty());
  EXPECT_EQ(warnings(R"({"classId":"fig"},{"classId":"rog"},{"classId":"any"})"),
            Strings{"Multiclassing with Fighter needs 13 Strength and Dexterity."});
}

TEST(SheetItems, ItemsListWithChargesAttunementAndMissingEntries) {
  const std::string attune = R"("attunement":{"required":true})";
  const ContentLibrary library(
      {itemOf("wand", "Wand", R"("charges":{"max":7,"recharge":"1d6+1 at dawn"},"description":"Zap.")"),
       itemOf("a", "A", attune), itemOf("b", "B", attune), itemOf("c", "C", attune), itemOf("d", "D", attune),
       itemOf("e", "E")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"items":[{"itemId":"wand","bonus":2},{"itemId":"wand"},
      {"itemId":"gone"},{"itemId":"a","attuned":true},{"itemId":"b","attuned":true},{"itemId":"c","attuned":true},
      {"itemId":"d","attuned":true},{"itemId":"e","attuned":true},{"itemId":"gone2","name":"Keepsake"}]})"),
                                           library);
  Strings names;
  for (const SheetItem& item : sheet.fields().items) names.push_back(item.name);
  EXPECT_EQ(names, (Strings{"+2 Wand", "Wand", "Missing item", "A", "B", "C", "D", "E", "Keepsake"}));
  ASSERT_EQ(sheet.fields().resources.size(), 1u);
  EXPECT_EQ(sheet.fields().resources[0].key, itemChargesKey("wand"));
  EXPECT_EQ(sheet.fields().resources[0].name, "+2 Wand");
  EXPECT_EQ(sheet.fields().resources[0].max, 7);
  EXPECT_EQ(sheet.fields().resources[0].source, "Charges: regains 1d6+1 at dawn");
  EXPECT_EQ(sheet.fields().warnings, (Strings{"Attuned to 4 items: a character can be attuned to at most 3.",
                                              "2 items this character carries are no longer in the campaign."}));
}

TEST(SheetVitals, HitPointsFollowTheDiceTheMethodAndConstitution) {
  const ContentLibrary library({classOf("fig", "Fighter", R"("hitDie":10)"), classOf("wiz", "Wizard", R"("hitDie":6)"),
                                classOf("rog", "Rogue", R"("hitDie":8)"), classOf("bard", "Bard", R"("hitDie":8)")});
  const auto sheetOf = [&library](const std::string& con, const std::string& classList, bool rolled = false) {
    return deriveSheet(buildOf(R"({"abilityScores":{"scores":{"CON":)" + con + R"(}},"hitPoints":")" +
                               (rolled ? "ROLLED" : "FIXED") + R"(","classes":[)" + classList + "]}"),
                       library);
  };
  EXPECT_EQ(sheetOf("14", R"({"classId":"fig"})").fields().maxHp, 12);
  EXPECT_EQ(sheetOf("14", R"({"classId":"fig","level":3})").fields().maxHp, 28);
  EXPECT_EQ(sheetOf("3", R"({"classId":"wiz","level":3})").fields().maxHp, 2 + 1 + 1);
  const CharacterSheet rolled = sheetOf("10", R"({"classId":"fig","level":4,"hitPointRolls":[7,3]})", true);
  EXPECT_EQ(rolled.fields().maxHp, 10 + 7 + 3 + 6);
  EXPECT_EQ(rolled.fields().warnings, Strings{"1 hit point roll is missing; the average is used."});
  // A later class's only level takes its own roll index 0.
  EXPECT_EQ(
      sheetOf("10", R"({"classId":"rog","level":2,"hitPointRolls":[1]},{"classId":"fig","hitPointRolls":[2]})", true)
          .fields()
          .maxHp,
      8 + 1 + 2);
  // A missing first class leaves nobody the full first die.
  const CharacterSheet missingFirst =
      sheetOf("10", R"({"classId":"gone"},{"classId":"rog"},{"classId":"bard","level":2})");
  EXPECT_EQ(missingFirst.fields().maxHp, 5 + 5 + 5);
  EXPECT_EQ(missingFirst.fields().hitDice.entries(), (HitDiceEntries{{8, 3}}));
  EXPECT_EQ(missingFirst.fields().worked.at("vital:maxHp"), 15);
  // A hand adjustment and a hit point effect.
  const CharacterSheet adjusted = deriveSheet(
      buildOf(R"({"speciesId":"sp","classes":[{"classId":"fig"}],"adjustments":{"vital:maxHp":{"bonus":-100}}})"),
      ContentLibrary({classOf("fig", "Fighter", R"("hitDie":10)"),
                      speciesWith(R"({"type":"hitPoints","bonus":{"type":"perLevel","multiplier":1}})")}));
  EXPECT_EQ(adjusted.fields().worked.at("vital:maxHp"), 11);
  EXPECT_EQ(adjusted.fields().maxHp, 1);
}

// Hit dice keep the order in which the die sizes first appear in the build's classes, not the order of
// the sizes; a missing class takes no place among them.
TEST(SheetVitals, HitDiceKeepTheOrderTheirSizesFirstAppear) {
  const ContentLibrary library({classOf("fig", "Fighter", R"("hitDie":10)"), classOf("wiz", "Wizard", R"("hitDie":6)"),
                                classOf("rog", "Rogue", R"("hitDie":8)"), classOf("bar", "Barbarian", R"("hitDie":12)"),
                                classOf("bard", "Bard", R"("hitDie":8)")});
  const struct {
    const char* classes;
    HitDiceEntries dice;
  } cases[] = {
      {R"({"classId":"rog","level":2},{"classId":"fig"},{"classId":"wiz"})", {{8, 2}, {10, 1}, {6, 1}}},
      {R"({"classId":"wiz","level":3},{"classId":"bar","level":2},{"classId":"fig"})", {{6, 3}, {12, 2}, {10, 1}}},
      {R"({"classId":"rog"},{"classId":"wiz"},{"classId":"bard","level":4})", {{8, 5}, {6, 1}}},
      {R"({"classId":"gone","level":3},{"classId":"bar"},{"classId":"wiz"})", {{12, 1}, {6, 1}}},
      {R"()", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classes);
    const CharacterSheet sheet = deriveSheet(buildOf(std::string(R"({"classes":[)") + c.classes + "]}"), library);
    EXPECT_EQ(sheet.fields().hitDice.entries(), c.dice);
  }
}

// The worked values come in the order they are built: armor class, speed, initiative, maximum hit points,
// proficiency bonus, then each adjusted sense in the order darkvision, blindsight, tremorsense, truesight.
TEST(SheetVitals, WorkedValuesKeepTheirBuildOrder) {
  const ContentLibrary library({classOf("fig", "Fighter", R"("hitDie":10)"),
                                speciesWith(R"({"type":"sense","sense":"DARKVISION","range":60})")});
  const struct {
    const char* adjustments;
    std::vector<std::string> keys;
  } cases[] = {
      {"{}", {"vital:armorClass", "vital:speed", "vital:initiative", "vital:maxHp", "vital:proficiency"}},
      {R"({"vital:maxHp":{"bonus":2},"vital:armorClass":{"set":15}})",
       {"vital:armorClass", "vital:speed", "vital:initiative", "vital:maxHp", "vital:proficiency"}},
      {R"({"sense:truesight":{"set":10},"sense:tremorsense":{"set":5},"sense:darkvision":{"bonus":30}})",
       {"vital:armorClass", "vital:speed", "vital:initiative", "vital:maxHp", "vital:proficiency", "sense:darkvision",
        "sense:tremorsense", "sense:truesight"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjustments);
    const CharacterSheet sheet = deriveSheet(
        buildOf(std::string(R"({"speciesId":"sp","classes":[{"classId":"fig"}],"adjustments":)") + c.adjustments + "}"),
        library);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sheet.fields().worked) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(SheetVitals, SpeedsSensesInitiativeAndResistances) {
  const auto sheetOf = [](const std::string& effects, const std::string& rest = "", const std::string& species = "") {
    return deriveSheet(buildOf(R"({"speciesId":"sp")" + rest + "}"), ContentLibrary({speciesWith(effects, species)}));
  };
  EXPECT_EQ(deriveSheet(CharacterBuild(), ContentLibrary()).fields().speeds,
            (std::map<Movement, int>{{Movement::walk, 30}}));
  EXPECT_EQ(sheetOf(R"({"type":"speed","movement":"WALK","value":30})", "", R"("speed":25)")
                .fields()
                .speeds.at(Movement::walk),
            30);
  const CharacterSheet moving = sheetOf(
      R"({"type":"speed","movement":"FLY","equalToWalk":true},{"type":"speed","movement":"SWIM","value":30},
         {"type":"speed","movement":"SWIM","value":20},{"type":"speed","movement":"SWIM","bonus":{"type":"fixed","value":10}},
         {"type":"speed","movement":"CLIMB","value":20,"condition":"While you aren't wearing heavy armor"},
         {"type":"speed","movement":"BURROW","value":15,"condition":"In sand"})",
      R"(,"adjustments":{"vital:speed":{"set":40}})");
  EXPECT_EQ(moving.fields().speeds,
            (std::map<Movement, int>{
                {Movement::walk, 40}, {Movement::fly, 40}, {Movement::swim, 40}, {Movement::climb, 20}}));
  EXPECT_EQ(moving.fields().notes, Strings{"Burrow speed 15 ft. in sand (Folk)"});
  EXPECT_EQ(moving.fields().worked.at("vital:speed"), 30);

  const CharacterSheet senses = sheetOf(
      R"({"type":"sense","sense":"DARKVISION","range":60},{"type":"sense","sense":"DARKVISION","range":30},
         {"type":"initiative","bonus":{"type":"proficiencyBonus"}},{"type":"resistance","damageTypes":["FIRE"]},
         {"type":"resistance","damageTypes":["COLD"],"condition":"In winter"})",
      R"(,"abilityScores":{"scores":{"DEX":14}},"adjustments":{"sense:darkvision":{"bonus":-60},
         "sense:tremorsense":{"set":10},"resistances":{"remove":["FIRE","COLD"],"add":["FIRE"]}})");
  EXPECT_EQ(senses.fields().senses, (std::map<SenseKind, int>{{SenseKind::tremorsense, 10}}));
  EXPECT_EQ(senses.fields().worked.at("sense:darkvision"), 60);
  EXPECT_EQ(senses.fields().worked.at("sense:tremorsense"), 0);
  EXPECT_EQ(senses.fields().initiative, 4);
  EXPECT_EQ(senses.fields().resistances, std::set<DamageType>{DamageType::fire});
  EXPECT_EQ(senses.fields().notes, Strings{"Resistance to Cold in winter (Folk)"});
}

TEST(SheetVitals, SaveAndSkillAdjustmentsSetTheProficiency) {
  const ContentLibrary library(
      {classOf("fig", "Fighter", R"("savingThrows":["STR","CON"],"skills":{"choose":1,"from":["ATHLETICS"]})")});
  const CharacterSheet sheet =
      deriveSheet(buildOf(R"({"classes":[{"classId":"fig"}],"choices":{"class:fig/skills":["ATHLETICS"]},
      "adjustments":{"save:STR":{"proficiency":"NONE"},"save:WIS":{"proficiency":"PROFICIENT"},"save:CON":{"bonus":1},
        "skill:stealth":{"proficiency":"EXPERTISE"},"skill:athletics":{"proficiency":"NONE"}}})"),
                  library);
  EXPECT_EQ(sheet.fields().saves, (std::set<Ability>{Ability::constitution, Ability::wisdom}));
  EXPECT_EQ(sheet.fields().skills.at(Skill::stealth), Proficiency::expertise);
  EXPECT_EQ(sheet.fields().skills.at(Skill::athletics), Proficiency::none);
  EXPECT_EQ(sheet.fields().skills.size(), 18u);
}

TEST(SheetWarnings, AssemblyWarningsFollowTheWalksInOrder) {
  const std::string attune = R"("attunement":{"required":true})";
  const ContentLibrary library(
      {classOf(
           "fig", "Fighter",
           R"("hitDie":10,"features":[{"key":"asi","name":"ASI","effects":[{"type":"abilityScores","points":1}]}])"),
       itemOf("a", "A", attune), itemOf("b", "B", attune), itemOf("c", "C", attune), itemOf("d", "D", attune)},
      {.tableRules = TableRules().withHitPoints(HitPointRule::rolled)});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"speciesId":"gone","abilityScores":{"method":"POINT_BUY",
      "scores":{"STR":20,"DEX":8,"CON":8,"INT":8,"WIS":8,"CHA":8}},"classes":[{"classId":"fig","level":2}],
      "choices":{"class:fig/asi/0":["STR"]},"items":[{"itemId":"a","attuned":true},{"itemId":"b","attuned":true},
      {"itemId":"c","attuned":true},{"itemId":"d","attuned":true}]})"),
                                           library);
  EXPECT_EQ(
      sheet.fields().warnings,
      (Strings{"This character's species is no longer in the campaign.", "Fighter can't raise Strength past 20.",
               "Attuned to 4 items: a character can be attuned to at most 3.",
               "1 hit point roll is missing; the average is used.", "Strength 20 is over point buy's highest, 15."}));
  EXPECT_EQ(sheet.fields().baseScores.at(Ability::strength), 20);
}

TEST(SheetWarnings, OpenChoicesLeaveOutLanguagesEquipmentAndTexts) {
  const ContentLibrary library({classOf("c1", "Fighter", R"("skills":{"choose":1,"from":["ATHLETICS"]},
          "startingPackages":[{"label":"A"}],"features":[{"key":"f","name":"F","effects":[
            {"type":"proficiency","category":"LANGUAGE","choose":1,"values":["Elvish"]},
            {"type":"proficiency","category":"TOOL","choose":1},
            {"type":"abilityScores","points":1}]}])")});
  EXPECT_EQ(deriveSheet(buildOf(R"({"classes":[{"classId":"c1"}]})"), library).fields().warnings,
            Strings{"2 choices still to make."});
}

}  // namespace
}  // namespace rules::detail
