/*
 * Runs deriveSheet on small content libraries written as JSON and checks what the finished sheet
 * holds: states, resources, notes, and the numbers a creature's form replaces. Each test makes a
 * ContentLibrary and a CharacterBuild whose ids refer to its entries, then reads the result mainly
 * through fields(). The two must agree on ids, since the build names classes, items and species
 * only by id. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace rules {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::entryOf;
using walk_fixtures::itemOf;

using Strings = std::vector<std::string>;

// A barbarian whose level-1 feature and a later one carry these effects; the table's Rages column starts at 2.
ContentLibrary barbarianWith(const std::string& first, const std::string& later = "") {
  // Both arguments are pasted between the brackets of an "effects" array, so they must be
  // comma-separated JSON objects without outer brackets. An empty `later` leaves a valid empty
  // array.
  return ContentLibrary({classOf("bar", "Barbarian",
                                 R"("table":[{"name":"Rages","values":["—","2","3"]}],"features":[
      {"key":"rage","name":"Rage","description":"Fury.","effects":[)" +
                                     first + R"(]},
      {"key":"more","name":"More Rage","effects":[)" +
                                     later + "]}]")});
}

// Two effects define the state "rage". The first one's name and startedBy stand, yet effects from
// both features are gathered under it, because they refer to the state by key alone.
TEST(SheetEffects, StatesKeepTheFirstDefinitionAndGatherTheirTexts) {
  const ContentLibrary library = barbarianWith(
      R"({"type":"state","key":"rage","name":"Rage","startedBy":"rage"},
         {"type":"resistance","damageTypes":["SLASHING"],"whileState":"rage"})",
      R"({"type":"state","key":"rage","name":"Second"},{"type":"resistance","damageTypes":["FIRE"],"whileState":"rage"},
         {"type":"armorClassBonus","bonus":-1,"whileState":"rage","condition":"While you hold a torch"})");
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"bar","level":2}]})"), library);
  ASSERT_EQ(sheet.fields().states.size(), 1u);
  const SheetState& rage = sheet.fields().states[0];
  EXPECT_EQ(rage.name, "Rage");
  EXPECT_EQ(rage.startedBy, "rage");
  // The texts keep the order of the effects across both features. The torch condition is left out
  // here and shows up in the notes instead, joined to the bonus and followed by the class name.
  EXPECT_EQ(rage.effects, (Strings{"Resistance to Slashing", "Resistance to Fire", "-1 AC"}));
  EXPECT_EQ(rage.summary, "resistant, -1 AC");
  EXPECT_EQ(sheet.fields().notes, Strings{"-1 AC while you hold a torch (Barbarian)"});
}

// Covers the three origins of a resource and the order they are listed in: class features, then
// item charges, then those written in the build itself.
TEST(SheetEffects, ResourcesComeFromFeaturesItemsAndTheBuild) {
  const ContentLibrary library(
      {classOf("bar", "Barbarian", R"("table":[{"name":"Rages","values":["—","2","3"]}],"features":[
          {"key":"rage","name":"Rage","description":"Fury.","effects":[
            {"type":"resource","key":"rage","name":"Rage","uses":{"type":"column","column":"Rages"},"recharge":"LONG_REST",
             "shortRestRegain":{"type":"fixed","value":1}},
            {"type":"resource","key":"ki","name":"Ki","uses":{"type":"fixed","value":3},"recharge":"LONG_REST",
             "shortRestRegain":{"type":"fixed","value":1}},
            {"type":"resourceRecharge","resource":"ki","recharge":"SHORT_REST"}]}])"),
       itemOf("wand", "Wand", R"("charges":{"max":7})")});
  // `adjustments` is pasted in as a whole JSON object, hence the "{}" default. The lambda's
  // deduced return type is a plain value, so the list is copied out before the temporary sheet is
  // destroyed.
  const auto resourcesOf = [&library](int level, const std::string& adjustments = "{}") {
    return deriveSheet(buildOf(R"({"classes":[{"classId":"bar","level":)" + std::to_string(level) +
                               R"(}],"items":[{"itemId":"wand"}],"resources":[{"key":"luck","name":"Luck","max":3,
                               "recharge":"LONG_REST"}],"adjustments":)" +
                               adjustments + "}"),
                       library)
        .fields()
        .resources;
  };
  // At level 1 the Rages column is empty: no rage resource.
  Strings keys;
  for (const SheetResource& resource : resourcesOf(1)) keys.push_back(resource.key);
  EXPECT_EQ(keys, (Strings{"ki", "item:wand", "luck"}));

  // At level 2 the Rages column reads "2", so the rage resource now exists and comes first: rage,
  // ki, item:wand, luck. The indexes below rely on that order.
  const std::vector<SheetResource> resources =
      resourcesOf(2, R"({"resource:luck:max":{"bonus":-5,"recharge":"NEVER"},"resource:rage:max":{"bonus":1}})");
  ASSERT_EQ(resources.size(), 4u);
  // The column's 2 plus the adjustment of 1 gives 3, while workedMax keeps the 2 from before the
  // adjustment.
  EXPECT_EQ(resources[0].max, 3);
  EXPECT_EQ(resources[0].workedMax, 2);
  EXPECT_EQ(resources[0].shortRestRegain, 1);
  EXPECT_EQ(resources[0].source, "Barbarian");
  EXPECT_EQ(resources[0].description, "Fury.");
  // A short-rest override drops the short-rest regain.
  EXPECT_EQ(resources[1].recharge, Rest::shortRest);
  EXPECT_EQ(resources[1].shortRestRegain, std::nullopt);
  // 3 - 5 would be -2, but the maximum stops at 0. The recharge "NEVER" in the same adjustment
  // replaces LONG_REST and reads back as no recharge at all.
  EXPECT_EQ(resources[3].max, 0);
  EXPECT_EQ(resources[3].workedMax, 3);
  EXPECT_EQ(resources[3].recharge, std::nullopt);
  EXPECT_TRUE(resources[3].custom);
  EXPECT_EQ(resources[3].source, "Added by hand");
}

// An effect type the rules have no handling for must neither fail the derivation nor vanish: the
// sheet carries a note with the raw type word and the class it came from.
TEST(SheetEffects, UnknownEffectsAreNotedWithTheirType) {
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"pal"}]})"),
                                           ContentLibrary({classOf("pal", "Paladin", R"("features":[
      {"key":"aura","name":"Aura","effects":[{"type":"aura","radius":10}]}])")}));
  EXPECT_EQ(sheet.fields().notes, Strings{"An effect this app doesn't know (aura) from Paladin"});
}

// Derives one build twice, as itself and in a wolf's form, to show which numbers the form
// replaces, which stay the character's, and which are merged.
TEST(SheetWildShape, AFormTakesOverThePhysicalNumbers) {
  const ContentLibrary library(
      {entryOf(ContentKind::monster, "wolf", "Wolf", R"({"sizes":["MEDIUM"],"armorClass":13,"speeds":{"WALK":40},
          "abilities":{"STR":12,"DEX":15,"CON":12,"INT":3},"skills":{"STEALTH":6},"senses":{"DARKVISION":60,"BLINDSIGHT":10}})"),
       entryOf(ContentKind::species, "elf", "Elf", R"({"sizes":["SMALL","MEDIUM"],"traits":[{"key":"dark","name":"Dark",
          "effects":[{"type":"sense","sense":"DARKVISION","range":120}]}]})"),
       entryOf(ContentKind::item, "plate", "Plate", R"({"category":"ARMOR","armor":{"category":"HEAVY","base":18}})")});
  const CharacterBuild build = buildOf(R"({"speciesId":"elf","abilityScores":{"scores":{"STR":8,"DEX":10,"INT":16,
      "WIS":14}},"items":[{"itemId":"plate","equipped":true}]})");
  const CharacterSheet own = deriveSheet(build, library);
  EXPECT_EQ(own.fields().size, std::nullopt);  // two sizes and none picked
  EXPECT_EQ(own.fields().form, std::nullopt);

  const CharacterSheet wolf = deriveSheet(build, library, {.form = *library.byId("wolf")});
  const auto& fields = wolf.fields();
  EXPECT_EQ(fields.scores.at(Ability::dexterity), 15);
  EXPECT_EQ(fields.scores.at(Ability::intelligence), 16);  // the mind stays the character's
  // baseScores still holds the character's own 10, so the form's 15 does not overwrite it.
  EXPECT_EQ(fields.baseScores.at(Ability::dexterity), 10);
  EXPECT_EQ(fields.armorClass, 13);
  // The form's 13 is what counts, but the worked value remains the 18 that the equipped plate
  // gives.
  EXPECT_EQ(fields.worked.at("vital:armorClass"), 18);
  EXPECT_EQ(fields.speeds, (std::map<Movement, int>{{Movement::walk, 40}}));
  // Dexterity 15 from the wolf gives +2; the character's own 10 would give 0.
  EXPECT_EQ(fields.initiative, 2);
  // The senses are merged by the longer range: darkvision is 120 from the elf rather than the
  // wolf's 60, and blindsight 10 comes from the wolf alone.
  EXPECT_EQ(fields.senses, (std::map<SenseKind, int>{{SenseKind::darkvision, 120}, {SenseKind::blindsight, 10}}));
  EXPECT_EQ(fields.size, Size::medium);
  // Stealth is the monster's listed 6, not its Dexterity modifier of 2. Arcana is not listed for
  // the wolf, so it follows the character's Intelligence 16, which gives +3.
  EXPECT_EQ(wolf.skill(Skill::stealth), 6);
  EXPECT_EQ(wolf.skill(Skill::arcana), 3);
  // A form whose entry is not a monster counts as none.
  EXPECT_EQ(deriveSheet(build, library, {.form = *library.byId("plate")}).fields().form, std::nullopt);
}

}  // namespace
}  // namespace rules
