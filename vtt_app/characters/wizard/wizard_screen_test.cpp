/*
 * Drives the character builder through its real page against a service running in the test, by
 * pressing the same buttons, rows and fields a user would. The base fixture keeps a page stack
 * with an empty page at the bottom, opens a builder over it as a named user, and looks widgets up
 * by key in whichever page is on top. Tests then compare what the builder shows with what it sent,
 * by counting requests or reading the character back through the repository. Building, pressing
 * and saving finish at different times, so a test waits for the state it needs before it looks up
 * the next widget. Two derived fixtures bind a hook that the base leaves unbound: the content
 * editors and the campaign settings page.
 */
#include "vtt_app/characters/wizard/wizard_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/wizard/campaign_settings_hook.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/equipment_step.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/hall/characters_panel.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {
namespace {

using rules::BuildStep;
using testing_support::await;
using testing_support::waitUntil;

// Gail and Pat are the two users here; Gail creates the campaign and Pat joins it by invite.
// Helpers that sign a user in work on that user's own container, so one test can act as both.
class WizardOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The empty page at the bottom gives the builder something to be popped back to. A stack of
  // exactly one route therefore means the builder has been left.
  WizardOnLocalService() { kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>())); }
  // Takes the pages off while the fixture's members and its base still exist. A builder holds a
  // reference to its container, so its page has to go before the things it refers to.
  ~WizardOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // The builder as that user opens it, its library loaded.
  CharacterWizardScreen* open(const QString& user, CharacterHome home, WizardOpenOptions options = {}) {
    // `open` gives null without a page stack and the cast gives null for another page type. Both
    // expectations let the test go on, so a failure here can hand back null.
    Route* route = CharacterWizardScreen::open(&kit.stack(), signedIn(user), std::move(home), std::move(options));
    auto* wizard = route ? qobject_cast<CharacterWizardScreen*>(route->page()) : nullptr;
    EXPECT_NE(wizard, nullptr);
    // The frame exists only once the content library has loaded. Without this wait, lookups of
    // step widgets would run against the small panel shown before it.
    EXPECT_TRUE(wizard && waitUntil([&] { return wizard->frame() != nullptr; }));
    return wizard;
  }
  // Looks only inside the page on top: while a dialog is open, the builder's own widgets are not
  // found. Null means that no widget of type W has that key, so a widget of another type with the
  // same key also gives null.
  template <class W = BrindlePress>
  W* find(const QString& key) {
    return kit.stack().current() ? kit.stack().current()->page()->findChild<W*>(key) : nullptr;
  }
  BrindleButton* primary() { return find<BrindleButton>("wizard-primary"); }
  // Presses and waits until the builder stands on `step` and no save runs.
  void pressTo(CharacterWizardScreen* wizard, const QString& key, BuildStep step) {
    BrindlePress* button = find(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->press();
    // Checks both conditions, because the step and the end of the save need not come together, and
    // a request count read during a save could be too low. The fatal checks leave only this
    // helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return wizard->step() == step && !wizard->isSaving(); })) << key.toStdString();
  }
  // Does not wait for the page to follow the choice. A test that next needs a widget the choice
  // brings up, such as a class card, waits for it itself.
  void pick(CharacterWizardScreen* wizard, const QString& option) {
    BrindlePress* row = find(option);
    ASSERT_NE(row, nullptr) << option.toStdString();
    row->press();
    (void)wizard;
  }
  // Counts from the start of the test and by part of the path. A character stored through
  // `rosterCharacter` therefore counts as a POST too, and so does a request below a character's
  // path, such as a roll.
  std::size_t writes(const QByteArray& method) {
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) {
      if (request.method == method && request.path.contains("/characters")) ++count;
    }
    return count;
  }
  QString toastText() {
    // The toast belongs to the page on top; an empty string stands for no toast, which lets a wait
    // use `isEmpty`.
    const BrindleToast* toast = BrindleToast::current(kit.stack().current()->page());
    return toast ? toast->message() : QString();
  }
  // Stores a character straight through the repository, without the builder, so a test can start
  // from a given build. The name is fixed, which is where "Editing Wren" and the typed-over "Wren"
  // in later tests come from.
  Character rosterCharacter(const QString& user, const char* build, bool draft) {
    return await(signedIn(user).read(characterRepositoryProvider)
                     ->create(std::nullopt, "Wren", rules::CharacterBuild::fromJson(base::Json::parse(build)), draft));
  }
  Campaign campaignAs(const QString& user) {
    // The campaign is made once per test and reused on later calls. Pat has to accept the invite
    // before the lookup below, or Pat's list would not hold it.
    if (_campaignId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _campaignId = ash.id();
      const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
      await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    }
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      // Returns the campaign from the asking user's own list, not the one Gail got when creating
      // it, so the builder opens with that user's view of it.
      if (campaign.id() == _campaignId) return campaign;
    }
    // A fatal check needs a function that returns nothing, so a missing campaign ends the test by
    // an exception instead.
    throw std::runtime_error("Ash is not listed");
  }
  // Ash with table rules that the abilities step states ("rolled in the app").
  Campaign campaignWithRules(const QString& user) {
    // The rules are set as Gail, the campaign's creator, before the campaign is read for `user`.
    // With "Pat", Pat's list is first read after the change and so comes with the new rules.
    const Campaign ash = campaignAs("Gail");
    await(signedIn("Gail").read(campaignsProvider.notifier())
              .setTableRules(ash, ash.tableRules().withRolling(rules::RollingRule::inApp)));
    return campaignAs(user);
  }
  // Opens the menu and picks the shown entry whose label matches exactly. The short waits let the
  // event loop open the list and then act on the pick. Gives false when no list opened or no entry
  // has that label.
  static bool pickIn(BrindlePressable& anchor, BrindleMenuAnchor& menu, const QString& label) {
    anchor.press();
    QTest::qWait(5);
    BrindleMenuList* list = menu.list();
    if (!list) return false;
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      // Entries that are not items give null here and are passed over.
      const BrindleMenuItem* item = brindleMenuItemOf(list->shownEntry(i));
      if (item && item->label == label) {
        list->pickShown(i);
        QTest::qWait(5);
        return true;
      }
    }
    return false;
  }

  // Declared as a member with an initializer, so the window and its stack exist before the
  // constructor's body pushes the first page.
  KitTestWindow kit{{1280, 800}, ReduceMotion::on};

 private:
  // Empty until `campaignAs` first runs. Each test gets its own fixture object, so the campaign is
  // not shared between tests.
  QString _campaignId;
};

// Follows one character through its whole life in the builder: nothing stored without a class, one
// POST once it has one, a PUT only for a changed build, then the gaps dialog and the sheet.
TEST_F(WizardOnLocalService, ANewRosterCharacterTakenFromClassToFinishLandsOnItsSheet) {
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster());
  const WizardFrameOptions& frame = wizard->frame()->options();
  EXPECT_EQ(frame.railTitle, "New character");
  EXPECT_EQ(frame.title, "Pick your class");
  EXPECT_EQ(primary()->label(), "Next: Species");
  EXPECT_FALSE(frame.secondaryLabel);
  EXPECT_NE(find<QWidget>("choice-placeholder"), nullptr);
  EXPECT_EQ(find("option-custom"), nullptr);  // no editor to create with

  // Without a class, Next stores nothing and the rail offers only what was reached.
  pressTo(wizard, "wizard-primary", BuildStep::species);
  EXPECT_EQ(writes("POST"), 0u);
  // The steps start with class, species and background at 0, 1 and 2. Only the first two have been
  // reached, so index 2 must still be closed.
  EXPECT_FALSE(wizard->frame()->options().steps[2].reachable);
  pressTo(wizard, "wizard-back", BuildStep::characterClass);

  pick(wizard, "option-fighter");
  // The switch below belongs to the class parts, which appear after the pick, so the card is
  // awaited first.
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>("class-card-fighter") != nullptr; }));
  auto* hitPoints = find<BrindleToggleRow>("wizard-roll-hit-points");
  ASSERT_NE(hitPoints, nullptr);
  EXPECT_EQ(hitPoints->subtitle(), "Off: each level after the first takes the hit die's average.");
  EXPECT_EQ(find("wizard-add-class"), nullptr);  // a new character takes a second class once finished
  pressTo(wizard, "wizard-primary", BuildStep::species);
  ASSERT_EQ(writes("POST"), 1u);
  // The count alone would not show how it was stored; the request body must mark it as a draft.
  EXPECT_TRUE(local.service().requests("POST", "/api/characters").back().json()["draft"] == true);
  ASSERT_TRUE(wizard->saved());
  EXPECT_TRUE(wizard->saved()->draft());

  // Back stores nothing; forward again without a change stores nothing either.
  pressTo(wizard, "wizard-back", BuildStep::characterClass);
  pressTo(wizard, "wizard-primary", BuildStep::species);
  // The way back and forward left the build as it was saved, so no PUT follows. Picking a species
  // then makes exactly one.
  EXPECT_EQ(writes("PUT"), 0u);
  pick(wizard, "option-human");
  pressTo(wizard, "wizard-primary", BuildStep::background);
  EXPECT_EQ(writes("PUT"), 1u);

  // Goes by the button's label instead of a fixed list of steps, because a fighter's path leaves
  // out the spells step. A press that does not move the builder fails the wait and ends the loop.
  while (primary()->label() != "Finish") {
    const BuildStep before = wizard->step();
    primary()->press();
    ASSERT_TRUE(waitUntil([&] { return wizard->step() != before && !wizard->isSaving(); }));
  }
  EXPECT_EQ(wizard->step(), BuildStep::about);
  EXPECT_EQ(wizard->frame()->options().title, "Who is your character?");
  // The gaps dialog stops at a missing name.
  primary()->press();
  // Waits for the dialog's opening animation as well, so that its buttons are pressed only once it
  // stands still.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }));
  auto* anyway = kit.stack().current()->page()->findChild<BrindleButton*>("finish-anyway");
  ASSERT_NE(anyway, nullptr);
  EXPECT_FALSE(anyway->isEnabledPress());
  // The dialog's other button is found by its label. The loop stops right after the press, because
  // the press closes the dialog that owns the remaining buttons.
  for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
    if (button->label() == "Go back") {
      button->press();
      break;
    }
  }
  ASSERT_TRUE(waitUntil([&] { return !kit.stack().current()->isDialog(); }));

  auto* name = find<QLineEdit>("character-name");
  ASSERT_NE(name, nullptr);
  // Typing goes through the real field, so the check below covers the path from the field to the
  // builder's name.
  QTest::keyClicks(name, "Ada");
  EXPECT_EQ(wizard->name(), "Ada");
  primary()->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }));
  anyway = kit.stack().current()->page()->findChild<BrindleButton*>("finish-anyway");
  ASSERT_TRUE(anyway && anyway->isEnabledPress());
  // Read before the press: finishing puts the sheet on top, and the builder may be gone by then.
  const QString id = wizard->saved()->id();
  anyway->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "character-sheet"; }));
  auto* sheet = qobject_cast<CharacterSheetScreen*>(kit.stack().current()->page());
  ASSERT_NE(sheet, nullptr);
  // Read back from the service, so the checks hold for what was stored and not for what the
  // builder had in memory.
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(id));
  EXPECT_FALSE(stored.draft());
  EXPECT_EQ(stored.name(), "Ada");
  EXPECT_EQ(stored.build().speciesId(), "human");
}

// Opening places the builder by itself: with only a class chosen, the first open step is species;
// a step asked for by the caller wins, unless it does not apply to this build.
TEST_F(WizardOnLocalService, ADraftOpensAtItsFirstOpenStepOrTheStepThatStandsForOneThatNoLongerApplies) {
  const Character draft = rosterCharacter("Gail", R"({"classes":[{"classId":"fighter","level":1}]})", true);
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.character = draft});
  EXPECT_EQ(wizard->step(), BuildStep::species);
  EXPECT_EQ(wizard->frame()->options().railTitle, "New character");
  // Unlike a new character, whose rail opens up step by step, a continued draft can go straight to
  // the last step.
  EXPECT_TRUE(wizard->frame()->options().steps.back().reachable);
  kit.stack().removeRoute(*kit.stack().current());

  // A fighter has no spells: the spells step gives the equipment step.
  wizard = open("Gail", CharacterHome::inRoster(), {.character = draft, .step = BuildStep::spells});
  EXPECT_EQ(wizard->step(), BuildStep::equipment);
  EXPECT_NE(kit.stack().current()->page()->findChild<EquipmentStep*>(), nullptr);
}

// Covers the two refusals of a roll and then the roll itself. Both refusals show a toast and send
// nothing.
TEST_F(WizardOnLocalService, RollingScoresNeedsAClassAndNoSaveUnderWay) {
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.step = BuildStep::abilities});
  ASSERT_EQ(wizard->step(), BuildStep::abilities);
  await(wizard->rollScores());
  EXPECT_EQ(toastText(), "Choose a class first.");
  EXPECT_EQ(writes("POST"), 0u);

  // Sets the class through `update`, the same way the steps do, without leaving the abilities
  // step.
  wizard->update(wizard->build().copyWith({.classes = std::vector{rules::ClassLevel({.classId = "fighter"})}}));
  // Not awaited on purpose: the task runs up to its first suspension, so the save is under way
  // when the call returns. The roll below then meets a running save.
  auto saving = wizard->saveDraft();
  ASSERT_TRUE(wizard->isSaving());
  await(wizard->rollScores());
  EXPECT_EQ(toastText(), "Wait for the character to save, then roll.");
  // The save has to end before the next roll, which would otherwise be refused again.
  EXPECT_TRUE(await(std::move(saving)));
  await(wizard->rollScores());
  ASSERT_TRUE(wizard->build().abilityRolls());
  EXPECT_EQ(wizard->build().abilityRolls()->values().size(), 6u);
  // The roll without a class and the one during the save added nothing to this count.
  EXPECT_EQ(writes("POST"), 2u);  // the draft, then the roll
}

TEST_F(WizardOnLocalService, TheBuildsOwnRulesForceTheHitPointSwitchOfARosterCharacter) {
  // The character's own choice is rolled hit points, while the table rules stored in its build say
  // fixed. The rules must win, so the switch shows off and cannot be turned.
  const Character draft = rosterCharacter(
      "Gail", R"({"classes":[{"classId":"fighter","level":2}],"hitPoints":"ROLLED","tableRules":{"hitPoints":"FIXED"}})", true);
  open("Gail", CharacterHome::inRoster(), {.character = draft, .step = BuildStep::characterClass});
  auto* hitPoints = find<BrindleToggleRow>("wizard-roll-hit-points");
  ASSERT_NE(hitPoints, nullptr);
  EXPECT_EQ(hitPoints->subtitle(), "Its house rules use fixed hit points.");
  EXPECT_FALSE(hitPoints->value());
  EXPECT_FALSE(hitPoints->isEnabled());
  // The tip carries the same reason as the subtitle, without the full stop.
  EXPECT_EQ(find<QWidget>("wizard-roll-hit-points-tip")->toolTip(), "Its house rules use fixed hit points");
}

// A finished character is stored only by "Save". The test moves between steps, changes classes,
// cancels the close and saves, and expects a single PUT for all of it.
TEST_F(WizardOnLocalService, EditingSavesFromAnyStepAndAsksBeforeDroppingChanges) {
  // The longsword is marked as coming from the class, and the choice "equipment/class" belongs
  // with it. Both are there to see which class removal takes them away.
  const Character hero = rosterCharacter(
      "Gail",
      R"({"classes":[{"classId":"fighter","level":1},{"classId":"wizard","level":1}],
          "items":[{"id":"i1","itemId":"longsword","from":"CLASS"}],"choices":{"equipment/class":["A"]}})",
      false);
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.character = hero});
  EXPECT_EQ(wizard->frame()->options().railTitle, "Editing Wren");
  EXPECT_EQ(primary()->label(), "Save");
  // While editing, "Save" takes the primary button and the step forward moves to the secondary
  // one.
  EXPECT_EQ(find<BrindleButton>("wizard-secondary")->label(), "Next: Species");
  pressTo(wizard, "wizard-secondary", BuildStep::species);
  EXPECT_EQ(writes("PUT"), 0u);
  pressTo(wizard, "wizard-back", BuildStep::characterClass);

  // Two classes: cards, and "Add a class" while the total is under 20.
  ASSERT_NE(find<QWidget>("class-card-wizard"), nullptr);
  auto* add = find<BrindleMenuButton>("wizard-add-class");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(pickIn(*add, add->menu(), "Cleric"));
  // Fighter 1, wizard 1 and now cleric 1 make a total of 3, well under the limit of 20.
  EXPECT_EQ(wizard->build().classes().size(), 3u);
  // Removing a later class keeps the class package; removing the first takes it and its items.
  QTest::qWait(1);
  // Cleric is the last class, so the item from the class package stays: two classes and one item
  // remain.
  find<QWidget>("class-card-cleric")->findChild<BrindlePress*>("class-remove")->press();
  QTest::qWait(1);
  ASSERT_EQ(wizard->build().classes().size(), 2u);
  EXPECT_EQ(wizard->build().items().size(), 1u);
  // Fighter is the first class. Its removal makes wizard the first and takes both the item and the
  // package choice with it.
  find<QWidget>("class-card-fighter")->findChild<BrindlePress*>("class-remove")->press();
  QTest::qWait(1);
  ASSERT_EQ(wizard->build().classes().size(), 1u);
  EXPECT_EQ(wizard->build().classes().front().classId(), "wizard");
  EXPECT_TRUE(wizard->build().items().empty());
  EXPECT_FALSE(wizard->build().choices().contains("equipment/class"));
  // Wizard 19 and fighter 1 reach 20 levels, where no further class can be added and the menu
  // goes. The build now also differs from the stored one, which the close below depends on.
  wizard->update(wizard->build().copyWith({.classes = std::vector{rules::ClassLevel({.classId = "wizard", .level = 19}),
                                                                  rules::ClassLevel({.classId = "fighter", .level = 1})}}));
  QTest::qWait(1);
  EXPECT_EQ(find("wizard-add-class"), nullptr);

  // A change asks first; "Cancel" stays.
  find<BrindlePress>("wizard-close")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }));
  auto* dialog = kit.stack().current()->page()->findChild<BrindleDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Discard changes?");
  for (BrindleButton* button : dialog->findChildren<BrindleButton*>()) {
    if (button->label() == "Cancel") {
      button->press();
      break;
    }
  }
  // The same page object is on top again, so cancelling kept the builder and did not open a new
  // one.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == wizard; }));

  // "Save" stores it finished and returns to the page that opened the builder.
  primary()->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
  EXPECT_EQ(writes("PUT"), 1u);
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(hero.id()));
  EXPECT_EQ(stored.build().classes().size(), 2u);
  EXPECT_FALSE(stored.draft());

  // Unchanged, closing leaves at once.
  open("Gail", CharacterHome::inRoster(), {.character = stored});
  find<BrindlePress>("wizard-close")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
}

// The owner field depends on who opens the builder in a campaign: Gail can hand the character to
// Pat, while Pat gets no such field.
TEST_F(WizardOnLocalService, AGmBuildsForAPlayerWithPlayedByWhichAPlayerNeverSees) {
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inCampaign(campaignAs("Gail")), {.step = BuildStep::about});
  ASSERT_EQ(wizard->step(), BuildStep::about);
  // The field has to be visible and not merely present, and this may come later than the frame
  // that `open` waits for.
  ASSERT_TRUE(waitUntil([&] {
    auto* select = find<BrindleSelect>("wizard-played-by");
    return select && select->isVisible();
  }));
  auto* playedBy = find<BrindleSelect>("wizard-played-by");
  EXPECT_TRUE(find<QWidget>("wizard-token-image")->isVisible());
  ASSERT_TRUE(pickIn(*playedBy, playedBy->menu(), "Pat"));
  ASSERT_TRUE(wizard->ownerId());
  // A GM building for a player leaves the token picture to them.
  EXPECT_FALSE(find<QWidget>("wizard-token-image")->isVisible());
  // A class is set first, because a character is stored as a draft only once it has one.
  wizard->update(wizard->build().copyWith({.classes = std::vector{rules::ClassLevel({.classId = "fighter"})}}));
  QTest::keyClicks(find<QLineEdit>("character-name"), "Wren");
  EXPECT_TRUE(await(wizard->saveDraft()));
  // The stored owner must be the picked player; the next line rules out that it fell back to Gail,
  // who did the saving.
  EXPECT_EQ(wizard->saved()->ownerId(), *wizard->ownerId());
  EXPECT_NE(wizard->saved()->ownerId(), signedInUserId(signedIn("Gail")));
  kit.stack().removeRoute(*kit.stack().current());

  open("Pat", CharacterHome::inCampaign(campaignAs("Pat")), {.step = BuildStep::about});
  // A widget's absence cannot be waited for, so the event loop gets some time in which a field
  // that comes late would show up.
  QTest::qWait(50);
  EXPECT_EQ(find<BrindleSelect>("wizard-played-by"), nullptr);
}

// Tries two failures in a row, a refusal by the service and then no service at all. After each one
// the step and the chosen species must be as before.
TEST_F(WizardOnLocalService, ARefusedOrUnreachableSaveKeepsTheBuilderOnItsStepWithEverythingTyped) {
  const Character draft = rosterCharacter("Gail", R"({"classes":[{"classId":"fighter","level":1}]})", true);
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.character = draft});
  ASSERT_EQ(wizard->step(), BuildStep::species);
  // Gone from the service meanwhile: the save is refused.
  await(signedIn("Gail").read(characterRepositoryProvider)->remove(draft));
  pick(wizard, "option-elf");
  find("wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return !wizard->isSaving() && !toastText().isEmpty(); }));
  EXPECT_EQ(wizard->step(), BuildStep::species);
  EXPECT_EQ(wizard->build().speciesId(), "elf");
  // A failed save must not move the saved character on, or the builder would take the elf as
  // stored and no longer count it as a change.
  EXPECT_TRUE(wizard->saved()->isSameAs(draft));

  local.service().stop();
  find("wizard-primary")->press();
  // The text is checked because the toast of the first failure could still be showing; a toast
  // that is merely present would not prove the second.
  ASSERT_TRUE(waitUntil([&] { return !wizard->isSaving() && toastText().startsWith("Can't reach the server"); }));
  EXPECT_EQ(wizard->step(), BuildStep::species);
  EXPECT_EQ(wizard->build().speciesId(), "elf");
  EXPECT_TRUE(wizard->changed());
}

TEST_F(WizardOnLocalService, TheHallsNewCharacterAndADraftsRowOpenTheBuilder) {
  const Character draft = rosterCharacter("Gail", R"({"classes":[{"classId":"fighter","level":1}]})", true);
  auto* hall = new HallScreen(signedIn("Gail"));
  // The route owns the hall from here on. The plain pointer stays usable while that route is on
  // the stack, which is why only the builders above it are removed.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(hall)));
  ASSERT_TRUE(waitUntil([&] { return hall->findChild<CharacterRow*>("hall.character." + draft.id()) != nullptr; }));
  hall->findChild<BrindlePress*>("hall.characters.new")->press();
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CharacterWizardScreen*>(kit.stack().current()->page()) != nullptr; }));
  auto* fresh = qobject_cast<CharacterWizardScreen*>(kit.stack().current()->page());
  EXPECT_FALSE(fresh->saved());
  // These builders are opened by the hall and not by the helper, so the wait for the frame has to
  // be made here.
  ASSERT_TRUE(waitUntil([&] { return fresh->frame() != nullptr; }));
  // What the builder stores shows in the hall beneath it at once, not only once the hall is opened again.
  pick(fresh, "option-fighter");
  pressTo(fresh, "wizard-primary", BuildStep::species);
  ASSERT_TRUE(fresh->saved());
  // The id is kept apart from the builder, as the hall's row is looked up by it.
  const QString made = fresh->saved()->id();
  EXPECT_TRUE(waitUntil([&] { return hall->findChild<CharacterRow*>("hall.character." + made) != nullptr; }));
  kit.stack().removeRoute(*kit.stack().current());

  // The row is opened with the Return key, which covers the keyboard as well as the path to the
  // draft.
  QTest::keyClick(hall->findChild<CharacterRow*>("hall.character." + draft.id()), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<CharacterWizardScreen*>(kit.stack().current()->page()) != nullptr; }));
  auto* continued = qobject_cast<CharacterWizardScreen*>(kit.stack().current()->page());
  ASSERT_TRUE(continued->saved());
  EXPECT_EQ(continued->saved()->id(), draft.id());
}

// The editors' hook as a test fills it: "stores" the sample's elf.
QCoro::Task<std::optional<rules::ContentEntry>> wizardTestEditor(QWidget*, platform::ProviderContainer&, ContentScope,
                                                                 rules::ContentKind kind,
                                                                 std::optional<std::string>, std::optional<base::Json>) {
  // Other kinds give none, as an editor left without an entry would.
  if (kind != rules::ContentKind::species) co_return std::nullopt;
  // The sample library already holds an elf, so the id that lands in the build is one the library
  // can resolve.
  co_return rules::ContentEntry::fromJson(base::Json::parse(
      R"({"id":"elf","source":"SRD_5_2","kind":"SPECIES","key":"elf","name":"Elf","data":{}})"));
}

// Adds the editors' hook by overriding its provider; the rest of the base fixture stays as it is.
class WizardWithEditors : public WizardOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override {
    // Only the species editor exists so far.
    return {platform::override(contentEditorHooksProvider,
                               ContentEditorHooks{.openEditor = wizardTestEditor,
                                                  .hasEditor = [](platform::ProviderContainer&, rules::ContentKind kind) {
                                                    // Decides kind by kind whether a create row is
                                                    // offered: species gets one, classes do not.
                                                    return kind == rules::ContentKind::species;
                                                  }})};
  }
};

TEST_F(WizardWithEditors, CreateRowsShowKindByKindAsEditorsExistAndTheNewEntryIsPicked) {
  CharacterWizardScreen* classes = open("Gail", CharacterHome::inRoster(), {.step = BuildStep::characterClass});
  ASSERT_EQ(classes->step(), BuildStep::characterClass);
  EXPECT_EQ(find("option-custom"), nullptr) << "no class editor yet";
  kit.stack().removeRoute(*kit.stack().current());
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.step = BuildStep::species});
  ASSERT_EQ(wizard->step(), BuildStep::species);
  BrindlePress* create = find("option-custom");
  ASSERT_NE(create, nullptr);
  create->press();
  // The editor answers through a task, so the new entry reaches the build some time after the
  // press.
  ASSERT_TRUE(waitUntil([&] { return wizard->build().speciesId() == "elf"; }));
}

// A keystroke derives the sheet again and updates the page in place: the same field keeps the focus and its
// caret, and the rail's summary is the same view with the new name.
TEST_F(WizardOnLocalService, AKeystrokeKeepsTheFocusedFieldItsCaretAndTheSummary) {
  // Has a name and a faith from the start, so there is text on both sides of the caret in both
  // fields.
  const Character hero =
      rosterCharacter("Gail", R"({"classes":[{"classId":"fighter","level":3}],"about":{"faith":"Oghma"}})", false);
  CharacterWizardScreen* wizard = open("Gail", CharacterHome::inRoster(), {.character = hero, .step = BuildStep::about});
  ASSERT_EQ(wizard->step(), BuildStep::about);
  // Kept to compare at the end: the same pointer shows that the summary was updated and not built
  // anew.
  QWidget* summary = find<QWidget>("builder-summary");
  ASSERT_NE(summary, nullptr);
  // Pairs a field's key with a way to read what the builder holds for it, so that one sequence of
  // keys runs over a field kept outside the build and one kept inside it.
  struct Case {
    const char* field;
    std::function<QString()> stored;
  };
  const Case cases[] = {
      {"character-name", [&] { return wizard->name(); }},
      {"about-Faith", [&] { return QString::fromStdString(wizard->build().about().fields().faith); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    QWidget* holder = find<QWidget>(c.field);
    ASSERT_NE(holder, nullptr);
    // The key can name the line edit itself or a widget around it.
    auto* field = qobject_cast<QLineEdit*>(holder) ? qobject_cast<QLineEdit*>(holder) : holder->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->setCursorPosition(2);
    // With the caret at 2, "Wren" becomes "Wrxyen" and the caret ends at 4. "Oghma" becomes
    // "Ogxyhma" in the same way.
    QTest::keyClicks(field, "xy");
    QTest::qWait(1);
    EXPECT_EQ(c.stored(), field->text());
    // The same holder means the page was kept; a page built anew would have lost the focus and the
    // caret.
    EXPECT_EQ(find<QWidget>(c.field), holder);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->cursorPosition(), 4);
    // A rebuild from elsewhere while a part is selected keeps the selection, the caret and the text; typing
    // over the selection then goes on from there.
    field->setSelection(1, 2);
    const QString selected = field->selectedText();
    // Changes the gold, which neither field shows, so the rebuild comes from outside the field
    // being typed in. One more than before makes it a real change.
    wizard->update(wizard->build().copyWith({.gold = wizard->build().gold() + 1}));
    // Delivers the waiting layout events now, so that the checks below also cover what a new
    // layout does to the field.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(field->selectionStart(), 1);
    EXPECT_EQ(field->selectedText(), selected);
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The selection is replaced: "Wrxyen" becomes "Wzyen" with the caret at 2. A lost selection
    // would have given a longer text instead.
    QTest::keyClicks(field, "z");
    EXPECT_EQ(c.stored(), field->text());
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_FALSE(field->hasSelectedText());
    // Removes the "z" again, leaving "Wyen" with the caret at 1; typing "rx" there gives "Wrxyen",
    // the name the summary must show at the end.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "rx");
    EXPECT_EQ(c.stored(), field->text());
  }
  EXPECT_EQ(find<QWidget>("builder-summary"), summary);
  EXPECT_EQ(find<QLabel>("summary-name")->text(), "Wrxyen");
}

// Without the settings page's hook, the table rules show without a link to them.
TEST_F(WizardOnLocalService, TheTableRulesOfferNoLinkWhileTheSettingsPageIsUnbound) {
  open("Pat", CharacterHome::inCampaign(campaignWithRules("Pat")), {.step = BuildStep::abilities});
  // Waits for the rules line first, so that the missing link is judged on a page that already
  // shows the rules.
  ASSERT_TRUE(waitUntil([&] {
    auto* line = find<QWidget>("ability-table-rules");
    return line && line->isVisible();
  }));
  auto* link = find<QWidget>("see-table-rules");
  // A link that was never made and one that is hidden are equally good here; what counts is that
  // the user sees none.
  EXPECT_TRUE(link == nullptr || !link->isVisible());
}

// Binds the settings page hook to a recorder: instead of opening a page it notes the campaign's id
// and the text given for the way back.
class WizardWithSettingsPage : public WizardOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(campaignSettingsPageProvider,
                               OpenCampaignSettings([this](QWidget*, platform::ProviderContainer&, const QString& id,
                                                           const QString& back) { opened.emplace_back(id, back); }))};
  }
  std::vector<std::pair<QString, QString>> opened;
};

TEST_F(WizardWithSettingsPage, ACampaignCharactersTableRulesLinkToTheCampaignsSettingsPage) {
  const Campaign ash = campaignWithRules("Pat");
  open("Pat", CharacterHome::inCampaign(ash), {.step = BuildStep::abilities});
  ASSERT_TRUE(waitUntil([&] {
    auto* link = find<QWidget>("see-table-rules");
    return link && link->isVisible();
  }));
  find("see-table-rules")->press();
  // Exactly one call is expected, with the id of this campaign and the name of the step to return
  // to.
  EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{ash.id(), "Abilities"}}));
  kit.stack().removeRoute(*kit.stack().current());

  // A roster character has no campaign whose rules it could show.
  open("Pat", CharacterHome::inRoster(), {.step = BuildStep::abilities});
  auto* link = find<QWidget>("see-table-rules");
  EXPECT_TRUE(link == nullptr || !link->isVisible());
}

}  // namespace
}  // namespace app::characters
