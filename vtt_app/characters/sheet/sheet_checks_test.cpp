/*
 * Tests of the character sheet, from plain helper functions up to whole sheets talking to a local
 * service. The first group passes values straight to the functions that build expressions, titles
 * and amounts and compares what they return. The next builds the vitals, panel and dialog widgets
 * from hand-made fields, presses their buttons and reads labels back by object name. The fixture's
 * tests load a roster character, press the sheet's chips and compare the expressions that reached
 * the service. Loading, dialogs and rolls finish only while the event loop runs, so these tests
 * wait with waitUntil or await before they assert.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_checks.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_protocol/dice_notation.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Resolves condition keys against the sample content, which is parsed anew on each call. No level
// is given, so this suits conditions that need none.
rules::ConditionEffects sampleConditions(std::vector<std::string> keys) {
  std::vector<rules::ContentEntry> entries;
  for (const base::Json& entry : testing_support::sampleContent()) entries.push_back(rules::ContentEntry::fromJson(entry));
  std::vector<rules::CreatureCondition> conditions;
  for (std::string& key : keys) conditions.push_back({.key = std::move(key), .level = std::nullopt});
  return rules::ConditionEffects::of(conditions, entries);
}

// A condition roll that carries nothing but its reasons for advantage and disadvantage: no penalty
// and no bonuses. Tests that need a penalty or a bonus call the constructor themselves.
rules::ConditionRoll edgeRoll(std::vector<std::string> advantages, std::vector<std::string> disadvantages) {
  return rules::ConditionRoll(std::move(advantages), std::move(disadvantages), 0, {}, {}, {});
}

TEST(SheetD20Rolls, KeysConditionsAndBonusesMakeTheExpression) {
  using enum rules::RollMode;
  // A held key replaces the mode that was set instead of combining with it: disadvantage with both
  // keys held becomes plain advantage, not normal. With no key the set mode passes through.
  EXPECT_EQ(rollModeNow(normal, Qt::ShiftModifier), advantage);
  EXPECT_EQ(rollModeNow(normal, Qt::AltModifier), disadvantage);
  EXPECT_EQ(rollModeNow(disadvantage, Qt::ShiftModifier | Qt::AltModifier), advantage) << "Shift wins";
  EXPECT_EQ(rollModeNow(disadvantage, {}), disadvantage);
  // Shift held against a condition's disadvantage: a normal roll.
  EXPECT_EQ(conditionedMode(advantage, edgeRoll({}, {"Poisoned"}), false), normal);
  // Conditions do combine with the mode: one source of advantage lifts normal to advantage, while
  // an opposing pair, as above, cancels out. The last argument counts as one more source of
  // disadvantage.
  EXPECT_EQ(conditionedMode(normal, edgeRoll({"Heroic Stance"}, {}), false), advantage);
  EXPECT_EQ(conditionedMode(normal, edgeRoll({}, {}), true), disadvantage) << "the armor's Stealth";

  // A modifier of 0 is left out of the expression, and a negative one brings its own sign, so -1
  // gives "2d20kl1-1" and not "+-1". Advantage and disadvantage roll two dice and keep the highest
  // or the lowest.
  EXPECT_EQ(d20Roll(5, edgeRoll({}, {}), normal), "1d20+5");
  EXPECT_EQ(d20Roll(0, edgeRoll({}, {}), advantage), "2d20kh1");
  EXPECT_EQ(d20Roll(-1, edgeRoll({}, {}), disadvantage), "2d20kl1-1");
  // Bonuses follow the modifier in list order. An amount without a sign is joined by a plus and a
  // signed one keeps its own: 1d20, +3, +1d4, -2.
  const rules::ConditionRoll blessed({}, {}, 0, {}, {}, {{.amount = "1d4", .from = "Bless"}, {.amount = "-2", .from = "Bane"}});
  EXPECT_EQ(d20Roll(3, blessed, normal), "1d20+3+1d4-2");
  // "1d" has no number of sides, so the finished expression is not valid dice notation and the
  // function throws instead of returning it.
  const rules::ConditionRoll broken({}, {}, 0, {}, {}, {{.amount = "1d", .from = "Odd"}});
  EXPECT_THROW(d20Roll(3, broken, normal), protocol::DiceNotationException);

  // The extra text is trimmed first, so a field of blanks adds nothing. After that the same sign
  // rule holds as for bonuses.
  EXPECT_EQ(withExtra("1d8", "  "), "1d8");
  EXPECT_EQ(withExtra("1d8", " 1d6 "), "1d8+1d6");
  EXPECT_EQ(withExtra("1d8", "-1"), "1d8-1");
  EXPECT_EQ(titleWithPenalty("Stealth", edgeRoll({}, {})), "Stealth");
  // A penalty of 2 with one named source adds a parenthesis to the title. Without a penalty, as in
  // the line before, the title comes back unchanged.
  const rules::ConditionRoll tired({}, {}, 2, {"Exhaustion 1"}, {}, {});
  EXPECT_THAT(titleWithPenalty("Stealth", tired), testing::StartsWith("Stealth ("));
  // 120 letters plus the suffix are cut to 100 characters, the last of them the ellipsis, so 99
  // letters remain. The length is taken from a QString because the ellipsis fills three bytes in
  // UTF-8 and the std::string would report 102.
  const std::string cut = titleWithPenalty(std::string(120, 'a'), tired);
  EXPECT_EQ(QString::fromStdString(cut).size(), 100);
  EXPECT_TRUE(QString::fromStdString(cut).endsWith(QStringLiteral("…")));
}

TEST(SheetD20Rolls, TheBreakdownListsTermsWithTheirSigns) {
  const auto result = [](const char* json) { return protocol::RollResult::fromJson(base::Json::parse(json)); };
  // With a single term the total already tells everything, so the breakdown is empty.
  const char* one = R"({"terms":[{"kind":"constant","negative":false,"value":4}],"total":4})";
  EXPECT_EQ(breakdown(result(one)), "");
  // A dice term appears as its value, here 14, and not as its notation or its single dice. The
  // total of 17 is not repeated.
  const char* two = R"({"terms":[{"kind":"dice","negative":false,"count":1,"sides":20,"keep":null,
      "dice":[{"value":14,"dropped":false}],"value":14,"critical":false,"fumble":false},
      {"kind":"constant","negative":false,"value":3}],"total":17})";
  EXPECT_EQ(breakdown(result(two)), " (14 + 3)");
  // The value of a subtracted term is stored positive and the sign comes from the negative flag: 2
  // with the flag set prints "- 2".
  const char* minus = R"({"terms":[{"kind":"constant","negative":false,"value":12},
      {"kind":"constant","negative":true,"value":2}],"total":10})";
  EXPECT_EQ(breakdown(result(minus)), " (12 - 2)");
}

TEST(SheetVitalsParts, AmountsStatusesAndHitDice) {
  // No amount (empty or not all digits) is told apart from a number. Leading zeros are dropped,
  // and whatever lies above 999 is capped, not refused.
  EXPECT_EQ(hpPanelAmount(""), std::nullopt);
  EXPECT_EQ(hpPanelAmount("12a"), std::nullopt);
  EXPECT_EQ(hpPanelAmount("007"), 7);
  EXPECT_EQ(hpPanelAmount("1500"), 999);
  EXPECT_EQ(hpPanelAmount(QString(20, QLatin1Char('9'))), 999) << "too long to read as a number, still 999";
  using tabletop::HpStatus;
  // The values are maximum, current and temporary hit points. Exactly half counts as bloodied (10
  // of 20) and one more is only wounded; a maximum of 0 has no status at all, whatever the current
  // value.
  EXPECT_EQ(hpBarStatus({20, 10, 0}), HpStatus::bloodied);
  EXPECT_EQ(hpBarStatus({20, 11, 0}), HpStatus::wounded);
  EXPECT_EQ(hpBarStatus({20, 20, 0}), HpStatus::unhurt);
  EXPECT_EQ(hpBarStatus({20, 0, 0}), HpStatus::down);
  EXPECT_EQ(hpBarStatus({0, 5, 0}), std::nullopt);
  // Each pair is the die's size and then how many there are, so {10, 1} reads 1d10.
  EXPECT_EQ(hitDiceText({{10, 1}, {8, 2}}), "1d10 + 2d8");
  EXPECT_EQ(HpStatusWord(HpStatus::bloodied).word(), "Bloodied");
  EXPECT_EQ(HpStatusWord(HpStatus::unhurt).word(), "Unhurt");
  // A missing status still gets a word, the same as for an unhurt creature.
  EXPECT_EQ(HpStatusWord(std::nullopt).word(), "Unhurt");
}

TEST(SheetVitalsParts, TheHitPointPanelCapsTheAmountAndEnterIsDamage) {
  std::vector<std::pair<HpChange, int>> reported;
  // The second argument decides whether the panel has a button for temporary hit points; the panel
  // at the end of the test passes false and has none.
  HpPanel panel([&reported](HpChange change, int amount) { reported.emplace_back(change, amount); }, true);
  panel.findChild<BrindleButton*>(QStringLiteral("hp-damage"))->press();
  EXPECT_TRUE(reported.empty()) << "an empty field reports nothing";
  // The field drops the minus as it is typed, so the four keys leave 150. That is within the cap,
  // so there is no refusal yet.
  QTest::keyClicks(panel.field(), QStringLiteral("15-0"));
  EXPECT_EQ(panel.field()->text(), "150") << "digits only";
  EXPECT_EQ(panel.refusal(), "");
  // One more 0 would make 1500, so the field itself is rewritten to 999 and the refusal explains
  // the change.
  QTest::keyClicks(panel.field(), QStringLiteral("0"));
  EXPECT_EQ(panel.field()->text(), "999") << "what it shows is what it applies";
  EXPECT_EQ(panel.refusal(), "At most 999 at a time.");
  // Applying reports the 999, clears the refusal and makes room for the next amount: the 4 typed
  // below arrives as 4, not behind the old digits.
  panel.findChild<BrindleButton*>(QStringLiteral("hp-heal"))->press();
  EXPECT_EQ(panel.refusal(), "");
  QTest::keyClicks(panel.field(), QStringLiteral("4"));
  QTest::keyClick(panel.field(), Qt::Key_Return);
  panel.field()->setText(QStringLiteral("3"));
  panel.findChild<BrindleButton*>(QStringLiteral("hp-temp-hp"))->press();
  EXPECT_THAT(reported, testing::ElementsAre(std::pair(HpChange::heal, 999), std::pair(HpChange::damage, 4),
                                             std::pair(HpChange::temp, 3)));
  EXPECT_TRUE(panel.field()->text().isEmpty());
  HpPanel noTemp({}, false);
  EXPECT_EQ(noTemp.findChild<BrindleButton*>(QStringLiteral("hp-temp-hp")), nullptr);
}

TEST(SheetVitalsParts, TheShortRestDialogPicksAtMostTheDiceLeft) {
  // A die size with none left still gets its row, but its button for more is disabled from the
  // start.
  ShortRestDialog dialog({{10, 0}, {8, 2}});
  auto* more = dialog.findChild<BrindleIconButton*>(QStringLiteral("more-d8"));
  auto* fewer = dialog.findChild<BrindleIconButton*>(QStringLiteral("fewer-d8"));
  EXPECT_FALSE(fewer->isEnabled());
  EXPECT_FALSE(dialog.findChild<BrindleIconButton*>(QStringLiteral("more-d10"))->isEnabled()) << "none left";
  more->press();
  EXPECT_TRUE(more->isEnabled());
  more->press();
  EXPECT_FALSE(more->isEnabled()) << "two of 2d8";
  // Calls the dialog directly, past the disabled button: the count still stays at 2, so the limit
  // is kept by the dialog and not only by the button's state.
  dialog.more(8);
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("spend-d8"))->text(), "2");
  fewer->press();
  // Only sizes with a count above zero are in the result, so the d10 is absent and not listed as
  // 0.
  EXPECT_EQ(dialog.chosen(), (rules::HitDiceCounts{{8, 1}}));

  KitTestWindow kit;
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  // Opens the dialog, presses the named button and returns the dialog's answer. In `got` the outer
  // optional says whether the coroutine has finished; the inner one is the answer, where nullopt
  // means cancelled.
  const auto answer = [&](const QString& button) {
    std::optional<std::optional<rules::HitDiceCounts>> got;
    rules::HitDiceCounts left;
    left[8] = 2;
    // The captures live in the lambda object, not in the coroutine's frame. `asking` must
    // therefore stay a named local that outlives `running`; calling a temporary lambda here would
    // leave the captures dangling after the co_await.
    auto asking = [&got, home, left]() -> QCoro::Task<> {
      std::optional<rules::HitDiceCounts> answered = co_await ShortRestDialog::ask(home, left);
      got.emplace(std::move(answered));
    };
    QCoro::Task<> running = asking();
    BrindleButton* pressed = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (pressed = kit.window().findChild<BrindleButton*>(button)) != nullptr; }));
    QTest::qWait(300);  // the dialog settles in
    if (button == QStringLiteral("rest")) testing_support::saveSnapshot(kit.window(), "sheet-short-rest");
    if (pressed) pressed->press();
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    // The next call looks its button up by name in the same window, so a dialog still waiting to
    // be deleted could be found and pressed instead of the new one.
    EXPECT_TRUE(waitUntil([&] { return !kit.window().findChild<ShortRestDialog*>(); })) << "gone before the next";
    // Flattens the two optionals. A dialog that never answered would read as cancelled here, but
    // the waits above have already recorded that failure.
    return got.value_or(std::nullopt);
  };
  // Resting without spending dice is an empty map, which callers must tell apart from the nullopt
  // of a cancelled dialog.
  EXPECT_EQ(answer(QStringLiteral("rest")), rules::HitDiceCounts{}) << "rest without a press";
  EXPECT_EQ(answer(QStringLiteral("rest-cancel")), std::nullopt);
}

TEST(SheetSensesBlock, OtherSpeedsGoThroughTheConditionsAndTheVitalsStrikeTheWalkingSpeed) {
  rules::CharacterSheet::Fields fields;
  fields.speeds = {{rules::Movement::walk, 30}, {rules::Movement::fly, 60}};
  const rules::CharacterSheet sheet(fields);
  EXPECT_TRUE(SheetSenses::hasAny(sheet)) << "a second speed";
  const rules::ConditionEffects grappled = sampleConditions({"grappled"});
  // Only flying gives a line. Walking speed belongs to the vitals and is skipped, and with
  // `editable` false and no resistances there is no "Resistant to" line.
  const std::vector<SheetSenseLine> lines = SheetSenses::linesOf(sheet, grappled, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].label, "Fly speed");
  // The speed after the conditions comes first, then the sheet's own speed in parentheses, then
  // the cause. Without effects, as checked next, only "60 ft." remains.
  EXPECT_EQ(lines[0].value, "0 ft. (60): Grappled");
  EXPECT_EQ(SheetSenses::linesOf(sheet, rules::ConditionEffects::none(), false)[0].value, "60 ft.");
  // An editor gets the "Resistant to" line even when it is empty, so that there is something to
  // edit. It comes last here because the sheet has no situational notes.
  const std::vector<SheetSenseLine> editable = SheetSenses::linesOf(sheet, rules::ConditionEffects::none(), true);
  EXPECT_EQ(editable.back().label, "Resistant to");
  EXPECT_EQ(editable.back().value, "None");
  rules::CharacterSheet::Fields walking;
  walking.speeds = {{rules::Movement::walk, 30}};
  EXPECT_FALSE(SheetSenses::hasAny(rules::CharacterSheet(walking)));

  SheetVitals vitals;
  // The vitals do not apply conditions themselves: the caller passes the speed already worked out.
  // From 30 under Grappled they show 0 and keep the 30 struck through beside it.
  vitals.update({.sheet = &sheet, .hitPoints = {20, 10, 0}, .speed = grappled.speed(30)});
  EXPECT_EQ(vitals.findChild<QLabel*>(QStringLiteral("speed-value"))->text(), "0 ft");
  QLabel* before = vitals.findChild<QLabel*>(QStringLiteral("speed-before"));
  EXPECT_FALSE(before->isHidden());
  EXPECT_EQ(before->text(), "30");
  EXPECT_TRUE(before->font().strikeOut());
  EXPECT_EQ(vitals.findChild<QWidget*>(QStringLiteral("vital-speed"))->toolTip(), "Speed: Grappled");
  // A viewer: no rests, no popover, a plain initiative.
  EXPECT_TRUE(vitals.findChild<QWidget*>(QStringLiteral("sheet-rests"))->isHidden());
  // No callbacks were passed in the update, and that alone makes this a viewer's sheet.
  EXPECT_EQ(vitals.hitPointPopover(), nullptr);
  EXPECT_FALSE(vitals.findChild<RollChip*>(QStringLiteral("initiative"))->isPressable());
  EXPECT_EQ(vitals.findChild<QLabel*>(QStringLiteral("hit-points"))->text(), "10 / 20");
  EXPECT_TRUE(vitals.findChild<QLabel*>(QStringLiteral("temp-hp"))->isHidden());
  // Withheld: the word and "Hit dice —".
  vitals.update({.sheet = &sheet, .hitPoints = {20, 10, 0},
                 .withheld = std::pair(QStringLiteral("Only Pat and the GM see Wren's hit points."), tabletop::HpStatus::bloodied)});
  // The pair holds the tooltip and the status. The status word takes the place of the numbers,
  // although the same update still carries the hit points.
  QWidget* hidden = vitals.findChild<QWidget*>(QStringLiteral("sheet-hp-withheld"));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->toolTip(), "Only Pat and the GM see Wren's hit points.");
  EXPECT_EQ(hidden->findChild<QLabel*>(QStringLiteral("hit-dice"))->text(), "Hit dice —");
  EXPECT_EQ(hidden->findChild<HpStatusWord*>(QStringLiteral("hit-points"))->word(), "Bloodied");
  vitals.resize(900, 90);
  testing_support::saveSnapshot(vitals, "sheet-vitals-withheld");
}

TEST(SheetVitalsParts, AnEditorOpensTheHitPointPopoverAndAChangeClosesItFirst) {
  rules::CharacterSheet::Fields fields;
  fields.speeds = {{rules::Movement::walk, 30}};
  fields.maxHp = 20;
  const rules::CharacterSheet sheet(fields);
  KitTestWindow kit({1100, 600});
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  auto* vitals = new SheetVitals(home);
  std::vector<std::pair<HpChange, int>> reported;
  bool openWhenTold = true;
  int rests = 0;
  // Callbacks are what make this an editor's sheet: the rests, the popover and the initiative each
  // work through theirs. `initiativeAwaited` adds the highlight and the encounter wording of the
  // tooltip checked below.
  vitals->update({.sheet = &sheet, .hitPoints = {20, 14, 3}, .hitDiceLeft = {{8, 1}},
                  .onInitiative = [] {}, .initiativeAwaited = true, .speed = {},
                  .onHitPoints =
                      [&](HpChange change, int amount) {
                        reported.emplace_back(change, amount);
                        // Samples the popover at the moment of the report. isOpen stays true until
                        // the fade has ended, so the closing itself has to be waited for further
                        // down.
                        openWhenTold = vitals->hitPointPopover()->isOpen();
                      },
                  .onShortRest = [&rests] { ++rests; }, .onLongRest = [] {}});
  vitals->setGeometry(0, 0, 1100, 110);
  vitals->show();
  EXPECT_EQ(vitals->findChild<QLabel*>(QStringLiteral("temp-hp"))->text(), "+3 temp");
  EXPECT_EQ(vitals->findChild<RollChip*>(QStringLiteral("initiative"))->tooltip(), "Roll initiative for the encounter");
  EXPECT_TRUE(vitals->findChild<RollChip*>(QStringLiteral("initiative"))->isHighlighted());
  vitals->findChild<BrindleButton*>(QStringLiteral("hp-short-rest"))->press();
  EXPECT_EQ(rests, 1);
  QWidget* edit = vitals->findChild<QWidget*>(QStringLiteral("hp-edit"));
  ASSERT_NE(edit, nullptr);
  QTest::mouseClick(edit, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return vitals->hitPointPopover()->isOpen(); }));
  // Lets the opening animation finish so that the snapshot shows the popover at rest.
  QTest::qWait(250);
  testing_support::saveSnapshot(kit.window(), "sheet-hp-popover");
  auto* panel = qobject_cast<HpPanel*>(vitals->hitPointPopover()->content());
  ASSERT_NE(panel, nullptr);
  panel->field()->setText(QStringLiteral("5"));
  // Takes the amount from the field, so the text must be set first. The report then holds exactly
  // one change, a heal of 5.
  panel->apply(HpChange::heal);
  EXPECT_THAT(reported, testing::ElementsAre(std::pair(HpChange::heal, 5)));
  EXPECT_TRUE(openWhenTold) << "still fading out when told";
  EXPECT_TRUE(waitUntil([&] { return !vitals->hitPointPopover()->isOpen(); })) << "a change closes the popover";
  vitals->update({.sheet = &sheet, .hitPoints = {20, 14, 3}, .folded = true});
  testing_support::saveSnapshot(*vitals, "sheet-vitals-folded-viewer");
}

// Tests against a local service with signed-in users. The helpers load characters and sheets and
// read back the expressions that were posted; tests replace the source of held keys to imitate
// Shift and Alt.
class SheetRollsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The source of held keys is set through a free function and would outlast the test, so it is
  // reset here even when a test stops at a failed ASSERT. Otherwise the next test would roll with
  // this one's keys.
  ~SheetRollsOnLocalService() override { setHeldModifiersSource({}); }
  // Asks the repository again on each call, so a later call sees changes stored in the meantime.
  // The index is the position in the user's roster list.
  Character rosterCharacter(const QString& user, std::size_t index) {
    return await(signedIn(user).read(characterRepositoryProvider)->list(std::nullopt)).at(index);
  }
  // The sheet shows a placeholder until its character has loaded, and sheet() is read by the tests
  // only after that. The caller owns the result, which has no parent yet.
  std::unique_ptr<CharacterSheetSpread> settledSheet(const QString& user, CharacterSheetConfig config) {
    auto sheet = std::make_unique<CharacterSheetSpread>(signedIn(user), std::move(config));
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }
  // The sheet of the user's roster character shown on a page of `kit`, which owns it.
  CharacterSheetSpread* shownSheet(KitTestWindow& kit, QWidget* home, const Character& character) {
    // The route takes ownership of `home` here, so callers may pass a bare new widget and must not
    // delete it.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    CharacterSheetSpread* sheet =
        settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = character.id()}).release();
    // The pointer was released above and belongs to nobody until this line makes `home` its owner.
    sheet->setParent(home);
    sheet->setGeometry(0, 0, 1400, 900);
    sheet->show();
    return sheet;
  }
  // All expressions posted so far in the test, in order. The list only grows, so a test waits for
  // the next size and then reads the newest index.
  std::vector<std::string> rolled() {
    std::vector<std::string> expressions;
    for (const auto& request : local.service().requests("POST", "/api/rolls"))
      expressions.push_back(request.json()["expression"].get<std::string>());
    return expressions;
  }
};

TEST_F(SheetRollsOnLocalService, TheLeftPageShowsTheSheetAndRollsPrivatelyForARosterCharacter) {
  const Character brannoc = rosterCharacter("Gail", 0);
  KitTestWindow kit({1400, 900});
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  auto owned = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  CharacterSheetSpread* sheet = owned.release();
  sheet->setParent(home);
  sheet->setGeometry(0, 0, 1400, 900);
  sheet->show();

  RollChip* strength = sheet->findChild<RollChip*>(QStringLiteral("check-STR"));
  ASSERT_NE(strength, nullptr);
  // The modifier of the score of 17 checked below: (17 - 10) / 2, rounded down, is 3.
  EXPECT_EQ(strength->label(), "+3");
  EXPECT_EQ(strength->tooltip(), "Roll a Strength check");
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("score-STR"))->text(), "17");
  EXPECT_EQ(sheet->findChild<RollChip*>(QStringLiteral("save-CON"))->tooltip(), "Roll a Constitution saving throw");
  ASSERT_NE(sheet->findChild<RollChip*>(QStringLiteral("skill-sleightOfHand")), nullptr);
  // Chain mail: Stealth at disadvantage, and only Stealth says so.
  EXPECT_EQ(sheet->findChild<RollChip*>(QStringLiteral("skill-stealth"))->tooltip(),
            "Roll Stealth (with Disadvantage, for the armor)");
  EXPECT_EQ(sheet->findChild<RollChip*>(QStringLiteral("skill-acrobatics"))->tooltip(), "Roll Acrobatics");
  const QWidget* acrobatics = sheet->findChild<QWidget*>(QStringLiteral("skill-row-acrobatics"));
  EXPECT_EQ(acrobatics->findChild<BrindleProficiencyDot*>()->proficiency(), rules::Proficiency::none);
  const QWidget* athletics = sheet->findChild<QWidget*>(QStringLiteral("skill-row-athletics"));
  EXPECT_EQ(athletics->findChild<BrindleProficiencyDot*>()->proficiency(), rules::Proficiency::proficient);

  // The stance gives advantage on Strength checks; Alt held cancels it to a plain roll.
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
  // The chip's press() only returns the control inside it; the second press() is the click.
  sheet->findChild<RollChip*>(QStringLiteral("skill-athletics"))->press()->press();
  ASSERT_TRUE(waitUntil([&] { return rolled().size() == 1; }));
  EXPECT_EQ(rolled()[0], "1d20+6");
  // The roll bar's advantage lasts one roll.
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
  // The mode is kept per character: the provider is keyed by the character's id, the same one the
  // sheet shows.
  auto& settings = signedIn("Gail").read(rollSettingsProvider(brannoc.id()).notifier());
  settings.setMode(rules::RollMode::advantage);
  sheet->findChild<RollChip*>(QStringLiteral("skill-perception"))->press()->press();
  ASSERT_TRUE(waitUntil([&] { return rolled().size() == 2; }));
  EXPECT_EQ(rolled()[1], "2d20kh1+4");
  EXPECT_EQ(signedIn("Gail").read(rollSettingsProvider(brannoc.id())).mode(), rules::RollMode::normal);
  // The service records the request before the sheet has its answer, so the toast needs its own
  // wait. Matching the start of the message keeps the earlier Athletics toast from passing for
  // this one.
  ASSERT_TRUE(waitUntil([&] {
    const BrindleToast* toast = BrindleToast::current(home);
    return toast && toast->message().startsWith(QStringLiteral("Perception: "));
  }));
  testing_support::saveSnapshot(kit.window(), "sheet-left-page-brannoc");
}

TEST_F(SheetRollsOnLocalService, EverySkillAndSaveNameStandsWholeOnTheWideAndTheFoldedSheet) {
  const Character brannoc = rosterCharacter("Gail", 0);
  KitTestWindow kit({1400, 1000});
  CharacterSheetSpread* sheet = shownSheet(kit, new QWidget, brannoc);
  // Collects the visible labels of the two blocks whose text holds an ellipsis (U+2026), the sign
  // that a name was shortened to fit. Returning the texts makes a failure name the skills
  // concerned.
  const auto cutNames = [&] {
    QStringList cut;
    for (const QString& block : {QStringLiteral("sheet-skills"), QStringLiteral("sheet-saves")}) {
      for (const QLabel* label : sheet->findChild<QWidget*>(block)->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains(QChar(0x2026))) cut << label->text();
      }
    }
    return cut;
  };
  // The sheet page's two widths: both pages side by side, and folded into tabs with the checks first.
  sheet->setGeometry(0, 0, 900, 940);
  // Gives the layout time to settle at the new width; before that the labels could still hold the
  // texts of the old one.
  QTest::qWait(100);
  ASSERT_FALSE(sheet->configuration().folded());
  EXPECT_EQ(cutNames(), QStringList());
  // findChild without a name takes the first label in the row, which has to be the skill's name.
  // This also shows that the longer names are spelled out and not merely free of an ellipsis.
  const QLabel* animalHandling =
      sheet->findChild<QWidget*>(QStringLiteral("skill-row-animalHandling"))->findChild<QLabel*>();
  EXPECT_EQ(animalHandling->text(), "Animal Handling");

  // Folding follows the configuration's `narrow` flag and not the widget's width, so both are
  // changed.
  CharacterSheetConfig folded = sheet->configuration();
  folded.narrow = true;
  sheet->setConfiguration(folded);
  sheet->setGeometry(0, 0, 480, 940);
  QTest::qWait(100);
  // The checks must be the tab on show. On a hidden tab no label is visible, and the list of cut
  // names would be empty without proving anything.
  ASSERT_FALSE(sheet->showsRight());
  EXPECT_EQ(cutNames(), QStringList());
}

TEST_F(SheetRollsOnLocalService, AnAttackChipRollsTheCharactersAttack) {
  KitTestWindow kit({1400, 900});
  auto* home = new QWidget;
  CharacterSheetSpread* sheet = shownSheet(kit, home, rosterCharacter("Gail", 0));
  RollChip* chip = nullptr;
  // Takes the last attack chip that can be pressed; which attack it belongs to does not matter, so
  // only the start of the expression is compared below.
  for (RollChip* each : sheet->findChildren<RollChip*>()) {
    if (each->objectName().startsWith(QStringLiteral("attack-")) && each->isPressable()) chip = each;
  }
  ASSERT_TRUE(chip) << "an attack chip";
  chip->press()->press();
  ASSERT_TRUE(waitUntil([&] { return rolled().size() == 1; }));
  EXPECT_THAT(rolled()[0], testing::StartsWith("1d20"));
  ASSERT_TRUE(waitUntil([&] {
    const BrindleToast* toast = BrindleToast::current(home);
    return toast && toast->message().contains(QStringLiteral(" attack: "));
  }));
}

// Shift held at the click makes an attack's damage and an attack spell's damage a critical hit; a save
// spell's damage is never critical.
TEST_F(SheetRollsOnLocalService, ShiftMakesDamageCriticalButNeverASaveSpellsDamage) {
  const Character brannoc = rosterCharacter("Gail", 0);
  KitTestWindow kit({1400, 900});
  auto* home = new QWidget;
  CharacterSheetSpread* sheet = shownSheet(kit, home, brannoc);
  ASSERT_FALSE(sheet->sheet()->fields().attacks.empty());
  const rules::SheetAttack weapon = sheet->sheet()->fields().attacks.front();
  // Built by hand instead of through the sheet's chips, so that the made-up spells can be rolled.
  // It has no campaign and no condition effects, which leaves the held keys as the only difference
  // between the rolls.
  const CharacterRolls rolls{.context = home, .container = &signedIn("Gail"), .campaignId = std::nullopt, .character = brannoc,
                             .sheet = *sheet->sheet(), .effects = rules::ConditionEffects::none(), .describeError = {}};
  rules::SheetSpell spell;
  spell.key = "acid-splash";
  spell.name = "Acid Splash";
  rules::SheetSpellRoll save{.kind = rules::SpellRollKind::save, .saveDc = 13, .save = rules::Ability::dexterity,
                             .damage = {rules::DamagePart("2d6", rules::DamageType::acid)}};
  rules::SheetSpellRoll bolt{.kind = rules::SpellRollKind::rangedAttack, .attackBonus = 5,
                             .damage = {rules::DamagePart("2d10", rules::DamageType::fire)}};

  setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
  await(rolls.damage(weapon, 0));
  // The plain expression is kept as the base for the critical one, so the test does not depend on
  // which weapon the character carries.
  ASSERT_EQ(rolled().size(), 1u);
  const std::string plain = rolled()[0];
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  await(rolls.damage(weapon, 0));
  await(rolls.spellDamage(spell, bolt));
  await(rolls.spellDamage(spell, save));
  // Passing true as the last argument leaves the expression at 2d6 as well.
  await(rolls.spellDamage(spell, save, true));
  ASSERT_EQ(rolled().size(), 5u);
  EXPECT_EQ(rolled()[1], protocol::DiceNotation::critical(plain));
  // A critical hit doubles the number of dice: 2d10 becomes 4d10.
  EXPECT_EQ(rolled()[2], "4d10");
  EXPECT_EQ(rolled()[3], "2d6") << "a save spell is never critical";
  EXPECT_EQ(rolled()[4], "2d6");
}

TEST_F(SheetRollsOnLocalService, ASaveItsConditionsFailAsksFirstAndDecliningRollsNothing) {
  const Character isolde = rosterCharacter("Gail", 1);
  KitTestWindow kit({1400, 900});
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  auto owned = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = isolde.id(),
                                     .marked = {tabletop::TokenCondition("paralyzed")}});
  CharacterSheetSpread* sheet = owned.release();
  sheet->setParent(home);
  sheet->setGeometry(0, 0, 1400, 900);
  sheet->show();
  RollChip* dexterity = sheet->findChild<RollChip*>(QStringLiteral("save-DEX"));
  // The word replaces the modifier on the chip, yet the chip can still be pressed. Paralyzed fails
  // Strength and Dexterity; Wisdom keeps its number.
  EXPECT_EQ(dexterity->label(), "Fails");
  EXPECT_EQ(dexterity->tooltip(), "Its conditions fail this save; roll it anyway");
  EXPECT_EQ(sheet->findChild<RollChip*>(QStringLiteral("save-STR"))->label(), "Fails");
  EXPECT_NE(sheet->findChild<RollChip*>(QStringLiteral("save-WIS"))->label(), "Fails");

  auto& settings = signedIn("Gail").read(rollSettingsProvider(isolde.id()).notifier());
  // Set before the first press, to show that a declined roll does not use the mode up and that the
  // accepted one then rolls with it.
  settings.setMode(rules::RollMode::advantage);
  const auto ask = [&](const QString& answer) {
    dexterity->press()->press();
    // The one on screen: an answered one is hidden at once but deleted only when the event loop gets to it.
    QPointer<BrindleDialog> dialog;
    // The pointer is a QPointer, so it turns null if the dialog is deleted. Only a visible dialog
    // counts, because on the second call the first one may still exist.
    EXPECT_TRUE(waitUntil([&] {
      for (BrindleDialog* shown : kit.window().findChildren<BrindleDialog*>(QStringLiteral("failed-save"))) {
        if (shown->isVisible()) dialog = shown;
      }
      return dialog != nullptr;
    }));
    if (!dialog) return;
    EXPECT_EQ(dialog->titleLabel()->text(), "Dexterity saving throw");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("save-fails"))->text(), "Fails: Paralyzed");
    QTest::qWait(300);  // the dialog settles in
    if (answer == QStringLiteral("roll-anyway")) testing_support::saveSnapshot(kit.window(), "sheet-failed-save");
    dialog->findChild<BrindleButton*>(answer)->press();
    // Either sign will do: the dialog may be hidden and still exist, or be deleted already, in
    // which case the pointer is null and must not be followed.
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
  };
  ask(QStringLiteral("save-close"));
  // That nothing was posted can only be seen after giving a roll the time to arrive.
  QTest::qWait(50);
  EXPECT_TRUE(rolled().empty());
  EXPECT_EQ(signedIn("Gail").read(rollSettingsProvider(isolde.id())).mode(), rules::RollMode::advantage) << "kept";
  ask(QStringLiteral("roll-anyway"));
  ASSERT_TRUE(waitUntil([&] { return rolled().size() == 1; }));
  EXPECT_THAT(rolled()[0], testing::StartsWith("2d20kh1"));
}

// A rider cast from the sheet is marked active on the stored character before its card opens.
TEST_F(SheetRollsOnLocalService, ARiderCastFromTheSheetIsMarkedOnTheStoredCharacter) {
  const Character brannoc = rosterCharacter("Gail", 0);
  KitTestWindow kit({1400, 900});
  auto* home = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  const rules::SheetSpell hex = rules::sheet_test::spellOf(
      "Hex", R"({"school":"ENCHANTMENT","level":1,"castingTime":"Bonus Action","range":"90 feet",)"
             R"("duration":"1 hour","description":"A curse.","roll":{"kind":"RIDER","damage":[{"expression":"1d6"}]}})");
  const rules::SheetSpellRoll roll{.kind = rules::SpellRollKind::rider, .slotLevel = 1, .damage = {rules::DamagePart("1d6")}};
  // The task stays unfinished while the card is open, so it is held in a variable and checked at
  // the end, once the card's button has closed it.
  QCoro::Task<> shown = showSpellRoll(home, signedIn("Gail"), std::nullopt, brannoc, roll, std::nullopt, hex);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().findChild<QWidget*>(QStringLiteral("spell-rider-active")) != nullptr; }));
  // Reads the character again from the repository, since `brannoc` is a copy from before the cast.
  // No wait is needed: the mark is stored before the card appears.
  EXPECT_TRUE(rosterCharacter("Gail", 0).uses().riders().contains(hex.entry->id()));
  kit.stack().findChild<BrindleButton*>(QStringLiteral("spell-roll-done"))->press();
  EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }));
}

TEST_F(SheetRollsOnLocalService, AViewerSeesPlainChips) {
  // Gail's roster character, as a sheet she may not change: a viewer of another home has none, so the
  // read-only state is the spread's, and every chip of the left page is then text.
  const Character brannoc = rosterCharacter("Gail", 0);
  auto sheet = settledSheet("Gail", {.home = CharacterHome::inRoster(), .characterId = brannoc.id()});
  ASSERT_TRUE(sheet->canEdit());
  SheetChecksPage page;
  // Empty callbacks together with canEdit false are the viewer's case; the page stands alone and
  // gets the loaded sheet directly.
  page.update(*sheet->sheet(), rules::ConditionEffects::none(), {}, false);
  for (RollChip* chip : page.findChildren<RollChip*>()) EXPECT_FALSE(chip->isPressable()) << chip->objectName().toStdString();
  // A viewer gets the senses block only when it has something to show. isHidden reads the block's
  // own flag and so works on a page that is never shown, where isVisible would be false in either
  // case.
  EXPECT_TRUE(page.findChild<SheetSenses*>()->isHidden() == !SheetSenses::hasAny(*sheet->sheet()));
}

}  // namespace
}  // namespace app::characters
