/*
 * Exercises the sheet's add-and-edit dialogs, first through the plain functions behind them (dice
 * checks, trimming, patches) and then as live dialogs over a page in a test window. A live test
 * starts the dialog's coroutine detached, finds widgets by object name, drives them with keys and
 * presses, and compares what reached the save or pick callback. Opening, saving and closing go
 * through the event loop, so the tests wait on a condition before checking the outcome. The
 * callbacks write to the test's locals by reference, so a test has to see its dialog finish before
 * those locals go away.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/characters/sheet/add_spell_dialog.h"
#include "vtt_app/characters/sheet/custom_row_dialogs.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {
namespace {

using testing_support::waitUntil;

// A page in a kit window for the forms to open over.
class SheetFormsOnPage : public ::testing::Test {
 protected:
  // The route owns the page through the unique_ptr. `_page` is only a borrowed pointer, used as
  // the context the dialogs open from, and stays usable while the route is on the stack.
  SheetFormsOnPage() {
    auto* page = new QWidget;
    _page = page;
    _kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  template <class T = QWidget>
  T* find(const QString& key) {
    // Searches the whole window, dialogs included, and passes over hidden widgets. A null result
    // therefore means "not shown" rather than "does not exist", which the check for a hidden error
    // label relies on.
    for (T* widget : _kit.window().findChildren<T*>(key)) {
      if (widget->isVisible()) return widget;
    }
    return nullptr;
  }
  // The form dialog with this key once it shows.
  // The open form dialog with this key once it shows (a closed one may still be leaving).
  SheetFormDialog* form(const QString& key) {
    // Visible alone is not enough: a dialog that is closing can still be on screen with the same
    // key, so its route must be the active one too. This matters when a test opens the same form
    // twice.
    const auto open = [&]() -> SheetFormDialog* {
      for (SheetFormDialog* dialog : _kit.window().findChildren<SheetFormDialog*>(key)) {
        if (dialog->isVisible() && isOpen(dialog)) return dialog;
      }
      return nullptr;
    };
    // A timeout records a failure but does not stop the test, because a function that returns a
    // value cannot use ASSERT. The result is then null, so callers check it with ASSERT_NE before
    // using it.
    EXPECT_TRUE(waitUntil([&] { return open() != nullptr; })) << key.toStdString();
    return open();
  }
  static bool isOpen(const QWidget* dialog) {
    // A null dialog counts as closed. Tests hold the dialog in a QPointer, which turns null on
    // deletion, so waiting for `!isOpen(dialog)` ends whether the dialog has merely left the stack
    // or is already destroyed.
    const Route* route = dialog ? Route::of(dialog) : nullptr;
    return route && route->isActive();
  }
  static void ctrlEnter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return, Qt::ControlModifier); }

  KitTestWindow _kit;
  QWidget* _page = nullptr;
};

TEST(SheetFormTexts, DiceAreCheckedWithoutTheirSpaces) {
  // Empty text is no problem because an attack may have no dice. Several dice terms may be summed,
  // spaces are ignored, and 99 dice is still accepted.
  for (const char* dice : {"1d6", "2d4+1", "1d8+1d6+12", "2 d 6 + 3", "99d100", ""}) {
    EXPECT_EQ(customAttackDiceProblem(QString::fromUtf8(dice)), std::nullopt) << dice;
  }
  // Each text breaks one rule: a die size of 7, a count of 0 or 100, a flat bonus of 100, a
  // missing count, a dangling plus, and plain words. All of them give the same sentence.
  for (const char* dice : {"1d7", "0d6", "100d6", "1d6+100", "d6", "1d6+", "fire"}) {
    EXPECT_EQ(customAttackDiceProblem(QString::fromUtf8(dice)), QStringLiteral("Dice look like 1d6 or 2d4+1")) << dice;
  }
  // What is saved is the text without its spaces, so the form may show "2 d 6 + 3" while the
  // attack holds "2d6+3".
  EXPECT_EQ(typedDice(QStringLiteral("2 d 6 + 3")), QStringLiteral("2d6+3"));
}

TEST(SheetFormTexts, TheAttackIsBuiltFromTrimmedFieldsAndItsPatchClearsWhatWasEmptied) {
  // Spaces are placed differently in each field on purpose: around the name and notes, inside the
  // dice, and as the whole of the range. Trimming has to keep the first two, close up the third
  // and turn the last into none.
  const CustomAttackForm typed{.name = QStringLiteral("  Bite "),
                               .ability = std::nullopt,
                               .proficient = false,
                               .dice = QStringLiteral("2 d 6 + 3"),
                               .type = rules::DamageType::piercing,
                               .range = QStringLiteral("   "),
                               .notes = QStringLiteral(" Sharp ")};
  const rules::CustomAttack bite = typed.attack("a1");
  EXPECT_EQ(bite.id(), "a1");
  EXPECT_EQ(bite.name(), "Bite");
  EXPECT_EQ(bite.ability(), std::nullopt);
  EXPECT_EQ(bite.dice(), "2d6+3");
  EXPECT_EQ(bite.damageType(), rules::DamageType::piercing);
  EXPECT_EQ(bite.range(), std::nullopt) << "only spaces is none";
  EXPECT_EQ(bite.notes(), "Sharp");

  // No dice, no damage type; the patch sends null for every field the attack leaves out.
  CustomAttackForm cleared = CustomAttackForm::of(bite);
  // Only the dice are cleared and the form's damage type is left alone, so the missing type below
  // shows that `attack` drops it whenever there are no dice.
  cleared.dice.clear();
  const rules::CustomAttack plain = cleared.attack("a1");
  EXPECT_EQ(plain.dice(), std::nullopt);
  EXPECT_EQ(plain.damageType(), std::nullopt);
  const base::Json patch = customAttackPatch(plain);
  // The whole object is compared, so an extra key would fail too. The nulls are what erase a
  // stored value, since a key left out could not be told from one that did not change. The id is
  // not part of the patch.
  EXPECT_EQ(patch, (base::Json{{"ability", nullptr}, {"dice", nullptr}, {"damageType", nullptr}, {"range", nullptr},
                               {"notes", "Sharp"}, {"name", "Bite"}, {"proficient", false}}));
  // Two separate reasons to refuse a submit: a name of only spaces, and a good name with dice that
  // do not parse.
  EXPECT_FALSE((CustomAttackForm{.name = QStringLiteral("  ")}.canSubmit()));
  EXPECT_FALSE((CustomAttackForm{.name = QStringLiteral("Bite"), .dice = QStringLiteral("1d7")}.canSubmit()));
}

TEST(SheetFormTexts, TheResourcePatchNamesTheRechargeOrNull) {
  EXPECT_EQ(customResourcePatch({.max = 3, .name = QStringLiteral("Luck"), .recharge = rules::Rest::shortRest}),
            (base::Json{{"name", "Luck"}, {"max", 3}, {"recharge", "SHORT_REST"}}));
  // The key is present with null rather than absent, so an edit can take a recharge away from a
  // resource that had one.
  EXPECT_EQ(customResourcePatch({.max = 1, .name = QStringLiteral("Luck"), .recharge = std::nullopt})["recharge"], nullptr);
  // The stepper's limit is 99 unless the resource already holds more: 150 stays 150, 20 gives 99,
  // and a new resource gives 99. Without this an existing 150 would lie outside its own stepper's
  // range.
  const rules::CustomResource big({.key = "r", .name = "Charges", .max = 150});
  EXPECT_EQ(customResourceMost(big), 150);
  EXPECT_EQ(customResourceMost(rules::CustomResource({.key = "r", .name = "Charges", .max = 20})), 99);
  EXPECT_EQ(customResourceMost(std::nullopt), 99);
}

TEST_F(SheetFormsOnPage, CtrlEnterSubmitsOnlyAValidFormAndTheSavedFormCloses) {
  std::vector<CustomResourceValues> saved;
  CustomResourceSave save = [&saved](CustomResourceValues values) -> QCoro::Task<> {
    saved.push_back(values);
    co_return;
  };
  // The empty removal and the missing resource make this the form for a new row, hence "Add" and
  // no Remove button below.
  platform::detach(showCustomResourceDialog(_page, save, {}, std::nullopt), "test", {});
  QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-resource-dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Add a resource"));
  EXPECT_EQ(dialog->submitButton()->label(), QStringLiteral("Add"));
  EXPECT_EQ(dialog->removeButton(), nullptr) << "a new row has no Remove";
  auto* name = find<QLineEdit>(QStringLiteral("custom-resource-name"));
  ASSERT_NE(name, nullptr);
  // Focus arrives only after the dialog has been shown, so it is waited for rather than checked at
  // once.
  EXPECT_TRUE(waitUntil([&] { return name->hasFocus(); }));

  // A new resource: one use, the lower button off, back on a long rest.
  auto* uses = find<NumberStepper>(QStringLiteral("custom-resource-uses"));
  EXPECT_EQ(uses->shownValue(), QStringLiteral("1"));
  EXPECT_FALSE(uses->lowerButton()->isEnabledPress());
  // The recharge choices are identified by number here: 1 is the long rest, and 0 is the short
  // rest in the test of an edited resource.
  EXPECT_EQ(find<BrindleSegmented>(QStringLiteral("custom-resource-recharge"))->selected(), QVariant(1));

  // Tried twice, with the name untouched and then with only spaces, since both must count as
  // blank.
  ctrlEnter(name);
  name->setText(QStringLiteral("   "));
  ctrlEnter(name);
  EXPECT_FALSE(dialog->submitButton()->isEnabledPress());
  // Nothing is expected to happen, so there is no condition to wait for. Running the event loop
  // for a moment gives a wrongly started save time to show itself.
  QTest::qWait(50);
  EXPECT_TRUE(saved.empty()) << "a blank name submits nothing";
  EXPECT_TRUE(isOpen(dialog));

  name->setText(QStringLiteral(" Luck "));
  // Two presses take the uses from 1 to 3, the value checked in the saved result.
  uses->raiseButton()->press();
  uses->raiseButton()->press();
  // "Never" is saved as no recharge at all, not as a value of its own.
  find<BrindlePress>(QStringLiteral("custom-resource-recharge-never"))->press();
  ctrlEnter(name);
  ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
  ASSERT_EQ(saved.size(), 1u);
  // The name arrives trimmed, " Luck " as "Luck", although the field held the spaces.
  EXPECT_EQ(saved[0], (CustomResourceValues{.max = 3, .name = QStringLiteral("Luck"), .recharge = std::nullopt}));
}

TEST_F(SheetFormsOnPage, AFailingSaveStaysOpenWithEveryFieldAsTypedAndCanBeSubmittedAgain) {
  int tries = 0;
  std::vector<rules::CustomAttack> saved;
  CustomAttackSave save = [&](rules::CustomAttack attack) -> QCoro::Task<> {
    // The pause keeps the save unfinished long enough to look at the busy dialog. A save that
    // ended at once would leave nothing to check between the press and the result.
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    // Only the first call throws, and it does so before the attack is stored. The failed try
    // therefore leaves `saved` empty and the second try adds the single entry expected at the end.
    if (++tries == 1) throw ApiProblem(503, QStringLiteral("DOWN"), QStringLiteral("The service is resting."));
    saved.push_back(std::move(attack));
  };
  platform::detach(showCustomAttackDialog(_page, save, std::nullopt, {}), "test", {});
  QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-attack-dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Add an attack"));
  // A new attack: Strength, proficient, bludgeoning; the type waits for dice.
  auto* ability = find<BrindleSelect>(QStringLiteral("custom-attack-ability"));
  auto* type = find<BrindleSelect>(QStringLiteral("custom-attack-type"));
  EXPECT_EQ(ability->shownText(), QStringLiteral("Strength"));
  EXPECT_TRUE(find<BrindleToggleRow>(QStringLiteral("custom-attack-proficient"))->value());
  EXPECT_EQ(type->shownText(), QStringLiteral("Bludgeoning"));
  EXPECT_FALSE(type->isEnabledPress()) << "no dice, no type";
  EXPECT_FALSE(dialog->submitButton()->isEnabledPress());

  find<QLineEdit>(QStringLiteral("custom-attack-name"))->setText(QStringLiteral("Bite"));
  auto* dice = find<QLineEdit>(QStringLiteral("custom-attack-dice"));
  // Setting the text from code validates it just as typing does, so the error line and the submit
  // button have already changed by the next check.
  dice->setText(QStringLiteral("1d7"));
  EXPECT_EQ(find<QLabel>(QStringLiteral("custom-attack-dice-error"))->text(), QStringLiteral("Dice look like 1d6 or 2d4+1"));
  EXPECT_FALSE(dialog->submitButton()->isEnabledPress()) << "dice that are not dice block the submit";
  dice->setText(QStringLiteral("1d8+1d6+12"));
  // `find` skips hidden widgets, so null here means that the error line is no longer shown.
  EXPECT_EQ(find<QLabel>(QStringLiteral("custom-attack-dice-error")), nullptr);
  EXPECT_TRUE(type->isEnabledPress());
  find<QLineEdit>(QStringLiteral("custom-attack-range"))->setText(QStringLiteral("Reach 5 ft."));
  find<QPlainTextEdit>(QStringLiteral("custom-attack-notes"))->setPlainText(QStringLiteral("Only when hungry"));
  QTest::qWait(30);  // laid out again first
  testing_support::saveSnapshot(*dialog, QStringLiteral("custom-attack-new"));

  dialog->submitButton()->press();
  // Checked straight after the press with no wait: the form must turn busy within the press
  // itself, or a quick second submit could start another save.
  EXPECT_TRUE(dialog->isBusy());
  EXPECT_FALSE(dialog->cancelButton()->isEnabledPress()) << "Cancel waits for the save";
  ctrlEnter(dice);  // a second submit while one runs does nothing
  ASSERT_TRUE(waitUntil([&] { return dialog->problem().has_value(); }));
  EXPECT_EQ(*dialog->problem(), QStringLiteral("The service is resting."));
  // Still 1 after the extra Ctrl+Enter, which shows that the shortcut was ignored during the save
  // rather than queued behind it.
  EXPECT_EQ(tries, 1);
  EXPECT_TRUE(isOpen(dialog));
  EXPECT_TRUE(find<PanelProblem>(QStringLiteral("sheet-form-problem")) != nullptr);
  EXPECT_TRUE(dialog->submitButton()->isEnabledPress());
  EXPECT_TRUE(dialog->cancelButton()->isEnabledPress());
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("custom-attack-name"))->text(), QStringLiteral("Bite"));
  EXPECT_EQ(dice->text(), QStringLiteral("1d8+1d6+12"));

  // The key goes to the multi-line box this time, because a text box handles Return itself and the
  // dialog has to catch the key first.
  ctrlEnter(find<QPlainTextEdit>(QStringLiteral("custom-attack-notes")));
  ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name(), "Bite");
  EXPECT_EQ(saved[0].ability(), rules::Ability::strength);
  EXPECT_EQ(saved[0].dice(), "1d8+1d6+12");
  EXPECT_EQ(saved[0].damageType(), rules::DamageType::bludgeoning);
  EXPECT_EQ(saved[0].range(), "Reach 5 ft.");
  EXPECT_EQ(saved[0].notes(), "Only when hungry") << "Ctrl+Enter in the notes box submits rather than adding a line";
}

TEST_F(SheetFormsOnPage, AnEditedRowsRemoveClosesTheDialogBeforeTheRowIsRemoved) {
  // No ability and a single die, so the form has to show "None" and "1d4" from the row rather than
  // the Strength and empty dice of a new attack.
  const rules::CustomAttack claw({.id = "a1", .name = "Claw", .ability = std::nullopt, .dice = "1d4"});
  bool openWhenRemoved = true;
  int removed = 0;
  CustomAttackSave save = [](rules::CustomAttack) -> QCoro::Task<> { co_return; };
  platform::detach(showCustomAttackDialog(_page, save, claw,
                                          [&] {
                                            ++removed;
                                            // Looked up at the moment of removal, not afterwards,
                                            // because the order of the two steps is what is being
                                            // tested. A dialog that is no longer found also counts
                                            // as closed.
                                            openWhenRemoved = isOpen(find<SheetFormDialog>(QStringLiteral("custom-attack-dialog")));
                                          }),
                   "test", {});
  QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-attack-dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Claw"));
  EXPECT_EQ(dialog->submitButton()->label(), QStringLiteral("Save"));
  EXPECT_EQ(find<BrindleSelect>(QStringLiteral("custom-attack-ability"))->shownText(), QStringLiteral("None"));
  auto* dice = find<QLineEdit>(QStringLiteral("custom-attack-dice"));
  EXPECT_EQ(dice->text(), QStringLiteral("1d4"));
  dice->setText(QStringLiteral("2d4+1d6"));
  QTest::qWait(30);  // laid out again first
  testing_support::saveSnapshot(*dialog, QStringLiteral("custom-attack-edited"));
  // The dice are left unfinished for the rest of the test, so the press below also shows that
  // Remove does not depend on the form being valid.
  dice->setText(QStringLiteral("2d"));
  QTest::qWait(30);  // laid out again first
  testing_support::saveSnapshot(*dialog, QStringLiteral("custom-attack-dice-problem"));
  ASSERT_NE(dialog->removeButton(), nullptr);
  dialog->removeButton()->press();
  // There is no wait before this check: the removal has to run inside the press.
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(openWhenRemoved) << "the dialog is gone before the row goes";
}

TEST_F(SheetFormsOnPage, AnEditedResourceStepsWithinItsOwnMostAndEsc) {
  struct Case {
    int max;
    int most;
  };
  // The first resource is above the usual limit and keeps its own 150 as the most; the second is
  // below it and may be raised to 99.
  for (const Case& c : {Case{150, 150}, Case{20, 99}}) {
    std::optional<CustomResourceValues> saved;
    CustomResourceSave save = [&saved](CustomResourceValues values) -> QCoro::Task<> {
      saved = values;
      co_return;
    };
    const rules::CustomResource charges({.key = "r1", .name = "Charges", .max = c.max, .recharge = rules::Rest::shortRest});
    platform::detach(showCustomResourceDialog(_page, save, [] {}, charges), "test", {});
    QPointer<SheetFormDialog> dialog = form(QStringLiteral("custom-resource-dialog"));
    ASSERT_NE(dialog, nullptr);
    // Searched inside this dialog rather than the whole window, because in the second round the
    // first round's dialog may still be leaving with widgets of the same names.
    auto* uses = dialog->findChild<NumberStepper*>(QStringLiteral("custom-resource-uses"));
    EXPECT_EQ(uses->options().max, c.most);
    EXPECT_EQ(dialog->findChild<BrindleSegmented*>(QStringLiteral("custom-resource-recharge"))->selected(), QVariant(0));
    if (c.max == 150) {
      EXPECT_FALSE(uses->raiseButton()->isEnabledPress()) << "raised no further than its own 150";
      QTest::qWait(30);  // laid out again first
      testing_support::saveSnapshot(*dialog, QStringLiteral("custom-resource-edited"));
    }
    ASSERT_NE(dialog->removeButton(), nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // `saved` belongs to this round of the loop and the save holds a reference to it, so the
    // dialog has to be closed before the round ends.
    ASSERT_TRUE(waitUntil([&] { return !isOpen(dialog); }));
    EXPECT_FALSE(saved.has_value()) << "closing saves nothing";
  }
}

// Spells of the sample library, and as many more as a test wants.
std::vector<rules::ContentEntry> formSpells(int extra = 0) {
  std::vector<rules::ContentEntry> spells;
  for (const base::Json& entry : testing_support::sampleContent()) {
    if (entry["kind"] == "SPELL") spells.push_back(rules::ContentEntry::fromJson(entry));
  }
  // The added spells are named "Glyph 0", "Glyph 1" and so on. They make the list long enough to
  // scroll without matching a search for "fire".
  for (int i = 0; i < extra; ++i) {
    const std::string id = "glyph-" + std::to_string(i);
    const std::string name = "Glyph " + std::to_string(i);
    spells.push_back(rules::ContentEntry::fromJson(testing_support::sampleContentEntry(
        "SPELL", id.c_str(), name.c_str(), {{"level", 1}, {"school", "ABJURATION"}, {"description", "A glyph."}})));
  }
  return spells;
}

TEST_F(SheetFormsOnPage, TheSpellListFiltersAsTypedMovesItsHighlightInViewAndPicksWithEnter) {
  // The outer optional says whether the dialog has finished and the inner one whether a spell was
  // chosen, so closing without a pick can be told from still being open.
  std::optional<std::optional<rules::ContentEntry>> picked;
  // The lambda takes what it needs as parameters instead of captures. Captures live in the lambda
  // object, which is gone after this statement while the coroutine is still suspended; parameters
  // are kept in the coroutine's own frame. `picked` is still a reference and must outlive the
  // dialog.
  platform::detach(
      [](QWidget* page, std::optional<std::optional<rules::ContentEntry>>& out) -> QCoro::Task<> {
        out = co_await showAddSpellDialog(page, {}, formSpells(30));
      }(_page, picked),
      "test", {});
  ASSERT_TRUE(waitUntil([&] { return find<AddSpellDialog>(QStringLiteral("add-spell-dialog")) != nullptr; }));
  auto* dialog = find<AddSpellDialog>(QStringLiteral("add-spell-dialog"));
  QLineEdit* search = dialog->searchField();
  EXPECT_TRUE(waitUntil([&] { return search->hasFocus(); }));

  // Down through the list keeps the highlight in view; Up at the top and Down at the end stay.
  QTest::keyClick(search, Qt::Key_Up);
  EXPECT_EQ(dialog->highlighted(), 0);
  for (int i = 0; i < 20; ++i) QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(dialog->highlighted(), 20);
  // Row 20 ends at 21 row heights, and taking off the list's height puts that edge exactly at the
  // bottom of the view. The list scrolls only as far as the highlighted row needs.
  EXPECT_EQ(dialog->scrollOffset(), 21 * AddSpellDialog::rowHeight - AddSpellDialog::listHeight);
  ASSERT_NE(dialog->rowAt(20), nullptr);
  EXPECT_TRUE(dialog->rowAt(20)->highlighted());
  // More presses than there are rows left, so the highlight has to stop on the last one.
  for (int i = 0; i < 40; ++i) QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(dialog->highlighted(), static_cast<int>(dialog->shown().size()) - 1);

  // Typing shows the names that hold the text in any case (never the descriptions), highlights the first and
  // scrolls to the top.
  search->setText(QStringLiteral(" FIRE "));
  // The spaces around the text are ignored too. Exactly two matches are expected, and their order
  // matters because the Down and Enter below rely on Fireball being second.
  ASSERT_EQ(dialog->shown().size(), 2u);
  // `shown` holds positions in the full spell list, which `spell` and `summaryOf` turn into an
  // entry and its text.
  EXPECT_EQ(dialog->spell(dialog->shown()[0]).name(), "Fire Bolt");
  EXPECT_EQ(dialog->spell(dialog->shown()[1]).name(), "Fireball");
  EXPECT_EQ(dialog->highlighted(), 0);
  EXPECT_EQ(dialog->scrollOffset(), 0);
  EXPECT_EQ(dialog->summaryOf(dialog->shown()[0]), QStringLiteral("Evocation cantrip"));
  EXPECT_EQ(dialog->summaryOf(dialog->shown()[1]), QStringLiteral("Level 3 Evocation"));
  // Moves from Fire Bolt to Fireball, so the pick at the end proves that Enter takes the
  // highlighted row and not simply the first match.
  QTest::keyClick(search, Qt::Key_Down);
  QTest::qWait(30);  // laid out again first
  testing_support::saveSnapshot(*dialog, QStringLiteral("add-spell-filtered"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
  ASSERT_TRUE(picked->has_value());
  EXPECT_EQ((*picked)->name(), "Fireball");
}

TEST_F(SheetFormsOnPage, ARefusedSpellSaysWhyAndNoListSaysWhatIsMissing) {
  bool closed = false;
  // The refusal returns the sentence to show, or none when the spell may be added.
  AddSpellRefusal refusal = [](const rules::ContentEntry& entry) -> std::optional<QString> {
    if (entry.name() == "Fire Bolt") return QStringLiteral("Wren already has Fire Bolt");
    return std::nullopt;
  };
  platform::detach(
      [](QWidget* page, AddSpellRefusal refusal, bool& done) -> QCoro::Task<> {
        const std::optional<rules::ContentEntry> spell = co_await showAddSpellDialog(page, std::move(refusal), formSpells());
        // Runs only once the dialog has closed, so it checks the Cancel pressed near the end of
        // the test.
        EXPECT_EQ(spell, std::nullopt);
        done = true;
      }(_page, refusal, closed),
      "test", {});
  ASSERT_TRUE(waitUntil([&] { return find<AddSpellDialog>(QStringLiteral("add-spell-dialog")) != nullptr; }));
  auto* dialog = find<AddSpellDialog>(QStringLiteral("add-spell-dialog"));
  dialog->searchField()->setText(QStringLiteral("bolt"));
  AddSpellRow* row = find<AddSpellRow>(QStringLiteral("add-spell-fire-bolt"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->refused()) << "the row shows Has it";
  // A refused row still takes the click, but the click gives the reason instead of picking the
  // spell and closing.
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(dialog->problem(), QStringLiteral("Wren already has Fire Bolt"));
  EXPECT_EQ(find<PanelProblem>(QStringLiteral("add-spell-problem"))->text(), QStringLiteral("Wren already has Fire Bolt"));
  EXPECT_TRUE(isOpen(dialog));
  QTest::qWait(30);  // laid out again first
  testing_support::saveSnapshot(*dialog, QStringLiteral("add-spell-refused"));

  dialog->searchField()->setText(QStringLiteral("zz"));
  EXPECT_EQ(dialog->problem(), std::nullopt) << "typing clears the problem";
  ASSERT_NE(dialog->emptyLine(), nullptr);
  EXPECT_EQ(dialog->emptyLine()->text(), QStringLiteral("Nothing matches \u201Czz\u201D."));
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  EXPECT_TRUE(isOpen(dialog)) << "Enter with nothing shown does nothing";
  find<BrindleButton>(QStringLiteral("add-spell-cancel"))->press();
  // Waits for the coroutine itself, not just the dialog, so that its own check has run and it no
  // longer refers to `closed`.
  ASSERT_TRUE(waitUntil([&] { return closed; }));

  // Built directly, without a page or a route, because only the text for an empty library matters.
  // It differs from the text for a search that matches nothing.
  AddSpellDialog none({}, {});
  ASSERT_NE(none.emptyLine(), nullptr);
  EXPECT_EQ(none.emptyLine()->text(), QStringLiteral("There are no spells here yet."));
}

}  // namespace
}  // namespace app::characters
