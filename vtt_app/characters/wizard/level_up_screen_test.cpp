/*
 * Tests the level-up screen from opening to saving, against a service run locally for the test.
 * One plain test checks the text that sums up spell growth; the others share a fixture that opens
 * the screen on a real page stack, fixes what the hit die shows and finds widgets by object name.
 * A test makes or picks a stored character, opens the screen, drives it by button presses or by
 * its own operations, then reads the build in memory, the texts on show or the character read back
 * from the service. A closed screen is recognised by the stack being back to its single bottom
 * route, and saving by the number of PUT requests.
 */
#include "vtt_app/characters/wizard/level_up_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {
namespace {

using rules::LevelUpStep;
using testing_support::await;
using testing_support::waitUntil;

// Casters come first and slot levels after them, in rising order because the map is sorted by
// level. A growth of zero is left out, so 2 cantrips and 0 prepared reads only "2 more cantrips",
// and a change with nothing in it gives an empty string.
TEST(LevelUpSpellNews, JoinsEachCastersGrowthAndTheChangedSlotLevels) {
  struct Case {
    std::vector<rules::SpellChange> spells;
    std::map<int, std::pair<int, int>> slotCounts;
    const char* news;
  };
  // The expected texts hold a middle dot and an arrow, which is why they are read as UTF-8 in the
  // loop below.
  const Case cases[] = {
      {{{.caster = "Wizard", .cantrips = 1, .prepared = 2}}, {{3, {0, 2}}}, "Wizard: 1 more cantrip, 2 more prepared · Level 3 slots: 0 → 2"},
      {{{.caster = "Wizard", .cantrips = 2, .prepared = 0}}, {}, "Wizard: 2 more cantrips"},
      {{{.caster = "Cleric", .cantrips = 0, .prepared = 1}, {.caster = "Warlock", .cantrips = 1, .prepared = 0}},
       {{1, {3, 4}}, {5, {1, 2}}},
       "Cleric: 1 more prepared · Warlock: 1 more cantrip · Level 1 slots: 3 → 4 · Level 5 slots: 1 → 2"},
      {{}, {}, ""},
  };
  for (const Case& c : cases) {
    rules::LevelUpChanges changes;
    changes.spells = c.spells;
    // The accessor is needed because Qt defines `slots` as a macro, which would swallow the
    // member's name if it were written here.
    levelUpSlots(changes) = c.slotCounts;
    EXPECT_EQ(levelUpSpellNews(changes), QString::fromUtf8(c.news));
  }
}

// Gives each test a page stack with one empty page at the bottom, a hit die with a chosen result,
// and helpers that find widgets by object name on the page on top. Screens keep a reference to the
// user's provider container, so the destructor takes their routes off first, while the fixture's
// members and its base still exist. It uses `removeRoute` because `maybePop` would bring up the
// question about leaving once a level has been made.
class LevelUpOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  LevelUpOnLocalService() { kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>())); }
  ~LevelUpOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  std::vector<platform::Override> moreOverrides() override {
    // The lambda reads `die` when the roll happens, so a test can change it up to that moment.
    // `rolledWith` keeps the number of sides the screen asked for.
    return {platform::override(hitDieRollerProvider, HitDieRoller{[this](int sides) {
                                 rolledWith = sides;
                                 return die;
                               }})};
  }

  // The screen as that user opens it on `character`, its library loaded.
  LevelUpScreen* open(const QString& user, CharacterHome home, const Character& character) {
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // On a failure the test goes on with whatever is returned, which may be null. The frame is
    // null until the library has loaded, so waiting for it means the pages can be used on return.
    Route* route = LevelUpScreen::open(&kit.stack(), signedIn(user), std::move(home), character);
    auto* screen = route ? qobject_cast<LevelUpScreen*>(route->page()) : nullptr;
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(screen && waitUntil([&] { return screen->frame() != nullptr; }));
    return screen;
  }
  CharactersController& list(const QString& user, CampaignKey home) {
    // Watching starts before the wait, so the controller handed back belongs to a list that is
    // loaded and still held.
    keepWatching(signedIn(user), charactersProvider(home));
    await(signedIn(user).read(charactersProvider(home).future()));
    return signedIn(user).read(charactersProvider(home).notifier());
  }
  Character sample(const QString& user, const QString& name) {
    // No campaign key stands for the user's own roster. The list has to be loaded first, since
    // `requireValue` below needs a value to be there.
    list(user, std::nullopt);
    for (const Character& character : signedIn(user).read(charactersProvider(std::nullopt)).requireValue()) {
      if (character.name() == name) return character;
    }
    // There is no empty character to return, so a missing name ends the test with an exception.
    throw std::runtime_error("no such sample");
  }
  // Goes straight to the repository and not through a list controller. The character belongs to
  // Gail, so tests that use it open the screen as Gail too.
  Character rosterCharacter(const QString& name, const char* build) {
    return await(signedIn("Gail").read(characterRepositoryProvider)
                     ->create(std::nullopt, name, rules::CharacterBuild::fromJson(base::Json::parse(build)), false));
  }
  // Searches only the page on top: while a question is open, the widgets of the screen under it
  // are not found. The type counts as well as the name, so labels and plain widgets need their
  // type given, or the result is null.
  template <class W = BrindlePress>
  W* find(const QString& key) {
    return kit.stack().current() ? kit.stack().current()->page()->findChild<W*>(key) : nullptr;
  }
  QString textOf(const QString& key) {
    auto* label = find<QLabel>(key);
    // A missing label reads as empty text, so a comparison with real text fails instead of
    // crashing.
    return label ? label->text() : QString();
  }
  BrindleButton* primary() { return find<BrindleButton>("wizard-primary"); }
  void press(const QString& key) {
    BrindlePress* button = find(key);
    // ASSERT leaves only this helper; the calling test carries on after a missing button. The
    // short wait after the press lets the event loop run, so queued work is done before the test
    // reads the screen.
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->press();
    QTest::qWait(1);
  }
  std::vector<QString> railLabels(LevelUpScreen* screen) {
    std::vector<QString> labels;
    for (const WizardRailStep& step : screen->frame()->options().steps) labels.push_back(step.label);
    return labels;
  }
  std::size_t puts() {
    std::size_t count = 0;
    // Counts over everything the service has recorded, for all users, so a test that expects 0
    // also relies on its own setup sending no such PUT.
    for (const auto& request : local.service().requests()) {
      if (request.method == "PUT" && request.path.contains("/characters")) ++count;
    }
    return count;
  }
  QString toastText() {
    const BrindleToast* toast = BrindleToast::current(kit.stack().current()->page());
    return toast ? toast->message() : QString();
  }
  // The question on show, once it has settled.
  BrindleDialog* question() {
    // Waits for the animation to end as well as for the dialog to be on top. Gives null if that
    // takes too long, so callers assert on the result before using it.
    if (!waitUntil([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); })) return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }
  static QStringList dialogTexts(BrindleDialog* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    for (BrindleButton* button : dialog->findChildren<BrindleButton*>()) texts << button->label();
    return texts;
  }
  static void pressLabelled(BrindleDialog* dialog, const QString& label) {
    for (BrindleButton* button : dialog->findChildren<BrindleButton*>()) {
      if (button->label() == label) {
        // Returning right after the press matters: the press can close the dialog, and the
        // remaining pointers in the list would then be unsafe to follow.
        button->press();
        return;
      }
    }
    ADD_FAILURE() << "no button " << label.toStdString();
  }

  // Reduced motion keeps page changes short, so waiting for routes to come and go does not depend
  // on long animations.
  KitTestWindow kit{{1280, 800}, ReduceMotion::on};
  int die = 4;
  // Stays 0 until the screen rolls.
  int rolledWith = 0;
};

// Walks the whole wizard with a multiclass level and checks that the service hears of it once, at
// the end.
TEST_F(LevelUpOnLocalService, ALevelInANewClassIsSavedOnceOnFinishAndNothingBefore) {
  const Character brannoc = sample("Gail", "Brannoc Vell");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), brannoc);
  const WizardFrameOptions& frame = screen->frame()->options();
  EXPECT_EQ(frame.railTitle, "Level up · Brannoc Vell");
  EXPECT_EQ(frame.title, "Which class gains the level?");
  // Opened with the last class already levelled: Next works at once.
  ASSERT_TRUE(screen->newBuild());
  EXPECT_EQ(screen->newBuild()->level(), 6);
  EXPECT_EQ(primary()->label(), "Next: Hit points");
  EXPECT_TRUE(primary()->isEnabledPress());
  EXPECT_EQ(railLabels(screen), (std::vector<QString>{"Class", "Hit points", "What's new", "Review"}));
  // The review can be reached from the start, without visiting the steps between.
  EXPECT_TRUE(frame.steps.back().reachable);
  EXPECT_EQ(screen->beforeDerivations(), 1);

  // A fighter's own copy is listed once, with its next level; a blocked class can still be taken.
  const QString own = QStringLiteral("level-in-fighter~") + brannoc.id();
  ASSERT_NE(find(own), nullptr);
  EXPECT_EQ(find("level-in-fighter"), nullptr);
  BrindlePress* wizard = find("level-in-wizard");
  ASSERT_NE(wizard, nullptr);
  // The unmet requirement shows only as a tooltip; the press below still takes the class.
  EXPECT_EQ(wizard->toolTip(), "Needs 13 Intelligence (Wizard)");
  wizard->press();
  QTest::qWait(1);
  ASSERT_EQ(screen->classId(), "wizard");
  // Picking a class starts again from the stored build and does not add to the level made on
  // opening. The fighter goes back from 6 to 5 and the wizard is appended at 1, so the total is
  // still 6.
  ASSERT_EQ(screen->newBuild()->classes().size(), 2u);
  EXPECT_EQ(screen->newBuild()->classes().back().level(), 1);
  EXPECT_EQ(screen->beforeDerivations(), 1) << "the before sheet is kept while the library stays";

  // The rail marks only the steps already passed.
  press("wizard-primary");
  ASSERT_EQ(screen->step(), LevelUpStep::hitPoints);
  EXPECT_TRUE(screen->frame()->options().steps[0].done);
  EXPECT_FALSE(screen->frame()->options().steps[1].done);
  // 37 is the length of the expected beginning. The average of a die is half its sides plus one,
  // so the wizard's d6 gives 6 / 2 + 1 = 4.
  EXPECT_EQ(textOf("hp-lead").left(37), "Brannoc Vell takes the average of the");
  EXPECT_TRUE(textOf("hp-lead").contains("d6: 4"));
  EXPECT_EQ(textOf("hp-rule"), "To roll instead, turn on Roll hit points on the Class step when editing the character.");
  while (primary()->label() != "Finish") press("wizard-primary");
  EXPECT_EQ(screen->step(), LevelUpStep::review);
  EXPECT_EQ(puts(), 0u);
  EXPECT_EQ(screen->beforeDerivations(), 1);

  press("wizard-primary");
  // Only the fixture's empty page is left, which means the save went through and the screen closed
  // itself.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
  EXPECT_EQ(puts(), 1u);
  // Read back through the repository, so this checks what the service stored and not what the
  // screen held.
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(brannoc.id()));
  ASSERT_EQ(stored.build().classes().size(), 2u);
  EXPECT_EQ(stored.build().classes()[0].level(), 5);
  EXPECT_EQ(stored.build().classes()[1].classId(), "wizard");
  EXPECT_EQ(stored.build().classes()[1].level(), 1);
  EXPECT_EQ(stored.name(), "Brannoc Vell");
}

// A failed save must cost the player nothing: the page, the step and the new build stay, and
// Finish can be pressed again.
TEST_F(LevelUpOnLocalService, AnUnreachableServiceOnFinishLeavesEverythingOnScreenToFinishAgain) {
  const Character brannoc = sample("Gail", "Brannoc Vell");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), brannoc);
  screen->go(LevelUpStep::review);
  // A copy, so that the comparison after the failure is with the build as it was before Finish.
  const rules::CharacterBuild made = *screen->newBuild();
  local.service().stop();
  press("wizard-primary");
  // `isSaving` is also false before a save begins, so the toast is what shows that this one has
  // failed.
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving() && toastText().startsWith("Can't reach the server"); }));
  EXPECT_EQ(kit.stack().current()->page(), screen);
  EXPECT_EQ(screen->step(), LevelUpStep::review);
  EXPECT_TRUE(screen->newBuild()->isSameAs(made));
  EXPECT_EQ(primary()->label(), "Finish");
  EXPECT_TRUE(primary()->isEnabledPress());
}

// Covers both ways out, the close button and a pop of the stack, and both answers to the question.
TEST_F(LevelUpOnLocalService, LeavingAfterTheLevelWasMadeAsksFirstAndStoresNothing) {
  const Character ana = rosterCharacter("Ana", R"({"speciesId":"human","classes":[{"classId":"fighter","level":1}]})");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), ana);
  press("level-in-fighter");
  const rules::CharacterBuild made = *screen->newBuild();

  press("wizard-close");
  BrindleDialog* dialog = question();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Leave without levelling up?");
  const QStringList texts = dialogTexts(dialog);
  EXPECT_TRUE(texts.contains("Ana's new level hasn't been saved.")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("Leave"));
  EXPECT_TRUE(texts.contains("Cancel"));
  pressLabelled(dialog, "Cancel");
  // Cancel has to bring back the same screen object, with its step and its build unchanged.
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == screen; }));
  EXPECT_EQ(screen->step(), LevelUpStep::characterClass);
  EXPECT_TRUE(screen->newBuild()->isSameAs(made));

  // A pop from outside asks as well.
  kit.stack().maybePop();
  dialog = question();
  ASSERT_NE(dialog, nullptr);
  pressLabelled(dialog, "Leave");
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
  EXPECT_EQ(puts(), 0u);
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(ana.id()));
  EXPECT_EQ(stored.build().level(), 1);
}

// Follows one rolled level from the empty field through rolling, typing and clearing to a change
// of class.
TEST_F(LevelUpOnLocalService, RolledHitPointsAreTypedOrRolledHereAndTheSubclassStepStaysOnceOneIsPicked) {
  const Character wren = rosterCharacter(
      "Wren", R"({"speciesId":"human","hitPoints":"ROLLED","classes":[{"classId":"fighter","level":2,"hitPointRolls":[7]}],
                  "abilityScores":{"method":"MANUAL","scores":{"CON":14}}})");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), wren);
  EXPECT_EQ(railLabels(screen), (std::vector<QString>{"Class", "Hit points", "What's new", "Subclass", "Review"}));
  press("wizard-primary");
  ASSERT_EQ(screen->step(), LevelUpStep::hitPoints);
  EXPECT_EQ(textOf("hp-lead"), "Roll a d10 and type it in, or roll it here.");
  // The label exists on the page but is hidden, so the check is on visibility and not on a null
  // pointer.
  EXPECT_FALSE(find<QLabel>("hp-rule")->isVisibleTo(screen));  // the player's choice, not the table's rule
  EXPECT_EQ(textOf("hp-note"), "Until it is rolled, the average counts.");
  EXPECT_EQ(find<BrindleButton>("roll-hit-die")->label(), "Roll d10");

  press("roll-hit-die");
  EXPECT_EQ(rolledWith, 10);
  EXPECT_EQ(screen->roll(), 4);
  // The roll is appended to the stored ones: 7 from level 2, then the 4 set in the fixture.
  ASSERT_EQ(screen->newBuild()->classes()[0].hitPointRolls(), (std::vector<int>{7, 4}));
  EXPECT_TRUE(textOf("hp-note").startsWith("Hit points go from "));
  // Constitution 14 gives (14 - 10) / 2 = +2.
  EXPECT_TRUE(textOf("hp-note").endsWith("(+2 for Constitution)."));

  // Typed: limited to the die; 0 clears the roll.
  QLineEdit* field = find<NumberField>("hp-roll")->lineEdit();
  // Selecting everything first makes the typed digits replace the 4 instead of joining it.
  field->selectAll();
  QTest::keyClicks(field, "12");
  EXPECT_EQ(screen->roll(), 10);
  field->selectAll();
  QTest::keyClicks(field, "0");
  EXPECT_FALSE(screen->roll());
  // Clearing takes the new entry away altogether; it is not stored as 0, and the earlier 7 is
  // untouched.
  EXPECT_EQ(screen->newBuild()->classes()[0].hitPointRolls(), (std::vector<int>{7}));
  EXPECT_EQ(textOf("hp-note"), "Until it is rolled, the average counts.");

  // Passing the hit points without a roll marks them; the subclass step stays after a pick.
  screen->go(LevelUpStep::subclass);
  // Step 1 is the hit points. A missing roll only marks the step and does not block the way past
  // it.
  EXPECT_TRUE(screen->frame()->options().steps[1].needsAttention);
  press("option-champion");
  ASSERT_EQ(screen->newBuild()->classes()[0].subclassId(), "champion");
  EXPECT_EQ(screen->step(), LevelUpStep::subclass);
  EXPECT_EQ(railLabels(screen)[3], "Subclass");

  // Another class drops the roll and what was chosen later; the subclass step then leaves for the review.
  screen->setRoll(5);
  // The wizard is appended behind the fighter, so entry 0 is still the fighter, back as stored at
  // level 2. That is why the champion pick is gone from it.
  screen->pickClass("wizard");
  EXPECT_FALSE(screen->roll());
  EXPECT_EQ(screen->newBuild()->classes()[0].subclassId(), std::nullopt);
  EXPECT_EQ(screen->step(), LevelUpStep::review);
}

// The build asks for rolled hit points but the campaign fixes them, and the campaign's rule wins.
TEST_F(LevelUpOnLocalService, ACampaignThatFixesHitPointsShowsTheAverageAndItsRule) {
  platform::ProviderContainer& gail = signedIn("Gail");
  keepWatching(gail, campaignsProvider);
  // The list must be held before the changes below: a change made while it first loads is not patched in.
  await(gail.read(campaignsProvider.future()));
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  await(gail.read(campaignsProvider.notifier()).setTableRules(ash, ash.tableRules().withHitPoints(rules::HitPointRule::fixed)));
  // `ash` was returned before the rule changed, so the campaign with the new rule is looked up by
  // id in the list. If it were not found, the old one would be used and the checks on the texts
  // below would fail.
  Campaign fixed = ash;
  for (const Campaign& campaign : await(gail.read(campaignsProvider.future()))) {
    if (campaign.id() == ash.id()) fixed = campaign;
  }
  const Character ana = await(list("Gail", ash.id()).create(
      "Ana", rules::CharacterBuild::fromJson(base::Json::parse(
                 R"({"hitPoints":"ROLLED","classes":[{"classId":"fighter","level":1}],
                     "abilityScores":{"method":"MANUAL","scores":{"CON":12}}})"))));
  LevelUpScreen* screen = open("Gail", CharacterHome::inCampaign(fixed), ana);
  screen->go(LevelUpStep::hitPoints);
  // Constitution 12 gives +1. Level 1 counts the full die, 10 + 1 = 11, and level 2 adds the
  // average, 6 + 1 = 7, which makes 18.
  EXPECT_EQ(textOf("hp-lead"),
            "Ana takes the average of the d10: 6, plus +1 for Constitution. Hit points go from 11 to 18.");
  EXPECT_EQ(textOf("hp-rule"), "This table uses fixed hit points.");
  // Unlike the hidden rule label in the rolled case, the button is not made at all here.
  EXPECT_EQ(find("roll-hit-die"), nullptr);
}

// A reset is only marked on the review and applied by Finish. The character has two set values and
// one bonus, so the test can tell a reset value, a kept value and an untouched bonus apart.
TEST_F(LevelUpOnLocalService, ValuesSetByHandAreKeptOrResetOnFinish) {
  const Character ana = rosterCharacter(
      "Ana", R"({"speciesId":"human","classes":[{"classId":"fighter","level":1}],
                 "adjustments":{"vital:speed":{"set":35},"vital:armorClass":{"set":18},"vital:initiative":{"bonus":1}},
                 "choices":{"class:fighter/gone":["x"]}})");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), ana);
  screen->go(LevelUpStep::review);
  const QString speed = QStringLiteral("level-up-set-vital:speed");
  // Looks the row up again on each call, because a reset replaces the row's widget. It does not
  // check for null, so the row's presence is asserted before the first use.
  auto readRow = [&](const QString& key) {
    QStringList texts;
    for (QLabel* label : find<QWidget>(key)->findChildren<QLabel*>()) texts << label->text();
    return texts;
  };
  ASSERT_NE(find<QWidget>(speed), nullptr);
  EXPECT_EQ(find<QWidget>("level-up-set-vital:initiative"), nullptr) << "a bonus is not a value set by hand";
  EXPECT_EQ(readRow(speed), (QStringList{"Speed", "set 35 ft", "worked out now 30 ft"}));
  EXPECT_EQ(find<BrindleButton>("level-up-reset-vital:speed")->label(), "Reset");

  press("level-up-reset-vital:speed");
  EXPECT_EQ(readRow(speed), (QStringList{"Speed", "back to 30 ft when you finish"}));
  EXPECT_EQ(find<BrindleButton>("level-up-reset-vital:speed")->label(), "Keep");
  press("level-up-reset-vital:speed");
  EXPECT_EQ(readRow(speed), (QStringList{"Speed", "set 35 ft", "worked out now 30 ft"}));
  // The third press leaves the reset marked: reset, keep, reset. Speed is therefore dropped on
  // Finish, while the armor class, whose button was not pressed, stays.
  press("level-up-reset-vital:speed");

  press("wizard-primary");
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
  const Character stored = await(signedIn("Gail").read(characterRepositoryProvider)->get(ana.id()));
  EXPECT_FALSE(stored.build().adjustments().contains("vital:speed"));
  EXPECT_TRUE(stored.build().adjustments().contains("vital:armorClass"));
  EXPECT_TRUE(stored.build().adjustments().contains("vital:initiative"));
  EXPECT_FALSE(stored.build().choices().contains("class:fighter/gone")) << "a pick the level no longer offers";
  EXPECT_EQ(stored.build().level(), 2);
}

// A rebuild keeps the review's rows and the rail's summary while what they show stays, and makes again only
// the row whose data changed.
TEST_F(LevelUpOnLocalService, TheReviewKeepsItsRowsAcrossRebuildsAndRemakesOnlyAChangedOne) {
  const Character ana = rosterCharacter(
      "Ana", R"({"speciesId":"human","classes":[{"classId":"fighter","level":1}],"adjustments":{"vital:speed":{"set":35}}})");
  LevelUpScreen* screen = open("Gail", CharacterHome::inRoster(), ana);
  screen->go(LevelUpStep::review);
  // A QPointer turns null when its widget is destroyed, which is how the test tells a kept row
  // from one made again.
  const QPointer<QWidget> facts = find<QWidget>("level-up-facts");
  const QPointer<QWidget> setByHand = find<QWidget>("level-up-set-by-hand");
  const QPointer<QWidget> summary = find<QWidget>("level-up-summary");
  ASSERT_TRUE(facts && setByHand && summary);

  // One more gold changes the build and so causes a rebuild, but no row on the review shows gold.
  screen->update(screen->newBuild()->copyWith({.gold = screen->newBuild()->gold() + 1}));
  // Widgets given to `deleteLater` live until their delete event is handled. Forcing those events
  // here keeps a replaced row from still looking alive in the checks that follow.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(facts && setByHand && summary) << "nothing they show changed";
  EXPECT_EQ(find<QWidget>("level-up-set-by-hand"), setByHand.data());

  press("level-up-reset-vital:speed");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(facts && summary);
  EXPECT_TRUE(setByHand.isNull()) << "the reset changed its row";
  EXPECT_EQ(find<BrindleButton>("level-up-reset-vital:speed")->label(), "Keep");
}

// Level 20 is the top, so the sheet of a character at that level shows no button; below it, the
// button leads to this screen.
TEST_F(LevelUpOnLocalService, TheSheetHeaderOffersLevelUpBelowLevelTwentyAndOpensTheScreen) {
  const Character brannoc = sample("Gail", "Brannoc Vell");
  const Character isolde = sample("Gail", "Isolde Marrow");
  // The sheet can hold several buttons with this name, so only one that is visible within the page
  // counts.
  auto shownLevelUp = [&] {
    for (BrindlePress* button : kit.stack().current()->page()->findChildren<BrindlePress*>("level-up")) {
      if (button->isVisibleTo(kit.stack().current()->page())) return button;
    }
    // The cast gives both returns the same type, which the lambda needs to deduce its own.
    return static_cast<BrindlePress*>(nullptr);
  };
  CharacterSheetScreen::open(&kit.stack(), signedIn("Gail"), CharacterHome::inRoster(), isolde.id());
  // A button that must not appear cannot be waited for, so a fixed pause gives the sheet time to
  // load first.
  QTest::qWait(200);
  EXPECT_EQ(shownLevelUp(), nullptr) << "level 20";
  kit.stack().removeRoute(*kit.stack().current());

  CharacterSheetScreen::open(&kit.stack(), signedIn("Gail"), CharacterHome::inRoster(), brannoc.id());
  ASSERT_TRUE(waitUntil([&] { return shownLevelUp() != nullptr; }));
  shownLevelUp()->press();
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<LevelUpScreen*>(kit.stack().current()->page()) != nullptr; }));
}

}  // namespace
}  // namespace app::characters
