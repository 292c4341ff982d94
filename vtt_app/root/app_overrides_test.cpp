/*
 * Runs screens against a local test service to check that each override tried here connects a
 * provider in one area to the screen another area supplies. Most tests sign a user in, put a
 * screen on the kit window's page stack, press the control that uses the hook, and look at which
 * page ends up on top. The content editor tests go on to fill in the opened wizard and compare the
 * builder's pick with the entry found in the repository. Pages load asynchronously, so a press or
 * a lookup waits until its target exists. The last test needs no service and calls the editor
 * hooks straight from a bare container.
 */
#include "vtt_app/root/app_overrides.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <optional>
#include <string>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/level_up_screen.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/characters/companion_editing.h"
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "platform/state/detached_task.h"
#include <QLabel>
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_rules/content_summary.h"
#include "vtt_rules/sheet/character_build.h"

#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/settings_page/profile_screen.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gives the tests one window with a page stack, along with the signed-in users of the base
// fixture. The destructor body runs before the kit and the base are torn down, so the pages a test
// left open go while the window and the users' containers still exist.
class AppOverridesOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // A blank page goes in first, so the stack has a current page before a test opens its own.
  AppOverridesOnLocalService() { kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>())); }
  ~AppOverridesOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }
  // The overrides under test, for the base fixture to add to its own. Without the matching entry
  // here a screen finds its provider unfilled, and the press in its test leads nowhere.
  std::vector<platform::Override> moreOverrides() override {
    return {campaignSettingsPageOverride(), contentEditorHooksOverride(), monsterEditorOverride(),
            hallSettingsPageOverride(), hallProfilePageOverride()};
  }
  // Searches the page on top only, so a widget with the same key on a covered page is not found.
  // Gives null when the stack is empty or the widget is not built yet, which is why callers poll
  // it inside waitUntil.
  template <class W = QWidget>
  W* find(const QString& key) {
    return kit.stack().current() ? kit.stack().current()->page()->findChild<W*>(key) : nullptr;
  }

  // Reduced motion keeps route transitions from drawing out the waits.
  KitTestWindow kit{{1280, 800}, ReduceMotion::on};
};

// The builder's link to a campaign's table rules opens the hall's settings page, backed by "Abilities".
TEST_F(AppOverridesOnLocalService, TheBuildersTableRulesLinkOpensTheCampaignsSettingsPage) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  // The rules are stored before the builder opens, so the builder meets a campaign that already
  // rolls in the app.
  await(gail.read(campaignsProvider.notifier()).setTableRules(ash, ash.tableRules().withRolling(rules::RollingRule::inApp)));
  // The step given here matters for the end of the test: the settings page's back button is
  // expected to carry the name of the step the builder was left on.
  Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inCampaign(ash),
                                                         {.step = rules::BuildStep::abilities});
  ASSERT_NE(route, nullptr);
  // A visible link is not enough: the press also waits until the builder's route has finished
  // animating.
  ASSERT_TRUE(waitUntil([&] {
    auto* link = find<BrindleButton>("see-table-rules");
    return link && link->isVisible() && !kit.stack().current()->animation();
  }));
  find<BrindleButton>("see-table-rules")->press();
  // The route name shows that the right page opened, and the back label shows that it knows where
  // it was opened from. Both are polled, as the button may appear after the route.
  ASSERT_TRUE(waitUntil([&] {
    auto* back = find<BrindleButton>("campaign-settings.back");
    return kit.stack().current()->settings().name == "campaign-settings" && back && back->label() == "Abilities";
  }));
}

// The hall's settings button opens the settings page, which the hall, below it, knows only by its hook.
TEST_F(AppOverridesOnLocalService, TheHallsSettingsButtonOpensTheSettingsPage) {
  platform::ProviderContainer& gail = signedIn("Gail");
  auto* hall = new HallScreen(gail);
  // The route takes ownership of the hall; the raw pointer stays good for lookups while that route
  // is on the stack.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(hall)));
  auto* button = hall->findChild<BrindleIconButton*>(QStringLiteral("hall.settings"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Settings (Ctrl+,)"));
  button->press();
  // The cast gives null for any other page, so this holds out until the settings page itself is on
  // top.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<SettingsScreen*>(kit.stack().current()->page()) != nullptr; }));
  EXPECT_EQ(kit.stack().current()->settings().name, QStringLiteral("settings"));
}

// The hall's profile chip opens the profile page, back to "Your campaigns".
TEST_F(AppOverridesOnLocalService, TheHallsProfileChipOpensTheProfilePage) {
  platform::ProviderContainer& gail = signedIn("Gail");
  auto* hall = new HallScreen(gail);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(hall)));
  auto* chip = hall->findChild<BrindlePress*>(QStringLiteral("hall.profile"));
  ASSERT_NE(chip, nullptr);
  chip->press();
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ProfileScreen*>(kit.stack().current()->page()) != nullptr; }));
  EXPECT_EQ(kit.stack().current()->settings().name, QStringLiteral("profile"));
  EXPECT_EQ(kit.stack().current()->page()->findChild<TitleBackLink*>()->label(), QStringLiteral("Your campaigns"));
}

// The builder's "Create a custom class…" and "Create a custom species…" open their wizard; the entry it
// stores is the one picked.
TEST_F(AppOverridesOnLocalService, TheBuildersCustomRowsOpenTheirWizardAndPickTheNewEntry) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // One row for each custom entry: the step to open, the name field's key, the rail title
  // expected, the name to type, and how to read the pick out of a build. The class reader checks
  // for an empty list first, because front() on an empty vector is undefined; nullopt means
  // nothing is picked yet.
  const struct {
    rules::BuildStep step;
    const char* nameKey;
    const char* railTitle;
    const char* name;
    std::function<std::optional<std::string>(const rules::CharacterBuild&)> picked;
  } cases[] = {
      {rules::BuildStep::characterClass, "class-name", "New class", "Warden",
       [](const rules::CharacterBuild& build) {
         return build.classes().empty() ? std::nullopt : std::optional<std::string>(build.classes().front().classId());
       }},
      {rules::BuildStep::species, "species-name", "New species", "Tidefolk",
       [](const rules::CharacterBuild& build) { return build.speciesId(); }},
  };
  for (const auto& each : cases) {
    // Adds the case's name to a failure, as both rows run through the same assertions.
    SCOPED_TRACE(each.name);
    Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inRoster(),
                                                           {.step = each.step});
    ASSERT_NE(route, nullptr);
    // Kept to read the build later, when the editor has closed; valid until the route is removed
    // at the end of the pass.
    auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>("option-custom") != nullptr; }));
    find<BrindlePress>("option-custom")->press();
    content_editors::RulesWizardScreen* wizard = nullptr;
    // The page's type is checked before its button: find looks at whatever is on top, and only
    // after the cast succeeds does "wizard-primary" belong to the editor.
    ASSERT_TRUE(waitUntil([&] {
      wizard = qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page());
      return wizard && wizard->frame() && find<BrindleButton>("wizard-primary");
    }));
    EXPECT_EQ(wizard->frame()->options().railTitle, each.railTitle);
    QLineEdit* name = find<content_editors::SpellField>(each.nameKey)->lineEdit();
    name->setFocus();
    // The name is typed as key events, as a user would enter it, and is what the stored entry is
    // later found by.
    QTest::keyClicks(name, each.name);
    while (find<BrindleButton>("wizard-primary")->label().startsWith("Next: ")) find<BrindleButton>("wizard-primary")->press();
    // The loop above stops at the first label that does not start with "Next: ", so this press is
    // the one that finishes the wizard.
    find<BrindleButton>("wizard-primary")->press();
    // A new entry with gaps asks first.
    ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("finish-anyway") != nullptr || kit.stack().current() == route; }));
    // The wait above ends in one of two ways, with the question showing or with the builder back
    // on top, so the button is pressed only if it is there.
    if (auto* anyway = find<BrindleButton>("finish-anyway")) anyway->press();
    // Being back on the builder does not yet mean the pick has arrived, so both are awaited before
    // the build is read.
    ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == route && each.picked(builder->build()); }));
    // The id is given by the store, so it is looked up by name. If nothing was stored this stays
    // nullopt and the comparison fails, since the wait above has already seen a pick.
    std::optional<std::string> made;
    for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
      if (summary.name() == each.name) made = summary.id();
    }
    EXPECT_EQ(each.picked(builder->build()), made);
    // The next case must open its builder from the blank page again; the builder pointer is dead
    // after this.
    kit.stack().removeRoute(*route);
  }
}

// Level-up's "Create a custom subclass…" opens the subclass editor under the class being levelled; the
// subclass it stores, with that class as its parent, is the one picked.
TEST_F(AppOverridesOnLocalService, LevelUpsCustomSubclassOpensTheEditorUnderItsClassAndPicksTheNewSubclass) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // Wren is a level 2 fighter, so this level-up goes to 3, where the subclass step the test needs
  // comes up.
  const characters::Character wren = await(gail.read(characters::characterRepositoryProvider)
                                   ->create(std::nullopt, "Wren",
                                            rules::CharacterBuild::fromJson(base::Json::parse(
                                                R"({"speciesId":"human","classes":[{"classId":"fighter","level":2}]})")),
                                            false));
  Route* route = characters::LevelUpScreen::open(&kit.stack(), gail, characters::CharacterHome::inRoster(), wren);
  auto* screen = route ? qobject_cast<characters::LevelUpScreen*>(route->page()) : nullptr;
  ASSERT_NE(screen, nullptr);
  // The frame is built some time after the route opens, so the jump to a step waits for it.
  ASSERT_TRUE(waitUntil([&] { return screen->frame() != nullptr; }));
  // Goes straight to the subclass step without answering the ones before it.
  screen->go(rules::LevelUpStep::subclass);
  ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>("option-custom") != nullptr; }));
  find<BrindlePress>("option-custom")->press();
  content_editors::RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    wizard = qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page());
    return wizard && wizard->frame() && find<BrindleButton>("wizard-primary");
  }));
  EXPECT_EQ(wizard->frame()->options().railTitle, "New subclass");
  // The parent comes from the class being levelled, not from a choice in the editor; here that is
  // "fighter".
  EXPECT_EQ(wizard->controller().parentId(), std::optional<std::string>("fighter"));
  QLineEdit* name = find<content_editors::SpellField>("subclass-name")->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, "Banneret");
  while (find<BrindleButton>("wizard-primary")->label().startsWith("Next: ")) find<BrindleButton>("wizard-primary")->press();
  find<BrindleButton>("wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("finish-anyway") != nullptr || kit.stack().current() == route; }));
  if (auto* anyway = find<BrindleButton>("finish-anyway")) anyway->press();
  // The new build can be missing at first, so it is tested before its first class is read.
  ASSERT_TRUE(waitUntil([&] {
    return kit.stack().current() == route && screen->newBuild() && screen->newBuild()->classes()[0].subclassId();
  }));
  // The whole summary is kept, not just its id, because the stored parent is checked as well as
  // the pick.
  std::optional<rules::ContentSummary> made;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
    if (summary.name() == "Banneret") made = summary;
  }
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->parentId(), std::optional<std::string>("fighter"));
  EXPECT_EQ(screen->newBuild()->classes()[0].subclassId(), made->id());
  kit.stack().removeRoute(*route);
}

// The class card's "Create a custom subclass…" opens the subclass editor under the card's class; the subclass
// it stores is the card's.
TEST_F(AppOverridesOnLocalService, TheClassCardsCustomSubclassOpensTheEditorUnderItsClassAndPicksIt) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // Mira is already level 3, so her class card offers a subclass without a level-up.
  const characters::Character mira = await(gail.read(characters::characterRepositoryProvider)
                                               ->create(std::nullopt, "Mira",
                                                        rules::CharacterBuild::fromJson(base::Json::parse(
                                                            R"({"speciesId":"human","classes":[{"classId":"fighter","level":3}]})")),
                                                        true));
  // Passing the character makes the builder open on her stored build, at the class step.
  Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inRoster(),
                                                         {.character = mira, .step = rules::BuildStep::characterClass});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  ASSERT_NE(builder, nullptr);
  BrindleSelect* select = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    select = find<BrindleSelect>("subclass-null-true");
    return select && select->isVisible();
  }));
  select->press();
  // The menu has no list until it is open, so the press is followed by a wait.
  ASSERT_TRUE(waitUntil([&] { return select->menu().list() != nullptr; }));
  BrindleMenuList* list = select->menu().list();
  bool picked = false;
  // Shown entries are of several kinds, and get_if gives null for those that are not items. The
  // row is found by its label, and the loop stops at the first match because picking it may close
  // the list.
  for (std::size_t i = 0; i < list->shownCount() && !picked; ++i) {
    const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
    if (item && item->label == QStringLiteral("Create a custom subclass…")) {
      list->pickShown(i);
      picked = true;
    }
  }
  // A missing row fails here at once instead of as a timeout while waiting for the editor.
  ASSERT_TRUE(picked);
  content_editors::RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    wizard = qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page());
    return wizard && wizard->frame() && find<BrindleButton>("wizard-primary");
  }));
  EXPECT_EQ(wizard->controller().parentId(), std::optional<std::string>("fighter"));
  QLineEdit* name = find<content_editors::SpellField>("subclass-name")->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, "Warden of the Gate");
  while (find<BrindleButton>("wizard-primary")->label().startsWith("Next: ")) find<BrindleButton>("wizard-primary")->press();
  find<BrindleButton>("wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("finish-anyway") != nullptr || kit.stack().current() == route; }));
  if (auto* anyway = find<BrindleButton>("finish-anyway")) anyway->press();
  // The class list is checked for being empty before its first element is read.
  ASSERT_TRUE(waitUntil([&] {
    return kit.stack().current() == route && !builder->build().classes().empty() &&
           builder->build().classes()[0].subclassId().has_value();
  }));
  std::optional<std::string> made;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
    if (summary.name() == "Warden of the Gate") made = summary.id();
  }
  EXPECT_EQ(builder->build().classes()[0].subclassId(), made);
  kit.stack().removeRoute(*route);
}

// Editing a companion's own monster opens the monster editor on it (so the sheet offers "Edit…"), and the
// editing completes when the editor is left.
TEST_F(AppOverridesOnLocalService, ACompanionsOwnMonsterOpensInTheMonsterEditor) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // The provider holds a function, and an empty one means editing is not on offer;
  // monsterEditorOverride in the fixture fills it.
  const characters::MonsterEditorOpen open = gail.read(characters::monsterEditorProvider);
  ASSERT_TRUE(open) << "the sheet's \"Edit…\" shows only while this is filled";
  // The test does not create this monster: it expects it among the homebrew entries the service
  // already has.
  std::optional<rules::ContentSummary> sprite;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
    if (summary.name() == "Moss Sprite") sprite = summary;
  }
  ASSERT_TRUE(sprite);
  // Shared rather than a local bool: a failed assertion can end the test while the task is still
  // waiting, and the task must still have something to write to.
  auto done = std::make_shared<bool>(false);
  // The lambda captures nothing and gets what it needs as parameters. Parameters live in the
  // coroutine's frame, while captures would live in the temporary lambda object, which is gone by
  // the time the task resumes.
  platform::detach(
      [](characters::MonsterEditorOpen open, QWidget* context, platform::ProviderContainer& container,
         rules::ContentSummary entry, std::shared_ptr<bool> done) -> QCoro::Task<> {
        auto editing = open(context, container, ContentScope::homebrew(), std::move(entry));
        // Resumes only when the editor has been left, so the flag set after it marks the end of
        // the editing.
        co_await std::move(editing);
        *done = true;
      }(open, kit.stack().current()->page(), gail, *sprite, done),
      "Editing a companion", {});
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("monster-caption") != nullptr; }));
  EXPECT_EQ(find<QLabel>("monster-caption")->text(), "Editing Moss Sprite");
  // Cancelling counts as leaving, so the task completes although nothing was changed.
  find<BrindleButton>("monster-cancel")->press();
  EXPECT_TRUE(waitUntil([&] { return *done; }));
}

// A custom feat or item starts from the editors' own new data.
TEST(AppOverrides, TheEditorHooksGiveNewFeatAndItemData) {
  // The hooks are plain functions that build data, so a container with this single override is
  // enough.
  platform::ProviderContainer container({contentEditorHooksOverride()});
  const characters::ContentEditorHooks& hooks = container.read(characters::contentEditorHooksProvider);
  ASSERT_TRUE(hooks.newFeatFor && hooks.newItemData);
  rules::Decision decision;
  decision.featCategories = {rules::FeatCategory::origin};
  // With origin as the allowed category and 3 as the level, the feat comes out as "ORIGIN" with a
  // minimum level of 1, so the level passed in is not copied into it.
  const base::Json feat = hooks.newFeatFor(decision, 3);
  EXPECT_EQ(feat["category"], "ORIGIN");
  EXPECT_EQ(feat["minimumLevel"], 1);
  // A new shield starts with an armor base of 2.
  const base::Json shield = hooks.newItemData(rules::ItemCategory::shield);
  EXPECT_EQ(shield["category"], "SHIELD");
  EXPECT_EQ(shield["armor"]["base"], 2);
}

}  // namespace
}  // namespace app
