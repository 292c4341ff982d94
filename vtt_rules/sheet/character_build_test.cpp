#include "vtt_rules/sheet/character_build.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/errors.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/entry_id.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

CharacterBuild readBuild(const char* json) { return CharacterBuild::fromJson(Json::parse(json)); }

TEST(CharacterBuild, AnEmptyObjectReadsAsTheEmptyBuildAndWritesTheFixedKeys) {
  const CharacterBuild build = readBuild("{}");
  EXPECT_EQ(build.speciesId(), std::nullopt);
  EXPECT_EQ(build.size(), std::nullopt);
  EXPECT_EQ(build.abilityMethod(), AbilityMethod::manual);
  EXPECT_EQ(build.scores().size(), 6u);
  for (const auto& [ability, score] : build.scores()) EXPECT_EQ(score, 10);
  EXPECT_EQ(build.hitPoints(), HitPointMethod::fixed);
  EXPECT_TRUE(build.about().isEmpty());
  EXPECT_EQ(build.tableRules(), std::nullopt);
  EXPECT_EQ(build.level(), 0);
  EXPECT_EQ(build.toJson().dump(),
            R"({"abilityScores":{"method":"MANUAL","scores":{"STR":10,"DEX":10,"CON":10,"INT":10,"WIS":10,"CHA":10}},)"
            R"("classes":[],"hitPoints":"FIXED","choices":{},"items":[],"shield":false,"spells":[],"resources":[],)"
            R"("adjustments":{},"customAttacks":[],"customFeatures":[],"notes":"","grantedFeats":[],"companions":[],)"
            R"("knownForms":[]})");
  EXPECT_EQ(CharacterBuild().toJson(), build.toJson());
}

TEST(CharacterBuild, AFullBuildReadsAndWritesBackInItsOwnKeyOrder) {
  const char* json =
      R"({"speciesId":"s1","size":"SMALL","backgroundId":"b1",)"
      R"("abilityScores":{"method":"POINT_BUY","scores":{"STR":15,"DEX":14,"CON":13,"INT":12,"WIS":10,"CHA":8}},)"
      R"("classes":[{"classId":"c1","subclassId":"sc1","level":3,"hitPointRolls":[6,4]},)"
      R"({"classId":"c2","level":1,"hitPointRolls":[]}],"hitPoints":"ROLLED",)"
      R"("choices":{"class:c1/skills":["ATHLETICS","STEALTH"],"background/abilities":["STR","STR","DEX"]},)"
      R"("items":[{"entryId":"r1","itemId":"i1","bonus":0,"equipped":true},)"
      R"({"entryId":"r2","itemId":"i2","name":"Old Faithful","bonus":1,"equipped":false,"attuned":true,"quantity":3,)"
      R"("from":"BACKGROUND","notes":"dented"}],)"
      R"("armor":{"name":"Hide","category":"MEDIUM","base":12},"shield":true,)"
      R"("spells":[{"entryId":"r3","spellId":"sp1","classId":"c1","prepared":true,"notes":"ritual"},)"
      R"({"spellId":"sp2","prepared":false}],)"
      R"("resources":[{"key":"luck","name":"Luck","max":3,"recharge":"SHORT_REST"},{"key":"x","name":"X","max":1}],)"
      R"("adjustments":{"vital:speed":{"bonus":5,"by":"u1"}},)"
      R"("customAttacks":[{"id":"a1","name":"Bite","ability":"STR","proficient":false,"dice":"1d6",)"
      R"("damageType":"PIERCING","range":"5 ft","notes":"n"},{"id":"a2","name":"Kick","proficient":true}],)"
      R"("customFeatures":[{"id":"f1","name":"Keen","text":"Sharp.","effects":[{"type":"sense","sense":"DARKVISION",)"
      R"("range":60}],"source":"Custom"}],)"
      R"("notes":"hello","about":{"alignment":"Neutral","flaws":"Greedy"},"languages":["Elvish"],"gold":15,)"
      R"("grantedFeats":[{"entryId":"g1","featId":"f9","notes":"boon"}],)"
      R"("tableRules":{"methods":["POINT_BUY"],"pointBuy":{"budget":27,"lowest":8,"highest":15},"rolling":"TYPED",)"
      R"("backgroundIncreases":"LISTED","hitPoints":"PLAYER_CHOICE","criticalHits":"ROLL_TWICE",)"
      R"("partyHitPoints":"DESCRIBED"},)"
      R"("abilityRolls":{"values":[15,14,13,12,10,8],"dice":[[6,5,4,1]],"campaignId":"camp",)"
      R"("rolledAt":"2024-05-01T12:30:00.000123Z"},)"
      R"("pastAbilityRolls":[{"values":[9],"dice":[],"rolledAt":"2024-04-01T00:00:00.000Z"}],)"
      R"("companions":[{"id":"p1","monsterId":"m1"}],"knownForms":["m2"]})";
  const CharacterBuild build = readBuild(json);
  EXPECT_EQ(build.toJson().dump(), json);
  EXPECT_EQ(build.size(), Size::small);
  EXPECT_EQ(build.scores().at(Ability::strength), 15);
  EXPECT_EQ(build.level(), 4);
  EXPECT_EQ(build.items()[1].from(), StartingSource::background);
  EXPECT_EQ(build.customResources()[0].recharge(), Rest::shortRest);
  EXPECT_EQ(build.customResources()[1].recharge(), std::nullopt);
  EXPECT_EQ(build.customAttacks()[0].damageType(), DamageType::piercing);
  EXPECT_EQ(build.pointsSpent(), 27);
  EXPECT_EQ(build.about().fields().flaws, "Greedy");
  EXPECT_EQ(CharacterBuild::fromJson(build.toJson()).toJson(), build.toJson());
}

TEST(CharacterBuild, LenientValuesReadAsTheirDefaults) {
  const CharacterBuild build = readBuild(
      R"({"abilityScores":{"method":"DICE","scores":{"STR":15.9,"DEX":"high","LCK":3}},"hitPoints":"rolled",)"
      R"("size":5,"armor":"plate","tableRules":[],"abilityRolls":7,)"
      R"("items":[{"itemId":"i1","from":"SHOP","quantity":2.8}],"resources":[{"key":"k","name":"K","recharge":"DAWN"},)"
      R"({"key":"j","name":"J","recharge":1}],"pastAbilityRolls":[{"rolledAt":"yesterday"}],)"
      R"("customAttacks":[{"id":"a","name":"A","ability":3,"damageType":false}],)"
      R"("customFeatures":[{"id":"f","name":"F"}]})");
  EXPECT_EQ(build.abilityMethod(), AbilityMethod::manual);
  EXPECT_EQ(build.scores().at(Ability::strength), 15);
  EXPECT_EQ(build.scores().at(Ability::dexterity), 10);
  EXPECT_EQ(build.hitPoints(), HitPointMethod::fixed);
  EXPECT_EQ(build.size(), std::nullopt);
  EXPECT_EQ(build.armor(), std::nullopt);
  EXPECT_EQ(build.tableRules(), std::nullopt);
  EXPECT_EQ(build.abilityRolls(), std::nullopt);
  EXPECT_EQ(build.items()[0].from(), std::nullopt);
  EXPECT_EQ(build.items()[0].quantity(), 2);
  EXPECT_EQ(build.customResources()[0].recharge(), Rest::longRest);
  EXPECT_EQ(build.customResources()[1].recharge(), std::nullopt);
  EXPECT_EQ(build.pastAbilityRolls()[0].rolledAt().toIso8601(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(build.customAttacks()[0].ability(), std::nullopt);
  EXPECT_EQ(build.customAttacks()[0].damageType(), std::nullopt);
  EXPECT_TRUE(build.customAttacks()[0].proficient());
  EXPECT_EQ(build.customFeatures()[0].source(), "Custom");
  EXPECT_EQ(readBuild(R"({"hitPoints":"ROLLED"})").hitPoints(), HitPointMethod::rolled);
}

TEST(CharacterBuild, UnknownWordsAndWrongTypesFailTheWholeRead) {
  const struct {
    const char* json;
    const char* message;
  } formatErrors[] = {
      {R"({"size":"ENORMOUS"})", "Unknown size: ENORMOUS"},
      {R"({"customAttacks":[{"id":"a","name":"A","ability":"strength"}]})", "Unknown ability: strength"},
      {R"({"customAttacks":[{"id":"a","name":"A","damageType":"HEAT"}]})", "Unknown damage type: HEAT"},
  };
  for (const auto& c : formatErrors) EXPECT_EQ(errorMessage<base::FormatError>([&] { readBuild(c.json); }), c.message);
  for (const char* json : {
           "[]",
           R"({"classes":[{"level":2}]})",
           R"({"choices":{"species/x":"ELVISH"}})",
           R"({"choices":{"species/x":[1]}})",
           R"({"items":[{"itemId":3}]})",
           R"({"items":[7]})",
           R"({"spells":[{"prepared":true}]})",
           R"({"resources":[{"key":"k"}]})",
           R"({"grantedFeats":[{"entryId":"g"}]})",
           R"({"companions":[{"id":"p"}]})",
           R"({"customFeatures":[{"id":"f","name":"F","effects":[3]}]})",
           R"({"notes":4})",
           R"({"knownForms":[null]})",
           R"({"adjustments":{"vital:speed":5}})",
       }) {
    EXPECT_THROW(readBuild(json), base::TypeError) << json;
  }
}

TEST(CharacterBuild, OldOverridesBecomeAdjustmentsUnlessOneIsStored) {
  const CharacterBuild migrated = readBuild(R"({"overrides":{"speed":25,"maxHp":40}})");
  ASSERT_EQ(migrated.adjustments().size(), 2u);
  EXPECT_EQ(migrated.adjustments().entries()[0].first, "vital:maxHp");
  EXPECT_EQ(*migrated.adjustments().find("vital:maxHp"), Adjustment({.set = 40, .byName = "Before M8.36"}));
  const Json written = migrated.toJson();
  EXPECT_FALSE(written.contains("overrides"));
  EXPECT_EQ(written["adjustments"].dump(),
            R"({"vital:maxHp":{"set":40,"byName":"Before M8.36"},"vital:speed":{"set":25,"byName":"Before M8.36"}})");

  const CharacterBuild kept = readBuild(R"({"adjustments":{"vital:maxHp":{"bonus":2}},"overrides":{"maxHp":40}})");
  ASSERT_EQ(kept.adjustments().size(), 1u);
  EXPECT_EQ(*kept.adjustments().find("vital:maxHp"), Adjustment({.bonus = 2}));
}

TEST(CharacterBuild, AGrantedFeatWithoutAnIdGetsTheSameIdOnEveryRead) {
  // Picks stored under "granted/<entryId>" must be found again after the next read.
  const char* json =
      R"({"grantedFeats":[{"featId":"f1"},{"featId":"f1"},{"featId":"f2"},{"entryId":"g","featId":"f2"}]})";
  const CharacterBuild first = readBuild(json);
  const CharacterBuild second = readBuild(json);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(first.grantedFeats()[i].entryId(), second.grantedFeats()[i].entryId());
    ids.insert(first.grantedFeats()[i].entryId());
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(first.grantedFeats()[3].entryId(), "g");
  const std::string& id = first.grantedFeats()[0].entryId();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '8');
  // Once written, the row keeps its id whatever happens to the rows before it.
  EXPECT_EQ(readBuild(first.toJson().dump().c_str()).grantedFeats()[0].entryId(), id);
}

TEST(CharacterBuildRecords, EqualityFollowsTheStoredForm) {
  EXPECT_EQ(CharacterAbout::fromJson(Json::parse(R"({"age":""})")), CharacterAbout::fromJson(Json::object()));
  EXPECT_EQ(CharacterAbout::fromJson(Json::parse(R"({"age":null,"eyes":"grey"})")).toJson().dump(),
            R"({"eyes":"grey"})");

  const auto feature = [](const char* effects) {
    return CustomFeature::fromJson(Json::parse(std::string(R"({"id":"f","name":"F","effects":)") + effects + "}"));
  };
  const CustomFeature a = feature(R"([{"type":"sense","sense":"DARKVISION","range":60,"extra":[1,{"b":2,"c":3}]}])");
  const CustomFeature b = feature(R"([{"range":60,"extra":[1,{"c":3,"b":2}],"sense":"DARKVISION","type":"sense"}])");
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<CustomFeature>{}(a), std::hash<CustomFeature>{}(b));
  EXPECT_FALSE(a == feature(R"([{"type":"sense","sense":"DARKVISION","range":60,"extra":[{"b":2,"c":3},1]}])"));
  EXPECT_FALSE(a == feature(R"([{"type":"sense","sense":"DARKVISION","range":60}])"));

  const CarriedItem item({.itemId = "i", .quantity = 2});
  EXPECT_EQ(item, CarriedItem({.itemId = "i", .quantity = 2}));
  EXPECT_EQ(std::hash<CarriedItem>{}(item), std::hash<CarriedItem>{}(CarriedItem({.itemId = "i", .quantity = 2})));
  EXPECT_NE(item, CarriedItem({.itemId = "i", .quantity = 3}));
}

TEST(CharacterBuildRecords, ACustomFeaturesBadEffectBecomesAnUnknownEffectWhenRead) {
  const CustomFeature feature = CustomFeature::fromJson(Json::parse(
      R"({"id":"f","name":"F","effects":[{"type":"sense","sense":"XRAY"},{"type":"sense","sense":"DARKVISION"}]})"));
  const std::vector<Effect> effects = feature.readEffects();
  ASSERT_EQ(effects.size(), 2u);
  ASSERT_NE(effects[0].as<UnknownEffect>(), nullptr);
  EXPECT_EQ(effects[0].as<UnknownEffect>()->json(), feature.effects()[0]);
  EXPECT_NE(effects[1].as<SenseEffect>(), nullptr);
}

TEST(NewEntryId, IsARandomVersion4UuidUnlessATestGivesTheBytes) {
  const std::string id = newEntryId();
  ASSERT_EQ(id.size(), 36u);
  for (std::size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[p], '-');
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  EXPECT_NE(newEntryId(), id);
  {
    const ScopedEntryIdBytes zeros([] { return std::array<std::uint8_t, 16>{}; });
    EXPECT_EQ(newEntryId(), "00000000-0000-4000-8000-000000000000");
  }
  EXPECT_NE(newEntryId(), "00000000-0000-4000-8000-000000000000");
}

}  // namespace
}  // namespace rules
