/*
 * Tests the schema tables through their public functions: exact lookup, independent defaults,
 * option lists and unique keys. One test also reads every default back through `Effect::fromJson`
 * or `Amount::fromJson`, which ties the tables to the readers, so a type name changed on one side
 * only is caught. Many expectations address fields by index, so inserting or moving a field means
 * updating them.
 */
#include "vtt_rules/effect_schema.h"

#include <gtest/gtest.h>

#include <set>

#include "vtt_rules/amount.h"
#include "vtt_rules/effect.h"

namespace rules {
namespace {

using base::Json;

TEST(EffectSchema, LooksUpTypesExactly) {
  const TypeSchema* weaponBonus = effectSchema("weaponBonus");
  // An ASSERT ends the test at once, so the lines below never use a null pointer.
  ASSERT_NE(weaponBonus, nullptr);
  EXPECT_EQ(weaponBonus->label(), "Attack bonus");
  ASSERT_EQ(weaponBonus->fields().size(), 10u);
  EXPECT_EQ(weaponBonus->fields().front().key(), "attack");
  EXPECT_EQ(weaponBonus->fields().back().key(), "diceAt");
  EXPECT_EQ(effectSchema("WeaponBonus"), nullptr);
  EXPECT_EQ(effectSchema(""), nullptr);
  EXPECT_EQ(amountSchema("perLevel")->label(), "Per level");
  // An effect type is not found among the amounts, though the name itself exists.
  EXPECT_EQ(amountSchema("resource"), nullptr);
  EXPECT_EQ(effectSchemas().size(), 21u);
  EXPECT_EQ(amountSchemas().size(), 6u);
}

TEST(EffectSchema, DefaultsAreAFreshObjectWithTheTypeFirst) {
  const TypeSchema& resource = *effectSchema("resource");
  Json first = resource.defaults();
  // Comparing the dumped text checks the order of the keys as well as their values.
  EXPECT_EQ(first.dump(), R"({"type":"resource","key":"resource","name":"Resource","uses":{"type":"fixed","value":1},)"
                          R"("recharge":"LONG_REST"})");
  // Changes a nested value on purpose: if `defaults` copied only the top level, this 5 would show
  // up in the next instance.
  first["uses"]["value"] = 5;
  first["name"] = "Changed";
  EXPECT_EQ(resource.defaults()["uses"]["value"], 1);
  EXPECT_EQ(resource.defaults()["name"], "Resource");
  EXPECT_EQ(amountSchema("proficiencyBonus")->defaults().dump(), R"({"type":"proficiencyBonus"})");
  EXPECT_EQ(amountSchema("byLevel")->defaults()["values"], Json(std::vector<int>(20, 1)));
}

TEST(EffectSchema, EveryDefaultReadsAsARecordOfItsType) {
  for (const TypeSchema& schema : effectSchemas()) {
    const Effect effect = Effect::fromJson(schema.defaults());
    // An unknown type is not a read error, so a misspelled type name would pass unnoticed without
    // this check. Fields that do not fit their type make `fromJson` itself fail.
    EXPECT_EQ(effect.as<UnknownEffect>(), nullptr) << schema.type();
  }
  for (const TypeSchema& schema : amountSchemas()) {
    const Amount amount = Amount::fromJson(schema.defaults());
    EXPECT_EQ(amount.as<UnknownAmount>(), nullptr) << schema.type();
  }
}

TEST(EffectSchema, FieldsCarryTheirOptionsAndHelp) {
  const SchemaField& recharge = effectSchema("resource")->fields()[3];
  EXPECT_EQ(recharge.kind(), FieldKind::choice);
  EXPECT_EQ(recharge.options(), (SchemaOptions{{"SHORT_REST", "Short rest"}, {"LONG_REST", "Long rest"}}));
  // Checks that both fields hold the same list object, not merely equal pairs.
  EXPECT_TRUE(recharge.sharesOptionsWith(effectSchema("resourceRecharge")->fields()[1]));
  EXPECT_TRUE(effectSchema("resource")->fields()[0].options().empty());
  EXPECT_FALSE(effectSchema("resource")->fields()[0].optional());
  EXPECT_TRUE(effectSchema("resource")->fields()[4].optional());

  // Returns a copy of the list, so a reference from `front()` or `back()` is valid only within the
  // expression that makes the call.
  const auto optionsOf = [](const char* type, std::size_t field) {
    return effectSchema(type)->fields()[field].options();
  };
  // Comparing the whole list fixes the order of the options and the wording of each label.
  EXPECT_EQ(optionsOf("weaponBonus", 4), (SchemaOptions{{"ANY", "Any attack"},
                                                        {"MELEE", "Melee attacks"},
                                                        {"RANGED", "Ranged attacks"},
                                                        {"FINESSE_OR_RANGED", "Finesse or ranged weapons"},
                                                        {"WEAPONS", "Weapon attacks"}}));
  EXPECT_EQ(optionsOf("speed", 0).front(), (std::pair<std::string, std::string>{"WALK", "Walk"}));
  EXPECT_EQ(optionsOf("sense", 0).back(), (std::pair<std::string, std::string>{"TRUESIGHT", "Truesight"}));
  EXPECT_EQ(optionsOf("proficiency", 0)[1], (std::pair<std::string, std::string>{"SAVING_THROW", "Saving throw"}));
  EXPECT_EQ(optionsOf("feat", 0)[2], (std::pair<std::string, std::string>{"FIGHTING_STYLE", "Fighting style"}));
  EXPECT_EQ(optionsOf("rollEdge", 0)[1], (std::pair<std::string, std::string>{"DISADVANTAGE", "Disadvantage"}));
  EXPECT_EQ(optionsOf("expertise", 1)[1], (std::pair<std::string, std::string>{"ANIMAL_HANDLING", "Animal Handling"}));
  EXPECT_EQ(optionsOf("resistance", 0).size(), 13u);
  EXPECT_EQ(effectSchema("armorClassBonus")->fields()[2].help(),
            "A state such as Rage: it applies only while that is on");

  const auto& filter = spellFilterFields();
  ASSERT_EQ(filter.size(), 6u);
  EXPECT_TRUE(std::all_of(filter.begin(), filter.end(), [](const SchemaField& f) { return f.optional(); }));
  EXPECT_EQ(filter[1].options(), (SchemaOptions{{"CANTRIPS", "Cantrips"}, {"SLOTTED", "Spells of level 1 or higher"}}));
  EXPECT_EQ(filter[2].options().front(), (std::pair<std::string, std::string>{"ABJURATION", "Abjuration"}));
  // The spell filter and the attack effect are built by different functions, yet both must take
  // their damage types from the one shared list.
  EXPECT_TRUE(filter[3].sharesOptionsWith(effectSchema("attack")->fields()[3]));
}

TEST(EffectSchema, KeysAreUniqueWithinEachType) {
  // Goes through pointers so that the two tables are not copied.
  for (const auto* list : {&effectSchemas(), &amountSchemas()}) {
    for (const TypeSchema& schema : *list) {
      std::set<std::string> keys;
      // `insert` reports false in `second` when the key is already in the set; the message then
      // names the type that repeats it.
      for (const SchemaField& field : schema.fields()) EXPECT_TRUE(keys.insert(field.key()).second) << schema.type();
    }
  }
}

}  // namespace
}  // namespace rules
