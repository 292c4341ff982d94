/*
 * Clicks the real controls of the two rule forms and checks the rules they report and the texts
 * they show. `RulesFormOwner` closes the loop: it takes the whole new value from `onChanged`,
 * counts it and hands it back through `setOptions`, so the next click starts from the updated
 * rules. The read-only and play forms are built directly, without that owner. Some controls are
 * looked up by object name, so renaming them breaks these tests.
 */
#include "vtt_app/characters/wizard/table_rules_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

using rules::AbilityMethod;
using rules::PointBuyRules;
using rules::TableRules;

// The owner a form expects: it keeps the rules and passes each change back.
struct RulesFormOwner {
  // Replaces any `onChanged` the caller passed with one that captures `this`, so an owner must
  // stay where it was built and not be copied or moved. `base` keeps the starting options,
  // callback included, for `take` to reuse. `rules` holds default rules until the first change,
  // whatever rules the options carried.
  explicit RulesFormOwner(TableRulesFormOptions options = {}) {
    options.onChanged = [this](TableRules next) { take(std::move(next)); };
    base = options;
    form = new TableRulesForm(options);
    form->resize(600, form->sizeHint().height());
    form->show();
  }
  ~RulesFormOwner() { delete form; }
  // Starts from `base` so that wording, density and the hit point switch survive the update and
  // only the rules differ.
  void take(TableRules next) {
    rules = next;
    ++changes;
    TableRulesFormOptions options = base;
    options.rules = next;
    form->setOptions(options);
  }
  // A null widget fails the test here, but ASSERT_NE only returns from this helper, so the test
  // body goes on with its next line.
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  BrindleToggle* box(const char* key) { return form->findChild<BrindleToggle*>(QString::fromLatin1(key)); }

  TableRulesFormOptions base;
  TableRulesForm* form;
  TableRules rules;
  int changes = 0;
};

TEST(TableRulesFormText, CostsValuesAndMethodLabels) {
  EXPECT_EQ(TableRulesForm::costs(PointBuyRules()),
            QStringLiteral("8\u00a0·\u00a00   9\u00a0·\u00a01   10\u00a0·\u00a02   11\u00a0·\u00a03   12\u00a0·\u00a04   "
                           "13\u00a0·\u00a05   14\u00a0·\u00a07   15\u00a0·\u00a09"));
  const QString wide = TableRulesForm::costs(PointBuyRules(27, 3, 18));
  EXPECT_TRUE(wide.startsWith(QStringLiteral("3\u00a0·\u00a0\u22125   4\u00a0·\u00a0\u22124"))) << wide.toStdString();
  EXPECT_TRUE(wide.endsWith(QStringLiteral("17\u00a0·\u00a013   18\u00a0·\u00a015"))) << wide.toStdString();
  EXPECT_EQ(TableRulesForm::pointBuyValue(PointBuyRules()), "27 points, 8 to 15");
  EXPECT_EQ(TableRulesForm::methodsValue({AbilityMethod::manual, AbilityMethod::standardArray}),
            "Standard array, Rolled or entered");
  EXPECT_TRUE(TableRulesForm::sameMethods(TableRules().methods()));
  EXPECT_FALSE(TableRulesForm::sameMethods({AbilityMethod::pointBuy}));
}

TEST(TableRulesFormWidget, TheLastMethodIsLockedAndUntickedPointBuyDimsItsRowButKeepsItsSteppers) {
  KitTestWindow kit;
  RulesFormOwner owner;
  owner.click(owner.box("rule-method-STANDARD_ARRAY"));
  EXPECT_EQ(owner.rules.methods(), (TableRules::Methods{AbilityMethod::pointBuy, AbilityMethod::manual}));
  EXPECT_TRUE(owner.form->methodsRow()->houseRuleChip()->isVisibleTo(owner.form));

  // Point buy left out: its row fades and says so, and its numbers can still be set.
  owner.click(owner.form->methodBoxes()[1]->label());  // the label toggles too
  EXPECT_EQ(owner.rules.methods(), TableRules::Methods{AbilityMethod::manual});
  EXPECT_TRUE(owner.form->pointBuyRow()->state().dimmed);
  EXPECT_EQ(owner.form->pointBuyRow()->shownLines().value(0), "Point buy isn't used at this table.");
  owner.click(owner.form->budgetStepper()->raiseButton());
  EXPECT_EQ(owner.rules.pointBuy(), PointBuyRules(28, 8, 15));

  // The one method left cannot go.
  BrindleToggle* manual = owner.box("rule-method-MANUAL");
  EXPECT_FALSE(manual->isEnabledPress());
  EXPECT_EQ(manual->toolTip(), "Keep at least one.");
  // Comparing the count catches a callback that reports the same rules again, which comparing the
  // rules would miss.
  const int before = owner.changes;
  owner.click(manual);
  owner.click(owner.form->methodBoxes()[2]->label());
  EXPECT_EQ(owner.changes, before);
  testing_support::saveSnapshot(*owner.form, "table-rules-form-house-rules");

  // The reset is confined to its own row: the methods come back, while the budget raised to 28
  // above stays, as the last check shows.
  owner.click(owner.form->methodsRow()->resetButton());
  EXPECT_TRUE(TableRulesForm::sameMethods(owner.rules.methods()));
  EXPECT_FALSE(owner.form->pointBuyRow()->state().dimmed);
  EXPECT_EQ(owner.form->pointBuyRow()->shownLines().value(0), "28 points, scores 8 to 15.");
}

TEST(TableRulesFormWidget, PointBuyStepsStopAtTheirLimitsAndStepsBackToAsWrittenCountAsWritten) {
  KitTestWindow kit;
  RulesFormOwner owner;
  struct Limit {
    NumberStepper* stepper;
    int low, high;
  };
  // The ranges for the lowest score (3 to 8) and the highest (15 to 18) don't overlap, so no
  // series of steps can bring the lowest above the highest.
  const Limit limits[] = {{owner.form->budgetStepper(), 1, 60},
                          {owner.form->lowestStepper(), 3, 8},
                          {owner.form->highestStepper(), 15, 18}};
  for (const Limit& limit : limits) {
    EXPECT_EQ(limit.stepper->options().min, limit.low);
    EXPECT_EQ(limit.stepper->options().max, limit.high);
  }
  // Five steps take the lowest score from 8 to 3 and three take the highest from 15 to 18, exactly
  // onto the limits, so the buttons that would go further must now be disabled.
  for (int i = 0; i < 5; ++i) owner.click(owner.form->lowestStepper()->lowerButton());
  for (int i = 0; i < 3; ++i) owner.click(owner.form->highestStepper()->raiseButton());
  EXPECT_EQ(owner.rules.pointBuy(), PointBuyRules(27, 3, 18));
  EXPECT_FALSE(owner.form->lowestStepper()->lowerButton()->isEnabledPress());
  EXPECT_FALSE(owner.form->highestStepper()->raiseButton()->isEnabledPress());
  EXPECT_TRUE(owner.form->pointBuyRow()->shownLines().value(1).startsWith(QStringLiteral("3\u00a0·\u00a0\u22125")));
  EXPECT_TRUE(owner.form->pointBuyRow()->resetButton()->isVisibleTo(owner.form));
  // Two numbers differ from the written rules, yet point buy counts as one house rule.
  EXPECT_EQ(owner.rules.houseRuleCount(), 1);

  // The way back ends at 8 and 15 again. The chip, the reset button and the count depend on the
  // values, not on whether a step was ever taken, so they clear.
  for (int i = 0; i < 5; ++i) owner.click(owner.form->lowestStepper()->raiseButton());
  for (int i = 0; i < 3; ++i) owner.click(owner.form->highestStepper()->lowerButton());
  EXPECT_TRUE(owner.rules.pointBuy().isAsWritten());
  EXPECT_FALSE(owner.form->pointBuyRow()->houseRuleChip()->isVisibleTo(owner.form));
  EXPECT_FALSE(owner.form->pointBuyRow()->resetButton()->isVisibleTo(owner.form));
  EXPECT_EQ(owner.rules.houseRuleCount(), 0);
}

TEST(TableRulesFormWidget, SegmentsChangeOneRuleAndTheHouseRulesWordingLeavesOutHitPoints) {
  KitTestWindow kit;
  RulesFormOwner owner({.houseRulesWording = true, .dense = true, .showHitPoints = false});
  EXPECT_FALSE(owner.form->hitPointsRow()->isVisibleTo(owner.form));
  owner.click(owner.form->findChild<QWidget*>("rule-rolling-inApp"));
  EXPECT_EQ(owner.rules.rolling(), rules::RollingRule::inApp);
  EXPECT_EQ(owner.form->rollingRow()->shownLines().value(0), "4d6, drop the lowest, six times. Once a character.");
  owner.click(owner.box("rule-method-MANUAL"));
  EXPECT_EQ(owner.form->rollingRow()->shownLines().value(0), "Rolled or entered isn't in your house rules.");
  owner.click(owner.box("rule-method-POINT_BUY"));
  EXPECT_EQ(owner.form->pointBuyRow()->shownLines().value(0), "Point buy isn't in your house rules.");
  owner.click(owner.form->findChild<QWidget*>("rule-background-any"));
  EXPECT_EQ(owner.rules.backgroundIncreases(), rules::BackgroundIncreaseRule::any);
  // Leaving the hit point row out hides the control only; the rule still travels in the whole
  // value and keeps its default.
  EXPECT_EQ(owner.rules.hitPoints(), rules::HitPointRule::playerChoice);
}

TEST(TableRulesFormWidget, ReadOnlyShowsValuesWithoutControlsOrResets) {
  KitTestWindow kit;
  const TableRules rules = TableRules().withRolling(rules::RollingRule::inApp);
  TableRulesForm form({.rules = rules, .readOnly = true});
  form.resize(600, form.sizeHint().height());
  form.show();
  EXPECT_EQ(form.pointBuyRow()->valueLabel()->text(), "27 points, 8 to 15");
  EXPECT_TRUE(form.pointBuyRow()->valueLabel()->isVisibleTo(&form));
  EXPECT_FALSE(form.budgetStepper()->isVisibleTo(&form));
  EXPECT_FALSE(form.methodBoxes()[0]->isVisibleTo(&form));
  EXPECT_EQ(form.rollingRow()->valueLabel()->text(), "Roll in the app");
  EXPECT_TRUE(form.rollingRow()->houseRuleChip()->isVisibleTo(&form));
  EXPECT_FALSE(form.rollingRow()->resetButton()->isVisibleTo(&form));
  EXPECT_EQ(form.rollingRow()->accessibleName(), "Rolled scores: Roll in the app, house rule");

  // Without a callback the controls show but take nothing.
  TableRulesForm still({.rules = rules});
  EXPECT_TRUE(still.budgetStepper()->isVisibleTo(&still));
  EXPECT_FALSE(still.budgetStepper()->isEnabled());
  EXPECT_FALSE(still.findChild<BrindleSegmented*>("rule-rolling")->isEnabledControl());
  EXPECT_FALSE(still.rollingRow()->resetButton()->isEnabledPress());
}

TEST(PlayRulesFormWidget, CriticalHitsAreAHouseRuleAndPartyHitPointsNever) {
  KitTestWindow kit;
  TableRules rules;
  PlayRulesForm form({});
  // The options come in a second step because the callback refers to `form` itself. It hands the
  // new rules back with no callback, so the form takes no further change until the later
  // `setOptions` supplies one.
  form.setOptions({.rules = rules, .onChanged = [&](TableRules next) {
                     rules = next;
                     form.setOptions({.rules = next, .onChanged = nullptr});
                   }});
  form.show();
  QTest::mouseClick(form.findChild<QWidget*>("table-rules-party-hp-shown"), Qt::LeftButton);
  EXPECT_EQ(rules.partyHitPoints(), rules::PartyHitPointRule::shown);
  EXPECT_FALSE(form.partyHitPointsRow()->state().houseRule);
  EXPECT_EQ(form.partyHitPointsRow()->shownLines().value(0), "Shown: players see other characters' hit points.");
  form.setOptions({.rules = rules, .onChanged = [&](TableRules next) { rules = next; }});
  QTest::mouseClick(form.findChild<QWidget*>("table-rules-critical-hits-maxFirst"), Qt::LeftButton);
  EXPECT_EQ(rules.criticalHits(), rules::CriticalHitRule::maxFirst);
  // The party rule set earlier survives because a change carries the whole rule set with one rule
  // altered.
  EXPECT_EQ(rules.partyHitPoints(), rules::PartyHitPointRule::shown);
}

}  // namespace
}  // namespace app::characters
