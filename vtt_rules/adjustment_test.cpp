#include "vtt_rules/adjustment.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

Adjustment readAdjustment(const char* json) { return Adjustment::fromJson(Json::parse(json)); }

TEST(Adjustment, ReadsAndWritesEveryField) {
  const char* json =
      R"({"bonus":2,"set":14,"proficiency":"EXPERTISE","ability":"DEX","dice":"2d6","damageType":"FIRE",)"
      R"("recharge":"NEVER","add":["COLD"],"remove":["FIRE","ACID"],"by":"u1","byName":"Ada",)"
      R"("at":"2024-05-01T12:30:00.000123Z"})";
  const Adjustment adjustment = readAdjustment(json);
  EXPECT_EQ(adjustment.bonus(), 2);
  EXPECT_EQ(adjustment.set(), 14);
  EXPECT_EQ(adjustment.proficiency(), Proficiency::expertise);
  EXPECT_EQ(adjustment.ability(), Ability::dexterity);
  EXPECT_EQ(adjustment.dice(), "2d6");
  EXPECT_EQ(adjustment.damageType(), DamageType::fire);
  EXPECT_EQ(adjustment.recharge(), AdjustedRecharge::never);
  EXPECT_EQ(adjustment.add(), std::vector<DamageType>{DamageType::cold});
  EXPECT_EQ(adjustment.remove(), (std::vector<DamageType>{DamageType::fire, DamageType::acid}));
  EXPECT_EQ(adjustment.by(), "u1");
  EXPECT_EQ(adjustment.byName(), "Ada");
  EXPECT_EQ(adjustment.at(), base::Timestamp::parse("2024-05-01T12:30:00.000123Z"));
  EXPECT_EQ(adjustment.toJson().dump(), json);
  EXPECT_EQ(Adjustment::fromJson(adjustment.toJson()), adjustment);
  EXPECT_EQ(adjustment.toRequestJson().dump(),
            R"({"bonus":2,"set":14,"proficiency":"EXPERTISE","ability":"DEX","dice":"2d6","damageType":"FIRE",)"
            R"("recharge":"NEVER","add":["COLD"],"remove":["FIRE","ACID"]})");
}

TEST(Adjustment, WritesOnlyWhatIsSet) {
  EXPECT_EQ(Adjustment({.add = {DamageType::fire}}).toRequestJson().dump(), R"({"add":["FIRE"]})");
  EXPECT_EQ(Adjustment().toRequestJson().dump(), "{}");
  EXPECT_EQ(Adjustment().toJson().dump(), "{}");
  const Adjustment stamped({.bonus = -1, .at = base::Timestamp::parse("2024-05-01T12:30:00Z")});
  EXPECT_EQ(stamped.toJson().dump(), R"({"bonus":-1,"at":"2024-05-01T12:30:00.000Z"})");
}

TEST(Adjustment, ReadingIsLenientAboutNonStringsAndBadTimes) {
  const Adjustment loose =
      readAdjustment(R"({"proficiency":1,"ability":null,"damageType":[],"recharge":{},"at":"yesterday","bonus":2.7})");
  EXPECT_EQ(loose.proficiency(), std::nullopt);
  EXPECT_EQ(loose.ability(), std::nullopt);
  EXPECT_EQ(loose.damageType(), std::nullopt);
  EXPECT_EQ(loose.recharge(), std::nullopt);
  EXPECT_EQ(loose.at(), std::nullopt);
  EXPECT_EQ(loose.bonus(), 2);
  EXPECT_EQ(readAdjustment(R"({"at":5})").at(), std::nullopt);
}

TEST(Adjustment, UnknownWordsAndWrongTypesFail) {
  const struct {
    const char* json;
    const char* message;
  } formatErrors[] = {
      {R"({"proficiency":"HALF"})", "Unknown proficiency: HALF"},  {R"({"ability":"dex"})", "Unknown ability: dex"},
      {R"({"damageType":"Fire"})", "Unknown damage type: Fire"},   {R"({"recharge":"DAWN"})", "Unknown recharge: DAWN"},
      {R"({"add":["FIRE","HEAT"]})", "Unknown damage type: HEAT"},
  };
  for (const auto& c : formatErrors) EXPECT_EQ(errorMessage<base::FormatError>([&] { readAdjustment(c.json); }), c.message);
  for (const char* json : {R"({"bonus":"2"})", R"({"set":true})", R"({"dice":6})", R"({"by":1})", R"({"byName":[]})",
                           R"({"add":"FIRE"})", R"({"remove":[3]})", "[]"}) {
    EXPECT_THROW(readAdjustment(json), base::TypeError) << json;
  }
}

TEST(Adjustment, EqualityAndHashCoverEveryField) {
  const Adjustment a({.bonus = 1, .add = {DamageType::fire, DamageType::cold}});
  EXPECT_EQ(a, Adjustment({.bonus = 1, .add = {DamageType::fire, DamageType::cold}}));
  EXPECT_EQ(std::hash<Adjustment>{}(a), std::hash<Adjustment>{}(Adjustment(a.fields())));
  EXPECT_NE(a, Adjustment({.bonus = 1, .add = {DamageType::cold, DamageType::fire}}));  // lists keep their order
  EXPECT_NE(a, Adjustment({.bonus = 1, .add = {DamageType::fire, DamageType::cold}, .by = "u1"}));
  EXPECT_NE(std::hash<Adjustment>{}(a), std::hash<Adjustment>{}(Adjustment({.bonus = 2})));
}

}  // namespace
}  // namespace rules
