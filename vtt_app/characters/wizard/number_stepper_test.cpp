/*
 * Checks both number widgets by acting as their owner and as their user. The stepper tests press
 * the buttons directly and compare what the callback was asked with the bounds, then look at sizes
 * and the blocked tooltip. The field tests first call the parsing functions alone, then send key
 * and paste events to a field whose owner passes each value back from inside the callback. That
 * round trip is what shows whether the text is rewritten or left as typed.
 */
#include "vtt_app/characters/wizard/number_stepper.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolTip>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

// Reads the text through the accessible name, so the assertions cover what a screen reader is
// given as well as the tooltip wording.
QString stepperTooltip(BrindleIconButton* button) {
  return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
}

TEST(NumberStepper, AsksForOneLessOrMoreAndOnlyWithinItsBounds) {
  struct Case {
    int value, min, max;
    bool canRaise;
    std::optional<QString> hint;
    bool lowers, raises;
    QString raiseTooltip;
  };
  const QString hint = QStringLiteral("No picks left");
  const Case cases[] = {
      {3, 0, 5, true, std::nullopt, true, true, "Raise uses"},
      {0, 0, 5, true, std::nullopt, false, true, "Raise uses"},
      {5, 0, 5, false, hint, true, false, "Raise uses"},  // at the top the hint is not the reason
      {2, 0, 5, false, hint, true, false, hint},
      {2, 0, 5, false, std::nullopt, true, false, "Raise uses"},
      {7, 0, 5, true, std::nullopt, true, false, "Raise uses"},  // above max: can come down only
  };
  for (const Case& c : cases) {
    // Declared before the stepper, whose callback holds a reference to it, so it outlives the
    // stepper in each round.
    std::vector<int> asked;
    NumberStepper stepper({.value = c.value,
                           .min = c.min,
                           .max = c.max,
                           .label = QStringLiteral("uses"),
                           .onChanged = [&](int v) { asked.push_back(v); },
                           .canRaise = c.canRaise,
                           .hint = c.hint,
                           .raiseKey = QStringLiteral("custom-resource-uses-raise")});
    const std::string at = std::to_string(c.value);
    EXPECT_EQ(stepper.lowerButton()->isEnabledPress(), c.lowers) << at;
    EXPECT_EQ(stepper.raiseButton()->isEnabledPress(), c.raises) << at;
    EXPECT_EQ(stepperTooltip(stepper.lowerButton()), "Lower uses");
    EXPECT_EQ(stepperTooltip(stepper.raiseButton()), c.raiseTooltip) << at;
    EXPECT_EQ(stepper.findChild<BrindleIconButton*>("custom-resource-uses-raise"), stepper.raiseButton());
    EXPECT_EQ(stepper.shownValue(), QString::number(c.value));
    // Both buttons are pressed even where the case blocks them, so a press that should do nothing
    // is tested too. The owner here never answers with setOptions(), so the second press still
    // starts from the original value: 3 asks for 2 and then 4.
    stepper.lowerButton()->press();
    stepper.raiseButton()->press();
    std::vector<int> expected;
    if (c.lowers) expected.push_back(c.value - 1);
    if (c.raises) expected.push_back(c.value + 1);
    EXPECT_EQ(asked, expected) << at;
  }
}

TEST(NumberStepper, IsSmallerWhenCompactAndShowsItsHintTooltip) {
  KitTestWindow kit({320, 120});
  auto* stepper = new NumberStepper({.value = 2,
                                     .min = 0,
                                     .max = 99,
                                     .label = QStringLiteral("Elemental Adept"),
                                     .compact = true,
                                     .canRaise = false,
                                     .hint = QStringLiteral("No picks left")},
                                    &kit.window());
  stepper->move(40, 40);
  stepper->show();
  EXPECT_EQ(stepper->raiseButton()->size(), QSize(28, 28));
  stepper->setOptions({.value = 2, .min = 0, .max = 9, .label = QStringLiteral("x")});
  // Checks the hint rather than the size, since the hint follows the new options at once while the
  // laid-out size changes only when the layout runs again.
  EXPECT_EQ(stepper->raiseButton()->sizeHint(), QSize(40, 40));
  // The options just set have no hint, so the blocked description has to come back before its
  // tooltip is checked.
  stepper->setOptions({.value = 2,
                       .min = 0,
                       .max = 99,
                       .label = QStringLiteral("Elemental Adept"),
                       .compact = true,
                       .canRaise = false,
                       .hint = QStringLiteral("No picks left")});
  EXPECT_EQ(stepper->raiseButton()->toolTip(), "No picks left");
  testing_support::saveSnapshot(kit.window(), "number-stepper-blocked");
  // Shows the tooltip directly instead of waiting for a hover. The point (14, 30) is the middle of
  // the 28-wide button and 2 pixels below its lower edge.
  QToolTip::showText(stepper->raiseButton()->mapToGlobal(QPoint(14, 30)), stepper->raiseButton()->toolTip(),
                     stepper->raiseButton());
  QWidget* tip = nullptr;
  // Runs the event loop until the tooltip window is visible. The assertion ends the test if none
  // appears, so `tip` is not null when it is dereferenced below.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // QTipLabel is a class private to Qt, so it can be recognised only by its name.
      if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    }
    return tip != nullptr;
  }));
  testing_support::saveSnapshot(*tip, "number-stepper-hint-tooltip");
  QToolTip::hideText();
}

TEST(NumberFieldText, HandsTheDigitsClampedToMaxAndNoneForNothing) {
  EXPECT_EQ(numberFieldValue("", 20), std::nullopt);
  EXPECT_EQ(numberFieldValue("25", 20), 20);
  EXPECT_EQ(numberFieldValue("007", 20), 7);
  EXPECT_EQ(numberFieldValue("0", 20), 0);
  // One foreign character makes the whole text none; the leading 12 is not kept.
  EXPECT_EQ(numberFieldValue("12a", 20), std::nullopt);
  // Too long for 64 bits: still the field's most, as a very long number of gold pieces stores the cap.
  EXPECT_EQ(numberFieldValue("99999999999999999999999999", 10000000), 10000000);
  EXPECT_EQ(readDigits("99999999999999999999999999"), std::numeric_limits<std::int64_t>::max());
}

// An owner that stores what the field hands it, as a page does, and passes the value back.
struct NumberFieldOwner {
  // The callback captures `this` and uses `field`, so an owner must stay where it was built.
  // Building the field reports nothing, which is why the callback can't run before `field` is
  // assigned.
  explicit NumberFieldOwner(int max, bool zeroForNone, std::optional<int> start = std::nullopt)
      : value(start), zeroForNone(zeroForNone) {
    field = std::make_unique<NumberField>(NumberFieldOptions{
        .value = start, .max = max, .onChanged = [this](std::optional<int> v) {
          handed.push_back(v);
          // An emptied field becomes 0 or stays none depending on the flag, which covers owners of
          // both kinds.
          value = v ? v : this->zeroForNone ? std::optional<int>(0) : std::nullopt;
          field->setValue(value);
        }});
    field->show();
    field->lineEdit()->setFocus();
  }

  std::optional<int> value;
  bool zeroForNone;
  std::vector<std::optional<int>> handed;
  // Declared last and so destroyed first, while the members its callback writes to still exist.
  std::unique_ptr<NumberField> field;
};

TEST(NumberField, ShowsTheOwnersValueUnlessItsTextReadsAsIt) {
  NumberFieldOwner quantity(20, false);
  QLineEdit* edit = quantity.field->lineEdit();
  // The owner is handed 2 for the first key. The second makes 25, which is over 20, so 20 is
  // handed on and shown.
  QTest::keyClicks(edit, "25");
  EXPECT_EQ(quantity.handed.back(), 20);
  EXPECT_EQ(edit->text(), "20");
  EXPECT_EQ(quantity.field->refusal(), "At most 20.") << "the field says why it shows another number";

  // clear() is a change made by code and emits no textEdited, so the old refusal goes away only
  // with the first typed 0.
  edit->clear();
  QTest::keyClicks(edit, "007");
  EXPECT_EQ(quantity.field->refusal(), "");
  EXPECT_EQ(quantity.value, 7);
  EXPECT_EQ(edit->text(), "007");  // it reads as the stored 7, so the caret stays in the typing
  EXPECT_EQ(edit->cursorPosition(), 3);

  QTest::keyClicks(edit, "-x.");
  EXPECT_EQ(edit->text(), "007");  // neither letters nor a minus sign go in
  QApplication::clipboard()->setText(QStringLiteral("1a2"));
  edit->clear();
  edit->paste();
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(quantity.value, 12);

  // Deleting a selection with a key counts as a user edit, unlike clear(), so the owner is told
  // about the empty text.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(quantity.handed.back(), std::nullopt);
  EXPECT_EQ(edit->text(), "");

  NumberFieldOwner gold(10000000, true, 40);
  gold.field->lineEdit()->selectAll();
  QTest::keyClick(gold.field->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(gold.handed.back(), std::nullopt);
  EXPECT_EQ(gold.field->text(), "0");  // the owner stored 0 for none
  gold.field->lineEdit()->selectAll();
  // The eighth 9 makes 99999999, which is over the cap, so the text becomes 10000000. Each further
  // 9 makes 100000009 and is capped again, so the message is still there at the end.
  QTest::keyClicks(gold.field->lineEdit(), "99999999999999999999999");
  EXPECT_EQ(gold.value, 10000000);
  EXPECT_EQ(gold.field->text(), "10000000");
  EXPECT_EQ(gold.field->refusal(), "At most 10000000.");
}

}  // namespace
}  // namespace app::characters
