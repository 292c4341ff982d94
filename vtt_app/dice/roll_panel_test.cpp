/*
 * Tests the tile at two levels: the static text functions on hand-built rolls, and whole RollTile
 * widgets whose labels and buttons are found by object name. tileDice and tileRoll assemble rolls
 * with fixed results, so nothing is random, and fullText and colourOf read back what a label says
 * and its colour. Whatever depends on width, such as cut headings and the compact tag, is settled
 * only by layout, so a test has to call showTile before checking it.
 */
#include "vtt_app/dice/roll_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

using protocol::ConstantTerm;
using protocol::DamageOption;
using protocol::DiceRoll;
using protocol::DiceTerm;
using protocol::Die;
using protocol::RollKind;
using protocol::RollLabel;
using protocol::RollPart;
using protocol::RollResult;
using protocol::RollTerm;
using protocol::RollVisibility;

// The sum counts only the dice that were kept: 17 and a dropped 4 give 17. The dropped list may be
// shorter than the values, and dice beyond its end count as kept. The critical and fumble flags
// are taken as given, not worked out from the values, so a caller has to set them for a 20 or a 1.
DiceTerm tileDice(int count, int sides, std::vector<int> values, bool critical = false, bool fumble = false,
                  std::optional<std::string> keep = std::nullopt, std::vector<bool> dropped = {}, bool negative = false) {
  std::vector<Die> dice;
  int sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool out = i < dropped.size() && dropped[i];
    dice.emplace_back(values[i], out);
    if (!out) sum += values[i];
  }
  return DiceTerm(negative, sum, count, sides, std::move(keep), std::move(dice), critical, fumble);
}

// Terms and total go in separately and nothing here compares them, so each test supplies a total
// that fits its dice. Tests below rely on the fixed id "r1" in the table row's object name and on
// the author "Ada" in the roller line and tooltip.
DiceRoll tileRoll(std::vector<RollTerm> terms, std::int64_t total, std::optional<RollLabel> label,
                  RollVisibility visibility = RollVisibility::public_, std::string expression = "1d20+5",
                  std::optional<protocol::TableRoll> table = std::nullopt) {
  return DiceRoll("r1", "c1", "u1", "Ada", std::move(expression), RollResult(std::move(terms), total), visibility,
                  std::move(label), std::move(table), base::Timestamp::parse("2024-05-01T10:00:00Z"));
}

// Removes all markup, including the strikethrough of dropped dice, so a test about dropped dice
// has to look at the html itself.
QString plainOf(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

QString fullText(QWidget& tile, const char* key) {
  auto* label = tile.findChild<QLabel*>(QString::fromLatin1(key));
  if (!label) return QStringLiteral("<none>");
  return label->accessibleName().isEmpty() ? plainOf(label->text()) : label->accessibleName();
}

// The key has to name a label that exists, since the result of findChild is dereferenced without a
// test.
QColor colourOf(QWidget& tile, const char* key) {
  return tile.findChild<QLabel*>(QString::fromLatin1(key))->palette().color(QPalette::WindowText);
}

// Lays the tile out at `width` on the page colour, as the chat log shows it, and saves its snapshot.
void showTile(RollTile& tile, int width, const QString& snapshot) {
  QPalette page = tile.palette();
  page.setColor(QPalette::Window, palette::surface);
  tile.setPalette(page);
  tile.setAutoFillBackground(true);
  // The tile is sized twice because its height depends on its width. This first pass uses the
  // hinted height; showing the tile and running the event loop then delivers the resize events
  // that cut the labels and choose the tag's form, and only after that is the height for this
  // width asked for.
  tile.resize(width, tile.sizeHint().height());
  tile.show();
  QCoreApplication::processEvents();
  const int height = tile.heightForWidth(width);
  // heightForWidth gives -1 for a widget whose height does not depend on its width, so the minimum
  // hint serves as a lower bound.
  tile.resize(width, std::max(height, tile.minimumSizeHint().height()));
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(tile, snapshot);
}

// Check, save, attack and damage add a word to the title, while skill and initiative show it bare.
// The last two cases go through purpose: a table with an empty name, and a roll with neither table
// nor label, which falls back to its expression.
TEST(RollTileTextTest, HeadingsByKindTableAndExpression) {
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::check, "Strength")), QStringLiteral("Strength check"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::save, "Dexterity")), QStringLiteral("Dexterity save"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::skill, "Stealth")), QStringLiteral("Stealth"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::initiative, "Initiative")), QStringLiteral("Initiative"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::attack, "Longsword")), QStringLiteral("Longsword attack"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::damage, "Longsword")), QStringLiteral("Longsword damage"));
  EXPECT_EQ(RollTile::describe(RollLabel(RollKind::damage, "Longsword", std::nullopt, std::nullopt, {}, std::nullopt,
                                         std::nullopt, true)),
            QStringLiteral("Longsword damage (critical)"));
  const DiceTerm d12 = tileDice(1, 12, {7});
  EXPECT_EQ(RollTile::purpose(tileRoll({d12}, 7, std::nullopt, RollVisibility::public_, "1d12", protocol::TableRoll("t", "", "x"))),
            QStringLiteral("Untitled table"));
  EXPECT_EQ(RollTile::purpose(tileRoll({d12}, 7, std::nullopt, RollVisibility::public_, "1d12")), QStringLiteral("1d12"));
}

TEST(RollTileTextTest, BreakdownJoinsWithMinusSignsAndStrikesDroppedDice) {
  const TextStyle base = appTheme().text.bodyMedium;
  const DiceTerm kept = tileDice(2, 20, {17, 4}, false, false, "kh1", {false, true});
  const QString html = RollTile::breakdownOf({kept, ConstantTerm(false, 5)}, base);
  EXPECT_EQ(plainOf(html), QStringLiteral("2d20kh1 [17, 4] + 5"));
  // plainOf loses the strikethrough, so the raw html is searched for a value directly before the
  // closing tag: the 4 was dropped, the 17 kept.
  EXPECT_TRUE(html.contains(QStringLiteral(">4</s>"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral(">17</s>")));
  // A minus on the first term has no spaces around it, while a later one has a space on each side.
  EXPECT_EQ(plainOf(RollTile::breakdownOf({ConstantTerm(true, 2), tileDice(1, 6, {3}), ConstantTerm(true, 1)}, base)),
            QStringLiteral("\u22122 + 1d6 [3] \u2212 1"));
  // The service's keep text is shown as text, never as markup.
  const DiceTerm odd = tileDice(2, 20, {1, 2}, false, false, "<b>x</b>");
  EXPECT_EQ(plainOf(RollTile::breakdownOf({odd}, base)), QStringLiteral("2d20<b>x</b> [1, 2]"));
}

// The rolled terms are 1d8, 3 and 1d6. Parts of 2 and 1 terms use them up exactly, parts of 3 and
// 1 run past the end, and parts of 1 and 1 leave one over. The single part "1d8+3+1d6" has the
// right number of terms but is refused, because a split needs at least two parts.
TEST(RollTileTextTest, PartTermsSplitOnlyWhenThePartsAccountForEveryTerm) {
  const std::vector<RollTerm> terms{tileDice(1, 8, {5}), ConstantTerm(false, 3), tileDice(1, 6, {2})};
  const auto labelled = [&](std::vector<RollPart> parts) {
    return tileRoll(terms, 10, RollLabel(RollKind::damage, "Sword", std::nullopt, std::nullopt, {}, std::nullopt,
                                         std::nullopt, false, std::move(parts)));
  };
  const auto split = RollTile::partTerms(labelled({RollPart("1d8+3", "SLASHING"), RollPart("1d6", "FIRE", "Flame")}));
  ASSERT_TRUE(split);
  ASSERT_EQ(split->size(), 2u);
  EXPECT_EQ((*split)[0].size(), 2u);
  EXPECT_EQ((*split)[1].size(), 1u);
  EXPECT_FALSE(RollTile::partTerms(labelled({RollPart("1d8+3+1"), RollPart("1d6")})));  // more terms than rolled
  EXPECT_FALSE(RollTile::partTerms(labelled({RollPart("1d8"), RollPart("1d6")})));       // a term left over
  EXPECT_FALSE(RollTile::partTerms(labelled({RollPart("1d8+3"), RollPart("x")})));       // does not parse
  EXPECT_FALSE(RollTile::partTerms(labelled({RollPart("1d8+3+1d6")})));                  // one part
}

// RollResult is given only terms and a total, so its critical and fumble come from the flags set
// on the dice terms. Two terms with one flag each leave the total without a colour, just like the
// 9 that has neither.
TEST(RollTileTextTest, TotalIsGreenForACriticalAloneRedForAFumbleAlonePlainForBoth) {
  const DiceTerm crit = tileDice(1, 20, {20}, true);
  const DiceTerm fumble = tileDice(1, 20, {1}, false, true);
  EXPECT_EQ(RollTile::totalColor(RollResult({crit}, 20)), QColor(argb(0xFF5BB974)));
  EXPECT_EQ(RollTile::totalColor(RollResult({fumble}, 1)), QColor(argb(0xFFE5635A)));
  EXPECT_FALSE(RollTile::totalColor(RollResult({crit, fumble}, 21)));
  EXPECT_FALSE(RollTile::totalColor(RollResult({tileDice(1, 20, {9})}, 9)));
}

class RollTileWidgetTest : public ::testing::Test {
 protected:
  static RollLabel attackLabel(std::vector<DamageOption> damage) {
    return RollLabel(RollKind::attack, "Longsword", "ch1", "Brakka", std::move(damage));
  }
  // One option has a name and the other has none, which covers both captions and both object
  // names, "damage-One-handed" and "damage-roll".
  std::vector<DamageOption> swordOptions{DamageOption("One-handed", "1d8+3", "SLASHING"),
                                         DamageOption(std::nullopt, "1d10+3", "SLASHING")};
};

// rolled is declared before the tile because the action keeps a reference to it. The action's
// coroutine waits for nothing, so it has finished when press returns, and the result can be
// checked without running the event loop again.
TEST_F(RollTileWidgetTest, ACriticalAttackOffersItsDamageButtonsThatRollWithoutTakingFocus) {
  std::vector<DamageOption> rolled;
  RollTile tile(tileRoll({tileDice(1, 20, {20}, true), ConstantTerm(false, 5)}, 25, attackLabel(swordOptions)),
                [&rolled](DamageOption option) -> QCoro::Task<std::optional<DiceRoll>> {
                  rolled.push_back(option);
                  co_return std::nullopt;
                });
  showTile(tile, 420, QStringLiteral("roll-tile-critical-attack"));
  EXPECT_EQ(fullText(tile, "roll-heading"), QStringLiteral("Longsword attack"));
  EXPECT_EQ(fullText(tile, "roll-roller"), QStringLiteral("Brakka"));
  EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("roll-roller"))->toolTip(), QStringLiteral("Rolled by Ada · 1d20+5"));
  EXPECT_EQ(fullText(tile, "attack-outcome"), QStringLiteral("Critical hit!"));
  EXPECT_EQ(colourOf(tile, "total"), QColor(argb(0xFF5BB974)));
  EXPECT_EQ(fullText(tile, "total"), QStringLiteral("25"));
  auto* named = tile.findChild<BrindleButton*>(QStringLiteral("damage-One-handed"));
  auto* unnamed = tile.findChild<BrindleButton*>(QStringLiteral("damage-roll"));
  ASSERT_TRUE(named && unnamed);
  EXPECT_EQ(named->label(), QStringLiteral("Critical · One-handed · 1d8+3"));
  EXPECT_EQ(unnamed->label(), QStringLiteral("Critical · Damage · 1d10+3"));
  EXPECT_EQ(named->focusPolicy(), Qt::NoFocus);
  unnamed->press();
  ASSERT_EQ(rolled.size(), 1u);
  EXPECT_EQ(rolled[0].expression(), "1d10+3");
}

// Each of the first three tiles misses one condition: others has no action, check carries options
// but is not an attack, and bare is an attack without options. mine meets them all, and since its
// 12 is not flagged as critical, its captions start with the option's name.
TEST_F(RollTileWidgetTest, DamageButtonsOnlyForAnAttackWithOptionsAndADamageAction) {
  const auto action = [](DamageOption) -> QCoro::Task<std::optional<DiceRoll>> { co_return std::nullopt; };
  const std::vector<RollTerm> plain{tileDice(1, 20, {12}), ConstantTerm(false, 5)};
  RollTile others(tileRoll(plain, 17, attackLabel(swordOptions)));
  RollTile check(tileRoll(plain, 17, RollLabel(RollKind::check, "Strength", std::nullopt, std::nullopt, swordOptions)), action);
  RollTile bare(tileRoll(plain, 17, attackLabel({})), action);
  RollTile mine(tileRoll(plain, 17, attackLabel(swordOptions)), action);
  for (RollTile* tile : {&others, &check, &bare}) EXPECT_TRUE(tile->findChildren<BrindleButton*>().isEmpty());
  ASSERT_EQ(mine.findChildren<BrindleButton*>().size(), 2);
  EXPECT_EQ(mine.findChild<BrindleButton*>(QStringLiteral("damage-One-handed"))->label(), QStringLiteral("One-handed · 1d8+3"));
  EXPECT_FALSE(mine.findChild<QLabel*>(QStringLiteral("attack-outcome")));
  showTile(mine, 420, QStringLiteral("roll-tile-attack-two-damage-buttons"));
}

TEST_F(RollTileWidgetTest, AFumbledAttackIsRedAndACriticalWithAFumbleIsPlainWithoutOutcome) {
  RollTile fumbled(tileRoll({tileDice(1, 20, {1}, false, true), ConstantTerm(false, 5)}, 6, attackLabel({})));
  showTile(fumbled, 360, QStringLiteral("roll-tile-fumbled-attack"));
  EXPECT_EQ(fullText(fumbled, "attack-outcome"), QStringLiteral("Natural 1: a miss"));
  EXPECT_EQ(colourOf(fumbled, "total"), QColor(argb(0xFFE5635A)));

  // Both flags sit on one term here. The tile is checked without being shown, because its labels
  // and their colours exist as soon as the constructor returns.
  const DiceTerm both = tileDice(2, 20, {20, 1}, true, true, "kh1", {false, true});
  RollTile mixed(tileRoll({both}, 20, attackLabel({})));
  EXPECT_FALSE(mixed.findChild<QLabel*>(QStringLiteral("attack-outcome")));
  EXPECT_EQ(colourOf(mixed, "total"), QColor(palette::onSurface));
}

// Without a label there is no character name, so the author is shown as the roller and the tooltip
// stays empty. The undivided breakdown is itself a label, which is why fullText can find it by
// name.
TEST_F(RollTileWidgetTest, ARollWithoutLabelShowsItsExpressionAuthorAndPlainBreakdown) {
  RollTile tile(tileRoll({tileDice(1, 20, {7}), ConstantTerm(false, 5)}, 12, std::nullopt));
  showTile(tile, 360, QStringLiteral("roll-tile-check"));
  EXPECT_EQ(fullText(tile, "roll-heading"), QStringLiteral("1d20+5"));
  EXPECT_EQ(fullText(tile, "roll-roller"), QStringLiteral("Ada"));
  EXPECT_TRUE(tile.findChild<QLabel*>(QStringLiteral("roll-roller"))->toolTip().isEmpty());
  EXPECT_EQ(fullText(tile, "breakdown"), QStringLiteral("1d20 [7] + 5"));
  EXPECT_FALSE(tile.findChild<QLabel*>(QStringLiteral("damage-type")));
}

// The parts take 2, 1 and 1 of the four terms. The label also has a type of its own, SLASHING, but
// after a split the line is made from the parts' types. The first two texts are trimmed because
// those pieces end in a separator followed by a space.
TEST_F(RollTileWidgetTest, ADamageRollInTypedPartsShowsEachPartAndTheirTypes) {
  const RollLabel label(RollKind::damage, "Flame Tongue", "ch1", "Brakka", {}, "a1", "SLASHING", false,
                        {RollPart("1d8+3", "SLASHING"), RollPart("2d6", "FIRE", "Flame Tongue"), RollPart("1d4", "COLD_IRON")});
  RollTile tile(tileRoll({tileDice(1, 8, {5}), ConstantTerm(false, 3), tileDice(2, 6, {2, 6}), tileDice(1, 4, {4})}, 20,
                         label, RollVisibility::public_, "1d8+3+2d6+1d4"));
  showTile(tile, 420, QStringLiteral("roll-tile-damage-typed-parts"));
  EXPECT_EQ(fullText(tile, "damage-part-0").trimmed(), QStringLiteral("1d8 [5] + 3 slashing ·"));
  EXPECT_EQ(fullText(tile, "damage-part-1").trimmed(), QStringLiteral("2d6 [2, 6] fire (Flame Tongue) ·"));
  EXPECT_EQ(fullText(tile, "damage-part-2"), QStringLiteral("1d4 [4] cold iron"));
  EXPECT_EQ(fullText(tile, "damage-type"), QStringLiteral("slashing, fire, cold iron"));

  // A part without a type leaves the line empty; without a split the label's own type is shown.
  RollTile untyped(tileRoll({tileDice(1, 8, {5}), tileDice(1, 6, {2})}, 7,
                            RollLabel(RollKind::damage, "Axe", std::nullopt, std::nullopt, {}, std::nullopt, "SLASHING",
                                      false, {RollPart("1d8", "SLASHING"), RollPart("1d6")})));
  // The split succeeds here, so the label's own SLASHING does not stand in for the part that has
  // no type.
  EXPECT_FALSE(untyped.findChild<QLabel*>(QStringLiteral("damage-type")));
  RollTile whole(tileRoll({tileDice(1, 8, {5})}, 5,
                          RollLabel(RollKind::damage, "Axe", std::nullopt, std::nullopt, {}, std::nullopt, "SLASHING")));
  EXPECT_EQ(fullText(whole, "damage-type"), QStringLiteral("slashing"));
}

TEST_F(RollTileWidgetTest, ATableRollShowsTheDieTheTotalAndTheRow) {
  RollTile tile(tileRoll({tileDice(1, 12, {9})}, 9, std::nullopt, RollVisibility::gm, "1d12",
                         protocol::TableRoll("t1", "Wild Magic", "You turn <b>blue</b>.")));
  showTile(tile, 360, QStringLiteral("roll-tile-table-roll"));
  EXPECT_EQ(fullText(tile, "roll-heading"), QStringLiteral("Wild Magic"));
  // For a table roll the breakdown is a container, so it is looked up as a QWidget. Its first
  // label is the expression line, which is created before the row text.
  auto* breakdown = tile.findChild<QWidget*>(QStringLiteral("breakdown"));
  ASSERT_TRUE(breakdown);
  EXPECT_EQ(breakdown->findChildren<QLabel*>().first()->text(), QStringLiteral("d12 → 9"));
  EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("table-roll-row-r1"))->text(), QStringLiteral("You turn <b>blue</b>."));
}

TEST(RollVisibilityTagTest, WordsTooltipsAndTheCompactTagUnder180) {
  struct Case {
    RollVisibility visibility;
    const char* word;
    const char* tooltip;
  };
  for (const Case& c : {Case{RollVisibility::public_, "Everyone", "Seen by everyone"},
                        Case{RollVisibility::gm, "GMs", "Seen only by the GMs and whoever rolled it"},
                        Case{RollVisibility::self, "Only you", "Seen only by you"}}) {
    RollVisibilityTag tag(c.visibility);
    EXPECT_EQ(tag.findChild<QLabel*>(QStringLiteral("roll-visibility-word"))->text(), QString::fromUtf8(c.word));
    EXPECT_EQ(tag.toolTip(), QString::fromUtf8(c.tooltip));
    EXPECT_EQ(tag.accessibleName(), QString::fromUtf8(c.tooltip));
    tag.resize(tag.sizeHint());
    tag.show();
    QCoreApplication::processEvents();
    testing_support::saveSnapshot(tag, QStringLiteral("roll-visibility-") + QString::fromUtf8(c.word));
  }
  const DiceRoll roll = tileRoll({tileDice(1, 20, {11})}, 11, RollLabel(RollKind::skill, "Perception"), RollVisibility::self);
  RollTile narrow(roll);
  // At 200 pixels the heading line gets at most 96: the margins take 16, the glyph 24, the two
  // gaps 20 and the total at least 44. That is below compactTagWidth, so the tag turns compact.
  showTile(narrow, 200, QStringLiteral("roll-tile-compact-tag"));
  auto* tag = narrow.findChild<RollVisibilityTag*>();
  EXPECT_TRUE(tag->isCompact());
  // The compact chip still holds its icon, beside a heading that ends in an ellipsis where it is cut.
  EXPECT_GE(tag->height(), 18);
  // 26 is the compact chip's left margin of 6 + 14 plus 6 on the right; the 18 above is the icon's
  // 14 plus 4.
  EXPECT_GE(tag->width(), 26);
  auto* heading = narrow.findChild<QLabel*>(QStringLiteral("roll-heading"));
  // Both rectangles are mapped into the tile's coordinates, because in its own coordinates each
  // widget starts at (0, 0) and the two would overlap.
  EXPECT_FALSE(QRect(heading->mapTo(&narrow, QPoint()), heading->size())
                   .intersects(QRect(tag->mapTo(&narrow, QPoint()), tag->size())));
  // text() holds the lines as they were cut, so each has to fit the label by itself; the
  // accessible name would give the uncut heading.
  for (const QString& line : heading->text().split(QLatin1Char('\n'))) {
    EXPECT_LE(heading->fontMetrics().horizontalAdvance(line), heading->width()) << line.toStdString();
  }
  EXPECT_FALSE(tag->findChild<QLabel*>(QStringLiteral("roll-visibility-word"))->isVisible());
  EXPECT_EQ(tag->toolTip(), QStringLiteral("Seen only by you"));
  // Widening has to undo the compact form. At 480 pixels the heading line has 376 when the total
  // is at its minimum width, well above 180, and its resize event switches the tag back.
  narrow.resize(480, narrow.height());
  QCoreApplication::processEvents();
  EXPECT_FALSE(tag->isCompact());
}

}  // namespace
}  // namespace app
