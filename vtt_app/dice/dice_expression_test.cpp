/*
 * Checks the wording of dice and modifiers, the layout and keys of the dice grid, the column
 * chosen when moving between rows of different lengths, and the copying of a panel state. The grid
 * tests address cells by row and column of diceGrid(), so reordering that table shifts the cells
 * they look at.
 */
#include "vtt_app/dice/dice_expression.h"

#include <gtest/gtest.h>

#include "vtt_app/dice/dice_panel_state.h"

namespace app {
namespace {

// Built from the code point and not taken from typographicMinus, so a change of that constant
// makes the label test fail.
const QString kMinus = QString(QChar(0x2212));

TEST(DiceExpression, WordsTheDiceAndTheModifier) {
  EXPECT_EQ(diceExpression(6, 3, 2), QStringLiteral("3d6+2"));
  EXPECT_EQ(diceExpression(20, 1, -1, rules::RollMode::advantage), QStringLiteral("1d20-1 adv"));
  EXPECT_EQ(diceExpression(100, 1, 0), QStringLiteral("1d100"));
  EXPECT_EQ(describeDiceExpression(20, 1, rules::RollMode::advantage, 3), QStringLiteral("Roll 1d20+3 with advantage"));
  EXPECT_EQ(describeDiceExpression(20, 1, rules::RollMode::disadvantage, -4), QStringLiteral("Roll 1d20-4 with disadvantage"));
  EXPECT_EQ(modifierLabel(0), QStringLiteral("+0"));
  EXPECT_EQ(modifierLabel(4), QStringLiteral("+4"));
  EXPECT_EQ(modifierLabel(-4), kMinus + QStringLiteral("4"));
  EXPECT_EQ(signedModifier(0), QString());
  EXPECT_EQ(signedModifier(-3, QStringLiteral("-")), QStringLiteral("-3"));
  EXPECT_EQ(modifierWords(0), QStringLiteral("0"));
  EXPECT_EQ(modifierWords(-3), QStringLiteral("minus 3"));
  EXPECT_EQ(modifierWords(7), QStringLiteral("plus 7"));
}

TEST(DiceGrid, SevenRowsOfKeyedCells) {
  const auto& grid = diceGrid();
  ASSERT_EQ(grid.size(), 7u);
  for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(grid[row].size(), 6u) << row;
  EXPECT_EQ(grid[5].size(), 3u);
  EXPECT_EQ(grid[6].size(), 1u);
  // Row 1 is the d6 row and column 2 its third count, hence 3d6.
  const DiceCell& threeD6 = grid[1][2];
  EXPECT_EQ(threeD6.label(), QStringLiteral("3"));
  EXPECT_EQ(threeD6.key(), QStringLiteral("dice-d6-3"));
  EXPECT_EQ(threeD6.expression(-1), QStringLiteral("3d6-1"));
  EXPECT_EQ(threeD6.words(-1), QStringLiteral("Roll 3d6-1"));
  EXPECT_EQ(grid[5][0].label(), QStringLiteral("d20"));
  EXPECT_EQ(grid[5][0].key(), QStringLiteral("dice-d20"));
  EXPECT_EQ(grid[5][1].key(), QStringLiteral("dice-adv"));
  EXPECT_EQ(grid[5][2].label(), QStringLiteral("Dis"));
  EXPECT_EQ(grid[5][1].expression(2), QStringLiteral("1d20+2 adv"));
  EXPECT_EQ(grid[5][1].words(2), QStringLiteral("Roll 1d20+2 with advantage"));
  EXPECT_EQ(grid[6][0].key(), QStringLiteral("dice-d100"));
}

TEST(DiceGrid, UpAndDownGoToTheNearestCell) {
  const auto& grid = diceGrid();
  struct Case {
    int fromRow, fromColumn, toRow, expected;
  };
  // The fractions are cell centres within the width right of the first column: five cells give
  // 0.1, 0.3, 0.5, 0.7 and 0.9, two give 0.25 and 0.75. 4d12 at 0.5 is equally far from Adv and
  // Dis, and the left one is expected.
  for (const Case& c : {Case{4, 3, 5, 1},    // 4d12 → Adv
                        Case{4, 4, 5, 2},    // 5d12 → Dis
                        Case{4, 0, 5, 0},    // d12 → d20
                        Case{5, 2, 6, 0},    // Dis → d100
                        Case{6, 0, 5, 0},    // d100 → d20
                        Case{5, 1, 4, 2},    // Adv (0.25) → 3d12 (0.3)
                        Case{5, 2, 4, 4},    // Dis (0.75) → 5d12 (0.7)
                        Case{3, 5, 4, 5}}) {  // 6d10 → 6d12
    const DiceCell& from = grid[static_cast<std::size_t>(c.fromRow)][static_cast<std::size_t>(c.fromColumn)];
    EXPECT_EQ(nearestDiceColumn(c.toRow, from), c.expected) << from.key().toStdString() << " to row " << c.toRow;
  }
}

TEST(DicePanelStateTest, CopyWithKeepsWhatItIsNotTold) {
  const DicePanelState start;
  EXPECT_EQ(start.modifier(), 0);
  EXPECT_FALSE(start.rolling());
  const DicePanelState failed = start.copyWith({.modifier = 3, .error = QStringLiteral("No")});
  EXPECT_EQ(failed.modifier(), 3);
  EXPECT_EQ(failed.error(), QStringLiteral("No"));
  // clearError wins over an error given in the same call.
  EXPECT_FALSE(failed.copyWith({.error = QStringLiteral("Kept"), .clearError = true}).error());
  // Changing another field leaves the earlier error in place.
  EXPECT_EQ(failed.copyWith({.custom = QStringLiteral("2d6")}).error(), QStringLiteral("No"));
  EXPECT_FALSE(start == start.copyWith({})) << "every replacement is a change";
}

}  // namespace
}  // namespace app
