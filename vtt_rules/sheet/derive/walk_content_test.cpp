/*
 * Feeds small JSON builds and content libraries through the derivation and checks what feats,
 * species, backgrounds, classes, spell picks and items leave on the sheet. Most tests go through
 * deriveSheet, which shows the finished warnings, decisions and features. Where a test needs
 * results that belong to the walk, such as casters or applied effects, it runs one Walk directly
 * and reads results() after run(). Decisions are looked up by their key, which spells out the path
 * that led to the question, so stored choices in a build use the same strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::decisionAt;
using walk_fixtures::decisionKeys;
using walk_fixtures::entryOf;
using walk_fixtures::featOf;
using walk_fixtures::itemOf;

using Strings = std::vector<std::string>;

// The reference points into the sheet, so the tests pass a named sheet and not a temporary.
const Strings& warningsOf(const CharacterSheet& sheet) { return sheet.fields().warnings; }

// A grant whose feat is missing from the library is skipped with a warning, while the other grants
// still take effect. The first sheet has one missing feat and one present, the second has two
// missing.
TEST(SheetWalkFeats, GrantedFeatsAreTakenAndMissingOnesWarned) {
  const ContentLibrary library({featOf("f1", "Alert"), featOf("f2", "Tough")});
  const CharacterSheet one = deriveSheet(
      buildOf(R"({"grantedFeats":[{"entryId":"g1","featId":"gone"},{"entryId":"g2","featId":"f1"}]})"), library);
  // One missing feat gets the singular sentence without a number.
  EXPECT_EQ(warningsOf(one), Strings{"A feat this character was given is no longer in the campaign."});
  ASSERT_EQ(one.fields().feats.size(), 1u);
  // The feat that remains is still tied to its own grant, g2, even though it is now first in the
  // list.
  EXPECT_EQ(one.fields().feats[0].granted->entryId(), "g2");
  // A feat without benefits stands as one feature named after it.
  ASSERT_EQ(one.fields().features.size(), 1u);
  EXPECT_EQ(one.fields().features[0].name, "Alert");
  EXPECT_EQ(one.fields().features[0].source, "Feat: Alert");
  // This feature is made up from the feat's name, so there is no benefit whose key it could carry,
  // and the feat's own feature list below stays empty.
  EXPECT_EQ(one.fields().features[0].key, std::nullopt);
  EXPECT_TRUE(one.fields().feats[0].features.empty());

  const CharacterSheet two = deriveSheet(
      buildOf(R"({"grantedFeats":[{"entryId":"g1","featId":"gone"},{"entryId":"g2","featId":"gone2"}]})"), library);
  // Two missing feats are counted in a single warning and not reported one by one.
  EXPECT_EQ(warningsOf(two), Strings{"2 feats this character was given are no longer in the campaign."});
}

// Both classes ask for a feat, which lets the test check that a feat held in one place is no
// longer on offer in another, and that a repeatable one still is.
TEST(SheetWalkFeats, TheSecondPassLeavesOutFeatsTakenElsewhere) {
  const ContentLibrary library(
      {classOf("c1", "Fighter", R"("features":[{"key":"asi","name":"ASI","levels":[1],"effects":[{"type":"feat"}]}])"),
       classOf("c2", "Wizard", R"("features":[{"key":"asi","name":"ASI","levels":[4],"effects":[{"type":"feat"}]}])"),
       featOf("tough", "Tough"), featOf("lucky", "Lucky", R"("repeatable":true)"),
       featOf("epic", "Epic", R"("minimumLevel":5,"prerequisite":"Level 5")")});
  // Fighter 1 and Wizard 4 each just reach the level of their feat feature, and together they make
  // a level 5 character.
  const std::string classes = R"("classes":[{"classId":"c1","level":1},{"classId":"c2","level":4}])";

  const CharacterSheet granted =
      deriveSheet(buildOf("{" + classes +
                          R"(,"grantedFeats":[{"entryId":"g1","featId":"tough"},{"entryId":"g2","featId":"lucky"}]})"),
                  library);
  // The key reads as class c2, feature asi, effect number 0, reached at level 4.
  const auto* wizard = decisionAt(granted.fields().decisions, "class:c2/asi/0@4");
  ASSERT_NE(wizard, nullptr);
  Strings offered;
  for (const DecisionOption& option : wizard->options) offered.push_back(option.key);
  // Level 5 (1 + 4) reaches Epic's minimum even inside a level-4 decision.
  EXPECT_EQ(offered, (Strings{"epic", "lucky"}));
  // The description joins the feat's category with its prerequisite text. Epic is first in the
  // options although the library lists it last, so index 0 doesn't follow library order.
  EXPECT_EQ(wizard->options[0].description, "General · Prerequisite: Level 5");

  // Two decisions holding the same feat both lose it in pass 2.
  const CharacterSheet twice = deriveSheet(
      buildOf("{" + classes + R"(,"choices":{"class:c1/asi/0@1":["tough"],"class:c2/asi/0@4":["tough"]}})"), library);
  // For each of the two decisions the feat counts as taken by the other one, so neither keeps its
  // pick and the sheet ends up with no feat at all.
  EXPECT_TRUE(decisionAt(twice.fields().decisions, "class:c1/asi/0@1")->picks.empty());
  EXPECT_TRUE(decisionAt(twice.fields().decisions, "class:c2/asi/0@4")->picks.empty());
  EXPECT_TRUE(twice.fields().feats.empty());
}

// A feat picked in a decision brings questions of its own. Their keys start with "feat:" and the
// key of that decision, followed by the benefit's key and the effect's index, so the stored answer
// ARCANA is found under "feat:class:c1/asi/0@4/b/0".
TEST(SheetWalkFeats, APickedFeatWalksItsBenefitsUnderTheDecisionKey) {
  const ContentLibrary library(
      {classOf("c1", "Fighter",
               R"("features":[{"key":"asi","name":"ASI","levels":[4,8],"effects":[{"type":"feat"}]}])"),
       featOf("skilled", "Skilled", R"("benefits":[{"key":"b","name":"Skilled","effects":[
           {"type":"proficiency","category":"SKILL","choose":1}]}])")});
  const CharacterSheet sheet =
      deriveSheet(buildOf(R"({"classes":[{"classId":"c1","level":4}],"choices":{"class:c1/asi/0@4":["skilled"],
          "feat:class:c1/asi/0@4/b/0":["ARCANA"]}})"),
                  library);
  // The feat's question comes straight after the decision that picked the feat. Level 8 isn't
  // reached, so there is no "@8" decision.
  EXPECT_EQ(decisionKeys(sheet.fields().decisions),
            (Strings{"class:c1/skills", "class:c1/asi/0@4", "feat:class:c1/asi/0@4/b/0"}));
  // The feature lists levels 4 and 8, and the name says which one is meant even though just the
  // first has been reached.
  EXPECT_EQ(sheet.fields().decisions[1].name, "ASI (level 4)");
  EXPECT_EQ(sheet.fields().skills.at(Skill::arcana), Proficiency::proficient);
  // The feat's own feature comes before the class feature that gave it.
  ASSERT_EQ(sheet.fields().features.size(), 2u);
  EXPECT_EQ(sheet.fields().features[0].source, "Feat: Skilled");
  EXPECT_EQ(sheet.fields().features[1].name, "ASI");
  ASSERT_EQ(sheet.fields().feats.size(), 1u);
  // Unlike a feat without benefits, this one also lists its feature on its own entry, next to the
  // copy in the sheet's features.
  EXPECT_EQ(sheet.fields().feats[0].features.size(), 1u);
}

// One build takes a species and a background that between them cover sizes, levelled traits,
// ability increases, a fixed skill, a tool and a feat with its option already chosen. The stored
// WIS three times breaks the limit per ability on purpose.
TEST(SheetWalkContent, SpeciesAndBackgroundGiveWhatTheyList) {
  const ContentLibrary library(
      {entryOf(ContentKind::species, "sp", "Gnome", R"({"sizes":["SMALL","MEDIUM"],"traits":[
           {"key":"late","name":"Late","levels":[3]},{"key":"cunning","name":"Cunning"}]})"),
       entryOf(ContentKind::background, "bg", "Sage", R"({"abilityScores":["INT","WIS","CHA"],"skills":["ARCANA"],
           "tools":["Calligrapher's supplies"],"feat":{"key":"magic-initiate","choice":"wizard"}})"),
       entryOf(ContentKind::feat, "mi", "Magic Initiate", R"({"category":"ORIGIN","benefits":[{"key":"list",
           "name":"Spell list","choice":{"count":{"type":"fixed","value":1},
           "options":[{"key":"cleric","name":"Cleric"},{"key":"wizard","name":"Wizard"}]}}]})",
               "magic-initiate")});
  const CharacterSheet sheet = deriveSheet(
      buildOf(R"({"speciesId":"sp","backgroundId":"bg","choices":{"background/abilities":["WIS","WIS","WIS"]}})"),
      library);
  // The missing size has a warning of its own and isn't part of the count of open choices, which
  // here is the ability increase alone.
  EXPECT_EQ(warningsOf(sheet), (Strings{"Pick a size for your Gnome.", "1 choice still to make."}));
  const auto* increases = decisionAt(sheet.fields().decisions, "background/abilities");
  // The third WIS goes past the limit of 2 for one ability and is dropped. That leaves two of
  // three points placed, so the decision stays open.
  EXPECT_EQ(increases->picks, (Strings{"WIS", "WIS"}));
  EXPECT_EQ(increases->maxPerAbility, 2);
  EXPECT_FALSE(increases->isComplete());
  EXPECT_EQ(increases->description,
            "Increase one of these by 2 and another by 1, or all three by 1. None can go past 20.");
  // Points that were validly placed count even while the decision is incomplete: 10 + 2 = 12.
  EXPECT_EQ(sheet.fields().scores.at(Ability::wisdom), 12);
  // The background's fixed option is taken without asking.
  EXPECT_EQ(decisionAt(sheet.fields().decisions, "background/feat/list"), nullptr);
  const Strings featureNames{sheet.fields().features[0].name, sheet.fields().features[1].name};
  EXPECT_EQ(featureNames, (Strings{"Cunning", "Spell list"}));  // Late needs level 3
  // The option the background fixed is shown by its name, just as a player's pick would be.
  EXPECT_EQ(sheet.fields().features[1].choices, Strings{"Wizard"});
  // The background's skill and tool are given outright, with no decision to answer.
  EXPECT_EQ(sheet.fields().skills.at(Skill::arcana), Proficiency::proficient);
  EXPECT_EQ(sheet.fields().proficiencies.at(ProficiencyCategory::tool), Strings{"Calligrapher's supplies"});

  // Under the "any" rule every ability is offered.
  const ContentLibrary anyRules(library.entries(),
                                {.tableRules = TableRules().withBackgroundIncreases(BackgroundIncreaseRule::any)});
  // The derived sheet is a temporary, and decisionAt returns a pointer into it. Reading the size
  // within the same expression is what keeps that pointer valid; storing it first would leave it
  // dangling.
  EXPECT_EQ(
      decisionAt(deriveSheet(buildOf(R"({"backgroundId":"bg"})"), anyRules).fields().decisions, "background/abilities")
          ->options.size(),
      6u);
}

// The background fixes the option druid, but the feat offers just wizard. The fixed choice can't
// be met, so the player gets the question that a matching one would have suppressed.
TEST(SheetWalkContent, ABackgroundsFixedOptionThatNamesNoOptionIsAskedFor) {
  const ContentLibrary library(
      {entryOf(ContentKind::background, "bg", "Sage", R"({"feat":{"key":"mi","choice":"druid"}})"),
       featOf("mi", "Magic Initiate", R"("benefits":[{"key":"list","name":"Spell list","choice":{
           "count":{"type":"fixed","value":1},"options":[{"key":"wizard","name":"Wizard"}]}}])")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"backgroundId":"bg"})"), library);
  // The last part of the key, list, is the key of the feat's benefit that holds the choice.
  const auto* asked = decisionAt(sheet.fields().decisions, "background/feat/list");
  ASSERT_NE(asked, nullptr);
  // The question belongs to the feat, not the background: it is filed with the feats and names the
  // feat as its source.
  EXPECT_EQ(asked->topic, DecisionTopic::feats);
  EXPECT_EQ(asked->source, "Feat: Magic Initiate");
}

// References to a species, feat, class and subclass that the library lacks are reported while the
// rest of the build is still walked. The class list holds an unknown class, a Fighter with a
// subclass too early, and a Fighter with an unknown subclass.
TEST(SheetWalkContent, MissingContentBecomesWarnings) {
  const ContentLibrary library({classOf("c1", "Fighter", R"("subclassLevel":3)"),
                                entryOf(ContentKind::subclass, "s1", "Champion",
                                        R"({"features":[{"key":"early","name":"Early","levels":[2]}]})"),
                                entryOf(ContentKind::background, "bg", "Sage", R"({"feat":{"key":"nothing"}})")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"speciesId":"gone","backgroundId":"bg","classes":[
      {"classId":"gone"},{"classId":"c1","subclassId":"s1","level":2},{"classId":"c1","subclassId":"gone"}]})"),
                                           library);
  // The order is part of the check: species, then background, then the classes as the build lists
  // them, and the count of open choices last. The missing feat has no entry to take a name from,
  // so its key is printed.
  EXPECT_EQ(warningsOf(sheet),
            (Strings{"This character's species is no longer in the campaign.",
                     "Sage grants the feat nothing, which this campaign doesn't have.",
                     "This character's class is no longer in the campaign.", "Fighter gets a subclass at level 3.",
                     "This character's subclass is no longer in the campaign.", "1 choice still to make."}));
  // The subclass is still walked; the missing first class keeps its place, so Fighter asks for no skills.
  ASSERT_EQ(sheet.fields().features.size(), 1u);
  EXPECT_EQ(sheet.fields().features[0].source, "Champion");
  EXPECT_EQ(decisionAt(sheet.fields().decisions, "class:c1/skills"), nullptr);
  // An empty build refers to nothing that could be missing and has no open choices, so it gives no
  // warnings even with this library.
  EXPECT_TRUE(deriveSheet(buildOf("{}"), library).fields().warnings.empty());
}

// A Fighter 5 / Wizard 2 shows what a later class adds: its multiclass proficiencies, features and
// spellcasting, but not its saving throws or a skill choice.
TEST(SheetWalkContent, OnlyTheFirstClassGivesItsProficiencies) {
  const ContentLibrary library(
      {classOf("fighter", "Fighter", R"("savingThrows":["STR","CON"],"skills":{"choose":2,"from":["ATHLETICS"]},
           "armor":["All armor","Shields"],"weapons":["Martial weapons"],"multiclassProficiencies":["Light armor"])"),
       classOf("wizard", "Wizard", R"("savingThrows":["INT"],"multiclassProficiencies":["Daggers","Quarterstaffs"],
           "spellcasting":{"progression":"FULL","ability":"INT"},
           "features":[{"key":"two","name":"Two","levels":[2]},{"key":"three","name":"Three","levels":[3]}])"),
       entryOf(ContentKind::subclass, "evoker", "Evoker", R"({"spellcasting":{"progression":"THIRD","ability":"INT"},
           "table":[{"name":"Sculpt","values":["1"]}]})")});
  // The results are returned by value, so they can be read after the build, the states and the
  // walk inside the lambda are gone.
  const WalkResults walk = [&] {
    const CharacterBuild build = buildOf(R"({"classes":[{"classId":"fighter","level":5},
        {"classId":"wizard","subclassId":"evoker","level":2}]})");
    std::set<std::string> states;
    Walk pass(build, library, AbilityScores(), states, {});
    pass.run();
    return pass.results();
  }();
  // The wizard's INT is absent because saving throws come from the first class.
  EXPECT_EQ(walk.saveProficiencies, (std::set<Ability>{Ability::strength, Ability::constitution}));
  EXPECT_EQ(walk.proficiencies.at(ProficiencyCategory::armor), (Strings{"All armor", "Shields"}));
  // The later class gives one line with its name in front. The fighter's own "Light armor" isn't
  // listed, since the fighter is the first class and gives its full armor list instead.
  EXPECT_EQ(walk.multiclassProficiencies, Strings{"Wizard: Daggers, Quarterstaffs"});
  // A class made by classOf has a skills entry, yet the wizard asks no skill question.
  EXPECT_EQ(decisionKeys(walk.decisions), Strings{"class:fighter/skills"});
  // Wizard features by the wizard's level, not the character's.
  ASSERT_EQ(walk.features.size(), 1u);
  // The character is level 7 in total, which would have reached Three; wizard level 2 reaches Two
  // and no further.
  EXPECT_EQ(walk.features[0].name, "Two");
  // The class and its subclass both carry spellcasting, and each becomes a caster of its own.
  ASSERT_EQ(walk.casters.size(), 2u);
  EXPECT_EQ(walk.casters[0].name, "Wizard");
  EXPECT_TRUE(walk.casters[0].columns.empty());
  EXPECT_EQ(walk.casters[1].name, "Evoker");
  // The subclass caster still points to its parent class and uses the level taken in that class.
  EXPECT_EQ(walk.casters[1].classEntry.id(), "wizard");
  EXPECT_EQ(walk.casters[1].level, 2);
  // The columns come from the table of the entry that casts. Evoker has one and Wizard has none,
  // which is why the first caster's list is empty.
  ASSERT_EQ(walk.casters[1].columns.size(), 1u);
  EXPECT_EQ(walk.casters[1].columns[0].name(), "Sculpt");
  // Two, because the subclass doesn't count as a class of its own.
  EXPECT_EQ(walk.classes.size(), 2u);
}

// The species trait is walked before the class gives Stealth, so its expertise options can't be
// known at that moment. The walk leaves a placeholder decision and fills it in at the end, when
// the skills of every source are in.
TEST(SheetWalkPicks, ExpertiseOffersTheSkillsOfTheWholeWalk) {
  const ContentLibrary library(
      {entryOf(ContentKind::species, "sp", "Elf", R"({"traits":[{"key":"keen","name":"Keen","effects":[
           {"type":"expertise","choose":{"type":"fixed","value":1}},{"type":"expertise","choose":{"type":"mystery"}}]}]})"),
       classOf("c1", "Rogue", R"("skills":{"choose":1,"from":["STEALTH"]})")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"speciesId":"sp","classes":[{"classId":"c1"}],
      "choices":{"class:c1/skills":["STEALTH"],"species/keen/0":["STEALTH"]}})"),
                                           library);
  const auto& decisions = sheet.fields().decisions;
  // Filling the placeholders late doesn't move them: the species questions keep their place before
  // the class skills.
  EXPECT_EQ(decisionKeys(decisions), (Strings{"species/keen/0", "species/keen/1", "class:c1/skills"}));
  EXPECT_EQ(decisions[0].name, "Keen: expertise");
  // The effect names no skills, so every skill would do, but just those the character is
  // proficient in are offered, and that is Stealth alone.
  EXPECT_EQ(decisions[0].options.size(), 1u);
  EXPECT_EQ(decisions[0].picks, Strings{"STEALTH"});
  // An amount of an unknown type gives a count of 0, so the question needs no pick and doesn't
  // hold the sheet open.
  EXPECT_EQ(decisions[1].count, 0);
  EXPECT_TRUE(decisions[1].isComplete());
  // Expertise replaces the plain proficiency that the class skill gave.
  EXPECT_EQ(sheet.fields().skills.at(Skill::stealth), Proficiency::expertise);
}

// A wizard whose feature lets the player pick cantrips for a damage bonus.
struct SpellPickLibrary {
  // Each spell made here is a ranged attack with fire damage, so the spells differ in level alone.
  // Level 0 makes a cantrip.
  static ContentEntry spell(std::string id, std::string name, int level) {
    return entryOf(
        ContentKind::spell, id, std::move(name),
        R"({"school":"EVOCATION","level":)" + std::to_string(level) +
            R"(,"range":"120 feet","roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10","damageType":"FIRE"}]}})");
  }
  // The bonus asks for 2 fire cantrips known as a wizard, starting at the given wizard level.
  // Three of the spells fit that filter; Fireball, at level 3, is there to be left out.
  static ContentLibrary make(int fromLevel) {
    return ContentLibrary(
        {classOf(
             "wiz", "Wizard",
             R"("features":[{"key":"potent","name":"Potent","effects":[{"type":"spellBonus","choose":2,"fromLevel":)" +
                 std::to_string(fromLevel) +
                 R"(,"damage":{"type":"fixed","value":1},"spells":{"classes":["wiz"],"levels":"CANTRIPS","damageTypes":["FIRE"]}}]}])"),
         spell("s1", "Fire Bolt", 0), spell("s2", "Ember", 0), spell("s3", "Spark", 0), spell("s4", "Fireball", 3)});
  }
};

// Covers the three outcomes of a spell pick with nothing stored: as many fitting spells as asked
// for, more than asked for, and a bonus whose level isn't reached yet.
TEST(SheetWalkPicks, SpellPicksOfferTheFittingKnownSpells) {
  const ContentLibrary library = SpellPickLibrary::make(1);
  // Returns the decision and the bonus's own picks as copies, because the results they come from
  // end with the lambda. The bonus is the walk's first applied effect, hence index 0.
  const auto pickOf = [&library](const std::string& spells) {
    const CharacterBuild build = buildOf(R"({"classes":[{"classId":"wiz","level":3}],"spells":[)" + spells + "]}");
    std::set<std::string> states;
    Walk walk(build, library, AbilityScores(), states, {});
    walk.run();
    const WalkResults results = walk.results();
    return std::make_pair(*decisionAt(results.decisions, "class:wiz/potent/0"), results.applied[0].picks);
  };
  // Exactly as many fitting cantrips as asked for: both, without anything stored. The same spell known through
  // two classes counts once.
  const auto [two, twoPicks] = pickOf(R"({"spellId":"s1","classId":"wiz"},{"spellId":"s2","classId":"wiz"},
      {"spellId":"s1","classId":"wiz"},{"spellId":"s4","classId":"wiz"},{"spellId":"s3"})");
  // Of the five known spells two are left: the second s1 is a repeat, s4 isn't a cantrip, and s3
  // names no class, so it doesn't count as a wizard spell.
  EXPECT_EQ(two.options.size(), 2u);
  EXPECT_EQ(two.picks, (Strings{"s1", "s2"}));
  // The bonus keeps its own list of picks, which has to match the decision's.
  EXPECT_EQ(twoPicks, (Strings{"s1", "s2"}));
  EXPECT_TRUE(two.spellPick);
  EXPECT_EQ(two.name, "Potent: cantrips");
  // The filter stores the class key "wiz"; the note shows the name found for it in the library.
  EXPECT_EQ(two.shortNote, "Learn a Wizard cantrip that deals Fire damage first.");

  const auto [three, threePicks] =
      pickOf(R"({"spellId":"s1","classId":"wiz"},{"spellId":"s2","classId":"wiz"},{"spellId":"s3","classId":"wiz"})");
  // Three spells fit and two are asked for, so there is a real choice and nothing is filled in for
  // the player.
  EXPECT_TRUE(three.picks.empty());
  EXPECT_FALSE(three.isComplete());

  // Below the bonus's level there is nothing to pick and the bonus goes to no
  // spell.
  const CharacterSheet early =
      deriveSheet(buildOf(R"({"classes":[{"classId":"wiz","level":3}],"spells":[{"spellId":"s1","classId":"wiz"}]})"),
                  SpellPickLibrary::make(5));
  // The bonus starts at level 5 and the wizard is level 3, so the walk returns before it adds a
  // decision.
  EXPECT_EQ(decisionAt(early.fields().decisions, "class:wiz/potent/0"), nullptr);
}

// An item's effects count while it is in use. What that means depends on the item: equipped for an
// ordinary one, attuned for one that requires it, and both for armor that requires attunement.
TEST(SheetWalkItems, ItemEffectsApplyWhileInUse) {
  // Cloak and plate share this data, so the armor block is what makes the difference between their
  // results.
  const std::string cloakData = R"("attunement":{"required":true},"effects":[{"type":"armorClassBonus","bonus":1}])";
  const ContentLibrary library(
      {itemOf("cloak", "Cloak of Protection", cloakData),
       entryOf(ContentKind::item, "plate", "Plate of Warding",
               R"({"category":"ARMOR","armor":{"category":"HEAVY","base":18},)" + cloakData + "}"),
       itemOf("ring", "Ring of Protection", R"("effects":[{"type":"armorClassBonus","bonus":1}])")});
  // Gives key and source of each applied effect. The key is "item:", the position in the carried
  // list, and the index of the effect.
  const auto appliedKeys = [&library](const std::string& items) {
    const CharacterBuild build = buildOf(R"({"items":[)" + items + "]}");
    std::set<std::string> states;
    Walk walk(build, library, AbilityScores(), states, {});
    walk.run();
    Strings keys;
    for (const Applied& applied : walk.results().applied) keys.push_back(applied.key + " " + applied.source);
    return keys;
  };
  // Wearing the cloak isn't enough, as it requires attunement.
  EXPECT_EQ(appliedKeys(R"({"itemId":"cloak","equipped":true})"), Strings{});
  // Attunement alone is enough here, because the cloak isn't armor.
  EXPECT_EQ(appliedKeys(R"({"itemId":"cloak","attuned":true})"), Strings{"item:0/0 Cloak of Protection"});
  // Attuned armor that isn't worn gives nothing; the next line adds the missing half.
  EXPECT_EQ(appliedKeys(R"({"itemId":"plate","attuned":true})"), Strings{});
  EXPECT_EQ(appliedKeys(R"({"itemId":"plate","attuned":true,"equipped":true})"), Strings{"item:0/0 Plate of Warding"});
  // The unknown item still holds position 0, so the first ring is item 1. The second ring is the
  // same item and adds nothing, and the effect is credited to the name the player gave the ring.
  EXPECT_EQ(appliedKeys(R"({"itemId":"gone","equipped":true},{"itemId":"ring","equipped":true,"name":"Lucky ring"},
      {"itemId":"ring","equipped":true})"),
            Strings{"item:1/0 Lucky ring"});
}

// Two classes and a background all offer the same packages. The second class must not ask, and the
// questions inside a package must not appear until that package is picked.
TEST(SheetWalkItems, StartingPackagesAreAskedForTheFirstClassAndBackground) {
  // Package A has a fixed line, a choice that includes an unknown item, and a choice with one item
  // and no name. Package B has no lines.
  const std::string packages = R"("startingPackages":[{"label":"A","items":[{"item":"rope"},
      {"choose":["axe","sword","gone"],"name":"A weapon"},{"choose":["axe"]}]},{"label":"B"}])";
  const ContentLibrary library(
      {classOf("c1", "Fighter", packages), classOf("c2", "Rogue", packages),
       entryOf(ContentKind::background, "bg", "Sage", R"({"feat":{"key":""},)" + packages + "}"), itemOf("axe", "Axe"),
       itemOf("sword", "Sword")});
  const std::string classes = R"("classes":[{"classId":"c1"},{"classId":"c2"}])";
  const CharacterSheet open = deriveSheet(buildOf("{" + classes + "}"), library);
  // With nothing picked there is one package question, for the first class, and none about the
  // lines of a package.
  EXPECT_EQ(decisionKeys(open.fields().decisions), (Strings{"class:c1/skills", "equipment/class"}));
  EXPECT_EQ(open.fields().decisions[1].name, "Starting equipment");
  EXPECT_EQ(open.fields().decisions[1].topic, DecisionTopic::equipment);

  const CharacterSheet picked =
      deriveSheet(buildOf("{" + classes +
                          R"(,"backgroundId":"bg","choices":{"equipment/class":["A"],"equipment/background":["B"]}})"),
                  library);
  EXPECT_EQ(decisionKeys(picked.fields().decisions),
            (Strings{"background/abilities", "class:c1/skills", "equipment/class", "equipment/class/1",
                     "equipment/class/2", "equipment/background"}));
  const auto* line = decisionAt(picked.fields().decisions, "equipment/class/1");
  EXPECT_EQ(line->name, "A weapon");
  // The key "gone" has no entry in the library and is left out, so axe and sword remain.
  ASSERT_EQ(line->options.size(), 2u);
  EXPECT_EQ(line->options[1].name, "Sword");
  // A single option is still asked about, and a line without a name gets the default title.
  EXPECT_EQ(decisionAt(picked.fields().decisions, "equipment/class/2")->name, "Pick one");
}

}  // namespace
}  // namespace rules::detail
