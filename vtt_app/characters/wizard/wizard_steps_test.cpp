/*
 * Tests the texts and the behaviour of the abilities step by driving it as the wizard would. Most
 * widget tests press a control found by its object name; the step hands a changed build to its
 * owner, which stores it, derives the sheet again and rebuilds the step, and the test then reads
 * the build and the widgets. The owner also plays the roll service, answering after a short delay
 * so that the rolling state can be seen. Announcements to assistive technology land in one static
 * list, so a listener has to exist before the change it should hear. Many tests also save a
 * picture of the step at a chosen moment.
 */
#include "vtt_app/characters/wizard/wizard_steps.h"

#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <stdexcept>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/table_rules_form.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_expander.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

using rules::Ability;
using rules::AbilityMethod;
using rules::TableRules;

// Maps six numbers by position through kAbilityOrder, so {15, 14, 13, 12, 10, 8} reads Strength
// 15, Dexterity 14, Constitution 13 and so on to Charisma 8. Every expected score list below uses
// this order.
std::map<Ability, int> stepScores(std::array<int, 6> values) {
  std::map<Ability, int> scores;
  for (std::size_t i = 0; i < values.size(); ++i) scores[kAbilityOrder[i]] = values[i];
  return scores;
}

// Makes up four dice for each value: three that add up to it and a 1 to be dropped. 15 gives 5, 5,
// 5, 1 and 8 gives 2, 2, 4, 1. The dice are built before the values are moved into the record. The
// campaign id decides where the step accepts the rolls; without one they count as made outside a
// campaign.
rules::AbilityRolls stepRolls(std::vector<int> values, std::optional<std::string> campaignId = std::nullopt) {
  std::vector<std::vector<int>> dice;
  for (const int value : values) dice.push_back({value / 3, value / 3, value - 2 * (value / 3), 1});
  return rules::AbilityRolls({.values = std::move(values), .dice = std::move(dice), .campaignId = std::move(campaignId)});
}

// The content each derived sheet can draw on, one entry per case of the suggestion button: the
// Fighter carries the SRD source and gets the SRD's wording, the Brute has a main ability but no
// such source, and the Odd class has no main ability, so nothing is suggested. The Acolyte limits
// its increases to Intelligence, Wisdom and Charisma.
std::vector<rules::ContentEntry> stepEntries() {
  using rules::sheet_test::entryOf;
  return {entryOf("CLASS", "fighter-id", "Fighter", R"({"primaryAbility":{"abilities":["STR"]},"skills":{}})", "SRD_5_2"),
          entryOf("CLASS", "brute-id", "Brute", R"({"primaryAbility":{"abilities":["CON"]},"skills":{}})"),
          entryOf("CLASS", "odd-id", "Odd", R"({"primaryAbility":{"abilities":[]},"skills":{}})"),
          entryOf("BACKGROUND", "acolyte-id", "Acolyte", R"({"abilityScores":["INT","WIS","CHA"],"feat":{"key":""}})")};
}

// The extra text is the inside of a JSON object without its braces, such as
// "backgroundId":"acolyte-id"; left empty it parses as {}. Method and scores are set afterwards
// through copyWith, so they win over anything the extra text says about them.
rules::CharacterBuild stepBuild(AbilityMethod method, std::array<int, 6> scores, const char* extra = "") {
  const rules::CharacterBuild build = rules::CharacterBuild::fromJson(base::Json::parse(std::string("{") + extra + "}"));
  return build.copyWith({.abilityMethod = method, .scores = stepScores(scores)});
}

// Turns the platform's accessibility on and records every name change it is sent, as (object, name).
struct LiveRegionListener {
  // The list is static and outlives each listener, so it is emptied here; otherwise a name heard
  // in an earlier test could satisfy a later one. Qt returns the handler that was installed
  // before, which is kept so the destructor can put it back.
  LiveRegionListener() {
    platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (platform) platform->setActive(true);
    heard().clear();
    // Qt takes a plain function pointer here, so the lambda can capture nothing and has to reach
    // the list through the static heard(). The cast holds only while the objects that report a
    // name change are widgets.
    previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
      if (event->type() == QAccessible::NameChanged && event->object()) {
        heard().push_back(event->object()->objectName() + QLatin1Char('=') +
                          static_cast<QWidget*>(event->object())->accessibleName());
      }
    });
  }
  ~LiveRegionListener() {
    QAccessible::installUpdateHandler(previous);
    if (platform) platform->setActive(false);
  }
  // Entries have the form "object name=accessible name", for example "ability-roll=Rolling…", in
  // the order they arrived.
  static QStringList& heard() {
    static QStringList names;
    return names;
  }

  QPlatformAccessibility* platform = nullptr;
  QAccessible::UpdateHandler previous = nullptr;
};

// The wizard as the step sees it: it keeps the build, derives the sheet again and rebuilds the step; its
// roll answers after a moment with the given values (or fails).
struct StepOwner {
  // Passing campaign rules puts the step in a campaign; leaving them out puts it outside one,
  // where the build's own house rules apply. The width matters because the ability table changes
  // its layout with it.
  explicit StepOwner(rules::CharacterBuild start, std::optional<TableRules> campaignRules = std::nullopt,
                     int width = 760)
      : build(std::move(start)), tableRules(std::move(campaignRules)) {
    // Has to be set before options() runs below, because the id goes into both the content library
    // and the step's options.
    if (tableRules) campaignId = "camp-1";
    auto page = std::make_unique<QWidget>();
    host = page.get();
    // The route takes over the page, and the step is a child of that page, so host and step are
    // plain pointers that nothing here deletes.
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    step = new AbilitiesStep(options(), host);
    step->setGeometry(0, 0, width, 700);
    step->show();
  }

  // Builds everything anew from the current members, so a test can change a member such as
  // rollUnavailable and call refreshStep() to let the step see it.
  AbilitiesStepOptions options() {
    // The campaign's rules replace the build's house rules entirely when both exist; the two are
    // not merged. The sheet's problems are therefore judged by the same rules the step shows.
    const rules::ContentLibrary library(stepEntries(), {.tableRules = tableRules ? tableRules : build.tableRules(),
                                                        .campaignId = campaignId});
    AbilitiesStepOptions o{.build = build,
                           .sheet = rules::deriveSheet(build, library),
                           .onChange = [this](rules::CharacterBuild next) { keep(std::move(next)); },
                           .tableRules = tableRules,
                           .campaignId = campaignId,
                           .roll = [this]() -> QCoro::Task<> {
                             // Counted before the wait, so a second roll started while the first
                             // is still out would show up as 2.
                             ++rollsAsked;
                             co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                             // Thrown after the wait, so the failure reaches the step from the
                             // event loop, while it is already in its rolling state.
                             if (rollFails) throw std::runtime_error("The service refused the roll.");
                             // This stays the last statement: keep() rebuilds the step with new
                             // options, a new roll callback among them, while this coroutine is
                             // still running, and nothing after it reads the captured pointer
                             // again.
                             keep(build.copyWith({.abilityMethod = AbilityMethod::manual,
                                                  .scores = placed(rollAnswer),
                                                  .abilityRolls = rollAnswer}));
                           },
                           .rollUnavailable = rollUnavailable};
    if (tableRules) o.onSeeRules = [this] { ++seeRules; };
    return o;
  }
  // The build is stored first because options() derives the sheet from it; in the other order the
  // step would be rebuilt with the old scores.
  void keep(rules::CharacterBuild next) {
    build = std::move(next);
    ++changes;
    step->rebuild(options());
  }
  // Rebuilds without a new build, for tests that only change what the owner offers, such as
  // whether rolling is possible.
  void refreshStep() { step->rebuild(options()); }
  template <class W = QWidget>
  W* find(const QString& key) const {
    return step->findChild<W*>(key);
  }
  QString text(const QString& key) const {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Visibility is asked relative to the step, so the answer does not depend on whether the window
  // around it is on screen. A widget that does not exist counts as not shown.
  bool shown(const QString& key) const {
    QWidget* widget = find(key);
    return widget && widget->isVisibleTo(step);
  }
  // Gives null when no press has that name, so a misspelt key crashes the test at the call that
  // follows rather than failing a check.
  BrindlePress* press(const QString& key) const { return find<BrindlePress>(key); }

  KitTestWindow kit;
  QWidget* host = nullptr;
  rules::CharacterBuild build;
  std::optional<TableRules> tableRules;
  std::optional<std::string> campaignId;
  std::optional<QString> rollUnavailable;
  // Has the same campaign id as the constructor sets, because the step takes a build's rolls only
  // when they were made for its own campaign.
  rules::AbilityRolls rollAnswer = stepRolls({15, 12, 12, 10, 9, 8}, "camp-1");
  bool rollFails = false;
  AbilitiesStep* step = nullptr;
  int changes = 0;
  int rollsAsked = 0;
  int seeRules = 0;
};

const TableRules kInAppRules = TableRules().withRolling(rules::RollingRule::inApp);

// Saved once the queued shows and layouts of the last rebuild have run, as a user would see it.
void stepShot(QWidget& widget, const QString& name) {
  QTest::qWait(5);
  testing_support::saveSnapshot(widget, name);
}

TEST(AbilityStepText, TableLines) {
  // Default rules give no line at all rather than an empty one.
  EXPECT_EQ(tableLine(TableRules()), std::nullopt);
  const TableRules thirtyTwo = TableRules()
                                   .withPointBuy(rules::PointBuyRules(32, 8, 15))
                                   .withBackgroundIncreases(rules::BackgroundIncreaseRule::any);
  EXPECT_EQ(tableLine(thirtyTwo),
            "House rules at this table: point buy 32 points, 8 to 15 · background increases on any abilities.");
  EXPECT_EQ(tableLine(TableRules().withMethods({AbilityMethod::standardArray, AbilityMethod::manual}).withRolling(
                rules::RollingRule::inApp)),
            "House rules at this table: standard array and rolled or entered only · rolled in the app.");
  // Point buy limits and in-app rolling only count while their method is allowed.
  EXPECT_EQ(tableLine(TableRules()
                          .withMethods({AbilityMethod::pointBuy})
                          .withRolling(rules::RollingRule::inApp)
                          .withPointBuy(rules::PointBuyRules(20, 8, 15))),
            "House rules at this table: point buy only · point buy 20 points, 8 to 15.");
  EXPECT_EQ(tableLine(TableRules().withMethods({AbilityMethod::standardArray}).withPointBuy(rules::PointBuyRules(20, 8, 15))),
            "House rules at this table: standard array only.");
}

TEST(AbilityStepText, IncreaseStatusDiceMinusAndPlacing) {
  const rules::Decision acolyte{.key = "background/abilities", .name = "Ability score increases", .source = "Acolyte",
                                .count = 4, .picks = {"STR", "WIS", "STR"}, .maxPerAbility = 2};
  // Picks are grouped by ability, not listed in order: STR, WIS, STR becomes +2 Strength, +1
  // Wisdom, which is 3 of the 4 to place.
  EXPECT_EQ(increaseStatus(acolyte, false), "Acolyte: place 4, at most 2 on one ability · placed +2 Strength, +1 Wisdom (3 of 4)");
  const rules::Decision sage{.key = "background/abilities", .name = "", .source = "Sage", .count = 3, .maxPerAbility = 2};
  // Three increases with at most two on one ability get the familiar wording instead of "place 3,
  // at most 2". The flag adds "any abilities", and the empty pick list reads "none placed yet".
  EXPECT_EQ(increaseStatus(sage, true), "Sage, any abilities: +2 and +1, or +1 to three · none placed yet (0 of 3)");
  EXPECT_EQ(increaseStatus({.key = "background/abilities", .name = "", .source = "Odd", .count = 2}, false), "Odd: place 2 · none placed yet (0 of 2)");

  EXPECT_EQ(diceShown({3, 6, 1, 5}), "6 5 3 (1)");
  EXPECT_EQ(diceShown({}), "");
  // With a single die, that die is also the lowest, so it stands in brackets alone.
  EXPECT_EQ(diceShown({4}), "(4)");
  EXPECT_EQ(minus(-3), "\u22123");
  EXPECT_EQ(minus(0), "0");
  EXPECT_EQ(minus(12), "12");
  EXPECT_EQ(rollsLineText({15, 12, 8}), "Your rolls: 15, 12, 8");

  // A record of fewer than six values counts the missing ones as 10; values past the sixth are ignored.
  EXPECT_EQ(placed(stepRolls({15, 12, 12})), stepScores({15, 12, 12, 10, 10, 10}));
  EXPECT_EQ(placed(stepRolls({15, 12, 12, 10, 9, 8, 18})), stepScores({15, 12, 12, 10, 9, 8}));
  EXPECT_EQ(placed(std::nullopt), stepScores({10, 10, 10, 10, 10, 10}));
}

TEST(AbilityStepWidget, AStandardArraySwapNotesTheOldScoreUntilTheNextEdit) {
  // Declared before the owner, so it already listens while the step is built and is destroyed only
  // after the owner is gone.
  LiveRegionListener listener;
  StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}, R"("classes":[{"classId":"odd-id"}])"));
  EXPECT_EQ(owner.text("ability-method-hint"),
            "Click a number to give it to an ability. The ability that had it takes the old one.");
  EXPECT_FALSE(owner.shown("ability-suggest"));  // a homebrew class without main abilities
  owner.press("score-dexterity-15")->press();
  // Dexterity asked for the 15 that Strength held, so Strength took Dexterity's old 14. The six
  // numbers stay the same set, as the standard array requires.
  EXPECT_EQ(owner.build.scores(), stepScores({14, 15, 13, 12, 10, 8}));
  EXPECT_EQ(owner.text("ability-swap-note"), "Strength took your 14.");
  EXPECT_TRUE(owner.shown("ability-swap-note"));
  EXPECT_EQ(owner.step->swapCount(), 1);
  // The note is also announced, so a user of a screen reader learns that a second score changed
  // with the one they chose.
  EXPECT_TRUE(listener.heard().contains("ability-swap-note=Strength took your 14."));
  stepShot(*owner.step, "abilities-step-swap-note");

  // Any edit through the change path clears it; the count stays.
  owner.find<BrindleSegmented>("ability-method")->segmentWidgets()[1]->press();
  EXPECT_EQ(owner.build.abilityMethod(), AbilityMethod::pointBuy);
  EXPECT_FALSE(owner.step->swapNote().has_value());
  EXPECT_FALSE(owner.shown("ability-swap-note"));
  EXPECT_EQ(owner.step->swapCount(), 1);
}

TEST(AbilityStepWidget, PointBuyStartsAtEightAndItsHintCountsWhatIsLeft) {
  LiveRegionListener listener;
  StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}));
  owner.press("ability-method-POINT_BUY")->press();
  // Changing to point buy drops the array's scores and starts at the lowest score, 8, which costs
  // nothing; that is why the hint shows all 27 points left.
  EXPECT_EQ(owner.build.scores(), stepScores({8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(owner.text("ability-method-hint"), "27 of 27 points left.");
  EXPECT_TRUE(owner.text("ability-rule-problem").isEmpty());

  // Each 15 costs 9, the 10 costs 2, the 9 costs 1 and the 8 nothing: 30 in all, 3 over the budget
  // of 27. The overspent build is kept as it is, with a negative remainder and a problem text.
  owner.keep(owner.build.copyWith({.scores = stepScores({15, 15, 15, 10, 9, 8})}));
  EXPECT_EQ(owner.text("ability-method-hint"), "\u22123 of 27 points left.");
  EXPECT_EQ(owner.text("ability-rule-problem"), "Point buy spends 30 of 27 points.");
  EXPECT_TRUE(listener.heard().contains("ability-rule-problem=Point buy spends 30 of 27 points."));
  stepShot(*owner.step, "abilities-step-point-buy-wide");

  // House rules that lower the highest under a score already set.
  owner.keep(owner.build.copyWith({.scores = stepScores({16, 8, 8, 8, 8, 8}),
                                   .tableRules = TableRules().withPointBuy(rules::PointBuyRules(27, 8, 18))}));
  // With the highest raised to 18, a 16 still has a price: 11 points, leaving 16 of 27.
  EXPECT_EQ(owner.text("ability-method-hint"), "16 of 27 points left.");
  // Only the rules change here; the 16 stays in the build. It now has no price, so a remainder
  // cannot be worked out: the hint falls back to the allowed range and the cost cell shows a dash.
  owner.keep(owner.build.copyWith({.tableRules = TableRules().withPointBuy(rules::PointBuyRules(27, 8, 15))}));
  EXPECT_EQ(owner.text("ability-method-hint"), "Point buy scores are 8 to 15.");
  EXPECT_EQ(owner.text("point-cost-strength"), "\u2014");
  EXPECT_EQ(owner.text("ability-rule-problem"), "Strength 16 is over its house rules' highest, 15.");
  stepShot(*owner.step, "abilities-step-rules-out-of-range");
}

TEST(AbilityStepWidget, MethodsTheRulesLeaveOutAreDisabledWithTheReason) {
  const TableRules arrayOnly = TableRules().withMethods({AbilityMethod::standardArray});
  {
    // In a campaign the reason speaks of the table, the rules line is shown and the house rules
    // fold is hidden, since the player cannot set rules there. The second block has the same rules
    // as the build's own, and each of these turns round.
    StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}), arrayOnly);
    EXPECT_FALSE(owner.press("ability-method-POINT_BUY")->isEnabledPress());
    EXPECT_EQ(owner.press("ability-method-POINT_BUY")->toolTip(), "Not used at this table");
    EXPECT_EQ(owner.press("ability-method-MANUAL")->toolTip(), "Not used at this table");
    EXPECT_TRUE(owner.press("ability-method-STANDARD_ARRAY")->toolTip().isEmpty());
    EXPECT_EQ(owner.text("ability-table-rules"), "House rules at this table: standard array only.");
    EXPECT_FALSE(owner.shown("house-rules-fold"));
    owner.press("see-table-rules")->press();
    EXPECT_EQ(owner.seeRules, 1);
    stepShot(*owner.step, "abilities-step-table-line-in-campaign");
  }
  {
    // A build that already uses a method its rules leave out keeps it, and the problems say so.
    StepOwner owner(stepBuild(AbilityMethod::pointBuy, {8, 8, 8, 8, 8, 8}).copyWith({.tableRules = arrayOnly}));
    EXPECT_EQ(owner.press("ability-method-MANUAL")->toolTip(), "Not in your house rules");
    EXPECT_EQ(owner.text("ability-rule-problem"), "Point buy isn't in its house rules.");
    EXPECT_FALSE(owner.shown("ability-table-rules"));
    EXPECT_TRUE(owner.shown("house-rules-fold"));
  }
}

TEST(AbilityStepWidget, TheSuggestionFollowsTheFirstClass) {
  StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}, R"("classes":[{"classId":"fighter-id"}])"));
  auto* suggest = owner.find<BrindleButton>("ability-suggest");
  ASSERT_NE(suggest, nullptr);
  EXPECT_EQ(suggest->label(), "Suggest for Fighter");
  EXPECT_EQ(suggest->toolTip(), "The SRD's standard array for a Fighter");
  suggest->press();
  // The suggestion rearranges the same six numbers, here moving 12 to Charisma and 8 to
  // Intelligence. Once the scores match it, the button has nothing left to do and is disabled.
  EXPECT_EQ(owner.build.scores(), stepScores({15, 14, 13, 8, 10, 12}));
  EXPECT_FALSE(suggest->isEnabledPress());
  EXPECT_EQ(suggest->toolTip(), "Already the Fighter's suggestion");

  // A new class alone moves no scores; it only changes what the button offers. Without the SRD
  // source the tooltip names the class's main abilities instead.
  owner.keep(owner.build.copyWith({.classes = std::vector<rules::ClassLevel>{
                                       rules::ClassLevel::fromJson(base::Json::parse(R"({"classId":"brute-id"})"))}}));
  EXPECT_EQ(suggest->toolTip(), "The highest numbers in the Brute's main abilities");
  // Choosing the array again places the suggestion at once.
  owner.press("ability-method-MANUAL")->press();
  owner.press("ability-method-STANDARD_ARRAY")->press();
  // Constitution is the Brute's only main ability, so it gets the highest number of the array.
  EXPECT_EQ(owner.build.scores().at(Ability::constitution), 15);
}

TEST(AbilityStepWidget, RollingInTheAppOffersTheOneRollAndThenShowsTheRolls) {
  LiveRegionListener listener;
  StepOwner owner(stepBuild(AbilityMethod::manual, {10, 10, 10, 10, 10, 10}), kInAppRules);
  EXPECT_EQ(owner.text("ability-method-hint"), "4d6, drop the lowest, six times. You roll once.");
  // The build holds 10s, but with in-app rolling and no rolls yet they are only placeholders, so
  // the table shows dashes and the problem asks for the roll.
  EXPECT_EQ(owner.text("score-strength"), "\u2014");
  EXPECT_EQ(owner.text("ability-rule-problem"), "Roll your scores at this table.");
  auto* roll = owner.find<BrindleButton>("ability-roll");
  ASSERT_NE(roll, nullptr);
  EXPECT_TRUE(roll->isVisibleTo(owner.step));
  EXPECT_FALSE(owner.shown("ability-rolls"));

  roll->press();
  // Already true when press() returns: the coroutine runs up to its first wait within the call, so
  // the button is disabled before another click can arrive.
  EXPECT_TRUE(owner.step->isRolling());
  EXPECT_EQ(roll->label(), "Rolling…");
  EXPECT_FALSE(roll->isEnabledPress());
  EXPECT_TRUE(listener.heard().contains("ability-roll=Rolling…"));
  platform::detach(owner.step->roll(), "second roll", {});  // a second roll while one is out does nothing
  // The wait runs the event loop, which the delayed answer needs in order to arrive.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !owner.step->isRolling(); }, 2000));
  EXPECT_EQ(owner.rollsAsked, 1);

  // The wizard stored the rolls: they are placed in roll order and offered as cells.
  EXPECT_EQ(owner.build.scores(), stepScores({15, 12, 12, 10, 9, 8}));
  // The button goes away once the build has rolls for this campaign, because the table's rule
  // allows one roll.
  EXPECT_FALSE(owner.shown("ability-roll"));
  EXPECT_TRUE(owner.shown("ability-rolls"));
  EXPECT_EQ(owner.find("ability-rolls")->accessibleName(), "Your rolls: 15, 12, 12, 10, 9, 8");
  EXPECT_EQ(owner.text("ability-method-hint"),
            "Click a number to give it to an ability. The ability that had it takes the old one.");
  EXPECT_TRUE(owner.text("ability-rule-problem").isEmpty());
  QStringList tips;
  for (QLabel* label : owner.find("ability-rolls")->findChildren<QLabel*>()) {
    if (!label->toolTip().isEmpty()) tips << label->toolTip();
  }
  // The first value, 15, was made from the dice 5, 5, 5 and 1, and the tooltip puts the dropped 1
  // in brackets.
  EXPECT_EQ(tips.value(0), "5 5 5 (1)");
  // Two of the rolled values are 12, so the second one has a cell of its own, told apart by the
  // ending -2 in its key.
  ASSERT_NE(owner.press("score-constitution-12-2"), nullptr);
  stepShot(*owner.step, "abilities-step-rolls-line");

  // Switching away and back places the rolls again; a swap among the rolled values works as for the array.
  owner.press("ability-method-STANDARD_ARRAY")->press();
  owner.press("ability-method-MANUAL")->press();
  EXPECT_EQ(owner.build.scores(), stepScores({15, 12, 12, 10, 9, 8}));
  owner.press("score-charisma-15")->press();
  // Strength held the 15, so it takes Charisma's 8; the other four scores stay.
  EXPECT_EQ(owner.build.scores(), stepScores({8, 12, 12, 10, 9, 15}));
}

TEST(AbilityStepWidget, ARollThatCannotStartOrFailsLeavesTheStepUsable) {
  StepOwner owner(stepBuild(AbilityMethod::manual, {10, 10, 10, 10, 10, 10}), kInAppRules);
  owner.rollUnavailable = QStringLiteral("Choose a class first.");
  owner.refreshStep();
  // The reason is added to the usual hint as well as the tooltip, so it can be read without
  // pointing at the disabled button.
  EXPECT_EQ(owner.text("ability-method-hint"), "4d6, drop the lowest, six times. You roll once. Choose a class first.");
  auto* roll = owner.find<BrindleButton>("ability-roll");
  EXPECT_FALSE(roll->isEnabledPress());
  EXPECT_EQ(roll->toolTip(), "Choose a class first.");

  owner.rollUnavailable.reset();
  owner.rollFails = true;
  owner.refreshStep();
  bool failed = false;
  // The roll is started directly, not through the button, so that the test's own error handler
  // receives the exception. The step leaves its rolling state before rethrowing, so isRolling() is
  // already false when the handler runs.
  platform::detach(owner.step->roll(), "failing roll", [&failed](std::string_view, std::exception_ptr) { failed = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, 2000));
  EXPECT_FALSE(owner.step->isRolling());
  EXPECT_EQ(roll->label(), "Roll scores");
  EXPECT_TRUE(roll->isEnabledPress());
}

TEST(AbilityStepWidget, TypedRollsKeepTheScoresAndUseSteppers) {
  StepOwner owner(stepBuild(AbilityMethod::pointBuy, {13, 12, 8, 8, 8, 8}));
  owner.press("ability-method-MANUAL")->press();
  // Without in-app rolling there are no stored values to place, so changing to this method keeps
  // the scores as a starting point for typing.
  EXPECT_EQ(owner.build.scores(), stepScores({13, 12, 8, 8, 8, 8}));
  EXPECT_EQ(owner.text("ability-method-hint"), "Type in the scores you rolled.");
  auto* stepper = owner.find<NumberStepper>("score-strength");
  ASSERT_NE(stepper, nullptr);
  EXPECT_EQ(stepper->shownValue(), "13");
  stepShot(*owner.step, "abilities-step-typed-wide");
  owner.step->setGeometry(0, 0, 560, 900);
  QTest::qWait(1);
  stepShot(*owner.step, "abilities-step-typed-narrow");
}

TEST(AbilityStepWidget, TheBackgroundsIncreasesShowTheirStatus) {
  StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}, R"("backgroundId":"acolyte-id")"));
  EXPECT_EQ(owner.text("ability-increase-status"), "Acolyte: +2 and +1, or +1 to three · none placed yet (0 of 3)");
  owner.press("increase-wisdom-2")->press();
  owner.press("increase-charisma-1")->press();
  EXPECT_EQ(owner.text("ability-increase-status"), "Acolyte: +2 and +1, or +1 to three · placed +2 Wisdom, +1 Charisma (3 of 3)");
  // All three increases are placed, 2 on Wisdom and 1 on Charisma, so a further one is refused
  // even on an ability the background allows.
  EXPECT_FALSE(owner.press("increase-intelligence-1")->isEnabledPress());
  stepShot(*owner.step, "abilities-step-increases");
}

TEST(AbilityStepWidget, TheHouseRulesFoldCountsAndStoresOnlyRulesThatDiffer) {
  StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}));
  auto* fold = owner.find<BrindleExpander>("house-rules-fold");
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(fold->heading()->semantics()->label, "House rules");
  fold->toggle();
  TableRulesForm* form = owner.step->houseRulesForm();
  EXPECT_TRUE(form->options().houseRulesWording);
  EXPECT_TRUE(form->options().dense);
  EXPECT_FALSE(form->hitPointsRow()->isVisibleTo(form));

  form->budgetStepper()->raiseButton()->press();
  ASSERT_TRUE(owner.build.tableRules().has_value());
  // One press raises the budget from 27 to 28 and leaves the range at 8 to 15. The heading counts
  // this as one rule, since only one differs from the defaults.
  EXPECT_EQ(owner.build.tableRules()->pointBuy(), rules::PointBuyRules(28, 8, 15));
  EXPECT_EQ(fold->heading()->semantics()->label, "1 house rule");
  QTest::qWait(250);
  stepShot(*owner.step, "abilities-step-house-rules-open");

  form->budgetStepper()->lowerButton()->press();
  // Back at 27 the form equals the default rules, and the build then holds no house rules at all
  // rather than a copy of the defaults.
  EXPECT_FALSE(owner.build.tableRules().has_value());
  EXPECT_EQ(fold->heading()->semantics()->label, "House rules");
}

TEST(AbilityStepWidget, EachMethodWideAndNarrow) {
  for (const AbilityMethod method : {AbilityMethod::standardArray, AbilityMethod::pointBuy, AbilityMethod::manual}) {
    for (const int width : {760, 560}) {
      // Each round starts from the standard array, and the other methods are reached by pressing
      // their segment, so the pictures show the state a user gets after changing over.
      StepOwner owner(stepBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8},
                                R"("classes":[{"classId":"fighter-id"}],"backgroundId":"acolyte-id")"),
                      std::nullopt, width);
      // The method's stored text doubles as the ending of the segment's key and, in lower case, as
      // part of the picture's name. No length is passed to fromUtf8, so the text must end in a
      // null character.
      const QString stored = QString::fromUtf8(rules::jsonText(method).data());
      if (method != AbilityMethod::standardArray) owner.press("ability-method-" + stored)->press();
      EXPECT_EQ(owner.build.abilityMethod(), method);
      QTest::qWait(1);
      // The table turns narrow below 640, so the two widths, 760 and 560, fall on either side of
      // the limit.
      EXPECT_EQ(owner.step->table()->isNarrow(), width < 640) << stored.toStdString();
      stepShot(*owner.step, QStringLiteral("abilities-step-%1-%2")
                                                     .arg(stored.toLower(), width < 640 ? QStringLiteral("narrow") : QStringLiteral("wide")));
    }
  }
}

}  // namespace
}  // namespace app::characters
