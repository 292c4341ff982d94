#include "vtt_app/ui/setting_fields.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/tabletop_focus.h"

namespace app {
namespace {

// Fields in a row of a page that plays the table: `table` takes the table's keys.
struct FieldPage {
  FieldPage() : kit({640, 160}) {
    page = new QWidget;
    row = new QHBoxLayout(page);
    table = new QWidget;
    table->setFocusPolicy(Qt::StrongFocus);
    table->setFixedSize(40, 40);
    row->addWidget(table);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Runs the event loop briefly, so pending show and layout events are handled before a test
    // moves the focus.
    QTest::qWait(10);
  }
  template <class Field>
  Field* add(Field* field) {
    row->addWidget(field);
    // A child added to a page already on screen is not visible at once, and a hidden widget cannot
    // hold the focus.
    field->show();
    return field;
  }
  // Types `text` into the field and moves the focus away.
  static void typeAndLeave(SettingField* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    // Without the focus, `clearFocus` would send no focus-out event and `apply` would not run, so
    // cases that expect no commit would pass for nothing.
    EXPECT_TRUE(field->hasFocus());
    field->setText(text);
    field->clearFocus();
  }
  static void pressEnter(QWidget* widget) {
    // Sent straight to the widget and handled before `sendEvent` returns, which is why the event
    // can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }

  // Owns the window; the pointers below only refer to widgets inside it.
  KitTestWindow kit;
  QWidget* page = nullptr;
  QHBoxLayout* row = nullptr;
  QWidget* table = nullptr;
};

TEST(SettingField, FormatsNumbersWithAtMostTwoDecimals) {
  // 100 and 1000 guard the zeros of the whole part, which must survive when final zeros are
  // dropped. 0.1 + 0.2 is slightly above 0.3 in binary and rounds back to it; 12.999 rounds up to
  // 13.00 and then loses its decimals.
  const std::vector<std::pair<double, QString>> cases = {
      {2.5, "2.5"},   {3.0, "3"},     {10.25, "10.25"},   {0.004, "0"},   {100, "100"},
      {1000, "1000"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {12.999, "13"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(SettingField::formatNumber(value), text) << value;
}

TEST(SettingField, ANumberFieldCommitsOnlyValidChangedValuesAndShowsThemFormatted) {
  struct Case {
    QString typed;
    // None when nothing may be committed.
    std::optional<double> committed;
    QString shown;
  };
  // The current value is 5 throughout. " 5 " parses to that same value, so it is only reformatted,
  // while the other cases without a commit are refused and revert. 1000000.5 lies just above the
  // maximum, and "1,5" shows that a comma is no decimal point.
  const std::vector<Case> cases = {
      {"1e3", 1000.0, "1000"},     {" 7 ", 7.0, "7"},          {"2.50", 2.5, "2.5"},
      {"1000000", 1e6, "1000000"}, {" 5 ", std::nullopt, "5"}, {"Infinity", std::nullopt, "5"},
      {"nan", std::nullopt, "5"},  {"-1", std::nullopt, "5"},  {"1000000.5", std::nullopt, "5"},
      {"abc", std::nullopt, "5"},  {"", std::nullopt, "5"},    {"1,5", std::nullopt, "5"},
  };
  FieldPage page;
  for (const Case& c : cases) {
    std::vector<double> commits;
    // The maximum comes before the minimum: here 0 to 1000000, starting at 5.
    auto* field = page.add(SettingField::number(
        "grid-distance", [&](const double& value) { commits.push_back(value); }, 1000000, 0, 5));
    FieldPage::typeAndLeave(field, c.typed);
    EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(commits, c.committed ? std::vector<double>{*c.committed} : std::vector<double>{})
        << c.typed.toStdString();
    delete field;
  }
}

TEST(SettingField, AnOptionalWholeNumberFieldTakesTheEmptyTextForNone) {
  struct Case {
    QString typed;
    // Two levels: the outer none means no commit at all, the inner none means that "no value" was
    // committed.
    std::optional<std::optional<int>> committed;
    QString shown;
  };
  // Blank text commits none, but " 12 " equals the current 12 and commits nothing. 99999999999
  // does not fit an int and must be refused rather than wrapped into range.
  const std::vector<Case> cases = {
      {"", std::optional<int>(), ""},
      {"  ", std::optional<int>(), ""},
      {"+7", 7, "7"},
      {"-0", 0, "0"},
      {"1000000", 1000000, "1000000"},
      {"12a", std::nullopt, "12"},
      {" 12 ", std::nullopt, "12"},
      {"1.5", std::nullopt, "12"},
      {"-3", std::nullopt, "12"},
      {"99999999999", std::nullopt, "12"},
      {"+", std::nullopt, "12"},
      {"0x1F", std::nullopt, "12"},
  };
  FieldPage page;
  for (const Case& c : cases) {
    std::vector<std::optional<int>> commits;
    auto* field = page.add(SettingField::optionalInt("hud-hp", 1000000, 0,
                                                     [&](const std::optional<int>& value) { commits.push_back(value); },
                                                     12, {.hint = QStringLiteral("–")}));
    FieldPage::typeAndLeave(field, c.typed);
    EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(commits, c.committed ? std::vector<std::optional<int>>{*c.committed} : std::vector<std::optional<int>>{})
        << c.typed.toStdString();
    delete field;
  }
}

TEST(SettingField, ATextFieldTrimsAndRefusesEmptyOrTooLongTextUnlessEmptyIsAllowed) {
  struct Case {
    QString typed;
    bool allowEmpty;
    std::optional<QString> committed;
    QString shown;
  };
  // Five characters, six UTF-16 code units: too long for a maximum of 5.
  const QString emoji = QString::fromUcs4(U"\U0001F409");
  // The emoji takes two code units, so "Rob" with it makes exactly 5 and fits. " Bob" trims to the
  // current value: the space goes and nothing is committed.
  const std::vector<Case> cases = {
      {"   ", false, std::nullopt, "Bob"},
      {"   ", true, "", ""},
      {" Al ", false, "Al", "Al"},
      {"Robert", false, std::nullopt, "Bob"},
      {"Robi" + emoji, false, std::nullopt, "Bob"},
      {"Rob" + emoji, false, "Rob" + emoji, "Rob" + emoji},
      {" Bob", false, std::nullopt, "Bob"},
  };
  FieldPage page;
  for (const Case& c : cases) {
    std::vector<QString> commits;
    auto* field = page.add(SettingField::text("token-name", 5, [&](const QString& value) { commits.push_back(value); },
                                              "Bob", {.allowEmpty = c.allowEmpty, .width = 140}));
    EXPECT_EQ(field->width(), 140);
    FieldPage::typeAndLeave(field, c.typed);
    EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(commits, c.committed ? std::vector<QString>{*c.committed} : std::vector<QString>{})
        << c.typed.toStdString();
    delete field;
  }
}

TEST(SettingField, ARefusedTextSaysWhyUnderTheFieldUntilItIsTypedInAgain) {
  struct Case {
    // A factory, so that a field is built only when its case runs; the base pointer lets one table
    // hold fields of different value types.
    std::function<SettingField*()> make;
    QString typed;
    QString why;
  };
  // The commits are empty functions, which a refused text does not reach. 123456789012 overflows
  // an int and still gets the same range message as a number that is merely too large.
  const std::vector<Case> cases = {
      {[] { return SettingField::optionalInt("combatant-initiative", 100, -100, {}, 12); }, "999",
       "Enter a whole number from -100 to 100."},
      {[] { return SettingField::optionalInt("token-hp", 1000000, 0, {}, 12); }, "123456789012",
       "Enter a whole number from 0 to 1000000."},
      {[] { return SettingField::number("grid-distance", {}, 100, 0.5, 5); }, "abc", "Enter a number from 0.5 to 100."},
      {[] { return SettingField::text("token-name", 5, {}, "Bob"); }, "Robert", "At most 5 characters."},
      {[] { return SettingField::text("token-name", 5, {}, "Bob"); }, "  ", "This can't be empty."},
  };
  FieldPage page;
  for (const Case& c : cases) {
    SettingField* field = page.add(c.make());
    FieldPage::typeAndLeave(field, c.typed);
    EXPECT_EQ(field->refusal(), c.why) << c.typed.toStdString();
    auto* line = page.kit.window().findChild<QLabel*>(QStringLiteral("field-error"));
    ASSERT_TRUE(line && line->isVisible()) << c.typed.toStdString();
    // Both points are mapped to window coordinates, since the label and the field need not share a
    // parent; a y equal to the field's height is the first row below it.
    EXPECT_GE(line->mapTo(line->window(), QPoint()).y(), field->mapTo(field->window(), QPoint(0, field->height())).y())
        << "on its own line, under the field";
    field->setFocus(Qt::TabFocusReason);
    // Focus by Tab selects the whole text; End drops the selection, so the key adds to the
    // restored text, as in "12" to "121".
    QTest::keyClick(field, Qt::Key_End);
    // Real key events, because `setText` does not emit `textEdited` as typing does.
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_EQ(field->refusal(), QString()) << "typing again clears it";
    delete field;
    // No event loop runs between the delete and this search, so a label left to a deferred
    // deletion would still be found.
    EXPECT_FALSE(page.kit.window().findChild<QLabel*>(QStringLiteral("field-error"))) << "it goes with its field";
  }
}

TEST(SettingField, EnterInsideTheTableHandsTheKeyboardBackToTheTableAndCommits) {
  FieldPage page;
  std::vector<double> commits;
  auto* field = page.add(SettingField::number(
      "grid-cell", [&](const double& value) { commits.push_back(value); }, 1000, 1, 50));
  TabletopFocus::provide(*page.page, page.table);
  field->setFocus(Qt::TabFocusReason);
  field->setText("70");
  FieldPage::pressEnter(field);
  EXPECT_TRUE(page.table->hasFocus());
  // One entry, not two: `apply` leaves the current value at 50, so a second run, say from Enter
  // and then from the lost focus, would commit 70 again.
  EXPECT_EQ(commits, std::vector<double>{70});

  // Outside the table Enter only lets go of the field.
  TabletopFocus::provide(*page.page, nullptr);
  // Plays the owner that has taken the 70 and passes it back.
  field->setValue(70);
  field->setFocus(Qt::TabFocusReason);
  field->setText("80");
  FieldPage::pressEnter(field);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(page.table->hasFocus());
  EXPECT_EQ(commits, (std::vector<double>{70, 80}));
}

TEST(SettingField, AValueFromOutsideWaitsWhileTheUserTypes) {
  FieldPage page;
  std::vector<std::optional<int>> commits;
  auto* field = page.add(SettingField::optionalInt(
      "hud-ac", 100, 0, [&](const std::optional<int>& value) { commits.push_back(value); }, 15));
  field->setValue(16);
  EXPECT_EQ(field->text(), "16");

  field->setFocus(Qt::TabFocusReason);
  field->setText("1");
  field->setValue(17);  // the table changed it meanwhile: the typing stays
  EXPECT_EQ(field->text(), "1");
  // Matches the text of the value set meanwhile, so `apply` returns at its first comparison,
  // before parsing.
  field->setText("17");
  field->clearFocus();  // the typed value is the new current one: nothing to commit
  EXPECT_TRUE(commits.empty());

  // One field of each kind for the snapshot, the last without a value and with a hint.
  page.add(SettingField::text("token-name", 100, {}, "Goblin archer", {.allowEmpty = true, .width = 140}));
  page.add(SettingField::number("grid-distance", {}, 1000000, 0.01, 2.5));
  page.add(SettingField::optionalInt("hud-vision", 10000, 1, {}, std::nullopt, {.hint = QStringLiteral("∞")}));
  QTest::qWait(10);
  testing_support::saveSnapshot(page.kit.window(), "setting-fields");
}

TEST(SettingField, AFieldRemovedWhileFocusedCommitsNothing) {
  FieldPage page;
  int commits = 0;
  QPointer<SettingFieldOf<QString>> field = page.add(SettingField::text(
      "prop-name", 100, [&](const QString&) { ++commits; }, "Door"));
  field->setFocus(Qt::TabFocusReason);
  field->setText("Gate");
  // Destroying a focused widget also ends its focus, but by the time the base destructors run, the
  // derived part that holds the commit is gone, so the typed text has to be dropped.
  delete field.data();
  EXPECT_EQ(commits, 0);

  // Nor when the page around it goes.
  page.add(SettingField::text(
      "prop-name", 100, [&](const QString&) { ++commits; }, "Door"));
  // Found by its key, which serves as the object name; the first field with that key is already
  // deleted, so this can only be the second.
  auto* second = page.page->findChild<SettingField*>("prop-name");
  ASSERT_TRUE(second);
  second->setFocus(Qt::TabFocusReason);
  second->setText("Gate");
  delete page.page;
  EXPECT_EQ(commits, 0);
}

}  // namespace
}  // namespace app
