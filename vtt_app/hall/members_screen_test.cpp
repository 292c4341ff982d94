/*
 * Drives the members page in a test window against a local service, with each user signed in
 * through a provider container of their own. A test sets up a campaign through the repositories,
 * opens the page as one of its members, then acts by clicks, keys and menu picks, and compares
 * labels, page state and recorded requests with what it expects. Changes made through another
 * user's container reach the open page only by way of the service, which is how the tests play
 * joins, departures and lost roles. Because loads and rebuilds finish later, most checks poll with
 * waitUntil() first. makeCampaign() has to run before open(), which needs the campaign's id.
 */
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/hall/members_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/character_build.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The cases sit on the edges between units. Minutes are cut to whole ones and give way to hours at
// 60. Hours round up, so 61 minutes reads 2 hours, and they last through 1440 minutes. Beyond
// that, days round to the nearest: 1441 minutes reads 1 day and 2160, a day and a half, reads 2
// days. Less than a whole minute, or a time already past, reads "any moment".
TEST(ExpiryOf, WordsTheTimeLeftByMinutesHoursAndDays) {
  const base::Timestamp now = base::Timestamp::fromMicros(1'800'000'000'000'000);
  // Minutes are a double so that a case can fall inside a minute: 0.5 becomes 30,000,000
  // microseconds.
  const auto in = [&](double minutes) { return now.plusMicros(static_cast<std::int64_t>(minutes * 60e6)); };
  const std::pair<double, const char*> cases[] = {
      {59, "Expires in 59 minutes"}, {1, "Expires in 1 minute"},   {60, "Expires in 1 hour"},
      {61, "Expires in 2 hours"},    {1440, "Expires in 24 hours"}, {1441, "Expires in 1 day"},
      {2160, "Expires in 2 days"},   {0.5, "Expires any moment"},   {-30, "Expires any moment"},
      {10080, "Expires in 7 days"},
  };
  for (const auto& [minutes, words] : cases) EXPECT_EQ(expiryOf(in(minutes), now), words) << minutes;
  EXPECT_EQ(expiryOf(std::nullopt, now), "Never expires");
}

// Users signed in to the local service in containers of their own, a clipboard that remembers what it was
// given (or refuses), and the members page over a plain first page.
class MembersOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Motion stays on because the code's highlight does not run when motion is reduced, and a test
  // checks that it does. The plain first page gives open() a context and leaves something beneath
  // the members page when it is popped.
  MembersOnLocalService() : kit({1280, 900}, ReduceMotion::off) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Runs before the fixture's fields and its base are destroyed, so pages close while the objects
  // they may still refer to exist.
  ~MembersOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // The writer reads `clipboardFails` at each call rather than when it is built, so a test can
  // make copying fail while the page is already open. A refused text is not added to `clipped`.
  std::vector<platform::Override> moreOverrides() override {
    ClipboardWriter clipboard = [this](const QString& text) {
      if (clipboardFails) throw ApiUnreachable(QUrl(), QStringLiteral("no clipboard"));
      clipped.push_back(text);
    };
    return {platform::override(clipboardWriterProvider, clipboard)};
  }
  platform::ProviderContainer& user(const QString& name) { return signedIn(name); }
  // Dereferences the auth value and the user unchecked, so it relies on user() returning a
  // container whose sign-in has finished.
  QString idOf(const QString& name) {
    return (*user(name).read(authProvider).value())->user().id();
  }
  // Gail's campaign "Ash" with the given players.
  void makeCampaign(const QStringList& players) {
    // One invite without expiry or use limit lets every player in the list join with the same
    // code.
    ash = await(user("Gail").read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite =
        await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
    for (const QString& player : players) await(user(player).read(membershipRepositoryProvider)->accept(invite.code()));
    // Revoked so that the GM's page starts with no open invite; otherwise its main button would
    // read "Copy code" instead of "New invite".
    await(user("Gail").read(membershipRepositoryProvider)->revokeInvite(ash.id(), invite.id()));
  }
  // Returns once a member row is visible, so it suits only tests whose member list loads. Invites
  // load separately and may still be on their way, which is why tests wait for the main button
  // themselves.
  void open(const QString& name) {
    platform::ProviderContainer& container = user(name);
    // Held by the fixture rather than the page, so the campaign list is still listened to after
    // the page has gone; the leaving test reads it then.
    keep = container.listen(campaignsProvider, [](const auto&) {});
    route = MembersScreen::open(kit.stack().current()->page(), container, ash.id(), QStringLiteral("Your campaigns"));
    ASSERT_NE(route, nullptr);
    page = static_cast<MembersScreen*>(route->page());
    ASSERT_TRUE(waitUntil([&] { return rows().size() > 0; }));
  }
  // Only visible rows count. The page rebuilds its body when its data changes, so look a row up
  // again after a change instead of keeping the pointer.
  std::vector<MemberRow*> rows() {
    std::vector<MemberRow*> shown;
    for (MemberRow* row : page->findChildren<MemberRow*>()) {
      if (row->isVisible()) shown.push_back(row);
    }
    return shown;
  }
  // Null when the member has no visible row. Tests that wait for a change therefore check the
  // result before using it.
  MemberRow* rowOf(const QString& name) {
    for (MemberRow* row : rows()) {
      if (row->objectName() == "members.row." + idOf(name)) return row;
    }
    return nullptr;
  }
  // Searches the page of the topmost route: while a dialog is open that is the dialog, not the
  // members page. Gives the first visible match, or null.
  template <class T = QWidget>
  T* find(const QString& key) {
    for (T* each : kit.stack().current()->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  QString text(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QStringLiteral("<none>");
  }
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  // Picks the entry of `value` in the menu of `button`.
  void pick(BrindleMenuButton* button, const QString& value) {
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pickMenuValue(*button, value)) << "no entry " << value.toStdString();
  }
  // Finds the button by its visible label, so it presses "Cancel" just as well as the confirming
  // action. It returns right after the click, since closing the dialog may destroy the buttons
  // still to be looped over.
  void confirmDialog(const QString& action) {
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
      if (button->label() == action) {
        click(button);
        return;
      }
    }
    FAIL() << "no " << action.toStdString();
  }
  void snapshot(const QString& name) {
    // Waiting runs the event loop, so queued rebuilds and transitions can finish before the
    // picture is taken. The 250 ms also count against the page's own timers.
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  // A placeholder until makeCampaign() fills it.
  Campaign ash{CampaignFields{}};
  platform::Subscription keep;
  // Turns null when the route is deleted, which is how a test sees that the page closed. `page` is
  // a plain pointer and is not cleared, so it must not be used after that.
  QPointer<Route> route;
  MembersScreen* page = nullptr;
  std::vector<QString> clipped;
  bool clipboardFails = false;
};

// Ada is neither GM nor owner: no invites block and no menu on any row, her own included, but she
// may leave.
TEST_F(MembersOnLocalService, APlayerSeesTheMembersWithoutControlsAndCanLeave) {
  makeCampaign({"Ada", "Bo"});
  open("Ada");
  EXPECT_EQ(text("members.heading"), "Members");
  EXPECT_EQ(text("members.subtitle"), "Ash · 3 members");
  EXPECT_EQ(find("members.invites"), nullptr);
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rowOf("Gail")->roleLabel()->text(), "Game Master · owner");
  EXPECT_EQ(rowOf("Bo")->roleLabel()->text(), "Player");
  for (MemberRow* row : rows()) EXPECT_EQ(row->menu(), nullptr);
  EXPECT_NE(rowOf("Ada")->findChild<QLabel*>("members.you"), nullptr);
  snapshot("members-player");

  click(find("members.leave"));
  confirmDialog("Leave");
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  // Leaving is checked on both sides: first the service's own answer, then the list held in Ada's
  // container, which must have dropped the campaign without the test refreshing it.
  EXPECT_FALSE(await(user("Ada").read(campaignRepositoryProvider)->list()).size());
  const auto& campaigns = user("Ada").read(campaignsProvider).value();
  ASSERT_TRUE(campaigns);
  EXPECT_TRUE(campaigns->empty());
}

// Follows the invites block through its states: none open, one open, several with the older ones
// folded away, and finally a copy that fails.
TEST_F(MembersOnLocalService, TheGmMakesAnInviteThatIsCopiedAtOnceAndListsTheOlderOnesOnRequest) {
  makeCampaign({"Ada"});
  open("Gail");
  EXPECT_EQ(text("members.heading"), "Members & invites");
  EXPECT_EQ(text("members.subtitle"), "Ash · 2 members");
  ASSERT_TRUE(waitUntil([&] { return find("members primary") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("members primary")->label(), "New invite");
  EXPECT_EQ(find("members.leave"), nullptr);  // the owner never leaves
  EXPECT_EQ(rowOf("Gail")->menu(), nullptr);
  snapshot("members-gm-no-invites");

  QTest::keySequence(page, QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  snapshot("members-new-invite");
  // Accepts the dialog's preset choice, which the facts line below shows to be seven days without
  // a use limit.
  click(kit.stack().current()->page()->findChild<QWidget*>("invite-create"));
  ASSERT_TRUE(waitUntil([&] { return page->copied().has_value(); }));
  EXPECT_EQ(*page->copied(), "Code copied");
  ASSERT_TRUE(waitUntil([&] { return find("members.facts") != nullptr; }));
  EXPECT_EQ(text("members.facts"), "Expires in 7 days · 0 used · no limit");
  EXPECT_EQ(text("members.copied"), "Code copied");
  // Exactly one write: creating the invite copies its code without a further click.
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(clipped.back(), page->code()->code());
  // Must come before the next snapshot, whose wait uses up part of the 900 ms highlight.
  EXPECT_TRUE(page->code()->isFlashing());
  EXPECT_EQ(find("members.more-invites"), nullptr);
  snapshot("members-gm-one-invite");

  // Two more: the newest in full, the others behind "2 more open invites".
  await(user("Gail").read(invitesProvider(ash.id()).notifier()).create(std::chrono::hours(1), 5));
  // Created last, so this one takes the full display and "Never expires" replaces the seven-day
  // invite there. The other two make up the count of 2.
  await(user("Gail").read(invitesProvider(ash.id()).notifier()).create(std::nullopt, std::nullopt));
  ASSERT_TRUE(waitUntil([&] {
    auto* more = find<BrindleButton>("members.more-invites");
    return more && more->label() == "2 more open invites";
  }));
  EXPECT_EQ(text("members.facts"), "Never expires · 0 used · no limit");
  // Collects the facts lines of all visible invites, where text() would give just the first. One
  // line while the older invites are folded, three once they are opened.
  const auto facts = [&] {
    QStringList shown;
    for (QLabel* label : page->findChildren<QLabel*>("members.facts")) {
      if (label->isVisible()) shown << label->text();
    }
    return shown;
  };
  EXPECT_EQ(facts().size(), 1);
  click(find("members.more-invites"));
  ASSERT_TRUE(waitUntil([&] { return facts().size() == 3; }));
  // Newest first; a lifetime just begun reads its whole minutes left.
  EXPECT_EQ(facts(), (QStringList{"Never expires · 0 used · no limit", "Expires in 59 minutes · 0 of 5 used",
                                  "Expires in 7 days · 0 used · no limit"}));
  snapshot("members-gm-three-invites");

  // A link is the service address and the shown code only.
  click(find("members.copy-link"));
  EXPECT_EQ(clipped.back(), local.url().toString() + "join/" + page->code()->code());
  // The newer label replaces "Code copied"; the page holds one at a time.
  EXPECT_EQ(*page->copied(), "Link copied");

  // A clipboard that refuses shows why in the hint line.
  clipboardFails = true;
  click(find("members primary"));
  // Checked without waiting because the copy fails within the click itself. The label needs the
  // wait on the next line, as the page is rebuilt later.
  ASSERT_TRUE(page->inviteProblem().has_value());
  ASSERT_TRUE(waitUntil([&] { return find("members.invite-problem") != nullptr; }));
  // "Link copied" may still be within its 2400 ms here, so this asks only that it is not shown
  // along with the problem.
  EXPECT_FALSE(page->copied() && find("members.copied"));
}

// Shows that a second copy restarts the 2400 ms instead of letting the first run out.
TEST_F(MembersOnLocalService, CopiedStaysUntilTwoSecondsAndAHalfAfterTheLastCopy) {
  makeCampaign({});
  await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
  open("Gail");
  // Rows can appear before the invites, so both the button and its label are waited for.
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("members primary") &&
                                     find<BrindleButton>("members primary")->label() == "Copy code"; }));
  click(find("members primary"));
  QTest::qWait(1500);
  click(find("members primary"));
  // Both copies gave the same text, so the count is what tells the code to light up again.
  EXPECT_EQ(page->codeFlashes(), 2);
  QTest::qWait(1500);
  // About 3000 ms after the first copy, when its 2400 ms would be over, but only 1500 ms after the
  // second. Some 900 ms remain, well inside the 2000 ms allowed below.
  EXPECT_EQ(page->copied(), QStringLiteral("Code copied"));
  ASSERT_TRUE(waitUntil([&] { return !page->copied(); }, std::chrono::milliseconds(2000)));
}

TEST_F(MembersOnLocalService, TheGmChangesRolesAndARemovalThatFindsNoMemberFetchesBothListsAgain) {
  makeCampaign({"Ada"});
  open("Gail");
  MemberRow* ada = rowOf("Ada");
  ASSERT_NE(ada, nullptr);
  ASSERT_NE(ada->menu(), nullptr);
  EXPECT_EQ(ada->menu()->toolTip(), "Change Ada");
  pick(ada->menu(), "gm");
  ASSERT_TRUE(waitUntil([&] { return rowOf("Ada") && rowOf("Ada")->roleLabel()->text() == "Game Master"; }));
  // The row is looked up afresh, since the role change rebuilt the list and `ada` may no longer be
  // valid.
  pick(rowOf("Ada")->menu(), "player");
  ASSERT_TRUE(waitUntil([&] { return rowOf("Ada") && rowOf("Ada")->roleLabel()->text() == "Player"; }));

  // The removal question names the characters that go back to Ada's roster; cancelled, nothing happens.
  await(user("Ada").read(characters::characterRepositoryProvider)
            ->create(ash.id(), QStringLiteral("Mira"), rules::CharacterBuild(rules::CharacterBuild::Fields{})));
  user("Gail").invalidate(characters::charactersProvider(characters::CampaignKey(ash.id())));  // no table tells it
  // The question names characters from the list Gail's container holds, so the dialog is opened
  // only once Mira has arrived there.
  ASSERT_TRUE(waitUntil([&] {
    const auto& listed = user("Gail").read(characters::charactersProvider(characters::CampaignKey(ash.id())));
    return listed.value() && listed.value()->size() == 1;
  }));
  pick(rowOf("Ada")->menu(), "remove");
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  auto said = kit.stack().current()->page()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](QLabel* l) {
    return l->text() == "They can only come back with a new invite.\n\nTheir character Mira goes back to their roster.";
  }));
  confirmDialog("Cancel");
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  EXPECT_EQ(rows().size(), 2u);

  // The service no longer finds Ada (she left while the page could not hear it): the removal finds nobody.
  local.service().on("DELETE", "/api/campaigns/" + ash.id() + "/members/" + idOf("Ada"),
                     testing_support::Reply::problem(404, "NOT_FOUND", "No such member."));
  // Counted just before the removal, so only requests made after it can satisfy the check below.
  const std::size_t fetched = local.service().requests("GET", "/api/campaigns/" + ash.id() + "/members").size();
  const std::size_t invitesFetched = local.service().requests("GET", "/api/campaigns/" + ash.id() + "/invites").size();
  pick(rowOf("Ada")->menu(), "remove");
  confirmDialog("Remove");
  ASSERT_TRUE(waitUntil([&] { return page->problem().has_value(); }));
  // For a member not found the page uses its own wording; the service's "No such member." does not
  // appear.
  EXPECT_EQ(*page->problem(), "Couldn't remove Ada. Someone else changed it meanwhile. This is how it is now.");
  EXPECT_TRUE(waitUntil([&] {
    return local.service().requests("GET", "/api/campaigns/" + ash.id() + "/members").size() > fetched &&
           local.service().requests("GET", "/api/campaigns/" + ash.id() + "/invites").size() > invitesFetched;
  })) << "both lists are fetched again";
  EXPECT_NE(find("members.problem"), nullptr);
}

// Nothing here refreshes Gail's lists, so the new count and row can only come from what her page
// hears from the service.
TEST_F(MembersOnLocalService, APlayerWhoJoinsOrLeavesWhileThePageIsOpenShowsAtOnce) {
  makeCampaign({});
  const CampaignInvite invite =
      await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
  open("Gail");
  EXPECT_EQ(text("members.subtitle"), "Ash · 1 member");
  const std::shared_ptr<CampaignSession> session = user("Gail").read(campaignSessionProvider(ash.id()));
  // Ada joins only once the session is live, so that her arrival is something the session can
  // report.
  ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::live; }));

  await(user("Ada").read(membershipRepositoryProvider)->accept(invite.code()));
  EXPECT_TRUE(waitUntil([&] { return text("members.subtitle") == "Ash · 2 members" && rowOf("Ada") != nullptr; }))
      << text("members.subtitle").toStdString();
  // Ada removes herself, which is how a player leaves at the repository level.
  await(user("Ada").read(membershipRepositoryProvider)->remove(ash.id(), idOf("Ada")));
  EXPECT_TRUE(waitUntil([&] { return text("members.subtitle") == "Ash · 1 member" && rowOf("Ada") == nullptr; }))
      << text("members.subtitle").toStdString();
}

// The first request for members gets a 503 and later ones a list with Gail alone, so the retry has
// something to succeed with. The page is opened by hand because open() would wait for rows that
// cannot appear yet.
TEST_F(MembersOnLocalService, AListThatFailsToLoadSaysWhyAndTriesAgainOnRequest) {
  makeCampaign({});
  int asked = 0;
  local.service().on("GET", "/api/campaigns/" + ash.id() + "/members", [&](const testing_support::RecordedRequest&) {
    if (++asked == 1) return testing_support::Reply::problem(503, "UNAVAILABLE", "The service is resting.");
    return testing_support::Reply::json(base::Json::array({{{"userId", idOf("Gail").toStdString()},
                                                            {"displayName", "Gail"},
                                                            {"avatarUrl", nullptr},
                                                            {"role", "GM"},
                                                            {"owner", true},
                                                            {"joinedAt", "2026-01-01T00:00:00.000Z"},
                                                            {"tableColor", nullptr},
                                                            {"test", false}}}));
  });
  platform::ProviderContainer& container = user("Gail");
  keep = container.listen(campaignsProvider, [](const auto&) {});
  route = MembersScreen::open(kit.stack().current()->page(), container, ash.id(), QStringLiteral("Your campaigns"));
  page = static_cast<MembersScreen*>(route->page());
  ASSERT_TRUE(waitUntil([&] { return find("members retry") != nullptr; }));
  auto problems = page->findChildren<PanelProblem*>();
  // The service's own explanation follows the page's sentence here, unlike the not-found and
  // forbidden failures, which have fixed wording.
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](PanelProblem* p) {
    return p->isVisible() && p->text() == "Couldn't gather the members. The service is resting.";
  }));
  EXPECT_TRUE(waitUntil([&] { return find("members primary") != nullptr; }));  // the invites still work
  click(find("members retry"));
  ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
  EXPECT_EQ(text("members.subtitle"), "Ash · 1 member");
}

// Ada's page is opened while she is a GM and outlives that role, so her next action is refused by
// the service. The refusal must both explain itself and make the page read her role again.
TEST_F(MembersOnLocalService, AGmWhoLostTheRoleIsToldSoAndSeesThePlayersView) {
  makeCampaign({"Ada", "Bo"});
  await(user("Gail").read(membershipRepositoryProvider)->changeRole(ash.id(), idOf("Ada"), CampaignRole::gm));
  open("Ada");
  ASSERT_NE(rowOf("Ada")->menu(), nullptr);  // their own row: "Make player" but no "Remove"
  await(user("Gail").read(membershipRepositoryProvider)->changeRole(ash.id(), idOf("Ada"), CampaignRole::player));
  // Picked straight after the demotion, while Ada's page still offers the GM's menus.
  pick(rowOf("Bo")->menu(), "gm");
  ASSERT_TRUE(waitUntil([&] { return page->problem().has_value(); }));
  EXPECT_EQ(*page->problem(), "Couldn't change Bo's role. You're no longer a GM here.");
  // The problem text comes first; the invites block and Bo's menu go only when the campaign list
  // has been fetched again with Ada as a player.
  ASSERT_TRUE(waitUntil([&] { return find("members.invites") == nullptr && rowOf("Bo") && !rowOf("Bo")->menu(); }));
  EXPECT_NE(find("members.leave"), nullptr);
}

}  // namespace
}  // namespace app
