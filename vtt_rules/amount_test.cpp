#include "vtt_rules/amount.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

AmountContext::Columns columns(std::initializer_list<std::pair<const char*, std::vector<std::string>>> list) {
  std::vector<TableColumn> out;
  for (const auto& [name, values] : list) out.push_back(TableColumn::fromJson({{"name", name}, {"values", values}}));
  return AmountContext::Columns(std::move(out));
}

AmountContext contextAt(int level, AbilityScores scores = AbilityScores(),
                        std::optional<AmountContext::Columns> table = std::nullopt) {
  return AmountContext(level, 2 + (level - 1) / 4, scores, std::move(table));
}

Amount readAmount(const char* json) { return Amount::fromJson(Json::parse(json)); }

TEST(Amount, ReadsEveryTypeAndWorksItOut) {
  const AbilityScores scores = AbilityScores().with(Ability::wisdom, 8).with(Ability::charisma, 16);
  const auto table = columns({{"Rages", {"2", "2", "3"}}, {"Dice", {"1d6"}}});
  const AmountContext context = contextAt(3, scores, table);
  const struct {
    const char* json;
    std::optional<int> value;
    const char* words;
  } cases[] = {
      {R"({"type":"fixed","value":3})", 3, "3"},
      {R"({"type":"fixed"})", 0, "0"},
      {R"({"type":"fixed","value":2.9})", 2, "2"},
      {R"({"type":"fixed","value":-1})", -1, "-1"},
      {R"({"type":"column","column":"Rages"})", 3, "the Rages column"},
      {R"({"type":"column","column":"rages"})", std::nullopt, "the rages column"},
      {R"({"type":"column","column":"Dice"})", std::nullopt, "the Dice column"},  // no cell at level 3
      {R"({"type":"byLevel","values":[1,2,3]})", 3, "by level"},
      {R"({"type":"byLevel","values":[1,2]})", std::nullopt, "by level"},
      {R"({"type":"proficiencyBonus"})", 2, "your proficiency bonus"},
      {R"({"type":"abilityModifier","ability":"WIS","minimum":1})", 1, "your Wisdom modifier (at least 1)"},
      {R"({"type":"abilityModifier","ability":"CHA","minimum":1})", 3, "your Charisma modifier (at least 1)"},
      {R"({"type":"abilityModifier","ability":"WIS"})", -1, "your Wisdom modifier"},
      {R"({"type":"perLevel"})", 3, "your level"},
      {R"({"type":"perLevel","multiplier":2})", 6, "2 × level"},
      {R"({"type":"Fixed","value":3})", std::nullopt, "Fixed"},
      {R"({"value":3})", std::nullopt, "null"},
      {R"({"type":7})", std::nullopt, "7"},
  };
  for (const auto& c : cases) {
    const Amount amount = readAmount(c.json);
    EXPECT_EQ(amount.valueIn(context), c.value) << c.json;
    EXPECT_EQ(amount.describe(), c.words) << c.json;
  }
}

TEST(Amount, ByLevelHasNoValueOutsideItsLevels) {
  const Amount amount = readAmount(R"({"type":"byLevel","values":[1,2,3]})");
  EXPECT_EQ(amount.valueIn(contextAt(0)), std::nullopt);
  EXPECT_EQ(amount.valueIn(contextAt(4)), std::nullopt);
  EXPECT_EQ(amount.valueIn(contextAt(1)), 1);
  EXPECT_EQ(amount.as<ByLevelAmount>()->values(), (std::vector<int>{1, 2, 3}));
}

TEST(Amount, ColumnsNeedAClassTable) {
  const Amount amount = readAmount(R"({"type":"column","column":"Rages"})");
  EXPECT_EQ(amount.valueIn(contextAt(1)), std::nullopt);
  EXPECT_EQ(amount.valueIn(contextAt(1, AbilityScores(), columns({{"Ki", {"2"}}}))), std::nullopt);
  // The first column of the name wins.
  EXPECT_EQ(amount.valueIn(contextAt(1, AbilityScores(), columns({{"Rages", {"2"}}, {"Rages", {"5"}}}))), 2);
}

TEST(Amount, MalformedKnownTypesFailTheRead) {
  const struct {
    const char* json;
    bool formatError;
  } cases[] = {
      {R"({"type":"byLevel","values":[1,null]})", false},
      {R"({"type":"byLevel","values":[1,"2"]})", false},
      {R"({"type":"byLevel","values":3})", false},
      {R"({"type":"column"})", false},
      {R"({"type":"fixed","value":"3"})", false},
      {R"({"type":"abilityModifier"})", false},
      {R"({"type":"abilityModifier","ability":"wis"})", true},
      {R"({"type":"abilityModifier","ability":"WIS","minimum":"1"})", false},
      {R"([1])", false},
  };
  for (const auto& c : cases) {
    if (c.formatError) {
      EXPECT_THROW(readAmount(c.json), base::FormatError) << c.json;
    } else {
      EXPECT_THROW(readAmount(c.json), base::TypeError) << c.json;
    }
  }
  EXPECT_EQ(errorMessage<base::FormatError>([] { readAmount(R"({"type":"abilityModifier","ability":"wis"})"); }),
            "Unknown ability: wis");
}

TEST(Amount, UnknownAmountsKeepTheirObject) {
  const Json json = Json::parse(R"({"type":"dice","count":2,"extra":{"a":[1]}})");
  const Amount amount = Amount::fromJson(json);
  ASSERT_NE(amount.as<UnknownAmount>(), nullptr);
  EXPECT_EQ(amount.as<UnknownAmount>()->json(), json);
  EXPECT_EQ(amount, Amount::fromJson(json));
  Json deep = Json::array();
  for (int i = 0; i < 80; ++i) deep = Json::array({std::move(deep)});
  EXPECT_THROW(Amount::fromJson({{"type", "new"}, {"deep", deep}}), base::FormatError);
}

TEST(Amount, HugeNumbersSaturate) {
  const int most = std::numeric_limits<int>::max();
  EXPECT_EQ(readAmount(R"({"type":"fixed","value":1e300})").valueIn(contextAt(1)), most);
  EXPECT_EQ(readAmount(R"({"type":"perLevel","multiplier":1e12})").valueIn(contextAt(20)), most);
  EXPECT_EQ(readAmount(R"({"type":"perLevel","multiplier":-1e12})").valueIn(contextAt(20)), std::numeric_limits<int>::min());
}

TEST(AmountContext, DiceComeFromOneDieCells) {
  const auto table = columns({{"Martial Arts", {" 1d10 ", "+1d10", "2", "D6", "1d6+1"}}});
  const struct {
    int level;
    std::optional<std::string> die;
  } cases[] = {{1, "1d10"},       {2, "1d10"},       {3, std::nullopt}, {4, "d6"},
               {5, std::nullopt}, {0, std::nullopt}, {6, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(contextAt(c.level, AbilityScores(), table).dice("Martial Arts"), c.die);
  EXPECT_EQ(contextAt(1).dice("Martial Arts"), std::nullopt);
}

TEST(AmountContext, AbilityModifiersAndScores) {
  const AmountContext context = contextAt(1, AbilityScores().with(Ability::dexterity, 7));
  EXPECT_EQ(context.abilityModifier(Ability::dexterity), -2);
  EXPECT_EQ(context.abilityModifier(Ability::strength), 0);
  const AmountContext later = context.withScores(AbilityScores().with(Ability::dexterity, 18));
  EXPECT_EQ(later.abilityModifier(Ability::dexterity), 4);
  EXPECT_EQ(later.level(), context.level());
}

}  // namespace
}  // namespace rules
