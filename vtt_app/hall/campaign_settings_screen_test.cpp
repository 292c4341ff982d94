/*
 * Drives the settings page by clicks and keys against a local service and checks both what the
 * page shows and what the service stored. The fixture signs users in, makes a campaign with Gail
 * as GM and Ada as player, and opens the page over a plain first page. A test calls makeCampaign()
 * before open(), because the page is opened by the new campaign's id. Saves and dialogs finish
 * later in the event loop, so the tests wait for a visible state before they check it. Some tests
 * replace the preview's reply to force affected characters or a failure. The last test needs no
 * service and checks the counting functions alone.
 */
#include "vtt_app/hall/campaign_settings_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_app/characters/wizard/table_rules_form.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Users signed in to the local service, each in a container of their own; the settings page of one
// campaign over a plain first page in a kit window.
class SettingsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The "hall" page gives the settings page something to be popped back to; without it canPop()
  // would be false and Escape would do nothing.
  SettingsOnLocalService() : kit({1280, 900}, ReduceMotion::on) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Runs before the members are destroyed, so no settings page outlives the window or the
  // containers it refers to. Routes are removed outright, since maybePop() would be refused by a
  // page with unsaved edits.
  ~SettingsOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  platform::ProviderContainer& user(const QString& name) { return signedIn(name); }
  // Gail's campaign "Ash" with Ada as its player.
  void makeCampaign() {
    // The order matters: the invite needs the campaign's id, and Ada needs the invite's code.
    // `ash` stays as it was at creation, so the tests use its id and read current rules through
    // storedRules().
    ash = await(user("Gail").read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite =
        await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
    await(user("Ada").read(membershipRepositoryProvider)->accept(invite.code()));
  }
  void open(const QString& name, std::optional<QString> back = std::nullopt) {
    platform::ProviderContainer& container = user(name);
    // Keeps a listener of the test's own on the list for as long as the page is in use; a second
    // open() replaces it.
    keep = container.listen(campaignsProvider, [](const auto&) {});
    route = CampaignSettingsScreen::open(kit.stack().current()->page(), container, ash.id(), back);
    // In a helper an ASSERT ends only the helper, not the test that called it.
    ASSERT_NE(route, nullptr);
    page = static_cast<CampaignSettingsScreen*>(route->page());
    ASSERT_TRUE(waitUntil([&] { return !page->elsewhere()->isVisible() && page->tableRulesForm()->isVisible(); }));
  }
  // Searches the topmost route only. While a dialog is open this finds the dialog's widgets and
  // not the page's, which is why tests reach the Save button through `page`.
  template <class T = QWidget>
  T* find(const QString& key) {
    return kit.stack().current()->page()->findChild<T*>(key);
  }
  void click(QWidget* widget) {
    // A key that finds no widget fails the test here instead of crashing in the click.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  QString text(const QString& key) { return find<QLabel>(key) ? find<QLabel>(key)->text() : QString("<none>"); }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  // findChild() looks at descendants only, so the top widget's own name is compared first.
  QWidget* dialogNamed(const QString& key) {
    QWidget* top = kit.stack().current()->page();
    return top->objectName() == key ? top : top->findChild<QWidget*>(key);
  }
  // Asks the service for a new list instead of reading the page's provider, so it shows what was
  // really stored. If the campaign isn't listed the default rules come back.
  rules::TableRules storedRules() {
    const auto campaigns = await(user("Gail").read(campaignRepositoryProvider)->list());
    for (const Campaign& campaign : campaigns) {
      if (campaign.id() == ash.id()) return campaign.tableRules();
    }
    return {};
  }
  void snapshot(const QString& name) {
    // Lets the event loop run for a moment so that pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  Campaign ash{CampaignFields{}};
  platform::Subscription keep;
  // Becomes null when the route is destroyed; tests wait for that to know the page has closed.
  QPointer<Route> route;
  // Not cleared when the page closes, so it is valid only until then and is set again by open().
  CampaignSettingsScreen* page = nullptr;
};

// A back text passed to open() takes the place of the campaign's name. The player gets the rules
// as plain values, and both buttons are hidden with the block that holds them.
TEST_F(SettingsOnLocalService, APlayerReadsTheRulesWithoutControls) {
  makeCampaign();
  open("Ada", QStringLiteral("Abilities"));
  EXPECT_EQ(route->settings().name, "campaign-settings");
  EXPECT_EQ(find<BrindleButton>("campaign-settings.back")->label(), "Abilities");
  EXPECT_EQ(text("campaign-settings.subtitle"), "Set by your GM.");
  EXPECT_EQ(page->tableRulesForm()->pointBuyRow()->valueLabel()->text(), "27 points, 8 to 15");
  EXPECT_TRUE(page->tableRulesForm()->pointBuyRow()->valueLabel()->isVisible());
  EXPECT_FALSE(page->saveButton()->isVisible());
  EXPECT_FALSE(page->discardButton()->isVisible());
  EXPECT_EQ(text("table-rules-count"), "As written (2024 rules)");
  EXPECT_EQ(text("play-rules-count"), "As written");
  snapshot("campaign-settings-player");
}

TEST_F(SettingsOnLocalService, TheGmSavesAtOnceWhenNoCharacterChangesAndEveryTableHearsOfIt) {
  makeCampaign();
  open("Gail");
  EXPECT_EQ(find<BrindleButton>("campaign-settings.back")->label(), "Ash");
  EXPECT_EQ(text("campaign-settings.subtitle"), "How this table plays.");
  // Without a draft the button has no press handler and counts as off.
  EXPECT_FALSE(page->saveButton()->isEnabledPress());
  EXPECT_EQ(page->saveButton()->toolTip(), "Save rules (Ctrl+S)");
  snapshot("campaign-settings-gm");

  click(find("table-rules-critical-hits-maxFirst"));
  EXPECT_EQ(text("play-rules-count"), "1 house rule");
  // Showing party hit points is not counted as a house rule, so the text stays the same.
  click(find("table-rules-party-hp-shown"));
  EXPECT_EQ(text("play-rules-count"), "1 house rule");
  click(find("rule-rolling-inApp"));
  click(find("rule-background-any"));
  // Four rules are changed by now, but this count leaves out the two under "In play": rolling and
  // background make 2.
  EXPECT_EQ(text("table-rules-count"), "2 house rules");
  EXPECT_TRUE(page->isDirty());
  snapshot("campaign-settings-gm-house-rules");

  // The player's table is open: it hears the stored rules.
  std::vector<platform::Subscription> holder;
  // The subscription keeps the session in use, so the reference taken from it below stays good.
  holder.push_back(user("Ada").listen(campaignSessionProvider(ash.id()), [](const auto&) {}));
  CampaignSession& playerTable = *user("Ada").read(campaignSessionProvider(ash.id()));
  // The player must be connected before the save, or the message about the new rules could be sent
  // too early to be heard.
  ASSERT_TRUE(waitUntil([&] { return playerTable.status()->value() == RealtimeStatus::live; }));

  QTest::keySequence(page, QKeySequence(Qt::CTRL | Qt::Key_S));
  // This would also pass if the shortcut had started nothing; the check that the page is no longer
  // dirty tells the two apart.
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
  EXPECT_FALSE(page->isDirty());
  ASSERT_NE(BrindleToast::current(page), nullptr);
  EXPECT_EQ(BrindleToast::current(page)->message(), "Table rules saved.");
  EXPECT_EQ(BrindleToast::current(page)->objectName(), "table-rules-saved");
  const rules::TableRules stored = storedRules();
  EXPECT_EQ(stored.criticalHits(), rules::CriticalHitRule::maxFirst);
  EXPECT_EQ(stored.partyHitPoints(), rules::PartyHitPointRule::shown);
  EXPECT_EQ(stored.houseRuleCount(), 2);
  // The preview is asked for even when it names nobody, and once per save.
  EXPECT_EQ(local.service().requests("POST", "/api/campaigns/" + ash.id() + "/table-rules/preview").size(), 1u);
  // The rules reach the player over the live connection, apart from the reply to Gail's save, so
  // they may come a little later.
  ASSERT_TRUE(waitUntil([&] { return playerTable.tableRules().has_value(); }));
  EXPECT_EQ(*playerTable.tableRules(), stored);
}

TEST_F(SettingsOnLocalService, AffectedCharactersWaitForSaveAnywayAndCancelKeepsTheDraft) {
  makeCampaign();
  // Only the preview's reply is replaced; the request that stores the rules is still answered by
  // the service as usual. The second character has no name and no problems, to cover the "Unnamed"
  // row.
  local.service().on("POST", "/api/campaigns/" + ash.id() + "/table-rules/preview",
                     testing_support::Reply::json(
                         {{"affected",
                           {{{"characterId", "c1"}, {"name", "Mira"}, {"ownerName", "Ada"},
                             {"problems", {"Its scores came from point buy, which this table no longer allows."}}},
                            {{"characterId", "c2"}, {"name", ""}, {"ownerName", "Ada"}, {"problems", base::Json::array()}}}}}));
  open("Gail");
  // Point buy is allowed by default, so this click takes it out of the allowed methods.
  click(find("rule-method-POINT_BUY"));
  click(page->saveButton());
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_NE(dialogNamed("table-rules-impact"), nullptr);
  auto labels = kit.stack().current()->page()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Unnamed"; }));
  EXPECT_EQ(page->saveButton()->label(), "Save rules");  // not "Saving…" while the question shows
  snapshot("campaign-settings-impact");
  kit.stack().maybePop();  // dismissed: counts as Cancel
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
  EXPECT_TRUE(page->isDirty());
  // The question comes before anything is stored, so after a dismissal no such request may have
  // been sent.
  EXPECT_TRUE(local.service().requests("PUT", "/api/campaigns/" + ash.id() + "/table-rules").empty());

  // The kept draft can be saved again without another edit, and the same reply brings the question
  // up a second time.
  click(page->saveButton());
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  click(find("table-rules-save-anyway"));
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
  EXPECT_FALSE(page->isDirty());
  // These are the default methods less point buy.
  EXPECT_EQ(storedRules().methods(),
            (rules::TableRules::Methods{rules::AbilityMethod::standardArray, rules::AbilityMethod::manual}));
}

TEST_F(SettingsOnLocalService, TheServiceNamesTheCharactersWhoseScoresTheDraftNoLongerAllows) {
  makeCampaign();
  // By the usual point-buy costs these scores use the whole default budget: 9 + 7 + 5 + 4 + 2 + 0
  // = 27. Taking one point away is therefore enough to make them too expensive.
  rules::CharacterBuild::Fields bought;
  bought.abilityMethod = rules::AbilityMethod::pointBuy;
  bought.scores = {{rules::Ability::strength, 15}, {rules::Ability::dexterity, 14}, {rules::Ability::constitution, 13},
                   {rules::Ability::intelligence, 12}, {rules::Ability::wisdom, 10}, {rules::Ability::charisma, 8}};
  // Created by Ada and before the page opens, so Gail's preview has another player's character to
  // find.
  await(user("Ada").read(characters::characterRepositoryProvider)
            ->create(ash.id(), QStringLiteral("Mira"), rules::CharacterBuild(bought)));
  open("Gail");
  // Fewer points than Mira spent (27): her scores no longer fit.
  click(page->tableRulesForm()->budgetStepper()->lowerButton());
  click(page->saveButton());
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // A character's row shows its name and its owner, with the problems below; the three texts are
  // looked for in the dialog's labels.
  auto labels = kit.stack().current()->page()->findChildren<QLabel*>();
  const auto shows = [&](const char* text) {
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == QString::fromUtf8(text); });
  };
  EXPECT_TRUE(shows("Mira"));
  EXPECT_TRUE(shows("Ada"));
  EXPECT_TRUE(shows("Its point-buy scores don't fit the new limits."));
  click(kit.stack().current()->page()->findChild<QWidget*>("table-rules-save-anyway"));
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
  // One step down from 27.
  EXPECT_EQ(storedRules().pointBuy().budget(), 26);

  // Point buy left out altogether.
  const TableRulesImpact impact = await(user("Gail").read(campaignRepositoryProvider)
                                            ->previewTableRules(ash.id(), rules::TableRules().withMethods(
                                                                              {rules::AbilityMethod::manual})));
  // This preview goes straight to the repository. Its rules start from the defaults, where the
  // budget is 27 again, so Mira's scores fit the limits and only the missing method is reported.
  ASSERT_EQ(impact.affected().size(), 1u);
  EXPECT_EQ(impact.affected()[0].problems(),
            QStringList{"Its scores were set by Point buy, which this table no longer allows."});
}

// The preview fails, so the save ends before the rules are sent, and the draft, the message and a
// working Save button must all remain for another try.
TEST_F(SettingsOnLocalService, AFailedSaveKeepsTheDraftAndSaysSo) {
  makeCampaign();
  local.service().on("POST", "/api/campaigns/" + ash.id() + "/table-rules/preview",
                     testing_support::Reply::problem(500, "ERROR"));
  open("Gail");
  click(find("rule-hit-points-rolled"));
  EXPECT_EQ(text("table-rules-count"), "1 house rule");
  click(page->saveButton());
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving(); }));
  EXPECT_EQ(page->problemLabel()->text(), "Couldn't save the table rules. Try again.");
  EXPECT_TRUE(page->problemLabel()->isVisible());
  EXPECT_TRUE(page->isDirty());
  EXPECT_TRUE(page->saveButton()->isEnabledPress());
  // Discarding drops the draft and the message together.
  click(page->discardButton());
  EXPECT_FALSE(page->isDirty());
  EXPECT_FALSE(page->problemLabel()->isVisible());
}

TEST_F(SettingsOnLocalService, AGmWhoLostTheRoleElsewhereFallsBackToThePlayersView) {
  makeCampaign();
  const QString adaId = (*user("Ada").read(authProvider).value())->user().id();
  // Ada is made GM before the page opens, so that it starts with the controls and she can make a
  // draft.
  await(user("Gail").read(membershipRepositoryProvider)->changeRole(ash.id(), adaId, CampaignRole::gm));
  open("Ada");
  click(find("rule-rolling-inApp"));
  await(user("Gail").read(membershipRepositoryProvider)->changeRole(ash.id(), adaId, CampaignRole::player));
  // The service now refuses Ada's request as forbidden. That makes the page reload the list, and
  // the new role in it brings the player's subtitle.
  click(page->saveButton());
  ASSERT_TRUE(waitUntil([&] { return text("campaign-settings.subtitle") == "Set by your GM."; }));
  EXPECT_FALSE(page->saveButton()->isVisible());
  // The draft isn't cleared by the refusal; it no longer counts because Ada isn't GM.
  EXPECT_FALSE(page->isDirty());
  // The stored rule, not the one Ada had picked in her draft.
  EXPECT_EQ(page->tableRulesForm()->rollingRow()->valueLabel()->text(), "Type them in");
}

TEST_F(SettingsOnLocalService, LeavingWithEditsAsksWithTheirCountAndEditsUndoneLeaveAtOnce) {
  makeCampaign();
  open("Gail");
  // Undone by hand: nothing to ask.
  click(find("rule-rolling-inApp"));
  // Back to the stored value: a draft exists, but it equals the saved rules.
  click(find("rule-rolling-typed"));
  EXPECT_FALSE(page->isDirty());
  click(find("rule-rolling-inApp"));
  click(find("rule-background-any"));
  QTest::keyClick(page, Qt::Key_Escape);
  // The refused pop puts the question off to the event loop, so it isn't there yet when the key
  // press returns.
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  QWidget* dialog = kit.stack().current()->page();
  EXPECT_NE(dialogNamed("table-rules-leave"), nullptr);
  auto labels = dialog->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "You changed 2 rules."; }));
  snapshot("campaign-settings-leave");
  click(dialog->findChild<QWidget*>("table-rules-leave-save"));
  // Saving from the question stores the rules first and then closes the page, so a null route
  // means both are done.
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  EXPECT_EQ(storedRules().rolling(), rules::RollingRule::inApp);

  // One rule, then discarded by the question: the page closes and nothing is stored.
  open("Gail");
  // The count compares with the stored rules, not with the defaults. The background rule is still
  // a house rule but unchanged, so only the reset rolling rule counts.
  click(find("rule-reset-rolling"));
  click(find("campaign-settings.back"));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  labels = kit.stack().current()->page()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "You changed 1 rule."; }));
  click(kit.stack().current()->page()->findChild<QWidget*>("table-rules-leave-discard"));
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  // Still the value stored the first time; the reset was thrown away with the draft.
  EXPECT_EQ(storedRules().rolling(), rules::RollingRule::inApp);
}

TEST_F(SettingsOnLocalService, ACampaignNotInTheListShowsThatTheUserIsNoLongerInIt) {
  makeCampaign();
  platform::ProviderContainer& container = user("Ada");
  keep = container.listen(campaignsProvider, [](const auto&) {});
  // The list must have arrived before a campaign can be taken out of it. The fixture's open()
  // isn't used here, since it waits for forms that never show.
  ASSERT_TRUE(waitUntil([&] { return container.read(campaignsProvider).hasValue(); }));
  container.read(campaignsProvider.notifier()).forget(ash.id());
  route = CampaignSettingsScreen::open(kit.stack().current()->page(), container, ash.id());
  page = static_cast<CampaignSettingsScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return page->elsewhere()->isVisible(); }));
  // The list has a value that lacks the campaign, so the page knows it is missing and not just
  // late.
  EXPECT_FALSE(page->elsewhere()->isLoading());
  EXPECT_EQ(page->elsewhere()->backLink()->label(), "Back");
  // Without a campaign or a draft, save() stops at its first check.
  EXPECT_FALSE(await(page->save()));
}

TEST(CampaignSettingsText, ChangedRulesCountsEachOfTheSeven) {
  const rules::TableRules a;
  EXPECT_EQ(CampaignSettingsScreen::changedRules(a, a), 0);
  // Changes each of the seven rules once, so a comparison left out of changedRules() would give 6.
  // The point-buy budget goes from 27 to 30 and counts as one.
  const rules::TableRules b = a.withMethods({rules::AbilityMethod::manual})
                                  .withPointBuy(rules::PointBuyRules(30, 8, 15))
                                  .withRolling(rules::RollingRule::inApp)
                                  .withBackgroundIncreases(rules::BackgroundIncreaseRule::any)
                                  .withHitPoints(rules::HitPointRule::fixed)
                                  .withCriticalHits(rules::CriticalHitRule::maxFirst)
                                  .withPartyHitPoints(rules::PartyHitPointRule::shown);
  EXPECT_EQ(CampaignSettingsScreen::changedRules(a, b), 7);
  // Seven rules differ, but critical hits and party hit points don't belong to this count, which
  // leaves 5.
  EXPECT_EQ(CampaignSettingsScreen::tableRulesCount(b), "5 house rules");
  EXPECT_EQ(CampaignSettingsScreen::tableRulesCount(a.withHitPoints(rules::HitPointRule::fixed)), "1 house rule");
}

}  // namespace
}  // namespace app
