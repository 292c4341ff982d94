#include "vtt_rules/effect.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

Effect readEffect(const char* json) { return Effect::fromJson(Json::parse(json)); }

// A copy of the record the JSON reads as; records are values.
template <class Record>
Record readAs(const char* json) {
  const Effect effect = readEffect(json);
  const Record* record = effect.as<Record>();
  if (!record) throw std::logic_error(std::string("another record for ") + json);
  return *record;
}

TEST(Effect, EachStoredTypeReadsAsItsRecord) {
  const struct {
    const char* json;
    std::size_t index;
  } cases[] = {
      {R"({"type":"resource","key":"rage","name":"Rage","uses":{"type":"fixed"},"recharge":"LONG_REST"})", 0},
      {R"({"type":"resourceRecharge","resource":"rage","recharge":"SHORT_REST"})", 1},
      {R"({"type":"proficiency","category":"SKILL"})", 2},
      {R"({"type":"expertise","choose":{"type":"fixed","value":2}})", 3},
      {R"({"type":"sense","sense":"DARKVISION"})", 4},
      {R"({"type":"speed","movement":"FLY"})", 5},
      {R"({"type":"armorClass"})", 6},
      {R"({"type":"armorClassBonus"})", 7},
      {R"({"type":"hitPoints","bonus":{"type":"perLevel"}})", 8},
      {R"({"type":"resistance"})", 9},
      {R"({"type":"spells"})", 10},
      {R"({"type":"abilityScores"})", 11},
      {R"({"type":"initiative","bonus":{"type":"proficiencyBonus"}})", 12},
      {R"({"type":"attack","name":"Bite","damage":"1d6","damageType":"PIERCING"})", 13},
      {R"({"type":"weaponBonus"})", 14},
      {R"({"type":"feat"})", 15},
      {R"({"type":"martialArts"})", 16},
      {R"({"type":"spellBonus"})", 17},
      {R"({"type":"state","key":"rage","name":"Raging"})", 18},
      {R"({"type":"rollEdge","edge":"ADVANTAGE"})", 19},
      {R"({"type":"wildShape"})", 20},
      {R"({"type":"Resource"})", 21},
      {R"({})", 21},
      {R"({"type":null})", 21},
      {R"({"type":["resource"]})", 21},
  };
  static_assert(std::variant_size_v<Effect::Variant> == 22);
  for (const auto& c : cases) EXPECT_EQ(readEffect(c.json).variant().index(), c.index) << c.json;
}

TEST(Effect, ResourceUsesAndRecharge) {
  const auto rage = readAs<ResourceEffect>(
      R"({"type":"resource","key":"rage","name":"Rage","uses":{"type":"column","column":"Rages"},"recharge":"SHORT_REST"})");
  EXPECT_EQ(rage.key(), "rage");
  EXPECT_EQ(rage.name(), "Rage");
  ASSERT_NE(rage.uses().as<ColumnAmount>(), nullptr);
  EXPECT_EQ(rage.uses().as<ColumnAmount>()->column(), "Rages");
  EXPECT_EQ(rage.recharge(), Rest::shortRest);
  EXPECT_EQ(rage.shortRestRegain(), std::nullopt);
  for (const char* recharge : {"short_rest", "LONG_REST", "DAWN"}) {
    const std::string json =
        std::string(R"({"type":"resource","key":"k","name":"n","uses":{"type":"fixed"},"recharge":")") + recharge +
        R"(","shortRestRegain":{"type":"fixed","value":1}})";
    const auto resource = readAs<ResourceEffect>(json.c_str());
    EXPECT_EQ(resource.recharge(), Rest::longRest) << recharge;
    EXPECT_EQ(resource.shortRestRegain(), Amount(FixedAmount(1)));
  }
}

TEST(Effect, DefaultsOfOptionalFields) {
  const auto armor = readAs<ArmorClassEffect>(R"({"type":"armorClass","condition":null})");
  EXPECT_EQ(armor.base(), 10);
  EXPECT_TRUE(armor.abilities().empty());
  EXPECT_FALSE(armor.shieldAllowed());
  EXPECT_EQ(armor.condition(), "");

  const auto scores = readAs<AbilityScoresEffect>(R"({"type":"abilityScores","points":2.5})");
  EXPECT_EQ(scores.points(), 2);
  EXPECT_EQ(scores.maxPerAbility(), 0);
  EXPECT_EQ(scores.limit(), 20);

  const auto bonus = readAs<SpellBonusEffect>(R"({"type":"spellBonus"})");
  EXPECT_TRUE(bonus.spells().isEmpty());
  EXPECT_EQ(bonus.damage(), std::nullopt);
  EXPECT_EQ(bonus.healing(), std::nullopt);
  EXPECT_EQ(bonus.selfHealing(), std::nullopt);
  EXPECT_EQ(bonus.range(), std::nullopt);
  EXPECT_FALSE(bonus.healingPlusSlot());
  EXPECT_FALSE(bonus.maxHealingDice());

  EXPECT_EQ(readAs<SenseEffect>(R"({"type":"sense","sense":"DARKVISION","range":60.9})").range(), 60);
  EXPECT_EQ(readAs<SpellsEffect>(R"({"type":"spells","spells":[{"spell":"misty-step"}]})").spells()[0].level(), 1);
}

TEST(Effect, WeaponBonusIsLenientAboutWeaponsAndAbility) {
  const auto loose = readAs<WeaponBonusEffect>(R"({"type":"weaponBonus","weapons":"SWORDS","ability":3})");
  EXPECT_EQ(loose.weapons(), WeaponFilter::any);
  EXPECT_EQ(loose.ability(), std::nullopt);
  const auto sneak = readAs<WeaponBonusEffect>(
      R"({"type":"weaponBonus","weapons":"FINESSE_OR_RANGED","ability":"DEX","diceColumn":"Sneak Attack",
          "damageTypes":["FIRE","COLD"],"diceAt":11.5,"attack":{"type":"fixed","value":1},"whileState":"hidden"})");
  EXPECT_EQ(sneak.weapons(), WeaponFilter::finesseOrRanged);
  EXPECT_EQ(sneak.ability(), Ability::dexterity);
  EXPECT_EQ(sneak.diceColumn(), "Sneak Attack");
  EXPECT_EQ(sneak.damageTypes(), (std::vector<DamageType>{DamageType::fire, DamageType::cold}));
  EXPECT_EQ(sneak.diceAt(), 11);
  EXPECT_EQ(sneak.attack(), Amount(FixedAmount(1)));
  EXPECT_EQ(sneak.whileState(), "hidden");
  EXPECT_THROW(readEffect(R"({"type":"weaponBonus","ability":"dex"})"), base::FormatError);
  EXPECT_THROW(readEffect(R"({"type":"weaponBonus","weapons":5})"), base::TypeError);
}

TEST(Effect, MartialArtsAndRollEdges) {
  const auto martial = readAs<MartialArtsEffect>(R"({"type":"martialArts","diceColumn":""})");
  EXPECT_EQ(martial.diceColumn(), std::nullopt);
  EXPECT_EQ(martial.weapons(), MartialArtsWeapons::unarmed);
  EXPECT_EQ(readAs<MartialArtsEffect>(R"({"type":"martialArts","weapons":"MONK"})").weapons(),
            MartialArtsWeapons::monk);

  const auto edge =
      readAs<RollEdgeEffect>(R"({"type":"rollEdge","edge":"ADVANTAGE","rolls":["CHECK","TURN",7,null,"SAVE"]})");
  EXPECT_EQ(edge.edge(), RollEdge::advantage);
  EXPECT_EQ(edge.rolls(), (std::vector<ConditionRolls>{ConditionRolls::check, ConditionRolls::save}));
  EXPECT_THROW(readEffect(R"({"type":"rollEdge","edge":"advantage"})"), base::FormatError);
  EXPECT_THROW(readEffect(R"({"type":"rollEdge"})"), base::TypeError);
  EXPECT_THROW(readEffect(R"({"type":"rollEdge","edge":1})"), base::TypeError);
}

TEST(Effect, MalformedKnownEffectsFailTheRead) {
  const struct {
    const char* json;
    const char* message;
  } formatErrors[] = {
      {R"({"type":"proficiency","category":"SKILLS"})", "Unknown proficiency category: SKILLS"},
      {R"({"type":"expertise","choose":{"type":"fixed"},"from":["STEALTH","SNEAKING"]})", "Unknown skill: SNEAKING"},
      {R"({"type":"sense","sense":"darkvision"})", "Unknown sense: darkvision"},
      {R"({"type":"speed","movement":"RUN"})", "Unknown movement: RUN"},
      {R"({"type":"resistance","damageTypes":["FIRE","fire"]})", "Unknown damage type: fire"},
      {R"({"type":"attack","name":"Bite","damage":"1d6","damageType":"TEETH"})", "Unknown damage type: TEETH"},
      {R"({"type":"feat","categories":["ORIGIN","MINOR"]})", "Unknown feat category: MINOR"},
      {R"({"type":"armorClass","abilities":["DEX","dex"]})", "Unknown ability: dex"},
      {R"({"type":"spellBonus","spells":{"school":"Evocation"}})", "Unknown school: Evocation"},
  };
  for (const auto& c : formatErrors) EXPECT_EQ(errorMessage<base::FormatError>([&] { readEffect(c.json); }), c.message);
  const char* typeErrors[] = {
      R"({"type":"resource","key":"rage","name":"Rage","recharge":"LONG_REST"})",
      R"({"type":"resource","key":"rage","name":"Rage","uses":3,"recharge":"LONG_REST"})",
      R"({"type":"resource","key":"rage","name":"Rage","uses":{"type":"fixed"}})",
      R"({"type":"expertise"})",
      R"({"type":"hitPoints","bonus":null})",
      R"({"type":"proficiency","category":"SKILL","values":["A",null]})",
      R"({"type":"proficiency","category":"SKILL","choose":"2"})",
      R"({"type":"spells","spells":["misty-step"]})",
      R"({"type":"spells","spells":[{"level":2}]})",
      R"({"type":"spellBonus","spells":[]})",
      R"({"type":"spellBonus","spells":{"levels":1}})",
      R"({"type":"state","key":"rage"})",
      R"({"type":"wildShape","table":[1]})",
      R"({"type":"wildShape","table":[{"maxCr":1}]})",
      R"({"type":"attack","name":"Bite","damageType":"FIRE"})",
      R"({"type":"speed","movement":"WALK","equalToWalk":"yes"})",
  };
  for (const char* json : typeErrors) EXPECT_THROW(readEffect(json), base::TypeError) << json;
  EXPECT_THROW(Effect::fromJson(Json::array()), base::TypeError);
}

TEST(Effect, SpellFilterReadsItsRestrictions) {
  const auto bonus = readAs<SpellBonusEffect>(
      R"({"type":"spellBonus","spells":{"classes":["warlock"],"levels":"CANTRIPS","school":"EVOCATION",
          "damageTypes":["FORCE"],"damaging":true,"minRange":10.5},"choose":1,"note":"Agonizing"})");
  const SpellFilter& filter = bonus.spells();
  EXPECT_FALSE(filter.isEmpty());
  EXPECT_EQ(filter.classes(), (std::vector<std::string>{"warlock"}));
  EXPECT_EQ(filter.levels(), SpellLevels::cantrips);
  EXPECT_EQ(filter.school(), School::evocation);
  EXPECT_EQ(filter.damageTypes(), (std::vector<DamageType>{DamageType::force}));
  EXPECT_TRUE(filter.damaging());
  EXPECT_EQ(filter.minRange(), 10);
  EXPECT_EQ(bonus.choose(), 1);
  EXPECT_EQ(bonus.note(), "Agonizing");

  const auto loose = readAs<SpellBonusEffect>(R"({"type":"spellBonus","spells":{"levels":"ALL","school":4}})");
  EXPECT_TRUE(loose.spells().isEmpty());
  EXPECT_FALSE(readAs<SpellBonusEffect>(R"({"type":"spellBonus","spells":{"damaging":true}})").spells().isEmpty());
}

TEST(Effect, WildShapeRowsApplyFromTheirLevel) {
  const auto shape = readAs<WildShapeEffect>(
      R"({"type":"wildShape","table":[{"level":2,"known":4,"maxCr":"1/4"},{"level":8,"known":8,"maxCr":"1","fly":true},
                                      {"level":4,"known":6,"maxCr":"1/2"}]})");
  EXPECT_EQ(shape.at(1), nullptr);
  ASSERT_NE(shape.at(5), nullptr);
  EXPECT_EQ(shape.at(5)->maxCr(), "1/2");
  EXPECT_EQ(shape.at(8)->level(), 8);
  EXPECT_EQ(shape.at(20)->level(), 8);
  EXPECT_EQ(readAs<WildShapeEffect>(R"({"type":"wildShape"})").at(20), nullptr);

  const auto ties =
      readAs<WildShapeEffect>(R"({"type":"wildShape","table":[{"level":4,"known":1},{"level":4,"known":2}]})");
  EXPECT_EQ(ties.at(4)->known(), 1);

  const WildShapeRow row = WildShapeRow::fromJson(Json::object());
  EXPECT_EQ(row, WildShapeRow(1, 0, "0", false));
  EXPECT_EQ(row.toJson().dump(), R"({"level":1,"known":0,"maxCr":"0","fly":false})");
  EXPECT_EQ(WildShapeRow::fromJson(row.toJson()), row);
}

TEST(Effect, UnknownEffectsKeepTheObjectWhole) {
  const Json json = Json::parse(R"({"type":"aura","radius":10,"nested":{"list":[1,2,{"x":null}]}})");
  const Effect effect = Effect::fromJson(json);
  ASSERT_NE(effect.as<UnknownEffect>(), nullptr);
  EXPECT_EQ(effect.as<UnknownEffect>()->json(), json);
  EXPECT_EQ(effect.as<UnknownEffect>()->type(), "aura");
  EXPECT_EQ(readEffect("{}").as<UnknownEffect>()->type(), "null");

  Json deep = Json::object();
  for (int i = 0; i < 100; ++i) deep = Json{{"x", std::move(deep)}};
  deep["type"] = "future";
  EXPECT_THROW(Effect::fromJson(deep), base::FormatError);
}

TEST(Effect, CopiesShareTheRecordAndCompareByValue) {
  const char* json = R"({"type":"state","key":"rage","name":"Raging","startedBy":"rage"})";
  const Effect a = readEffect(json);
  const Effect copy = a;
  const Effect b = readEffect(json);
  EXPECT_TRUE(copy.isSameAs(a));
  EXPECT_FALSE(b.isSameAs(a));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, readEffect(R"({"type":"state","key":"rage","name":"Raging"})"));
  const std::string type = a.visit([](const auto record) -> std::string {
    if constexpr (std::is_same_v<std::decay_t<decltype(record)>, StateEffect>) return record.startedBy().value_or("");
    return "";
  });
  EXPECT_EQ(type, "rage");
}

}  // namespace
}  // namespace rules
