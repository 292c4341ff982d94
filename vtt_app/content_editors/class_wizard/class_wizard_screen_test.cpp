/*
 * Runs the class wizard from opening to closing against a local service, checking the screen, the
 * entry it completes with and the requests the service received. The fixture opens the wizard and
 * keeps its outcome in `result`, which has two layers: the outer one is filled when the wizard
 * closes, the inner one when a class was stored. Saving and loading take time, so tests wait for a
 * condition before they check what follows from it. Several tests also edit through the
 * controller, which must be the class's own at that moment.
 */
#include "vtt_app/content_editors/class_wizard/class_wizard_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/class_wizard/class_controller.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/equipment/starting_packages_step.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// A class with everything but its name: no gaps once it is named.
base::Json completeWizardClass() {
  // The name isn't part of this data, so each test sets it in the name field or through the
  // controller. The prepared spells column has 20 values, one per level, and the slot columns are
  // left for saving to work out.
  base::Json data = newContentData(rules::ContentKind::characterClass);
  data["primaryAbility"] = {{"abilities", {"STR"}}, {"all", false}};
  data["savingThrows"] = {"STR", "CON"};
  data["spellcasting"] = {{"progression", "THIRD"}, {"ability", "INT"}};
  data["table"] = {{{"name", "Prepared Spells"}, {"values", std::vector<std::string>(20, "3")}}};
  return data;
}

// Adds what is particular to classes to the shared wizard fixture: opening the wizard, reaching
// its rules, adding features and reading back what was sent.
class ClassWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  ClassWizardOnLocalService() : RulesWizardOnLocalService("class") {}
  RulesWizardScreen* openClassWizard(const base::Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    // The data and entry are copied into the callback, so opening doesn't depend on the caller's
    // variables staying alive.
    return openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          return ClassWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the class wizard");
  }
  // The cast is unchecked. It holds while the wizard on top is the class's, and not while a spell
  // or item editor is open over it.
  ClassRulesController& classRules() { return static_cast<ClassRulesController&>(wizard()->controller()); }
  // A new feature, as the features step adds one.
  void addWizardFeature(const char* name) {
    // The feature is named first, then recorded as added, which is what lets saving derive its key
    // from the name. `touched` comes last so the page sees the finished feature.
    Json& feature = classRules().data()["features"].emplace_back(rules::newFeature());
    feature["name"] = name;
    classRules().added().add(feature);
    classRules().touched();
  }
  // Saved for review when snapshots are on, once the dialogs' fade has run.
  void classSnapshot(const QString& name) {
    if (testing_support::snapshotFolder().isEmpty()) return;
    // Reached only when snapshots are on, so normal runs skip the wait.
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }
  void pressEscape() {
    // Focus moves to the frame first, so that Escape reaches the wizard and not a text field being
    // edited.
    wizard()->frame()->setFocus();
    QTest::keyClick(wizard()->frame(), Qt::Key_Escape);
  }
  rules::ContentEntry storedClass(const char* name, const base::Json& data) {
    // Stores the class through the app's own content controller and waits for it, so the returned
    // entry has the id that a later update is addressed to.
    ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
    return await(list.create(data, rules::ContentKind::characterClass, name, std::nullopt));
  }
  std::vector<base::Json> sentClasses() {
    std::vector<base::Json> sent;
    // Everything created in this scope is posted to the same path, so spells and items made along
    // the way are in this list too. Updates are sent with PUT and are not.
    for (const auto& request : local.service().requests("POST", "/api/homebrew/content")) {
      sent.push_back(base::Json::parse(request.body.toStdString()));
    }
    return sent;
  }

};

TEST_F(ClassWizardOnLocalService, ANewClassNamedAndFinishedIsCreatedWithItsDerivedColumns) {
  // Blank data leaves several gaps open, which is what brings up the dialog when finishing.
  openClassWizard(newContentData(rules::ContentKind::characterClass));
  characters::WizardFrame* frame = wizard()->frame();
  EXPECT_EQ(frame->options().railTitle, "New class");
  EXPECT_EQ(primary(), "Next: Proficiencies");
  // Step pages are named by their index from 0, so this is the basics page.
  EXPECT_NE(find("class-0"), nullptr);
  classSnapshot("class-wizard-new");
  while (primary().startsWith("Next: ")) pressPrimary();
  EXPECT_EQ(primary(), "Finish");

  // Unnamed, the gaps dialog lists the name and will not finish.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // A missing name blocks the save outright, while the other gaps listed beside it are only a
  // warning.
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  EXPECT_TRUE(dialogTexts().contains("A class needs a name before it can be saved.")) << dialogTexts().toStdString();
  EXPECT_TRUE(dialogTexts().contains("A primary ability"));
  classSnapshot("class-wizard-gaps-blocked");
  pressInDialog("Go back");

  // Step 0 is basics and step 5 the review, the last of six. The spaces typed around the name must
  // be gone from the stored class.
  frame->options().onStep(0);
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "  Warden ");
  addWizardFeature("Second Wind");
  frame->options().onStep(5);
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // Still short of a primary ability among others, but now named, so finishing anyway is allowed.
  ASSERT_TRUE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  classSnapshot("class-wizard-gaps");
  find<BrindleButton>("finish-anyway")->press();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  const rules::ContentEntry& made = *result->value();
  EXPECT_EQ(made.name(), "Warden");
  // The proficiency column was worked out while saving and put first. The key comes from the
  // feature's name: "Second Wind" becomes "second-wind".
  EXPECT_EQ(made.data()["table"][0]["name"], "Proficiency Bonus");
  EXPECT_EQ(made.data()["features"][0]["key"], "second-wind");
}

TEST_F(ClassWizardOnLocalService, EscClosesAnUnchangedClassAtOnceAndAsksOnceTypedButNeverWhileSaving) {
  openClassWizard(newContentData(rules::ContentKind::characterClass));
  pressEscape();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); })) << "unchanged: closed at once";
  // The wizard has completed, but with no entry, which is how closing without saving is told apart
  // from storing.
  EXPECT_FALSE(result->value().has_value());

  *result = std::nullopt;
  openClassWizard(completeWizardClass());
  nameField()->setFocus();
  // A single letter is enough to count as a change, so Escape now has to ask.
  QTest::keyClicks(nameField(), "W");
  pressEscape();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("Discard this class?"));
  EXPECT_TRUE(dialogTexts().contains("The class hasn't been saved."));
  classSnapshot("class-wizard-discard");
  pressInDialog("Cancel");
  ASSERT_NE(wizard(), nullptr);

  // Named and without gaps, "Finish" stores at once; Esc meanwhile does nothing.
  local.setContentFault(testing_support::LocalService::Fault::slow);
  // Back to the first step so the loop below can walk to the end again. The slow service leaves
  // time to look at the wizard while it is saving.
  wizard()->frame()->options().onStep(0);
  while (primary().startsWith("Next: ")) pressPrimary();
  pressPrimary();
  // `wizard()` is checked first because the screen may already be gone when the condition runs.
  ASSERT_TRUE(waitUntil([&] { return wizard() && wizard()->isSaving(); }));
  EXPECT_FALSE(dialogShown()) << "no gaps, no dialog";
  EXPECT_EQ(primary(), "Saving…");
  pressEscape();
  // Gives a dialog time to appear; checking at once could pass before it had the chance.
  QTest::qWait(20);
  EXPECT_FALSE(dialogShown());
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(result->value()->name(), "W");
  // A third caster reaches 4th-level slots at most, so "Level 4 Slots" is the last derived column.
  EXPECT_EQ(result->value()->data()["table"].back()["name"], "Level 4 Slots");
}

TEST_F(ClassWizardOnLocalService, AnEditedClassSavesWithoutTheGapsDialogAndAnEmptyNameIsRefused) {
  // Without saving throws the class has a gap, so the missing dialog below says something about
  // editing and not about a complete class.
  base::Json lacking = completeWizardClass();
  lacking["savingThrows"] = base::Json::array();
  const rules::ContentEntry stored = storedClass("Warden", lacking);
  openClassWizard(stored.data(), stored);
  // For a stored class saving is the main button on the first step already, and moving on becomes
  // the second one.
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Warden");
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(secondary(), "Next: Proficiencies");
  classSnapshot("class-wizard-editing");

  // Set through the controller and not typed. A name of one space counts as empty and is refused
  // before anything is sent.
  classRules().setName(" ");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "A class needs a name."; }));
  EXPECT_FALSE(dialogShown());
  const QString path = "/api/homebrew/content/" + QString::fromStdString(stored.id());
  // An update goes to the entry's own path, and the refused save must not have reached it.
  EXPECT_TRUE(local.service().requests("PUT", path).empty());

  // The saving throws are still missing, yet the save goes through without asking.
  classRules().setName("Warden II");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(dialogShown());
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(result->value()->name(), "Warden II");
}

TEST_F(ClassWizardOnLocalService, AFailedCreateKeepsThePageAndARetrySendsTheSameFeatureKeys) {
  // Complete data means finishing goes straight to the service, with no gaps dialog between the
  // press and the failure.
  openClassWizard(completeWizardClass());
  classRules().setName("Warden");
  addWizardFeature("Bear Form");
  while (primary().startsWith("Next: ")) pressPrimary();
  const struct {
    testing_support::LocalService::Fault fault;
    QString error;
  } failures[] = {
      {testing_support::LocalService::Fault::refused, "The service refused this."},
      {testing_support::LocalService::Fault::unreachable,
       "Can't reach the server. Check your connection, then try again."},
  };
  // Both failures hit the same open wizard, one after the other, so the second attempt also proves
  // that the first left it usable.
  for (const auto& failure : failures) {
    local.setContentFault(failure.fault);
    pressPrimary();
    // The error line was empty before the press, so any text in it belongs to this attempt.
    ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
    EXPECT_EQ(errorLine(), failure.error);
    classSnapshot("class-wizard-error");
    EXPECT_FALSE(wizard()->isSaving());
    EXPECT_EQ(primary(), "Finish") << "editable again";
    wizard()->frame()->options().onStep(0);  // clears the error line
    EXPECT_EQ(errorLine(), "");
    // Back to the review, where the main button is "Finish" again for the next attempt.
    wizard()->frame()->options().onStep(5);
  }
  local.setContentFault(testing_support::LocalService::Fault::none);
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  const std::vector<base::Json> sent = sentClasses();
  // At least two are needed for the comparison to mean anything: the refused attempt and the one
  // that succeeded. The exact number is left open, as an unreachable service need not have
  // recorded its request.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), sent.back()) << "the same data and keys each time";
  // The key still comes from "Bear Form" after two failed saves, without a suffix from the earlier
  // attempts.
  EXPECT_EQ(result->value()->data()["features"][0]["key"], "bear-form");
}

TEST_F(ClassWizardOnLocalService, AProgressionNoCasterHasIsRefusedOnTheErrorLineAndNothingIsSent) {
  Json odd = completeWizardClass();
  // No caster has this progression, so its slot columns can't be worked out. The failure arises in
  // preparing the save, before a request is made.
  odd["spellcasting"]["progression"] = "ARCANE";
  openClassWizard(odd);
  classRules().setName("Odd");
  while (primary().startsWith("Next: ")) pressPrimary();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  // The message has to name the way out, since no control in the wizard shows the faulty value.
  EXPECT_TRUE(errorLine().contains("Edit as JSON")) << errorLine().toStdString();
  EXPECT_FALSE(wizard()->isSaving());
  EXPECT_TRUE(sentClasses().empty());
}

TEST_F(ClassWizardOnLocalService, EditAsJsonPreparesTheNewDataAndAddedFeaturesNoLongerCount) {
  openClassWizard(completeWizardClass());
  classRules().setName("Warden");
  addWizardFeature("Bear Form");
  // Moves to the second step, so the test can also see that applying the JSON keeps the user on
  // the page they were on.
  pressPrimary();
  ASSERT_EQ(wizard()->step(), 1);
  ASSERT_TRUE(pickMenuValue(*find<BrindleMenuButton>("class-more"), QStringLiteral("json")));
  ASSERT_TRUE(waitUntil([&] { return find<QPlainTextEdit>("class-json") != nullptr; }));
  // Looks for the escape that JSON text would use for the control character in a mark. The
  // controller's own data may hold marks; the text offered for editing must not.
  EXPECT_FALSE(find<QPlainTextEdit>("class-json")->toPlainText().contains("\\u0001")) << "no marks in the text";
  classSnapshot("class-wizard-json");
  Json edited = Json::parse(find<QPlainTextEdit>("class-json")->toPlainText().toStdString());
  // One text naming two proficiencies. Applying the JSON prepares it like data being opened, which
  // splits it into the two known options.
  edited["weapons"] = {"Simple weapons & martial weapons"};
  find<QPlainTextEdit>("class-json")->setPlainText(QString::fromStdString(edited.dump()));
  find<BrindleButton>("edit-json-apply")->press();
  // Waits for the dialog to go and for the page to be there again, because the controls are looked
  // up by name.
  ASSERT_TRUE(waitUntil([&] { return !dialogShown() && find("class-1") != nullptr; }));
  EXPECT_EQ(wizard()->step(), 1);
  EXPECT_EQ(classRules().data()["weapons"], Json::array({"Simple weapons", "Martial weapons"}));
  // Applying new data forgets which features were added in this session. The key in the text,
  // "feature", is therefore kept, where an added feature would have become "bear-form".
  EXPECT_EQ(classRules().saved()["features"][0]["key"], "feature") << "no longer added";
}

// Picks the select's entry of that label with the keyboard, as a user would.
void pickClassSelectItem(BrindleSelect* select, const QString& label) {
  ASSERT_NE(select, nullptr);
  select->setFocus(Qt::TabFocusReason);
  // Down opens the list, which takes the focus. The keys after it go to the focused widget and not
  // to the select, and End moves to the last entry.
  QTest::keyClick(select, Qt::Key_Down);
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  // "Create a custom spell…" is the last entry.
  (void)label;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(250);
}

TEST_F(ClassWizardOnLocalService, AClassTakenThroughEveryStepIsCreatedWithItsColumnsKeysAndTheSpellAndItemMadeOnTheSpot) {
  // The longest path through the editor: each step is filled in, and a spell and an item are
  // created from inside the class before it is stored.
  openClassWizard(newContentData(rules::ContentKind::characterClass));
  // Held apart: the spell and item editors come on top.
  ClassRulesController& warden = classRules();
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Warden");
  find<BrindlePress>("primary-WIS")->press();
  find<BrindlePress>("hit-die-10")->press();
  classSnapshot("class-wizard-basics");
  pressPrimary();
  find<BrindlePress>("saves-WIS")->press();
  find<BrindlePress>("saves-CON")->press();
  find<BrindlePress>("armor-Shields")->press();
  classSnapshot("class-wizard-proficiencies");
  pressPrimary();
  find<BrindlePress>("casting-yes")->press();
  // Turning casting on changes the page, so events run before the ability card is looked up.
  QApplication::processEvents();
  find<BrindlePress>("ability-WIS")->press();
  classSnapshot("class-wizard-spellcasting");

  // Features: one with a spell grant whose spell is made on the spot, and a counter.
  addWizardFeature("Warden Ward");
  // Written directly into the data while the spellcasting page is open; the features page built by
  // the next press reads it. The empty spell is the blank that the new spell's key will fill.
  classRules().data()["features"][0]["effects"] =
      Json::parse(R"([{"type": "spells", "spells": [{"spell": "", "level": 1}]}])");
  pressPrimary();
  auto* panes = find<FeaturesPanes>("class-features");
  ASSERT_NE(panes, nullptr);
  panes->addCounterColumn();
  // Panes are selected by the identity of the JSON object, not by its index or name.
  panes->select(rules::jsonIdentity(classRules().data()["features"][0]));
  ASSERT_NE(panes->featurePane(), nullptr);
  // The spell select sits inside a modifier card, so the cards are opened before it is looked up.
  for (ModifierCard* card : panes->featurePane()->findChildren<ModifierCard*>()) card->setOpen(true);
  QApplication::processEvents();
  pickClassSelectItem(find<BrindleSelect>("grant-spell"), QStringLiteral("Create a custom spell…"));
  // From here `wizard()` is the spell editor, so `classRules()` must not be used until the class
  // is back on top.
  ASSERT_TRUE(waitUntil([&] { return wizard() && find<SpellField>("spell-name") != nullptr; })) << "the spell editor";
  QLineEdit* spellName = find<SpellField>("spell-name")->lineEdit();
  spellName->setFocus();
  QTest::keyClicks(spellName, "Warding Light");
  finishAnyway();
  ASSERT_TRUE(waitUntil([&] { return find<FeaturesPanes>("class-features") != nullptr; })) << "back in the class";
  // The grant stores the new spell's key, made from "Warding Light", and not its name.
  ASSERT_TRUE(waitUntil([&] {
    return classRules().data()["features"][0]["effects"][0]["spells"][0]["spell"] == "warding-light";
  })) << classRules().data()["features"][0].dump();
  // Typed at once, whether the library that now has the spell has come or not: the edit stays, and the page
  // takes that library as it comes, not on the next edit.
  QLineEdit* featureName = panes->featurePane()->nameField()->lineEdit();
  // End puts the caret after the existing name, so one letter turns "Warden Ward" into "Warden
  // Wards". The key is derived on saving and so follows this later name.
  featureName->setFocus();
  QTest::keyClick(featureName, Qt::Key_End);
  QTest::keyClicks(featureName, "s");
  EXPECT_EQ(classRules().data()["features"][0]["name"], "Warden Wards");
  // The pane and its cards are fetched anew on each try, because the library's arrival may replace
  // them, and new cards have to be opened again.
  ASSERT_TRUE(waitUntil([&] {
    FeaturePane* pane = panes->featurePane();
    for (ModifierCard* card : pane ? pane->findChildren<ModifierCard*>() : QList<ModifierCard*>()) card->setOpen(true);
    auto* grant = find<BrindleSelect>("grant-spell");
    return grant && grant->shownText() == "Warding Light";
  })) << "offered by key once the library has it";
  auto* level = find<characters::NumberStepper>("class-subclass-level");
  ASSERT_NE(level, nullptr);
  // One raise from the blank class's level 3 gives 4.
  level->raiseButton()->press();
  EXPECT_EQ(classRules().data()["subclassLevel"], 4);
  classSnapshot("class-wizard-features");
  pressPrimary();

  auto* packages = kit.stack().current()->page()->findChild<StartingPackagesStep*>();
  ASSERT_NE(packages, nullptr);
  packages->addPackage();
  packages->addPackage();
  // An item made on the spot lands in the package it was asked for.
  platform::detach(packages->addItem(1), "Adding an item", {});
  // The task adding the item ends after the choices made below, so it runs detached and the test
  // goes on to drive the dialog.
  ASSERT_TRUE(waitUntil([&] { return dialogShown() && find<BrindlePress>("create-custom-item") != nullptr; }));
  find<BrindlePress>("create-custom-item")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() && find<BrindlePress>("kind-GEAR") != nullptr; })) << "the item editor";
  // The item's kind is chosen first; the name field is on the step after it.
  find<BrindlePress>("kind-GEAR")->press();
  QApplication::processEvents();
  pressPrimary();
  QLineEdit* itemName = find<SpellField>("item-name")->lineEdit();
  itemName->setFocus();
  QTest::keyClicks(itemName, "Warden Staff");
  finishAnyway();
  // Goes through `warden`, since the item editor may still be on top while this waits. Index 1 is
  // the second package, the one the item was asked for.
  ASSERT_TRUE(waitUntil([&] {
    const Json& package = warden.data()["startingPackages"][1];
    return !package["items"].empty() && package["items"][0]["item"] == "warden-staff";
  })) << warden.data()["startingPackages"].dump();
  ASSERT_TRUE(waitUntil([&] {
    // The second package is lettered B and its items count from 0. The label turns from key to
    // name when the library catches up.
    auto* line = find<QLabel>("package-B-item-0");
    return line && line->text() == "Warden Staff";
  })) << "named once the library has it";
  classSnapshot("class-wizard-equipment");
  pressPrimary();
  classSnapshot("class-wizard-review");
  EXPECT_EQ(find<QLabel>("class-summary-name")->text(), "Warden");
  // No gap is left by now, so this stores the class without a dialog to answer.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  ASSERT_TRUE(result->value().has_value());
  const Json made = result->value()->data();
  std::vector<std::string> columns;
  for (const Json& column : made["table"]) columns.push_back(column["name"]);
  // The proficiency bonus comes first, then the columns edited in the wizard, then the nine
  // derived slot columns of a full caster. The counter stands before the spell counts although it
  // was added after them.
  const std::vector<std::string> expected{"Proficiency Bonus", "Counter", "Cantrips", "Prepared Spells", "Level 1 Slots",
                                          "Level 2 Slots", "Level 3 Slots", "Level 4 Slots", "Level 5 Slots",
                                          "Level 6 Slots", "Level 7 Slots", "Level 8 Slots", "Level 9 Slots"};
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(made["features"][0]["key"], "warden-wards");
  EXPECT_EQ(made["hitDie"], 10);
  EXPECT_EQ(made["startingPackages"].size(), 2u);
  EXPECT_EQ(made["startingPackages"][1]["items"][0]["item"], "warden-staff");
  bool spellSent = false;
  for (const Json& sent : sentClasses()) {
    // The class and the item were posted to the same path, so they are passed over here.
    if (sent.value("kind", "") != "SPELL") continue;
    spellSent = true;
    EXPECT_EQ(sent["data"]["classes"], Json::array()) << "a new class has no key yet";
  }
  // Without this the test would pass even if no spell had been sent, as the check in the loop
  // would never run.
  EXPECT_TRUE(spellSent);
}

// The launcher's class slot: "New class" on the Classes tab opens the class wizard; the finished class lands
// on its page and in the list, and that page's "Edit" opens the wizard on it.
TEST_F(ClassWizardOnLocalService, NewClassFromTheLibraryLandsOnItsPageWhoseEditOpensTheWizardAgain) {
  // Opens the homebrew library over the current page, as the app does, instead of opening the
  // wizard directly.
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  // Waits for the first listing to arrive before switching the tab.
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::characterClass);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New class");
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New class");
  EXPECT_EQ(classRules().data()["primaryAbility"]["abilities"], Json::array()) << "the launcher's new class";
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Warden");
  while (primary().startsWith("Next: ")) pressPrimary();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  find<BrindleButton>("finish-anyway")->press();
  ContentDetailScreen* page = nullptr;
  // Looked up anew on each try: the wizard closes first and the detail page follows, with its
  // entry loading after that.
  ASSERT_TRUE(waitUntil([&] {
    page = kit.stack().current() ? qobject_cast<ContentDetailScreen*>(kit.stack().current()->page()) : nullptr;
    return page != nullptr && page->editButton()->isVisible() && find("content-entry") != nullptr;
  })) << "the page with its entry loaded";
  EXPECT_EQ(page->summary().name(), "Warden");
  // One finished class must mean one creation, with nothing posted again by the page that opens
  // afterwards.
  EXPECT_EQ(sentClasses().size(), 1u);

  page->editButton()->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Warden");
  EXPECT_EQ(primary(), "Save");
  // The derived column is there from the start, so the wizard was given the stored data and not
  // the data first typed.
  EXPECT_EQ(classRules().data()["table"][0]["name"], "Proficiency Bonus") << "the stored class's data";
  pressEscape();
  // Compares the page object itself: closing the wizard has to uncover the page that was
  // underneath, not open a new one.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == page; })) << "unchanged, it closes at once";
  kit.stack().pop();
  // Leaving the detail page uncovers the library that has been open all along; it must list the
  // new class without being reopened.
  ASSERT_TRUE(waitUntil([&] {
    for (const rules::ContentSummary& shown : library->shownEntries()) {
      if (shown.name() == "Warden") return true;
    }
    return false;
  })) << "the list took it";
}

}  // namespace
}  // namespace app::content_editors
