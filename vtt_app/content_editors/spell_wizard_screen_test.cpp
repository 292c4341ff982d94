/*
 * Drives the spell wizard through its widgets against a local service and checks what is shown,
 * what reaches the service and what the opener gets back. Tests open the wizard from the content
 * library, directly through openWizard, or from the character builder's spell picker. The
 * fixture's result holds the opener's answer, and the tests poll with waitUntil because storing,
 * dialogs and page changes finish later. The last test needs no service: it runs the JSON dialog
 * alone over a table of texts.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/wizard/spell_picker.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/edit_json_dialog.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A spell that rolls: a Dexterity save for 2d6 cold.
base::Json rollingWizardSpell() {
  base::Json data = newContentData(rules::ContentKind::spell);
  data["description"] = "A shard of ice.";
  // The extra braces around the damage make it an array with one object, which is why a test below
  // can change damage[0].
  data["roll"] = {{"kind", "SAVE"}, {"save", "DEX"}, {"damage", {{{"expression", "2d6"}, {"damageType", "COLD"}}}}};
  return data;
}

class SpellWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  SpellWizardOnLocalService() : RulesWizardOnLocalService("spell") {}
  RulesWizardScreen* openWizard(const base::Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    // The lambda copies data and entry, so it does not depend on the caller's objects when it
    // runs. Without an entry the wizard starts a new spell; with one it edits that entry.
    return openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          return SpellWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the spell wizard");
  }
  std::vector<rules::ContentSummary> homebrewSpells() {
    std::vector<rules::ContentSummary> found;
    for (const rules::ContentSummary& summary : await(gail().read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
      // Entries without an owner are skipped, so the counts in the tests cover just the spells
      // somebody made.
      if (summary.kind() == rules::ContentKind::spell && summary.ownerId()) found.push_back(summary);
    }
    return found;
  }
  // Stores through the list's controller and waits for the answer, so the returned entry already
  // has the id that an edit is saved under.
  rules::ContentEntry storedSpell(const char* name, const base::Json& data) {
    ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
    return await(list.create(data, rules::ContentKind::spell, name, std::nullopt));
  }

};

TEST_F(SpellWizardOnLocalService, ANewSpellWrittenFromBasicsToFinishLandsOnItsPageAndInTheList) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  // The list loads asynchronously, so the kind is not switched until there are entries to show.
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::spell);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  characters::WizardFrame* frame = wizard()->frame();
  EXPECT_EQ(frame->options().railTitle, "New spell");
  EXPECT_EQ(primary(), "Next: Casting");
  EXPECT_EQ(secondary(), "");
  // The number in the name is the controller's revision. Typing leaves it at 0, and applying JSON
  // raises it, so other tests wait for spell-1.
  EXPECT_EQ(find("spell-0") != nullptr, true) << "the body is keyed by the revision";
  std::vector<bool> reachable;
  for (const characters::WizardRailStep& step : frame->options().steps) reachable.push_back(step.reachable);
  EXPECT_EQ(reachable, (std::vector<bool>{true, false, false, false, false})) << "a new spell has reached only basics";

  // Alt+Right moves on only while no text field has the focus.
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Frost Lance");
  QTest::keyClick(nameField(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(wizard()->step(), 0) << "typing in the name";
  EXPECT_EQ(wizard()->controller().name(), "Frost Lance");
  EXPECT_EQ(nameField()->text(), "Frost Lance") << "the keystrokes kept the field";
  // With the focus on the frame the same keys do move: Alt+Right from step 0 to 1, then Alt+Left
  // back to 0.
  frame->setFocus();
  QTest::keyClick(frame, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(wizard()->step(), 1);
  QTest::keyClick(frame, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(wizard()->step(), 0);

  // The button names the step after the one shown. From step 0 the three presses land on steps 1,
  // 2 and 3, and the fourth press below reaches step 4, where it reads Finish.
  for (const char* next : {"Next: Effect", "Next: Lists", "Next: Review"}) {
    pressPrimary();
    EXPECT_EQ(primary(), next);
  }
  pressPrimary();
  EXPECT_EQ(primary(), "Finish");
  EXPECT_EQ(wizard()->reached().size(), 5u);
  // A fatal assertion inside a helper returns from the helper alone, so this wrapper is needed to
  // end the test as well.
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ContentDetailScreen* page = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // There may be no current route for a moment, and the cast gives null for any other kind of
    // page, so the poll goes on until the detail page is on top.
    page = kit.stack().current() ? qobject_cast<ContentDetailScreen*>(kit.stack().current()->page()) : nullptr;
    return page != nullptr;
  }));
  EXPECT_EQ(page->summary().name(), "Frost Lance");
  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] {
    for (const rules::ContentSummary& shown : library->shownEntries()) {
      if (shown.name() == "Frost Lance") return true;
    }
    return false;
  })) << "the list took it";
}

TEST_F(SpellWizardOnLocalService, AVeryLongNameIsTakenWholeAndCutToTwoLinesInsideTheRail) {
  const QString name(10000, QLatin1Char('A'));
  const base::Json data = newContentData(rules::ContentKind::spell);
  const rules::ContentEntry stored = storedSpell(name.toStdString().c_str(), data);
  ASSERT_NE(openWizard(stored.data(), stored), nullptr);
  ASSERT_TRUE(waitUntil([&] { return find<SpellField>("spell-name") != nullptr; }));
  // Inserting adds to the text where setting it would replace it, so the controller must end up
  // with all 10,001 characters.
  nameField()->insert(QStringLiteral("B"));  // as a paste at the end
  EXPECT_EQ(wizard()->controller().name(), name + QLatin1Char('B')) << "the field takes the whole name";
  QWidget* rail = wizard()->frame()->rail();
  // The summary is made again as the name changes: looked up afresh each time.
  const auto titleNow = [&]() -> SummaryTitle* {
    QWidget* summary = find<QWidget>("spell-summary");
    return summary ? summary->findChild<SummaryTitle*>() : nullptr;
  };
  // True when the title lies wholly inside the rail, the rail takes less than half of the frame,
  // and the title is tall enough for its text at its current width, give or take a pixel. The
  // title is mapped into the rail's coordinates first, since its own geometry is relative to its
  // parent.
  const auto inRail = [&] {
    SummaryTitle* title = titleNow();
    if (!title) return false;
    const QRect shown(title->mapTo(rail, QPoint(0, 0)), title->size());
    return rail->rect().contains(shown) && rail->width() < wizard()->frame()->width() / 2 &&
           title->heightForWidth(title->width()) <= title->height() + 1;
  };
  EXPECT_TRUE(waitUntil(inRail)) << "the rail is " << rail->width() << " wide in a frame of "
                                 << wizard()->frame()->width();
  SummaryTitle* title = titleNow();
  ASSERT_NE(title, nullptr);
  // One line break means two lines, and the closing ellipsis (U+2026) shows that the title's own
  // text was shortened while the controller kept the whole name.
  EXPECT_EQ(title->text().count(QLatin1Char('\n')), 1) << "two lines";
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
}

TEST_F(SpellWizardOnLocalService, ASpellWhoseDiceAreNotDiceIsNeverStoredNewOrEdited) {
  base::Json bad = rollingWizardSpell();
  // The damage entry stays in place with a word where the dice belong, so this covers an unusable
  // expression and not a missing one.
  bad["roll"]["damage"][0]["expression"] = "fire";
  RulesWizardScreen* screen = openWizard(bad);
  screen->controller().setName("Glacier");
  while (primary().startsWith("Next: ")) pressPrimary();
  // The loop stops on the last step, where the button no longer starts with Next, so this press
  // asks to finish.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // The bad dice are a gap that blocks saving, so the dialog opens with its way past the gaps
  // switched off and shows the blocking line from SpellWizard::column().
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  EXPECT_TRUE(dialogTexts().contains("A spell needs its casting time, range and duration, and dice for its damage, "
                                     "before it can be saved."));
  pressInDialog("Go back");

  // A stored spell edited into bad dice through the JSON: "Save" asks too, with "Finish anyway" off.
  wizard()->frame()->setFocus();
  QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  pressInDialog("Discard");
  // The result has two layers: the outer optional is filled once the wizard has closed, and the
  // inner one holds the stored entry, or nothing when none was stored.
  ASSERT_TRUE(waitUntil([&] { return wizard() == nullptr && result->has_value(); }));
  const rules::ContentEntry stored = storedSpell("Frostbite", rollingWizardSpell());
  *result = std::nullopt;
  // The outer optional was emptied just above, so an answer from the first wizard cannot be taken
  // for one from this wizard.
  openWizard(stored.data(), stored);
  EXPECT_EQ(primary(), "Save");
  openJson();
  applyJson(QString::fromStdString(bad.dump()));
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  // Applying the JSON rebuilds the body under the next revision. Waiting for it makes sure that
  // Save is pressed on the new data.
  ASSERT_TRUE(waitUntil([&] { return find("spell-1") != nullptr; })) << dialogTexts().toStdString();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  pressInDialog("Go back");
  // An edit is sent as a PUT to the entry's own address. Creating Frostbite was a different
  // request, so the expected count is zero.
  EXPECT_EQ(local.service().requests("PUT", "/api/homebrew/content/" + QString::fromStdString(stored.id())).size(), 0u);
}

TEST_F(SpellWizardOnLocalService, ARefusedSaveKeepsEverythingTypedAndASecondFinishStoresIt) {
  openWizard(rollingWizardSpell());
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Rime");
  // The fault is set after the typing and just before the finish, so the refusal meets a spell
  // that has a name to lose.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_FALSE(wizard()->isSaving());
  EXPECT_EQ(wizard()->step(), 4) << "on its step";
  EXPECT_EQ(primary(), "Finish") << "the foot is back";
  // Going back to basics shows the name field again, which proves that the refusal did not cost
  // the typed name.
  wizard()->frame()->options().onStep(0);
  EXPECT_EQ(nameField()->text(), "Rime");

  local.setContentFault(testing_support::LocalService::Fault::none);
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(result->value()->name(), "Rime");
  // The description came with the opening data and was never typed, so the second finish sent the
  // whole spell and not just the changed name.
  EXPECT_EQ(result->value()->data()["description"], "A shard of ice.");
}

TEST_F(SpellWizardOnLocalService, APageRemovedWhileItStoresDropsTheAnswer) {
  openWizard(rollingWizardSpell());
  wizard()->controller().setName("Drift");
  // A slow answer leaves time to look at the wizard while it is still saving.
  local.setContentFault(testing_support::LocalService::Fault::slow);
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->isSaving(); }));
  EXPECT_EQ(primary(), "Saving…");
  EXPECT_FALSE(kit.stack().maybePop()) << "never popped while it stores";
  // Removing the route does not ask the page, unlike maybePop, which was just turned down. It
  // stands for a page that goes away for reasons of its own.
  kit.stack().removeRoute(*kit.stack().current());
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value().has_value()) << "closed without storing as far as its opener knows";
  // Dropping the page does not cancel the request: the opener is told nothing was stored, yet the
  // spell arrives in the list.
  ASSERT_TRUE(waitUntil([&] { return homebrewSpells().size() == 1; })) << "the service's answer still lands in the list";
}

TEST_F(SpellWizardOnLocalService, ASpellGivenABadSchoolThroughEditAsJsonIsNotStored) {
  openWizard(rollingWizardSpell());
  wizard()->controller().setName("Odd");
  openJson();
  base::Json odd = rollingWizardSpell();
  // The dialog accepts this because it is a JSON object, and the finish dialog lets it pass
  // because it is no blocking gap. The error comes at the save itself.
  odd["school"] = "CHRONOMANCY";
  applyJson(QString::fromStdString(odd.dump()));
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_TRUE(errorLine().contains("Edit as JSON")) << errorLine().toStdString();
  // No POST at all means the school was turned down before anything was sent, not by the service.
  EXPECT_EQ(local.service().requests("POST", "/api/homebrew/content").size(), 0u);
  EXPECT_TRUE(homebrewSpells().empty());
}

TEST_F(SpellWizardOnLocalService, EditAsJsonCancelKeepsThePageAndApplyRebuildsItKeepingStepReachedAndError) {
  const rules::ContentEntry stored = storedSpell("Sleet", rollingWizardSpell());
  openWizard(stored.data(), stored);
  // For an edited spell the primary button is Save on every step, so moving on is left to the
  // secondary button.
  find<BrindleButton>("wizard-secondary")->press();  // casting
  // The error of a refused save, to see it stay: an edited spell without a name.
  wizard()->controller().setName(" ");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "A spell needs a name."; }));
  // The pointer is kept to compare identity: a rebuilt body could carry the same name and still be
  // another widget.
  QWidget* body = find("spell-0");
  ASSERT_NE(body, nullptr);
  openJson();
  pressInDialog("Cancel");
  EXPECT_EQ(find("spell-0"), body) << "cancelled: the same page";
  EXPECT_EQ(wizard()->controller().revision(), 0);

  openJson();
  base::Json changed = rollingWizardSpell();
  changed["range"] = "Touch";
  applyJson(QString::fromStdString(changed.dump()));
  ASSERT_TRUE(waitUntil([&] { return find("spell-1") != nullptr; }));
  EXPECT_EQ(wizard()->step(), 1);
  // Editing starts with all five steps reached. The rebuild must keep that set, as well as step 1
  // and the error line.
  EXPECT_EQ(wizard()->reached(), (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(errorLine(), "A spell needs a name.");
  // The wizard hands out its controller as the shared base type. The cast holds because
  // SpellWizard::model() creates a SpellRulesController.
  EXPECT_EQ(static_cast<SpellRulesController&>(wizard()->controller()).data()["range"], "Touch");

  find<BrindleButton>("wizard-back")->press();
  EXPECT_EQ(errorLine(), "") << "another step clears the error";
}

TEST_F(SpellWizardOnLocalService, ClosingAnEditedSpellAfterTypingAsksAndAnUnchangedOneClosesAtOnce) {
  const rules::ContentEntry frostbite = storedSpell("Frostbite", rollingWizardSpell());
  openWizard(frostbite.data(), frostbite);
  characters::WizardFrame* frame = wizard()->frame();
  EXPECT_EQ(frame->options().railTitle, "Editing Frostbite");
  for (const characters::WizardRailStep& step : frame->options().steps) EXPECT_TRUE(step.reachable) << step.label.toStdString();
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(secondary(), "Next: Casting");
  frame->options().onStep(4);
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(secondary(), "") << "no next on the last step";
  frame->options().onStep(0);

  nameField()->setFocus();
  QTest::keyClicks(nameField(), "X");
  // The name is back to its stored text, so closing must compare the contents and not remember
  // that a key was pressed.
  QTest::keyClick(nameField(), Qt::Key_Backspace);
  find<QWidget>("wizard-close");
  wizard()->frame()->options().onClose();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); })) << "typed and deleted again: unchanged";

  *result = std::nullopt;
  openWizard(frostbite.data(), frostbite);
  nameField()->setFocus();
  QTest::keyClicks(nameField(), " II");
  wizard()->frame()->setFocus();
  QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("Discard this spell?"));
  // The question uses the stored name, although the field now reads Frostbite II.
  EXPECT_TRUE(dialogTexts().contains("The changes to Frostbite haven't been saved."));
  pressInDialog("Cancel");
  EXPECT_NE(wizard(), nullptr);
  // False means the route stayed: the wizard holds back the pop and opens the same question
  // instead.
  EXPECT_FALSE(kit.stack().maybePop()) << "the system back action asks too";
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  pressInDialog("Discard");
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value().has_value());
}

// The builder with the editors the program fills its hooks with.
class SpellWizardFromTheBuilder : public SpellWizardOnLocalService {
 protected:
  // Fills the builder's editor hooks, through which the picker's create button can open the spell
  // wizard.
  std::vector<platform::Override> moreOverrides() override { return {contentEditorHooksOverride()}; }
};

TEST_F(SpellWizardFromTheBuilder, ACustomSpellMadeFromTheSpellPickerIsOfferedThereOnceTheLibraryReloaded) {
  const characters::Character draft = await(gail().read(characters::characterRepositoryProvider)
                                    ->create(std::nullopt, "Wren",
                                             rules::CharacterBuild::fromJson(base::Json::parse(
                                                 R"({"classes":[{"classId":"wizard","level":1}]})")),
                                             true));
  Route* route = characters::CharacterWizardScreen::open(kit.stack().current()->page(), gail(), characters::CharacterHome::inRoster(),
                                                         {.character = draft, .step = rules::BuildStep::spells});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  BrindleButton* add = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (BrindleButton* button : builder->findChildren<BrindleButton*>()) {
      // The names end in a suffix that varies, so buttons are matched by prefix and visibility. If
      // several match, the last one found is used.
      if (button->isVisible() && button->objectName().startsWith("add-spell-")) add = button;
    }
    return add != nullptr;
  }));
  add->press();
  ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>("create-spell") != nullptr; }));
  find<BrindlePress>("create-spell")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find<SpellField>("spell-name") != nullptr; }));
  // The picker fills in the class list before the wizard opens: the draft is a level 1 wizard, so
  // the new spell starts with that one class.
  EXPECT_EQ(static_cast<SpellRulesController&>(wizard()->controller()).data()["classes"], base::Json::array({"wizard"}))
      << "on the caster's list";
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Hoarfrost");
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == builder; }));
  // Nobody chose the spell in the picker after it was stored, so the single entry in the build
  // shows that the builder took the wizard's answer itself.
  ASSERT_TRUE(waitUntil([&] { return builder->build().spells().size() == 1; })) << "picked at once";
  const std::string id = builder->build().spells().front().spellId();
  // Waiting on the library's future gives the loaded library, where the id held by the build must
  // lead to the new spell.
  const rules::ContentLibrary library = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  ASSERT_NE(library.ofKindById(rules::ContentKind::spell, id), nullptr);
  EXPECT_EQ(library.ofKindById(rules::ContentKind::spell, id)->name(), "Hoarfrost");

  // Taken off the character again, the picker offers it with the library's spells.
  BrindlePress* remove = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (BrindlePress* press : builder->findChildren<BrindlePress*>()) {
      if (press->isVisible() && press->objectName().startsWith("remove-spell-")) remove = press;
    }
    return remove != nullptr;
  }));
  remove->press();
  ASSERT_TRUE(waitUntil([&] { return builder->build().spells().empty(); }));
  // Without this reset the next wait would succeed at once on the old pointer, whose button may
  // have gone when the page was rebuilt.
  add = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (BrindleButton* button : builder->findChildren<BrindleButton*>()) {
      if (button->isVisible() && button->objectName().startsWith("add-spell-")) add = button;
    }
    return add != nullptr;
  }));
  add->press();
  ASSERT_TRUE(waitUntil([&] { return find<characters::SpellPickerDialog>("spell-picker") != nullptr; }));
  bool offered = false;
  for (const rules::ContentEntry* entry : find<characters::SpellPickerDialog>("spell-picker")->shown()) {
    offered = offered || entry->name() == "Hoarfrost";
  }
  EXPECT_TRUE(offered);
}

// The dialog alone: what each text applies to.
TEST(EditJsonDialogText, OnlyAJsonObjectIsApplied) {
  const base::Json data = {{"level", 2}, {"school", "ABJURATION"}, {"classes", {"cleric"}}};
  // An empty applied means the callback must not run, and an empty error means the text must be
  // accepted.
  struct Case {
    QString text;
    std::optional<base::Json> applied;
    QString error;
  };
  // The empty object is accepted, since no field is required here. The last row is 200 nested
  // arrays: well formed, but expected to fail for its depth and not for lacking an object at the
  // top.
  const std::vector<Case> cases = {
      {QString::fromStdString(data.dump(2)), data, ""},
      {"{}", base::Json::object(), ""},
      {"[1, 2]", std::nullopt, "The data must be a JSON object"},
      {"7", std::nullopt, "The data must be a JSON object"},
      {"\"text\"", std::nullopt, "The data must be a JSON object"},
      {"{\"level\": 2", std::nullopt, "The text is not valid JSON: "},
      {QString(200, '[') + QString(200, ']'), std::nullopt, "nested more than"},
  };
  for (const Case& c : cases) {
    std::optional<base::Json> applied;
    // The callback writes to a local of this pass through the loop, so a value left from an
    // earlier case cannot pass for this one. The check right after apply() relies on the callback
    // running before apply() returns.
    EditJsonDialog dialog(data, "spell-json", [&applied](base::Json object) { applied = std::move(object); });
    EXPECT_EQ(dialog.textField()->toPlainText().toStdString(), data.dump(2)) << "starts as the data, indented";
    dialog.textField()->setPlainText(c.text);
    dialog.apply();
    EXPECT_EQ(applied, c.applied) << c.text.toStdString();
    if (c.error.isEmpty()) {
      EXPECT_EQ(dialog.errorText(), "") << c.text.toStdString();
    } else {
      // Each failure has the same opening words followed by its own reason, so the two parts are
      // checked separately.
      EXPECT_TRUE(dialog.errorText().startsWith("The JSON is invalid: ")) << dialog.errorText().toStdString();
      EXPECT_TRUE(dialog.errorText().contains(c.error)) << dialog.errorText().toStdString();
      EXPECT_EQ(dialog.textField()->toPlainText(), c.text) << "the text stays as typed";
    }
  }
}

}  // namespace
}  // namespace app::content_editors
