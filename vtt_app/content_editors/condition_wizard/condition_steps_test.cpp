/*
 * Drives the condition effects step through its real widgets and checks after each action what the
 * working JSON holds and what the cards show. `ConditionEffectsPage` owns the test window and the
 * data map; the step writes into that map, its change callback counts the call and refreshes the
 * step in place, and the tests read both sides through the page's helpers. Order matters: a card's
 * controls exist only while it is open, and the dialog and removed widgets need the event loop to
 * run before they can be looked up. One fixture takes its condition names from the local service
 * instead of a fixed list.
 */
#include "vtt_app/content_editors/condition_wizard/condition_steps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;

// The effects step over `data` in a step page, its change callback refreshing it in place as the editor does.
struct ConditionEffectsPage {
  // The step keeps the address of `data` and its callback captures `this`, so a page has to stay
  // where it was built; copying or moving it would leave both pointing at the old object.
  explicit ConditionEffectsPage(Json start = newConditionData(), std::vector<rules::KeyedName> names = {},
                                QSize size = {760, 900})
      : kit(size, ReduceMotion::on), data(std::move(start)) {
    step = new ConditionEffectsStep({.data = &data, .names = std::move(names), .onChanged = [this] {
                                       ++changes;
                                       // `step` is null until the constructor expression has
                                       // finished, and again once a test has deleted the step, so
                                       // the callback checks it before refreshing. The call is
                                       // counted either way.
                                       if (step) step->refresh();
                                     }});
    kit.stack().push(
        std::make_unique<BrindleRoute>(std::make_unique<characters::StepPage>(std::vector<QWidget*>{step})));
    QTest::qWait(20);
  }
  // The press only starts the asking; the wait runs the event loop so that the dialog and its rows
  // exist when the caller looks for them.
  void openPicker() {
    step->addButton()->press();
    QTest::qWait(250);
  }
  // Searches the whole window by object name, since the dialog is not looked for under the step.
  // Null when no picker with such a row is there.
  BrindleListRow* pickerRow(const QString& id) { return kit.window().findChild<BrindleListRow*>("effect-" + id); }
  // Adds the ready-made effect `id` through the dialog.
  void add(const QString& id) {
    openPicker();
    // A failed ASSERT leaves only this helper, not the calling test. The test then runs on without
    // the new effect, and its next `card(i)` throws from `at`.
    ASSERT_NE(pickerRow(id), nullptr) << id.toStdString();
    pickerRow(id)->press();
    settle();
  }
  // Looked up afresh on each call, so the same index can mean another card after a removal. A bad
  // index throws instead of reading past the end.
  ConditionEffectCard* card(std::size_t i) { return step->cards().at(i); }
  // A copy without the identity marks, so it can be compared with plain JSON and indexing it never
  // alters `data`. The index counts list entries while `card` counts cards; the two agree only as
  // long as no entry before it lacks a card.
  Json effect(std::size_t i) const { return rules::withoutJsonMarks(data.at("effects").at(i)); }
  template <class W>
  W* in(std::size_t i, const char* name) {
    return card(i)->findChild<W*>(QString::fromLatin1(name));
  }
  void tap(std::size_t i, const char* name) {
    // Finds nothing on a closed card, because its body is null then; open the card first.
    auto* press = in<BrindlePress>(i, name);
    ASSERT_NE(press, nullptr) << name;
    press->press();
  }
  // Replaces the text of a card's field by typing.
  void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // Clearing first means that the step sees every text on the way. Typing "15" into a feet field
    // that holds 5 stores 5 for the empty text, then 1, then 15, so one call can raise `changes`
    // several times.
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
  }
  void settle() {
    QTest::qWait(250);
    // Carries out pending `deleteLater` calls, so that a widget already dismissed or removed is
    // not found by a later `findChild`.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void snap(const QString& name) {
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  Json data;
  ConditionEffectsStep* step = nullptr;
  // Calls of the step's change callback, not edits made by a test: typing one number can count
  // more than once.
  int changes = 0;
};

// `effects` is the text of a JSON array and replaces the list of a new condition whole. With
// `levels` the condition gets 6 levels, which is what makes it build up and the per-level switch
// usable.
Json conditionStepData(const char* effects, bool levels = false) {
  Json data = newConditionData();
  data["effects"] = Json::parse(effects);
  if (levels) data["levels"] = 6;
  return data;
}

// Named controls such as "effect-amount" are wrappers, so the line edit is searched for inside
// them. A null wrapper gives null, which lets a lookup be passed in directly.
QLineEdit* conditionField(QWidget* view) { return view ? view->findChild<QLineEdit*>() : nullptr; }

TEST(ConditionEffectsStep, TheEmptyStepAndItsDialogOfReadyMadeEffects) {
  ConditionEffectsPage page;
  EXPECT_TRUE(page.step->note()->isVisibleTo(page.step));
  EXPECT_EQ(page.step->note()->text(),
            "Effects are what the app does for you while a token is marked: the roll mode, a penalty, its speed. "
            "Anything else can be a reminder.");
  EXPECT_TRUE(page.step->addButton()->isEnabledPress());
  page.snap(QStringLiteral("condition-effects-empty"));

  page.openPicker();
  auto* dialog = page.kit.window().findChild<BrindleDialog*>("effect-picker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "What does it do?");
  EXPECT_EQ(dialog->findChild<QScrollArea*>("effect-choices")->size(), QSize(520, 520));
  QStringList groups;
  for (QLabel* heading : dialog->findChildren<QLabel*>("effect-group")) groups << heading->text();
  EXPECT_EQ(groups, (QStringList{"Its rolls", "Moving", "Against it", "Other rules", "Includes"}));
  for (const ConditionEffectChoice& choice : conditionEffectChoices()) {
    BrindleListRow* row = page.pickerRow(QString::fromUtf8(choice.id.data(), choice.id.size()));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title().toStdString(), choice.title);
    EXPECT_EQ(row->subtitle().toStdString(), choice.blurb);
    // `heightForWidth` is the height the wrapped text needs at the width the row really got; a
    // lower row would cut off the end of its blurb.
    EXPECT_GE(row->height(), row->heightForWidth(row->width())) << "no text cut: " << choice.id;
  }
  page.snap(QStringLiteral("condition-add-effect-dialog"));
  page.kit.window().findChild<BrindleButton*>("effect-cancel")->press();
  page.settle();
  // Compared with marks included, so a cancelled dialog must leave nothing at all behind in the
  // data.
  EXPECT_EQ(page.data, newConditionData());
  EXPECT_EQ(page.changes, 0);

  // An answer that comes when the step is gone changes nothing.
  page.openPicker();
  delete page.step;
  // The dialog is still open and its answer still awaited at this point. Clearing the pointer
  // keeps the page's callback from reaching the deleted step should it be called.
  page.step = nullptr;
  page.pickerRow("speedHalve")->press();
  page.settle();
  EXPECT_EQ(page.data, newConditionData());
}

TEST(ConditionEffectsStep, APenaltyFollowsWhetherTheConditionBuildsUp) {
  ConditionEffectsPage page;
  page.add("d20Penalty");
  // Without levels the ready-made penalty starts at 1 and has no "perLevel" key; the levelled page
  // further down gets 2 with "perLevel" true from the same choice.
  EXPECT_EQ(page.effect(0), Json::parse(R"({"type": "d20Penalty", "amount": 1})"));
  EXPECT_EQ(page.changes, 1);
  EXPECT_TRUE(page.card(0)->isOpen()) << "added through the step";
  EXPECT_FALSE(page.step->note()->isVisibleTo(page.step));
  EXPECT_EQ(page.card(0)->kindLabel()->text(), "Penalty to d20 tests");
  EXPECT_EQ(page.card(0)->sentence()->text(), "\u22121 to d20 tests");
  auto* perLevel = page.in<BrindleToggleRow>(0, "effect-per-level");
  EXPECT_FALSE(perLevel->isEnabledPress());
  EXPECT_EQ(perLevel->subtitle(), "Only for a condition that builds up (Levels)");

  // "Minus" keeps what is typed and stores it bounded; cleared, the amount goes and the gap shows.
  QLineEdit* minus = conditionField(page.in<QWidget>(0, "effect-amount"));
  // Bounds are 1 and 20: "0" is raised to 1, "25" lowered to 20, and the 23-digit text, too long
  // for an int, counts as the maximum instead of failing. The empty text has to come last, because
  // the checks after the loop need a penalty without an amount.
  const struct {
    const char* typed;
    Json stored;
  } amounts[] = {{"0", 1}, {"25", 20}, {"99999999999999999999999", 20}, {"7", 7}, {"", Json()}};
  for (const auto& c : amounts) {
    page.type(minus, QString::fromLatin1(c.typed));
    EXPECT_EQ(minus->text(), c.typed);
    // `value` gives null for a missing key, which is how the last row expects the amount to be
    // gone.
    EXPECT_EQ(page.effect(0).value("amount", Json()), c.stored) << c.typed;
    EXPECT_TRUE(minus->hasFocus()) << "refreshed in place";
  }
  EXPECT_EQ(conditionGaps("Weary", page.data, std::nullopt, {}).back().text, "A penalty's amount");

  // Optional roll chips: the last one unchosen removes "rolls".
  page.tap(0, "chip-SAVE");
  EXPECT_EQ(page.effect(0)["rolls"], Json::parse(R"(["SAVE"])"));
  // The kind is still known, but a penalty without its amount cannot be put into words, so the
  // sentence falls back until a number is typed again.
  EXPECT_EQ(page.card(0)->sentence()->text(), "Unknown effect") << "no amount";
  page.type(minus, "2");
  EXPECT_EQ(page.card(0)->sentence()->text(), "\u22122 to saving throws");
  page.tap(0, "chip-SAVE");
  EXPECT_FALSE(page.effect(0).contains("rolls"));
  EXPECT_EQ(page.card(0)->sentence()->text(), "\u22122 to d20 tests");
  page.snap(QStringLiteral("condition-card-penalty-without-levels"));

  ConditionEffectsPage levelled(conditionStepData("[]", true));
  levelled.add("d20Penalty");
  EXPECT_EQ(levelled.effect(0), Json::parse(R"({"type": "d20Penalty", "amount": 2, "perLevel": true})"));
  // Reassigned because the earlier pointer belongs to the first page's card, which is still alive
  // and would answer for the wrong condition.
  perLevel = levelled.in<BrindleToggleRow>(0, "effect-per-level");
  EXPECT_TRUE(perLevel->isEnabledPress());
  EXPECT_TRUE(perLevel->value());
  EXPECT_EQ(perLevel->subtitle(), "Times its level: Exhaustion 3 is three times as much");
  perLevel->press();
  EXPECT_FALSE(levelled.effect(0).contains("perLevel")) << "off removes the key";

  // A stray per-level mark on a condition without levels can still be turned off.
  ConditionEffectsPage stray(conditionStepData(R"([{"type": "speed", "reduce": 10, "perLevel": true}])"));
  // This effect was in the data from the start, so its card is closed and has no switch to find
  // until the header is pressed.
  stray.card(0)->header()->press();
  perLevel = stray.in<BrindleToggleRow>(0, "effect-per-level");
  ASSERT_TRUE(perLevel->isEnabledPress());
  perLevel->press();
  EXPECT_EQ(stray.effect(0), Json::parse(R"({"type": "speed", "reduce": 10})"));
  // The switch was enabled only because the key was set. Once off it cannot be turned on again, as
  // the condition has no levels; the same widget shows this at once because the refresh works in
  // place.
  EXPECT_FALSE(perLevel->isEnabledPress());
  QLineEdit* reduce = conditionField(stray.in<QWidget>(0, "effect-reduce"));
  stray.type(reduce, "");
  EXPECT_EQ(stray.effect(0)["reduce"], 5) << "cleared feet store 5";
  stray.type(reduce, "5000");
  EXPECT_EQ(stray.effect(0)["reduce"], 1000);
}

TEST(ConditionEffectsStep, RollModeChipsSettleAllD20TestsAndKeepOneKind) {
  ConditionEffectsPage page;
  page.add("disadvantage");
  EXPECT_EQ(page.effect(0), Json::parse(R"({"type": "rollMode", "mode": "DISADVANTAGE", "rolls": ["ATTACK"]})"));
  auto* attack = page.in<BrindleChip>(0, "chip-ATTACK");
  EXPECT_EQ(attack->label(), "Attack rolls");
  EXPECT_EQ(page.in<BrindleChip>(0, "chip-D20")->label(), "All d20 tests");
  // The chip exists while hidden, so `in` finds it and only its visibility changes. `isVisibleTo`
  // asks relative to the card, whatever the state of the window around it.
  EXPECT_FALSE(page.in<BrindleChip>(0, "chip-STR")->isVisibleTo(page.card(0)));

  page.tap(0, "chip-ATTACK");
  EXPECT_EQ(page.effect(0)["rolls"], Json::parse(R"(["ATTACK"])")) << "the last kind stays";
  EXPECT_TRUE(attack->isSelected());
  // "D20" stands for all the kinds at once, so choosing it drops the single kinds, and choosing a
  // single kind later drops "D20". The two never sit in the list together.
  page.tap(0, "chip-D20");
  EXPECT_EQ(page.effect(0)["rolls"], Json::parse(R"(["D20"])"));
  EXPECT_FALSE(attack->isSelected());
  EXPECT_TRUE(page.in<BrindleChip>(0, "chip-STR")->isVisibleTo(page.card(0)));
  page.tap(0, "chip-SAVE");
  EXPECT_EQ(page.effect(0)["rolls"], Json::parse(R"(["SAVE"])"));
  EXPECT_FALSE(page.in<BrindleChip>(0, "chip-D20")->isSelected());
  // SAVE was chosen first, yet ATTACK is stored before it: the list is written in the order of the
  // chips, not of the taps. The abilities below behave alike, with WIS tapped before STR.
  page.tap(0, "chip-ATTACK");
  EXPECT_EQ(page.effect(0)["rolls"], Json::parse(R"(["ATTACK", "SAVE"])")) << "in the chips' order";

  page.tap(0, "chip-WIS");
  page.tap(0, "chip-STR");
  EXPECT_EQ(page.effect(0)["abilities"], Json::parse(R"(["STR", "WIS"])"));
  page.in<BrindleSegmented>(0, "effect-mode")->segmentWidgets()[0]->press();
  EXPECT_EQ(page.effect(0)["mode"], "ADVANTAGE");
  // The abilities narrow only the saving throws; the attack rolls stay unqualified although both
  // share one effect map.
  EXPECT_EQ(page.card(0)->sentence()->text(), "Advantage on attack rolls, and Strength and Wisdom saving throws");
  // Unlike the roll kinds, the last ability may be unchosen: with no ability the effect is simply
  // not narrowed.
  page.tap(0, "chip-WIS");
  page.tap(0, "chip-STR");
  EXPECT_FALSE(page.effect(0).contains("abilities")) << "none chosen removes the key";
}

TEST(ConditionEffectsStep, CardsFollowTheirOwnMapsAndTheLimitOfTwenty) {
  ConditionEffectsPage page;
  page.add("speedReduce");
  page.add("speedReduce");
  ASSERT_EQ(page.step->cards().size(), 2U);
  EXPECT_EQ(page.effect(0), page.effect(1));
  QLineEdit* second = conditionField(page.in<QWidget>(1, "effect-reduce"));
  page.type(second, "15");
  EXPECT_EQ(page.effect(0)["reduce"], 5) << "editing one never changes the other";
  EXPECT_EQ(page.effect(1)["reduce"], 15);
  EXPECT_EQ(page.card(1)->sentence()->text(), "Speed lowered by 15 feet");

  // Removing the first takes that very map; the second card keeps its state and its field.
  page.card(0)->header()->press();
  ConditionEffectCard* kept = page.card(1);
  page.card(0)->findChild<BrindleIconButton*>("remove-effect")->press();
  page.settle();
  ASSERT_EQ(page.step->cards().size(), 1U);
  EXPECT_EQ(page.card(0), kept);
  EXPECT_TRUE(kept->isOpen());
  EXPECT_EQ(page.effect(0)["reduce"], 15);
  // The field was fetched while its card was second. It still writes to its own map, now at index
  // 0, because the card finds its effect by mark and not by position.
  page.type(second, "20");
  EXPECT_EQ(page.effect(0)["reduce"], 20);

  // Stored effects start closed; a copy the host makes of one becomes a card of its own.
  const Json copy = page.data["effects"][0];
  page.data["effects"].push_back(copy);
  page.step->refresh();
  ASSERT_EQ(page.step->cards().size(), 2U);
  EXPECT_NE(page.card(1), kept);
  EXPECT_FALSE(page.card(1)->isOpen());
  EXPECT_NE(rules::jsonIdentity(page.data["effects"][0]), rules::jsonIdentity(page.data["effects"][1]));

  while (page.data["effects"].size() < 20) page.data["effects"].push_back(Json{{"type", "speed"}, {"halve", true}});
  page.step->refresh();
  EXPECT_EQ(page.step->cards().size(), 20U);
  EXPECT_FALSE(page.step->addButton()->isEnabledPress());
  page.card(19)->findChild<BrindleIconButton*>("remove-effect")->press();
  EXPECT_TRUE(page.step->addButton()->isEnabledPress());
  EXPECT_EQ(savedCondition(page.data).dump().find(std::string(rules::kDraftMarkKey)), std::string::npos);
}

TEST(ConditionEffectsStep, TextFieldsAmountsAndSwitchesWriteTheirKeys) {
  ConditionEffectsPage page;
  page.add("attacksAgainst");
  auto* close = page.in<BrindleToggleRow>(0, "effect-within");
  auto* feet = page.in<QWidget>(0, "effect-within-feet");
  EXPECT_FALSE(close->value());
  EXPECT_FALSE(feet->isVisibleTo(page.card(0)));
  // Turning the switch on stores 5 feet as a start and shows the field; turning it off removes the
  // key, so the 30 typed in between is not kept.
  close->press();
  EXPECT_EQ(page.effect(0)["within"], 5);
  EXPECT_TRUE(feet->isVisibleTo(page.card(0)));
  EXPECT_EQ(conditionField(feet)->text(), "5");
  page.type(conditionField(feet), "30");
  EXPECT_EQ(page.card(0)->sentence()->text(), "Attacks against it have Advantage from within 30 feet");
  close->press();
  EXPECT_EQ(page.effect(0), Json::parse(R"({"type": "attacksAgainst", "mode": "ADVANTAGE"})"));
  EXPECT_FALSE(feet->isVisibleTo(page.card(0)));

  page.add("d20-bonus");
  auto* amount = page.in<ConditionAmountField>(1, "effect-bonus-amount");
  EXPECT_EQ(amount->error(), std::nullopt);
  // The leading space is trimmed before storing, but the capital D is kept and is what makes the
  // amount invalid. The field reports the error and still stores the text, leaving `conditionGaps`
  // to name it as unfinished.
  page.type(amount->lineEdit(), " 1D4");
  EXPECT_EQ(page.effect(1)["amount"], "1D4");
  EXPECT_EQ(amount->error(), "Dice or a number");
  EXPECT_EQ(conditionGaps("Blessed", page.data, std::nullopt, {}).back().text,
            "A bonus's amount: dice or a number, such as 1d4, -1d4 or +2");
  page.type(amount->lineEdit(), "");
  EXPECT_EQ(page.effect(1)["amount"], "") << "stored as typed, valid or not";
  page.type(amount->lineEdit(), "-1d4 ");
  EXPECT_EQ(amount->error(), std::nullopt);
  // The bonus starts with both attack rolls and saving throws, so this tap unchooses the attack
  // rolls and leaves the saves.
  page.tap(1, "chip-ATTACK");
  EXPECT_EQ(page.effect(1)["rolls"], Json::parse(R"(["SAVE"])"));
  EXPECT_EQ(page.in<BrindleChip>(1, "chip-D20"), nullptr) << "attack, check and save only";

  page.add("damage-bonus");
  page.in<BrindleSegmented>(2, "effect-damage-attacks")->segmentWidgets()[1]->press();
  EXPECT_EQ(page.effect(2)["attacks"], "WEAPON");
  EXPECT_EQ(page.in<BrindleSelect>(2, "effect-damage-type")->shownText(), "Fire");
  EXPECT_EQ(page.card(2)->sentence()->text(), "+1d4 fire damage on weapon hits");

  // A reminder holds at most 200 UTF-16 units; its sentence follows every key.
  page.add("reminder");
  EXPECT_EQ(page.card(3)->sentence()->text(), "A reminder (no text yet)");
  QLineEdit* reminder = conditionField(page.in<QWidget>(3, "effect-reminder"));
  page.type(reminder, "Can't speak");
  EXPECT_EQ(page.card(3)->sentence()->text(), "Can't speak");
  // Four times 22 characters, 11 for "Can't speak" and 2 for each moon, which lies outside the
  // basic plane and takes a surrogate pair, make 88 + 11 + 4 = 103 units. The next insert would
  // add 180 and reach 283, so it is cut at 200.
  const QString moons =
      QStringLiteral("Can't take reactions. ").repeated(4) + QStringLiteral("Can't speak\U0001F315\U0001F315");
  reminder->setFocus();
  reminder->selectAll();
  reminder->insert(moons);
  EXPECT_EQ(QString::fromStdString(page.effect(3)["text"].get<std::string>()).size(), 103);
  reminder->insert(QStringLiteral(" and more").repeated(20));
  EXPECT_EQ(QString::fromStdString(page.effect(3)["text"].get<std::string>()).size(), 200);
  page.settle();
  QLabel* sentence = page.card(3)->sentence();
  EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width())) << "a long sentence shows whole";
  page.snap(QStringLiteral("condition-effects-four-open"));
}

TEST(ConditionEffectsStep, EffectsOfOtherShapesShowWithoutChange) {
  // Five entries but four cards: the bare 4 is not a map and gets none. The others hold an unknown
  // type, a speed of the wrong kind, a proper effect, and a roll mode whose "rolls" and "mode"
  // have the wrong types.
  const char* stored = R"([{"type": "teleport", "to": "the moon"}, {"type": "speed", "set": "none"},
                           {"type": "speed", "halve": true}, {"type": "rollMode", "rolls": "ATTACK", "mode": 3}, 4])";
  ConditionEffectsPage page(conditionStepData(stored));
  ASSERT_EQ(page.step->cards().size(), 4U) << "one card per effect map";
  for (ConditionEffectCard* card : page.step->cards()) card->header()->press();
  page.settle();
  EXPECT_EQ(page.card(0)->kindLabel()->text(), "Unknown effect");
  EXPECT_EQ(page.in<QLabel>(0, "effect-raw")->text(), R"({"type":"teleport","to":"the moon"})");
  EXPECT_EQ(page.card(1)->sentence()->text(), "Unknown effect");
  // The sentence cannot read "none" as a speed, while the body still shows the note that goes with
  // a "set" key.
  EXPECT_EQ(page.in<QLabel>(1, "effect-note")->text(), "Its speed becomes 0.");
  EXPECT_EQ(page.in<QLabel>(2, "effect-note")->text(), "Its speed is halved.");
  // The stored mode 3 matches neither segment, so nothing is selected, and opening the card must
  // not write a default in its place.
  EXPECT_EQ(page.in<BrindleSegmented>(3, "effect-mode")->selected(), QVariant());
  // Marks are the only thing the step may add to data it merely shows; anything else would alter
  // effects the editor does not understand.
  EXPECT_EQ(rules::withoutJsonMarks(page.data), conditionStepData(stored)) << "shown, not changed";
  EXPECT_EQ(page.changes, 0);
}

// The scope's other conditions, as the local service's sample library holds them.
class ConditionEffectsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  std::vector<rules::KeyedName> sampleConditions() {
    platform::ProviderContainer& gail = signedIn("Gail");
    const ContentScope homebrew = ContentScope::homebrew();
    // Keeps the library watched while it loads, so that the reads below see the loaded value. If
    // it never arrives, the list comes back empty and the caller's count of 15 fails.
    keepWatching(gail, scopeLibraryProvider(homebrew));
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return gail.read(scopeLibraryProvider(homebrew)).value().has_value(); }));
    std::vector<rules::KeyedName> names;
    if (const auto& library = gail.read(scopeLibraryProvider(homebrew)).value()) {
      for (const rules::ContentEntry* entry : library->inUse(rules::ContentKind::condition)) {
        names.push_back({entry->key(), entry->name()});
      }
    }
    return names;
  }
};

TEST_F(ConditionEffectsOnLocalService, AnotherConditionPointsAtTheFirstOfTheScope) {
  const std::vector<rules::KeyedName> names = sampleConditions();
  ASSERT_EQ(names.size(), 15U) << "the standard conditions";
  EXPECT_EQ(names[0].name, "Blinded");
  EXPECT_EQ(names[14].name, "Unconscious");
  ConditionEffectsPage page(newConditionData(), names);
  page.add("includes");
  // The effect stores the key "blinded"; the name "Blinded" is looked up for the sentence and the
  // select. The first of the given names is taken, here the first in alphabetical order.
  EXPECT_EQ(page.effect(0), Json::parse(R"({"type": "includes", "condition": "blinded"})"));
  EXPECT_EQ(page.card(0)->sentence()->text(), "Includes Blinded");
  auto* select = page.in<BrindleSelect>(0, "effect-includes");
  EXPECT_EQ(select->shownText(), "Blinded");
  EXPECT_EQ(select->menu().entries().size(), 15U);

  // Without other conditions the effect can still be added; it then points at nothing, and both
  // the select and the sentence say so.
  ConditionEffectsPage alone;
  alone.add("includes");
  EXPECT_EQ(alone.effect(0), Json::parse(R"({"type": "includes", "condition": ""})"));
  EXPECT_EQ(alone.in<BrindleSelect>(0, "effect-includes")->shownText(), "No other conditions yet");
  EXPECT_EQ(alone.card(0)->sentence()->text(), "Includes another condition (none picked yet)");
}

// Review pictures: an open card of each ready-made effect as it starts, on a condition with levels.
TEST(ConditionEffectsStep, SnapshotsOfAnOpenCardOfEachChoice) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  const std::vector<rules::KeyedName> names{{"blinded", "Blinded"}, {"deafened", "Deafened"}};
  for (const ConditionEffectChoice& choice : conditionEffectChoices()) {
    Json data = conditionStepData("[]", true);
    Json effect = choice.make(true);
    // `make` knows no names, so the condition is filled in by hand to give the picture a real
    // sentence.
    if (effect["type"] == "includes") effect["condition"] = "blinded";
    data["effects"].push_back(std::move(effect));
    ConditionEffectsPage page(std::move(data), names, {760, 600});
    // The effect was put straight into the data and not added through the step, so its card starts
    // closed and is opened for the picture.
    page.card(0)->header()->press();
    page.snap(QStringLiteral("condition-card-") + QString::fromUtf8(choice.id.data(), choice.id.size()));
  }
}

}  // namespace
}  // namespace app::content_editors
