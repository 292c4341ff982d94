/*
 * Drives the class card with simulated clicks and key presses in a shown window, and checks the
 * builder summary by the text of its labels. ClassCardHarness plays the owner: the card reports a
 * changed class level, the harness stores and counts it and rebuilds the card, so a test can
 * compare the stored value with what the card then shows. Widgets are looked up by object name,
 * which makes those names part of what the tests fix. The rules for rolls and levels are also
 * tested as plain functions, rollsAfterEdit and classAtLevel, without a window.
 */
#include "vtt_app/characters/wizard/class_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "vtt_app/characters/wizard/builder_summary.h"
#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_select.h"

namespace app::characters {
namespace {

using namespace builder_test;

// The rolls come before the subclass, so a fighter with a subclass and no rolls is written
// fighterAt(3, {}, "champion-id").
rules::ClassLevel fighterAt(int level, std::vector<int> rolls = {}, std::optional<std::string> subclass = std::nullopt) {
  return rules::ClassLevel({.classId = "fighter-id", .subclassId = std::move(subclass), .level = level,
                            .hitPointRolls = std::move(rolls)});
}

// A card whose owner stores each change and passes it back, as the wizard does.
struct ClassCardHarness {
  // The card's callbacks hold `this`, so the harness must stay at one address while the card
  // lives. `stored` is filled in the initializer list because options() reads it for the first
  // card.
  explicit ClassCardHarness(rules::ClassLevel level, bool starting = true, bool rolled = true)
      : stored(std::move(level)) {
    card = new ClassCard(options(starting, rolled));
    shown = std::make_unique<BuilderViewWindow>(card, QSize{760, 400});
  }

  // Called again for each rebuild, so that classLevel carries what `stored` holds at that moment.
  ClassCardOptions options(bool starting, bool rolled) {
    return {.library = builderLibrary(),
            .classLevel = stored,
            .onCreateSubclass = [this] { ++creates; },
            .startingClass = starting,
            .maxLevel = 20,
            .rolledHitPoints = rolled,
            .onChanged =
                [this, starting, rolled](rules::ClassLevel changed) {
                  // Stored before the rebuild, because options() reads `stored`; the other way
                  // round the card would show the value from before the edit.
                  stored = changed;
                  ++changes;
                  card->rebuild(options(starting, rolled));
                },
            .onRemove = [this] { ++removes; }};
  }

  // Counts from 0, as hitPointRolls does. The field is looked up on each call, so no pointer is
  // kept across a rebuild.
  NumberField* roll(int i) const { return shown->keyed<NumberField>(QStringLiteral("fighter-id-roll-%1").arg(i)); }
  void retype(int i, const QString& text) {
    QLineEdit* edit = roll(i)->lineEdit();
    edit->setFocus();
    // With the old text selected, the first key replaces it: typing 5 over 7 gives 5, not 75.
    edit->selectAll();
    // Typing an empty text would send no key and leave the old number, so emptying takes a
    // Backspace on the selection.
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
  }

  rules::ClassLevel stored;
  ClassCard* card = nullptr;
  std::unique_ptr<BuilderViewWindow> shown;
  int changes = 0, creates = 0, removes = 0;
};

TEST(ClassCard, RollFieldsForTheRolledLevels) {
  ClassCardHarness harness(fighterAt(4, {6, 7, 3}));
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("class-title"))->text(),
            QStringLiteral("Fighter (starting class) · d10"));
  // Level 4 of a starting class takes three rolls, so index 0 belongs to "Lv 2" and index 2, the
  // last, to "Lv 4".
  ASSERT_NE(harness.roll(2), nullptr);
  EXPECT_EQ(harness.roll(3), nullptr);  // the starting class rolls from level 2
  EXPECT_EQ(harness.roll(0)->text(), QStringLiteral("6"));
  QStringList labels;
  for (const QLabel* label : harness.card->findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Lv 2")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Lv 4")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Hit point rolls (d10)")));
  harness.shown->snapshot(QStringLiteral("class-card-rolls"));
}

TEST(ClassCard, ClearingARollFieldKeepsTheRollsAndZeroCutsThem) {
  ClassCardHarness harness(fighterAt(4, {6, 7, 3}));
  harness.retype(1, QString());
  EXPECT_EQ(harness.changes, 0);  // an empty field is a number being retyped
  EXPECT_EQ(harness.stored.hitPointRolls(), (std::vector<int>{6, 7, 3}));
  harness.retype(1, QStringLiteral("5"));
  EXPECT_EQ(harness.stored.hitPointRolls(), (std::vector<int>{6, 5, 3}));
  // A zero drops its own roll and those after it, since the list cannot hold a gap: {6, 5, 3} with
  // 0 at index 1 becomes {6}.
  harness.retype(1, QStringLiteral("0"));
  EXPECT_EQ(harness.stored.hitPointRolls(), (std::vector<int>{6}));
  // The third field is still there, as the level is still 4, but it has no roll to show.
  EXPECT_EQ(harness.roll(2)->text(), QString());
}

// A number inside the list replaces a roll, one just past the end is appended, and one further on
// is ignored. With three rolls, 4 at index 3 gives {6, 7, 3, 4}; at index 4 it would leave index 3
// without a roll, so nothing changes.
TEST(ClassCard, RollsAfterAnEdit) {
  struct Case {
    int index, typed;
    std::vector<int> rolls;
  };
  const std::vector<Case> cases{
      {1, 0, {6}}, {0, 0, {}}, {1, 9, {6, 9, 3}}, {3, 4, {6, 7, 3, 4}}, {4, 4, {6, 7, 3}}, {2, 0, {6, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(rollsAfterEdit({6, 7, 3}, c.index, c.typed), c.rolls) << c.index << " " << c.typed;
}

// classAtLevel also cuts the rolls to fit. A starting class keeps one fewer than its level, so
// level 2 keeps {6}; a later class keeps as many as its level, so level 3 keeps three of the four.
TEST(ClassCard, ALevelBelowTheSubclassLevelClearsTheSubclass) {
  const rules::ClassLevel lowered = classAtLevel(fighterAt(4, {6, 7, 3}, "champion-id"), 2, 3, true);
  EXPECT_EQ(lowered.level(), 2);
  EXPECT_EQ(lowered.subclassId(), std::nullopt);
  EXPECT_EQ(lowered.hitPointRolls(), std::vector<int>{6});
  const rules::ClassLevel raised = classAtLevel(lowered, 3, 3, true);
  EXPECT_EQ(raised.subclassId(), std::nullopt);  // not restored
  EXPECT_EQ(classAtLevel(fighterAt(4, {6, 7, 3, 2}, "champion-id"), 3, 3, false).hitPointRolls(),
            (std::vector<int>{6, 7, 3}));

  ClassCardHarness harness(fighterAt(3, {}, "champion-id"), true, false);
  // The same rule through the card: one click takes the level from 3 to 2 and the subclass goes
  // with it.
  QTest::mouseClick(harness.shown->keyed<NumberStepper>(QStringLiteral("class-level"))->lowerButton(), Qt::LeftButton);
  EXPECT_EQ(harness.stored.level(), 2);
  EXPECT_EQ(harness.stored.subclassId(), std::nullopt);
}

// The select's object name holds the chosen subclass id, or null, and whether a choice is open at
// this level. Finding the select by name therefore already checks both.
TEST(ClassCard, TheSubclassSelectByItsKey) {
  ClassCardHarness harness(fighterAt(3, {}, "champion-id"), false, false);
  auto* select = harness.shown->keyed<BrindleSelect>(QStringLiteral("subclass-champion-id-true"));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->shownText(), QStringLiteral("Champion"));
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("class-title"))->text(), QStringLiteral("Fighter · d10"));
  // Down opens the menu on "Champion"; Up moves to "None", Return picks it.
  select->setFocus(Qt::TabFocusReason);
  QTest::keyClick(select, Qt::Key_Down);
  // The menu has to be open and focused before the next key, which goes to the widget with the
  // focus and not to the select.
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(harness.stored.subclassId(), std::nullopt);
  auto* cleared = harness.shown->keyed<BrindleSelect>(QStringLiteral("subclass-null-true"));
  ASSERT_NE(cleared, nullptr);
  // The last item creates a subclass instead of choosing one.
  cleared->setFocus(Qt::TabFocusReason);
  QTest::keyClick(cleared, Qt::Key_Down);
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(harness.creates, 1);
  // Choosing the create item must not be stored as if it were a subclass id.
  EXPECT_EQ(harness.stored.subclassId(), std::nullopt);

  ClassCardHarness low(fighterAt(2), true, false);
  auto* disabled = low.shown->keyed<BrindleSelect>(QStringLiteral("subclass-null-false"));
  ASSERT_NE(disabled, nullptr);
  EXPECT_FALSE(disabled->isEnabledPress());
}

// No library entry has this id, so there is no hit die or subclass list to build controls from.
// Removal has to keep working, or the owner could not get rid of the class.
TEST(ClassCard, AMissingClassOffersOnlyRemoval) {
  ClassCardHarness harness(rules::ClassLevel({.classId = "gone-id", .level = 3}));
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("class-missing"))->text(),
            QStringLiteral("A class this campaign no longer has"));
  EXPECT_EQ(harness.card->findChildren<BrindleSelect*>().size(), 0);
  EXPECT_EQ(harness.card->findChildren<NumberStepper*>().size(), 0);
  auto* remove = harness.shown->keyed<BrindleIconButton>(QStringLiteral("class-remove"));
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(harness.removes, 1);
  harness.shown->snapshot(QStringLiteral("class-card-missing-class"));
}

TEST(BuilderSummary, NameLineNumbersAndModifiers) {
  const rules::CharacterSheet empty(rules::CharacterSheet::Fields{});
  // This summary is put in no window, so the test owns it itself.
  std::unique_ptr<QWidget> unnamed(builderSummary(QStringLiteral("   "), empty));
  EXPECT_EQ(unnamed->findChild<QLabel*>(QStringLiteral("summary-name"))->text(), QStringLiteral("Unnamed"));
  EXPECT_EQ(unnamed->findChildren<QLabel*>().size(), 1);  // no name and no class: only "Unnamed"

  rules::CharacterSheet::Fields fields;
  fields.species = elfEntry();
  fields.background = sageEntry();
  fields.classes = {{.entry = fighterEntry(), .subclass = champion(), .level = 3}, {.entry = wizardEntry(), .subclass = std::nullopt, .level = 1}};
  // The scores cover the rounding: 16 gives +3, and 9 gives −1 because half of −1 is rounded down,
  // not towards zero. The three abilities left out read +0, just like a score of 10.
  fields.scores = {{rules::Ability::strength, 16}, {rules::Ability::dexterity, 9}, {rules::Ability::intelligence, 10}};
  fields.maxHp = 31;
  fields.armorClass = 16;
  fields.speeds = {{rules::Movement::walk, 30}};
  const rules::CharacterSheet sheet(fields);
  QWidget* summary = builderSummary(QStringLiteral(" Brindle "), sheet);
  BuilderViewWindow shown(summary, {360, 160});
  EXPECT_EQ(summary->objectName(), QStringLiteral("builder-summary"));
  EXPECT_EQ(shown.keyed<QLabel>(QStringLiteral("summary-name"))->text(), QStringLiteral("Brindle"));
  EXPECT_EQ(shown.keyed<QLabel>(QStringLiteral("summary-line"))->text(),
            QStringLiteral("Elf · Fighter 3 (Champion) / Wizard 1 · Sage"));
  EXPECT_EQ(shown.keyed<QLabel>(QStringLiteral("summary-numbers"))->text(), QStringLiteral("HP 31 · AC 16 · Speed 30 ft."));
  EXPECT_EQ(shown.keyed<QLabel>(QStringLiteral("summary-modifiers"))->text(),
            QStringLiteral("STR +3  DEX \u22121  CON +0  INT +0  WIS +0  CHA +0"));
  shown.snapshot(QStringLiteral("builder-summary"));
}

}  // namespace
}  // namespace app::characters
