/*
 * Checks the form rules at levels below, between and past the table's rows, then the reasons a
 * monster is refused, the warning texts and the lookups of uses and current form. One shared table
 * serves nearly all tests, so changing a row shifts expectations in several of them. The monsters,
 * sheets and library are built in memory from short JSON texts and plain fields.
 */
#include "vtt_rules/sheet/wild_shape.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::effectOf;
using sheet_test::entryOf;

// Rows exist for levels 2, 4 and 8 only, and flying starts with the last, which leaves gaps to
// test.
const WildShapeEffect kTable = effectOf<WildShapeEffect>(R"({"type":"wildShape","table":[
    {"level":2,"known":2,"maxCr":"1/4","fly":false},{"level":4,"known":4,"maxCr":"1/2","fly":false},
    {"level":8,"known":8,"maxCr":"1","fly":true}]})");

// Returns the data by value, because the entry it is read from is a temporary that ends with this
// statement.
MonsterData monster(const char* data) { return *entryOf("MONSTER", "m", "M", data).parsedAs<MonsterData>(); }

TEST(WildShape, RulesAtALevel) {
  // Level 3 has no row of its own and uses the one for level 2.
  const FormRules three(3, kTable, std::nullopt);
  EXPECT_TRUE(three.canShape());
  EXPECT_EQ(three.maxCr(), "1/4");
  EXPECT_EQ(three.known(), 2);
  EXPECT_FALSE(three.fly());
  // The level is reported although the character has not reached it.
  EXPECT_EQ(three.flyLevel(), 8);
  // Level 1 lies before the first row, so the fallback values apply.
  const FormRules one(1, kTable, std::nullopt);
  EXPECT_FALSE(one.canShape());
  EXPECT_EQ(one.known(), 0);
  EXPECT_EQ(one.maxCr(), "0");
  // Level 9 is past the last row and keeps using the row for level 8.
  EXPECT_TRUE(FormRules(9, kTable, std::nullopt).fly());
}

TEST(WildShape, FormProblemsAndTheirTexts) {
  // Covers upper case, the plural at the end of a phrase, a word followed by a space, a longer
  // word that merely starts with "beast", and empty text.
  for (const auto& [type, beast] : std::vector<std::pair<const char*, bool>>{{"Beast", true},
                                                                             {"swarm of Tiny beasts", true},
                                                                             {"beast (shapechanger)", true},
                                                                             {"beastly", false},
                                                                             {"Dragon", false},
                                                                             {"", false}}) {
    EXPECT_EQ(isBeast(monster((std::string(R"({"type":")") + type + "\"}").c_str())), beast) << type;
  }
  const MonsterData owl = monster(R"({"type":"Beast","challengeRating":"1/4","speeds":{"WALK":5,"FLY":60}})");
  const MonsterData bear = monster(R"({"type":"Beast","challengeRating":"1","speeds":{"WALK":40,"CLIMB":30}})");
  const MonsterData dragon = monster(R"({"type":"Dragon","challengeRating":"1/8"})");
  // At level 4 the limit is CR 1/2 without flying. The owl at 1/4 passes the rating and fails on
  // its flight, the bear fails at 1, and the dragon fails by type although 1/8 is within the
  // limit.
  const std::optional<FormRules> four = FormRules(4, kTable, std::nullopt);
  EXPECT_TRUE(flies(owl));
  EXPECT_EQ(formProblem(four, owl), FormProblem::fly);
  EXPECT_EQ(formProblemText(FormProblem::fly, four), "Flying forms at level 8");
  EXPECT_EQ(formProblem(four, bear), FormProblem::overCr);
  EXPECT_EQ(formProblemText(FormProblem::overCr, four), "Over CR 1/2");
  EXPECT_EQ(formProblem(four, dragon), FormProblem::notBeast);
  EXPECT_EQ(formProblemText(FormProblem::notBeast, four), "Not a Beast");
  // Without rules neither rating nor flight is checked, so both beasts pass.
  EXPECT_EQ(formProblem(std::nullopt, owl), std::nullopt);
  EXPECT_EQ(formProblem(std::nullopt, bear), std::nullopt);
  EXPECT_EQ(formProblemText(FormProblem::overCr, std::nullopt), "Over CR 0");
  // No row here allows flying, so the text has no level to name.
  const WildShapeEffect grounded =
      effectOf<WildShapeEffect>(R"({"type":"wildShape","table":[{"level":2,"maxCr":"1"}]})");
  EXPECT_EQ(formProblemText(FormProblem::fly, FormRules(2, grounded, std::nullopt)), "No flying forms");

  EXPECT_EQ(formSubline(owl), "CR 1/4 · Walk 5 ft, Fly 60 ft");
  // A speed of 0 is left out, and nothing follows the separator.
  EXPECT_EQ(formSubline(monster(R"({"challengeRating":"2","speeds":{"WALK":0}})")), "CR 2 · ");
}

TEST(WildShape, FormCountWarnings) {
  const std::optional<FormRules> three = FormRules(3, kTable, std::nullopt);
  EXPECT_EQ(formCountWarning(3, three), "Knows 3 forms; druid level 3 allows 2.");
  EXPECT_EQ(formCountWarning(2, three), std::nullopt);
  // The rules are present but have no row at level 1, so the text matches that of a build without
  // rules, here with the singular "form".
  EXPECT_EQ(formCountWarning(1, FormRules(1, kTable, std::nullopt)), "Knows 1 form, but has no Wild Shape forms yet.");
  EXPECT_EQ(formCountWarning(2, std::nullopt), "Knows 2 forms, but has no Wild Shape forms yet.");
  // Zero forms do not exceed an allowance of zero, so there is no warning.
  EXPECT_EQ(formCountWarning(0, std::nullopt), std::nullopt);
}

TEST(WildShape, UsesLeftAndTheCurrentForm) {
  CharacterSheet::Fields fields;
  fields.resources = {sheet_test::resourceOf("wild-shape", "Wild Shape", 2)};
  fields.formRules = FormRules(2, kTable, "wild-shape");
  // Three uses are spent out of two, so the result must stop at 0.
  const CharacterUses spent = CharacterUses().withResource("wild-shape", 3);
  EXPECT_EQ(wildShapeUsesLeft(CharacterSheet(fields), spent), 0);
  EXPECT_EQ(wildShapeUsesLeft(CharacterSheet(fields), CharacterUses().withResource("wild-shape", 1)), 1);
  // From here the resource is still on the sheet, but first the rules name no key, then one the
  // sheet lacks, and last the sheet has no rules. Each gives none rather than 0.
  fields.formRules = FormRules(2, kTable, std::nullopt);
  EXPECT_EQ(wildShapeUsesLeft(CharacterSheet(fields), spent), std::nullopt);
  fields.formRules = FormRules(2, kTable, "other");
  EXPECT_EQ(wildShapeUsesLeft(CharacterSheet(fields), spent), std::nullopt);
  EXPECT_EQ(wildShapeUsesLeft(CharacterSheet({}), spent), std::nullopt);

  const ContentLibrary library({entryOf("MONSTER", "m1", "Wolf", R"({"type":"Beast"})"),
                                entryOf("SPELL", "s1", "Bless", R"({"school":"ENCHANTMENT"})")});
  EXPECT_EQ(wildShapeForm("m1", library)->name(), "Wolf");
  // The id exists but belongs to a spell, so it is no form.
  EXPECT_EQ(wildShapeForm("s1", library), std::nullopt);
  EXPECT_EQ(wildShapeForm("gone", library), std::nullopt);
  EXPECT_EQ(wildShapeForm(std::nullopt, library), std::nullopt);
}

}  // namespace
}  // namespace rules
