/*
 * Pins down the text forms that the line readers and writers accept and produce. Most checks are
 * tables of input and expected result compared as whole structs, so a piece that lands in the
 * wrong half fails as surely as a lost one. The inputs include stray separators, blanks and ranges
 * too large to store.
 */
#include "vtt_app/content_editors/monster_editor/monster_part_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace app::content_editors {
namespace {

// Piercing and Slashing are absent on purpose of the third case below: there only "Bludgeoning" is
// known, and the other two pieces are rejoined with ", " as they were written.
const std::vector<QString> kLineDamage = {"Acid", "Bludgeoning", "Cold", "Fire", "Poison"};

TEST(MonsterReadLine, ReadsKnownPiecesInLowerCaseAndKeepsTheRestAsWritten) {
  struct Case {
    QString text;
    std::set<QString> known;
    QString other;
  };
  for (const Case& c : {Case{"fire; cold, nonmagical bludgeoning", {"fire", "cold"}, "nonmagical bludgeoning"},
                        Case{"  FIRE ,,;  ;Poison ", {"fire", "poison"}, ""},
                        Case{"Bludgeoning, Piercing, and Slashing from Nonmagical Attacks", {"bludgeoning"},
                             "Piercing, and Slashing from Nonmagical Attacks"},
                        Case{"", {}, ""}}) {
    EXPECT_EQ(readMonsterLine(c.text, kLineDamage), (MonsterReadLine{c.known, c.other})) << c.text.toStdString();
  }
  EXPECT_EQ(readMonsterLine("Grappled, poisoned", {}), (MonsterReadLine{{}, "Grappled, poisoned"}))
      << "with no options everything is other";
}

TEST(MonsterReadLine, WritesKnownInOptionOrderWithTheOptionsCapitalsThenTheRest) {
  EXPECT_EQ(writeMonsterLine({"fire", "cold"}, " nonmagical bludgeoning ", kLineDamage),
            "Cold, Fire; nonmagical bludgeoning");
  EXPECT_EQ(writeMonsterLine({"poison"}, "", kLineDamage), "Poison");
  EXPECT_EQ(writeMonsterLine({}, "as written", kLineDamage), "as written");
  EXPECT_EQ(writeMonsterLine({}, "  ", kLineDamage), "");
  EXPECT_EQ(writeMonsterLine({"thunder"}, "", kLineDamage), "") << "a known piece no option has is not written";
}

TEST(MonsterLanguages, SplitsTheListAndTheTelepathyRange) {
  struct Case {
    QString text;
    std::vector<QString> list;
    std::optional<int> telepathy;
  };
  // The pattern is case-sensitive, so "Telepathy" with a capital is no range, and as a semicolon
  // does not separate languages, that whole text stays one piece. In the third case a comma is
  // left dangling before the range, and the empty piece after it is dropped.
  for (const Case& c : {Case{"Common, Elvish; telepathy 60 ft.", {"Common", "Elvish"}, 60},
                        Case{"telepathy 120 ft", {}, 120},
                        Case{"Abyssal,  Infernal , telepathy 30 ft.", {"Abyssal", "Infernal"}, 30},
                        Case{"Understands Common but can't speak", {"Understands Common but can't speak"}, {}},
                        Case{"Common; Telepathy 60 ft.", {"Common; Telepathy 60 ft."}, {}},
                        Case{"telepathy 60 ft. (blind)", {"telepathy 60 ft. (blind)"}, {}},
                        Case{"Common; telepathy 99999999999999999999 ft.",
                             {"Common; telepathy 99999999999999999999 ft."}, {}},
                        Case{"Common; telepathy 2147483648 ft.", {"Common; telepathy 2147483648 ft."}, {}},
                        Case{"", {}, {}}}) {
    EXPECT_EQ(readMonsterLanguages(c.text), (MonsterLanguages{c.list, c.telepathy})) << c.text.toStdString();
  }
  // About 160,000 characters precede the range, which must still be found at the end.
  const QString longText = QString("Common, ").repeated(20000) + "telepathy 5 ft.";
  EXPECT_EQ(readMonsterLanguages(longText).telepathy, 5);
}

// The period is written even though the reader also accepts "ft" without it.
TEST(MonsterLanguages, WritesTheListThenTheRange) {
  EXPECT_EQ(writeMonsterLanguages({"Common", "Elvish"}, 60), "Common, Elvish; telepathy 60 ft.");
  EXPECT_EQ(writeMonsterLanguages({}, 120), "telepathy 120 ft.");
  EXPECT_EQ(writeMonsterLanguages({"Common"}, std::nullopt), "Common");
  EXPECT_EQ(writeMonsterLanguages({}, std::nullopt), "");
}

}  // namespace
}  // namespace app::content_editors
