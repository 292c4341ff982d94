#include "vtt_app/root/app_overrides.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/wizard/content_editor_hooks.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_rules/content_summary.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

class AppOverridesOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  AppOverridesOnLocalService() { kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>())); }
  ~AppOverridesOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }
  std::vector<platform::Override> moreOverrides() override {
    return {campaignSettingsPageOverride(), contentEditorHooksOverride()};
  }
  template <class W = QWidget>
  W* find(const QString& key) {
    return kit.stack().current() ? kit.stack().current()->page()->findChild<W*>(key) : nullptr;
  }

  KitTestWindow kit{{1280, 800}, ReduceMotion::on};
};

// The builder's link to a campaign's table rules opens the hall's settings page, backed by "Abilities".
TEST_F(AppOverridesOnLocalService, TheBuildersTableRulesLinkOpensTheCampaignsSettingsPage) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  await(gail.read(campaignsProvider.notifier()).setTableRules(ash, ash.tableRules().withRolling(rules::RollingRule::inApp)));
  Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inCampaign(ash),
                                                         {.step = rules::BuildStep::abilities});
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    auto* link = find<BrindleButton>("see-table-rules");
    return link && link->isVisible() && !kit.stack().current()->animation();
  }));
  find<BrindleButton>("see-table-rules")->press();
  ASSERT_TRUE(waitUntil([&] {
    auto* back = find<BrindleButton>("campaign-settings.back");
    return kit.stack().current()->settings().name == "campaign-settings" && back && back->label() == "Abilities";
  }));
}

// The builder's "Create a custom class…" opens the class wizard; the class it stores is the one picked.
TEST_F(AppOverridesOnLocalService, TheBuildersCustomClassRowOpensTheClassWizardAndPicksTheNewClass) {
  platform::ProviderContainer& gail = signedIn("Gail");
  Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inRoster(),
                                                         {.step = rules::BuildStep::characterClass});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  ASSERT_NE(builder, nullptr);
  ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>("option-custom") != nullptr; }));
  find<BrindlePress>("option-custom")->press();
  content_editors::RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    wizard = qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page());
    return wizard && wizard->frame() && find<BrindleButton>("wizard-primary");
  }));
  EXPECT_EQ(wizard->frame()->options().railTitle, "New class");
  QLineEdit* name = find<content_editors::SpellField>("class-name")->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, "Warden");
  while (find<BrindleButton>("wizard-primary")->label().startsWith("Next: ")) find<BrindleButton>("wizard-primary")->press();
  find<BrindleButton>("wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("finish-anyway") != nullptr; }));
  find<BrindleButton>("finish-anyway")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == route && !builder->build().classes().empty(); }));
  std::optional<std::string> warden;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
    if (summary.name() == "Warden") warden = summary.id();
  }
  EXPECT_EQ(builder->build().classes().front().classId(), warden);
}

// The builder's "Create a custom species…" opens the species wizard; the species it stores is the one picked.
TEST_F(AppOverridesOnLocalService, TheBuildersCustomSpeciesRowOpensTheSpeciesWizardAndPicksTheNewSpecies) {
  platform::ProviderContainer& gail = signedIn("Gail");
  Route* route = characters::CharacterWizardScreen::open(&kit.stack(), gail, characters::CharacterHome::inRoster(),
                                                         {.step = rules::BuildStep::species});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>("option-custom") != nullptr; }));
  find<BrindlePress>("option-custom")->press();
  content_editors::RulesWizardScreen* wizard = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    wizard = qobject_cast<content_editors::RulesWizardScreen*>(kit.stack().current()->page());
    return wizard && wizard->frame() && find<BrindleButton>("wizard-primary");
  }));
  EXPECT_EQ(wizard->frame()->options().railTitle, "New species");
  QLineEdit* name = find<content_editors::SpellField>("species-name")->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, "Tidefolk");
  while (find<BrindleButton>("wizard-primary")->label().startsWith("Next: ")) find<BrindleButton>("wizard-primary")->press();
  find<BrindleButton>("wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == route && builder->build().speciesId().has_value(); }));
  std::optional<std::string> tidefolk;
  for (const rules::ContentSummary& summary : await(gail.read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
    if (summary.name() == "Tidefolk") tidefolk = summary.id();
  }
  EXPECT_EQ(builder->build().speciesId(), tidefolk);
}

// A custom feat or item starts from the editors' own new data.
TEST(AppOverrides, TheEditorHooksGiveNewFeatAndItemData) {
  platform::ProviderContainer container({contentEditorHooksOverride()});
  const characters::ContentEditorHooks& hooks = container.read(characters::contentEditorHooksProvider);
  ASSERT_TRUE(hooks.newFeatFor && hooks.newItemData);
  rules::Decision decision;
  decision.featCategories = {rules::FeatCategory::origin};
  const base::Json feat = hooks.newFeatFor(decision, 3);
  EXPECT_EQ(feat["category"], "ORIGIN");
  EXPECT_EQ(feat["minimumLevel"], 1);
  const base::Json shield = hooks.newItemData(rules::ItemCategory::shield);
  EXPECT_EQ(shield["category"], "SHIELD");
  EXPECT_EQ(shield["armor"]["base"], 2);
}

}  // namespace
}  // namespace app
