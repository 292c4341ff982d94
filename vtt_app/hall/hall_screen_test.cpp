/*
 * Runs the hall against a local service and checks what the user would see and what the service
 * was asked. Each named user gets a provider container signed in on first use, so one test can
 * play a game master and a player side by side. Helpers prepare data through the repositories,
 * push a hall onto the kit window's page stack, then drive it by keys, buttons or its own
 * operations. Much of that work finishes later in coroutines, so the tests wait for a visible
 * state before the next step. The fixture's `hall` means the hall pushed last, and `opened`
 * gathers the table openings of all users in one test.
 */
#include "vtt_app/hall/hall_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/last_campaign.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/hall/campaign_card.h"
#include "vtt_app/hall/campaign_grid.h"
#include "vtt_app/hall/characters_panel.h"
#include "vtt_app/hall/hall_bar.h"
#include "vtt_app/hall/continue_panel.h"
#include "vtt_app/hall/early_access_dialog.h"
#include "vtt_app/hall/join_campaign_views.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The service with users signed in each in a container of their own, and one hall over the first of them
// in a kit window. Tables open as plain pages that record what they were asked.
class HallOnLocalService : public ::testing::Test {
 protected:
  // One call of the recording table opener. `sceneId` is nullopt when the opener was handed no
  // scene.
  struct Opened {
    QString campaignId;
    CampaignRole role;
    std::optional<QString> sceneId;
  };

  // A constructor can't use ASSERT, so a service that fails to start is recorded as a failure
  // without stopping here. The window's 1280 width is above `HallScreen::wideWindow` (1180).
  HallOnLocalService() : kit({1280, 800}, ReduceMotion::on) { EXPECT_TRUE(local.start()); }
  // Takes the pages off from the top while every member is still alive, since a hall keeps a
  // reference to its user's container. Whatever route `canPop` leaves goes with `kit`.
  ~HallOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // Builds and signs in the user's container on the first call and returns the same one
  // afterwards, so a name keeps its session and provider state for the whole test. The containers
  // sit behind unique_ptr in a map, so adding another user leaves references held by earlier halls
  // valid.
  platform::ProviderContainer& user(const QString& name) {
    auto& slot = containers[name];
    if (!slot) {
      // Stands in for the app's table opener. It runs each time a hall opens a table, long after
      // `user` has returned, and reaches the fixture through `this`.
      OpenTable open = [this](QWidget* context, platform::ProviderContainer&, const Campaign& campaign,
                              std::optional<SceneInfo> scene) -> Route* {
        // Read at each opening, so a test can switch it after the container exists. It throws
        // before recording, so a failed attempt adds nothing to `opened`.
        if (failOpen) throw std::runtime_error("the table could not be made");
        opened.push_back({campaign.id(), campaign.role(), scene ? std::optional(scene->id()) : std::nullopt});
        auto* page = new QLabel(QStringLiteral("table"));
        // The route takes ownership of the label, and the page lands on the stack that the opening
        // widget belongs to, so a test can pop it like a real table.
        return PageStack::of(context)->push(
            std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page), RouteSettings{"table", {}}));
      };
      // The token store is in memory and the last-campaign folder carries the user's name, so
      // users sharing the temporary folder don't read each other's last-played record.
      std::vector<platform::Override> overrides{
          platform::override(serverUrlProvider, local.url()),
          platform::override(refreshTokenStoreProvider, std::shared_ptr<RefreshTokenStore>(
                                                            std::make_shared<MemoryRefreshTokenStore>())),
          platform::override(lastCampaignFolderProvider, folder.path() + "/" + name)};
      // The choice is made once per container. With `realTables` the opener isn't overridden, so
      // `opened` stays empty and the test has to look at the page itself.
      overrides.push_back(realTables ? platform::override(tableFilesRememberedProvider, false)
                                     : platform::override(openTableProvider, open));
      slot = std::make_unique<platform::ProviderContainer>(std::move(overrides));
      // The auth provider settles its first value before the sign-in changes it. Both are awaited,
      // so callers get a container that is ready for requests.
      await(slot->read(authProvider.future()));
      await(slot->read(authProvider.notifier()).signInDev(name));
    }
    return *slot;
  }

  // Returns without waiting for the campaigns, which lets a test look at the hall before the first
  // answer. The route owns the widget; an earlier hall stays alive beneath, but `hall` no longer
  // points to it.
  void pushHall(const QString& name) {
    hall = new HallScreen(user(name));
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(hall)));
  }
  // Waits for the first sign of a loaded list: the empty hall or at least one card. A test that
  // needs two cards or the characters must wait for those itself. A failed ASSERT here leaves only
  // this helper, and the test body carries on.
  void showHall(const QString& name) {
    pushHall(name);
    ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall() || !hall->grid()->cards().empty(); }));
  }
  // Awaits the provider's refresh, not the hall's rebuild, so callers still wait for the cards
  // they expect.
  void refreshList(const QString& name) { await(user(name).read(campaignsProvider.notifier()).refresh()); }
  // Goes through a real invite, created by `gm` and accepted by `player`, and signs in both on
  // demand.
  void addMember(const QString& gm, const Campaign& campaign, const QString& player) {
    const CampaignInvite invite =
        await(user(gm).read(membershipRepositoryProvider)->createInvite(campaign.id(), std::nullopt, std::nullopt));
    await(user(player).read(membershipRepositoryProvider)->accept(invite.code()));
  }
  // Two cases fold into nullopt: the provider has no value yet, or its value says no campaign is
  // remembered.
  std::optional<QString> lastPlayedOf(const QString& name) {
    const auto& last = user(name).read(lastCampaignProvider);
    if (!last.value() || !last.value()->has_value()) return std::nullopt;
    return (*last.value())->campaignId();
  }
  // Searches the top page first and the hall second, so a dialog's widget wins over one of the
  // same name in the hall beneath. Gives null when neither has it; `hall` must already be set.
  template <class T = QWidget>
  T* find(const QString& key) {
    QWidget* top = kit.stack().current()->page();
    if (auto* found = top->findChild<T*>(key)) return found;
    return hall->findChild<T*>(key);
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  // Shortcuts go to the focused widget, as a user's would, and to the hall itself only when
  // nothing has focus.
  void keys(QKeySequence sequence) {
    QWidget* target = focused() ? focused() : hall;
    QTest::keySequence(target, sequence);
  }
  // The whole window once a dialog's entrance has settled, for review.
  void snapshot(const QString& name) {
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  bool onCampaignPage() { return kit.stack().current() && kit.stack().current()->settings().name == "campaign"; }
  // Creates through the repository, behind the hall's back. A hall already on show needs
  // `refreshList` before its card can be expected.
  Campaign made(const QString& owner, const QString& name) {
    return await(user(owner).read(campaignRepositoryProvider)->create(name));
  }

  // Declaration order is lifetime order. Members are destroyed from the bottom up: the window and
  // its pages first, then the containers they refer to, and last the folder and the service those
  // containers were pointed at.
  testing_support::LocalService local;
  QTemporaryDir folder;
  std::map<QString, std::unique_ptr<platform::ProviderContainer>> containers;
  KitTestWindow kit;
  // Not owned: the route holds the widget, so this dangles once that route is removed. Null until
  // `pushHall`.
  HallScreen* hall = nullptr;
  // Keeps growing through a test, across users and halls, so a later opening is checked at the
  // next index.
  std::vector<Opened> opened;
  bool failOpen = false;
  // Must be set before a user's first `user` call, because the container's overrides are fixed
  // there.
  bool realTables = false;  // the app's own table opener, in place of recording pages
};

TEST_F(HallOnLocalService, TheEmptyHallWelcomesJoinsByFormAndCtrlNCreatesButCtrlJDoesNothing) {
  showHall("Ada");
  ASSERT_TRUE(hall->isEmptyHall());
  EXPECT_EQ(find<QLabel>("hall.welcome")->text(), "Welcome, Ada.");
  ASSERT_NE(hall->joinForm(), nullptr);
  EXPECT_TRUE(hall->joinForm()->isVisible());
  // The field gets focus without a click. The wait also matters for the shortcut below, which
  // `keys` sends to the focused widget.
  ASSERT_TRUE(waitUntil([&] { return focused() == hall->joinForm()->codeField(); }));
  auto* createButton = find<BrindleButton>("hall.empty.new");
  EXPECT_EQ(createButton->label(), "New campaign");
  testing_support::saveSnapshot(kit.window(), "hall-empty");

  keys(QKeySequence(Qt::CTRL | Qt::Key_J));
  // Nothing signals that a key was ignored, so a short fixed wait gives a dialog the time to
  // appear before its absence is checked.
  QTest::qWait(50);
  EXPECT_FALSE(dialogShown());

  // A code that is no code never reaches the service.
  const std::size_t before = local.service().requests().size();
  hall->joinForm()->codeField()->setText("ABCD-EFGU");
  QTest::keyClick(hall->joinForm()->codeField(), Qt::Key_Return);
  // Read straight after the key, with no wait: the form has to refuse the text while handling
  // Return, without a round trip.
  EXPECT_EQ(hall->joinForm()->problemLine()->text(), JoinInviteFlow::notACode);
  EXPECT_EQ(local.service().requests().size(), before);
  testing_support::saveSnapshot(*hall->joinForm(), "hall-join-form-error");

  // Gail's invite, pasted as a link in lower case, joins Ada as a player and opens the players' scene.
  const Campaign ash = made("Gail", "Ash");
  const CampaignInvite invite =
      await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
  // Changes only the typed text, not the invite. A code ABCD1234 would be typed as abcd-1234 after
  // the service's address and /join/, and the form has to find the code in it.
  hall->joinForm()->codeField()->setText(local.url().toString() + "/join/" + invite.code().toLower().insert(4, '-'));
  hall->joinForm()->nextButton()->press();
  // Next only looks the invite up. Ada becomes a member when the confirm button is pressed.
  ASSERT_TRUE(waitUntil([&] { return hall->joinForm()->preview().has_value(); }));
  EXPECT_EQ(find<QLabel>("join.name")->text(), "Ash");
  EXPECT_EQ(hall->joinForm()->confirmButton()->label(), "Join");
  testing_support::saveSnapshot(*hall->joinForm(), "hall-join-form-confirming");
  hall->joinForm()->confirmButton()->press();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0].campaignId, ash.id());
  EXPECT_EQ(opened[0].role, CampaignRole::player);
  // Joining goes through the same opening as a card, which has to leave Ash as the last-played
  // campaign.
  EXPECT_EQ(await(user("Ada").read(lastCampaignProvider.future()))->campaignId(), ash.id());

  // Back from the table the hall shows the campaign, and Ctrl+N creates one through the name dialog.
  kit.stack().pop();
  // Both conditions are needed: the continue panel is null until the hall has made one, and the
  // next line reads it.
  ASSERT_TRUE(waitUntil([&] { return !hall->isEmptyHall() && hall->continuePanel(); }));
  ASSERT_TRUE(waitUntil([&] { return focused() == hall->continuePanel()->continueButton(); }));
  keys(QKeySequence(Qt::CTRL | Qt::Key_N));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  auto* name = kit.stack().current()->page()->findChild<QLineEdit*>();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->placeholderText(), "The Crimson Keep");
  name->setText("Moonfall");
  QTest::keyClick(name, Qt::Key_Return);
  // The creator is the GM, so the new campaign opens on its own page and the count of tables stays
  // at 1.
  ASSERT_TRUE(waitUntil([&] { return onCampaignPage(); }));
  EXPECT_EQ(opened.size(), 1u);
  // The service counts over all users: Gail's Ash and Ada's Moonfall.
  EXPECT_EQ(local.campaignCount(), 2u);
}

TEST_F(HallOnLocalService, CardsComeInHallOrderAndOpenOnceAtATime) {
  const Campaign ash = made("Gail", "Ash");
  Campaign moon = made("Gail", "Moonfall");
  const SceneInfo crypt = await(user("Gail").read(sceneRepositoryProvider)->create(moon.id(), "Crypt"));
  // Sets Crypt as the scene the players see, which the last check of this test relies on. The
  // update returns a new campaign, so the older copy is replaced.
  moon = await(user("Gail").read(campaignRepositoryProvider)->update(moon, std::nullopt, crypt.id()));
  const CampaignInvite invite =
      await(user("Gail").read(membershipRepositoryProvider)->createInvite(moon.id(), std::nullopt, std::nullopt));
  await(user("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
  showHall("Gail");
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards().size() == 2; }));
  EXPECT_EQ(find<QLabel>("hall.count")->text(), "2");
  EXPECT_EQ(hall->grid()->cards()[0]->campaign().id(), moon.id());  // the newest first
  ASSERT_NE(hall->continuePanel(), nullptr);
  EXPECT_EQ(find<BrindleButton>("hall.join")->toolTip(), "Join with an invite (Ctrl+J)");
  EXPECT_EQ(hall->newButton()->toolTip(), "New campaign (Ctrl+N)");
  testing_support::saveSnapshot(kit.window(), "hall-two-campaigns");

  // A GM's card opens the campaign's page, not the table.
  hall->open(moon);
  ASSERT_TRUE(waitUntil([&] { return onCampaignPage(); }));
  EXPECT_TRUE(opened.empty());
  kit.stack().pop();
  // An open that arrives while another is in progress is dropped, so opening Ash before this turns
  // false would do nothing and the test would stall on the campaign page.
  ASSERT_TRUE(waitUntil([&] { return !hall->isOpening(); }));

  // The campaign opened last comes first and is the continue target, and Continue opens its table.
  hall->open(ash);
  ASSERT_TRUE(waitUntil([&] { return onCampaignPage(); }));
  kit.stack().pop();
  // Ash is the older of the two, so only its being played last can bring it to the front.
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards()[0]->campaign().id() == ash.id(); }));
  ASSERT_TRUE(waitUntil([&] { return focused() == hall->continuePanel()->continueButton(); }));
  // Gail is the GM here as well, yet Continue goes to the table, while her card went to the
  // campaign's page. Nothing had been recorded before this, hence size 1.
  hall->continuePanel()->continueButton()->press();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0].campaignId, ash.id());
  kit.stack().pop();

  // The player's hall, over the GM's, opens Moonfall's table on the players' scene from its card; a
  // second open while the first looks up the players' scene does nothing.
  showHall("Pat");
  ASSERT_EQ(hall->grid()->cards().size(), 1u);
  hall->grid()->cards()[0]->setFocus();
  QTest::keyClick(hall->grid()->cards()[0], Qt::Key_Return);
  // Called directly after the key press, before the event loop can finish the first opening.
  hall->open(hall->grid()->cards()[0]->campaign());
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  // The wait above ends as soon as the first opening is recorded. These 50 ms leave room for a
  // wrongly accepted second one, which would make the size 3.
  QTest::qWait(50);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].campaignId, moon.id());
  EXPECT_EQ(opened[1].role, CampaignRole::player);
  EXPECT_EQ(opened[1].sceneId, crypt.id());
}

// The opener throws on the first press. The hall must survive that with its state reset, so that
// the same button works again.
TEST_F(HallOnLocalService, AFailureWhilePreparingAnOpenLetsTheUserTryAgain) {
  const Campaign moon = made("Gail", "Moonfall");
  showHall("Gail");
  failOpen = true;
  hall->continuePanel()->continueButton()->press();
  // Two separate locks have to be released: the hall's own opening flag, which turns other opens
  // away, and the busy state of the continue panel.
  ASSERT_TRUE(waitUntil([&] { return !hall->isOpening() && !hall->continuePanel()->isBusy(); }));
  failOpen = false;
  hall->continuePanel()->continueButton()->press();
  // The failed attempt threw before it was recorded, so the retry alone makes the size 1.
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
}

TEST_F(HallOnLocalService, AFailedDeleteShowsOneProblemLineThatTheNextOpenClears) {
  const Campaign moon = made("Gail", "Moonfall");
  showHall("Gail");
  // Gone behind the hall's back, so the hall's delete is refused.
  await(user("Gail").read(campaignRepositoryProvider)->remove(moon.id()));
  hall->act(moon, CampaignAction::remove);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  // The confirming button is taken as the last one in the dialog; the label check below guards
  // that assumption before it is pressed.
  auto* sure = kit.stack().current()->page()->findChildren<BrindleButton*>().back();
  EXPECT_EQ(sure->label(), "Delete");
  sure->press();
  ASSERT_TRUE(waitUntil([&] { return hall->problem().has_value(); }));
  EXPECT_TRUE(hall->problem()->startsWith("Couldn't delete Moonfall. ")) << hall->problem()->toStdString();
  // The fixed part is 26 characters long, so anything longer proves that a reason follows it,
  // without tying the test to the service's wording.
  EXPECT_GT(hall->problem()->size(), QString("Couldn't delete Moonfall. ").size());
  ASSERT_TRUE(waitUntil([&] { return find<PanelProblem>("hall.problem")->isVisible(); }));
  // Only the clearing matters here, and it is checked without a wait: `open` has to drop the old
  // problem before it starts its asynchronous work.
  hall->open(moon);
  EXPECT_FALSE(hall->problem().has_value());
}

TEST_F(HallOnLocalService, RenameAndLeaveGoThroughTheirQuestions) {
  const Campaign moon = made("Gail", "Moonfall");
  const CampaignInvite invite =
      await(user("Gail").read(membershipRepositoryProvider)->createInvite(moon.id(), std::nullopt, std::nullopt));
  await(user("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
  showHall("Pat");
  // Uses the campaign from Pat's card, because `moon` is the copy Gail got as its creator and
  // carries her role.
  hall->act(hall->grid()->cards()[0]->campaign(), CampaignAction::leave);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  auto* dialog = kit.stack().current()->page();
  // An unnamed findChild returns the first label it finds, which here must be the dialog's
  // question.
  EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Leave Moonfall?");
  dialog->findChildren<BrindleButton*>().back()->press();
  ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall(); }));
  // Signing in as "Pat" gives the user id dev-pat. Leaving is the removal of one's own membership,
  // and it must be sent exactly once.
  EXPECT_EQ(local.service().requests("DELETE", "/api/campaigns/" + moon.id() + "/members/dev-pat").size(), 1u);

  // Gail's hall goes on top of Pat's, which stays on the stack. From here `hall` is Gail's.
  showHall("Gail");
  hall->act(moon, CampaignAction::rename);
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  auto* field = kit.stack().current()->page()->findChild<QLineEdit*>();
  EXPECT_EQ(field->text(), "Moonfall");
  field->setText("Moonrise");
  QTest::keyClick(field, Qt::Key_Return);
  // The new name has to come back through the campaign list to the card, so the change shows only
  // after a reload.
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards()[0]->campaign().name() == "Moonrise"; }));
}

// Both functions are static and need neither service nor window, so this test does without the
// fixture.
TEST(HallScreenText, LeavingNamesTheCharactersThatGoBackAndOrderPutsTheLastPlayedFirst) {
  EXPECT_EQ(HallScreen::leaveMessage({}), "You can only come back with a new invite.");
  EXPECT_EQ(HallScreen::leaveMessage({"Mira"}),
            "You can only come back with a new invite.\n\nMira goes back to your roster.");
  // From two names on the verb changes from "goes" to "go".
  EXPECT_EQ(HallScreen::leaveMessage({"Mira", "Unnamed"}),
            "You can only come back with a new invite.\n\nMira, Unnamed go back to your roster.");
  // Five names: the first three are written out, and the remaining 5 - 3 = 2 are only counted.
  EXPECT_EQ(HallScreen::leaveMessage({"A", "B", "C", "D", "E"}),
            "You can only come back with a new invite.\n\nA, B, C and 2 more go back to your roster.");

  // Leaves the summary's time unset, so the order falls back to `createdAt`. The id doubles as the
  // name.
  const auto campaign = [](const char* id, const char* created) {
    CampaignFields fields;
    fields.id = id;
    fields.name = id;
    fields.createdAt = RecordTime::parse(created);
    return Campaign(fields);
  };
  const std::vector<Campaign> list{campaign("old", "2026-01-01T00:00:00Z"), campaign("new", "2026-03-01T00:00:00Z"),
                                   campaign("mid", "2026-02-01T00:00:00Z")};
  const auto ids = [](const std::vector<Campaign>& campaigns) {
    QStringList out;
    for (const Campaign& c : campaigns) out << c.id();
    return out;
  };
  EXPECT_EQ(ids(HallScreen::ordered(list, std::nullopt)), (QStringList{"new", "mid", "old"}));
  // The oldest campaign moves to the front, and the others keep their newest-first order behind
  // it.
  EXPECT_EQ(ids(HallScreen::ordered(list, QString("old"))), (QStringList{"old", "new", "mid"}));
  // A last-played id that is not in the list changes nothing.
  EXPECT_EQ(ids(HallScreen::ordered(list, QString("gone"))), (QStringList{"new", "mid", "old"}));
}

TEST_F(HallOnLocalService, EarlyAccessIsAskedForBeforeCreatingAndAfterARefusal) {
  local.setEarlyAccessRequired(true);
  showHall("Ada");
  // The label follows the user's standing, which arrives separately from the campaign list, so a
  // loaded hall may not show it yet.
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("hall.empty.new")->label() == "Request access"; }));
  find<BrindleButton>("hall.empty.new")->press();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  QWidget* dialog = kit.stack().current()->page();
  // The dialog may rebuild its buttons once asked: held weakly across the wait.
  QPointer<BrindleButton> request = dialog->findChild<BrindleButton*>("access-request");
  EXPECT_EQ(request->label(), "Request access");
  EXPECT_EQ(dialog->findChild<BrindleButton*>("access-close")->label(), "Cancel");
  snapshot("early-access-may-ask");
  dialog->findChild<QPlainTextEdit*>("access-note")->setPlainText("  Four friends, Thursdays.  ");
  request->press();
  // The button may be deleted or merely hidden once the request is sent; the weak pointer covers
  // both.
  ASSERT_TRUE(waitUntil([&] { return !request || !request->isVisible(); }));
  EXPECT_TRUE(dialog->findChild<QLabel*>("access-request-state")->text().startsWith("Requested on "));
  // The note was typed with two spaces at each end and comes back trimmed.
  EXPECT_EQ(dialog->findChild<QLabel*>("access-request-note")->text(), "Four friends, Thursdays.");
  EXPECT_EQ(dialog->findChild<BrindleButton*>("access-close")->label(), "Close");
  snapshot("early-access-pending");
  dialog->findChild<BrindleButton*>("access-close")->press();
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));

  // Granted meanwhile: the hall reads the standing afresh and asks for the name.
  local.decideAccessRequest("dev-ada", true);
  hall->create();
  // Being a dialog isn't enough, as the early-access dialog is one too. The line edit shows that
  // this one asks for the name.
  ASSERT_TRUE(waitUntil([&] { return dialogShown() && kit.stack().current()->page()->findChild<QLineEdit*>(); }));
  auto* name = kit.stack().current()->page()->findChild<QLineEdit*>();
  // Refused after all: the name dialog closes and the early-access dialog shows the fresh standing.
  local.decideAccessRequest("dev-ada", false);
  name->setText("The Crimson Keep");
  QTest::keyClick(name, Qt::Key_Return);
  // The name dialog is still up at first, so the wait looks for a label that belongs to the
  // early-access dialog.
  ASSERT_TRUE(waitUntil([&] {
    return dialogShown() && kit.stack().current()->page()->findChild<QLabel*>("access-request-state");
  }));
  dialog = kit.stack().current()->page();
  // Only the end is compared, because the sentence carries the day on which the test runs.
  EXPECT_TRUE(dialog->findChild<QLabel*>("access-request-state")->text().endsWith(" wasn't granted. You can ask again."));
  EXPECT_EQ(dialog->findChild<BrindleButton*>("access-request")->label(), "Ask again");
  // The note of the refused request is filled in again, so the user can edit it instead of
  // starting over.
  EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("access-note")->toPlainText(), "Four friends, Thursdays.");
  snapshot("early-access-denied");
  EXPECT_EQ(local.campaignCount(), 0u);
}

TEST_F(HallOnLocalService, TheEarlyAccessDialogWordsEachStanding) {
  // A fixed zone keeps the day independent of the machine: 10:00 UTC becomes 11:00, still 25 Dec.
  const LocalZone zone = LocalZone::fixed(std::chrono::hours(1), "CET");
  const auto requested = [](AccessRequestState state) {
    return AccessRequest(state, QString("Thursdays"), RecordTime::parse("2026-12-25T10:00:00Z"));
  };
  EXPECT_EQ(accessRequestLine(requested(AccessRequestState::pending), zone),
            "Requested on 25 Dec. You'll be able to create campaigns once it's granted.");
  EXPECT_EQ(accessRequestLine(requested(AccessRequestState::granted), zone), "Granted. Try creating it again.");
  EXPECT_EQ(accessRequestLine(requested(AccessRequestState::denied), zone),
            "Your request on 25 Dec wasn't granted. You can ask again.");

  showHall("Ada");
  // Detached rather than awaited, so that the test can go on and inspect the dialog while it is
  // open. A failure of the task goes to the default sink.
  platform::detach(showEarlyAccessDialog(hall, user("Ada"), EarlyAccess(true, true, requested(AccessRequestState::granted)), zone),
                   "dialog", platform::defaultFailureSink());
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  QWidget* dialog = kit.stack().current()->page();
  EXPECT_EQ(dialog->findChild<QLabel*>("access-request-state")->text(), "Granted. Try creating it again.");
  // The request button is still found by name when there is nothing to ask for; it is only hidden.
  EXPECT_FALSE(dialog->findChild<BrindleButton*>("access-request")->isVisible());
  EXPECT_EQ(dialog->findChild<BrindleButton*>("access-close")->label(), "Close");
  snapshot("early-access-granted");
}

TEST_F(HallOnLocalService, TheJoinDialogLooksUpConfirmsAndOpensForAMember) {
  const Campaign ash = made("Gail", "Ash");
  const CampaignInvite invite =
      await(user("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
  await(user("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
  showHall("Pat");
  // With a campaign in the list, Ctrl+J opens the join dialog; in the empty hall, where the form
  // is already on the page, it does nothing.
  keys(QKeySequence(Qt::CTRL | Qt::Key_J));
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  QWidget* dialog = kit.stack().current()->page();
  auto* field = dialog->findChild<QLineEdit*>("join.code");
  ASSERT_TRUE(waitUntil([&] { return focused() == field; }));
  snapshot("join-dialog-entering");
  field->setText("nope");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(dialog->findChild<QLabel*>("join.code-error")->text(), JoinInviteFlow::notACode);
  snapshot("join-dialog-error");

  // This text has the form of a code, so it passes the local check and the service has to reject
  // it.
  field->setText("zzzz-zzzz");
  dialog->findChild<BrindleButton*>("join.next")->press();
  // Waits for an error and for Next to be pressable again, so the failed look-up has ended before
  // the next one starts.
  ASSERT_TRUE(waitUntil([&] { return !dialog->findChild<QLabel*>("join.code-error")->text().isEmpty() &&
                                     dialog->findChild<BrindleButton*>("join.next")->isEnabledPress(); }));
  // Tells the service's answer apart from the local message that "nope" left in the same label.
  EXPECT_NE(dialog->findChild<QLabel*>("join.code-error")->text(), JoinInviteFlow::notACode);

  field->setText(invite.code());
  dialog->findChild<BrindleButton*>("join.next")->press();
  // The confirm button exists from the start and becomes visible once the look-up succeeds, so it
  // can be fetched before the wait.
  auto* confirm = dialog->findChild<BrindleButton*>("join.confirm");
  ASSERT_TRUE(waitUntil([&] { return confirm->isVisible(); }));
  EXPECT_EQ(confirm->label(), "Open");
  EXPECT_TRUE(dialog->findChild<QLabel*>("join.name")->text() == "Ash");
  // The dialog also holds labels for its other steps, so only the visible ones count as shown.
  QStringList shown;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->isVisible()) shown << label->text();
  }
  EXPECT_TRUE(shown.contains("You're already in this campaign.")) << shown.join("|").toStdString();
  snapshot("join-dialog-confirming");
  // Counted just before the press, because Pat's acceptance during the preparation is already
  // among the requests.
  const std::size_t accepts = local.service().requests("POST", "/api/invites/" + invite.code() + "/accept").size();
  confirm->press();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  // Although the button says "Open", a member's confirm still sends one accept, which the service
  // must tolerate.
  EXPECT_EQ(local.service().requests("POST", "/api/invites/" + invite.code() + "/accept").size(), accepts + 1);
  EXPECT_EQ(opened[0].campaignId, ash.id());
}


TEST_F(HallOnLocalService, GathersBeforeTheFirstLoadAndAFailedLoadOffersTryAgainUnderTheKnownCount) {
  made("Gail", "Moonfall");
  local.setCampaignListFault(testing_support::LocalService::Fault::slow);
  // `showHall` would wait until the slow list had arrived, and the state to be checked would be
  // gone.
  pushHall("Gail");
  // Before any answer: the gathering line in the 176-high continue area and in the panel, and no count.
  std::vector<QLabel*> gathering;
  for (auto* label : hall->findChildren<QLabel*>()) {
    // `isVisibleTo` asks whether the label would show with the hall, whatever the state of the
    // window around it.
    if (label->text() == "Gathering your campaigns…" && label->isVisibleTo(hall)) gathering.push_back(label);
  }
  ASSERT_EQ(gathering.size(), 2u);
  // Relies on the continue area's line being found before the panel's. Its surface is two parents
  // up.
  auto* surface = gathering[0]->parentWidget()->parentWidget();
  EXPECT_EQ(surface->height(), ContinuePanel::panelHeight);
  EXPECT_FALSE(find<QLabel>("hall.count")->isVisibleTo(hall));
  EXPECT_FALSE(hall->grid()->isVisibleTo(hall));
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards().size() == 1; }));
  EXPECT_EQ(find<QLabel>("hall.count")->text(), "1");

  // A failed reload: no continue area, the problem and "Try again" in place of the grid, the count kept.
  local.setCampaignListFault(testing_support::LocalService::Fault::refused);
  // Makes the provider load again, now against the fault, while the hall still knows the count
  // from the load before.
  user("Gail").invalidate(campaignsProvider);
  ASSERT_TRUE(waitUntil([&] { return find<PanelProblem>("hall.load-problem")->isVisibleTo(hall); }));
  EXPECT_EQ(find<PanelProblem>("hall.load-problem")->text(), "The service refused this.");
  EXPECT_FALSE(hall->grid()->isVisibleTo(hall));
  EXPECT_FALSE(hall->continuePanel()->isVisibleTo(hall));
  EXPECT_EQ(find<QLabel>("hall.count")->text(), "1");
  testing_support::saveSnapshot(kit.window(), "hall-load-failed");

  // Lifted before the press, since the retry asks the service at once.
  local.setCampaignListFault(testing_support::LocalService::Fault::none);
  find<BrindleButton>("hall.retry")->press();
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->isVisibleTo(hall); }));
  EXPECT_FALSE(find<PanelProblem>("hall.load-problem")->isVisibleTo(hall));
  EXPECT_TRUE(hall->continuePanel()->isVisibleTo(hall));
  EXPECT_EQ(hall->grid()->cards().size(), 1u);
}

TEST_F(HallOnLocalService, ALastPlayedCampaignThatLeftIsForgottenOnlyWhileOthersRemain) {
  const Campaign moon = made("Gail", "Moonfall");
  addMember("Gail", moon, "Pat");
  // Written directly, as if Pat had played Moonfall earlier, and before the hall first reads it.
  user("Pat").read(lastCampaignProvider.notifier()).remember(moon.id());
  showHall("Pat");
  ASSERT_EQ(lastPlayedOf("Pat"), moon.id());

  // Removed from the only campaign: the empty hall keeps the record.
  await(user("Gail").read(membershipRepositoryProvider)->remove(moon.id(), "dev-pat"));
  refreshList("Pat");
  ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall(); }));
  // The record should stay, and that gives nothing to wait for, so a wrong removal gets 50 ms to
  // happen.
  QTest::qWait(50);
  EXPECT_EQ(lastPlayedOf("Pat"), moon.id());

  // A list with other campaigns but not that one forgets it.
  addMember("Gail", made("Gail", "Ash"), "Pat");
  refreshList("Pat");
  ASSERT_TRUE(waitUntil([&] { return !hall->isEmptyHall() && hall->grid()->cards().size() == 1; }));
  // A wait of its own, because forgetting may follow the rebuild that shows the new card.
  ASSERT_TRUE(waitUntil([&] { return !lastPlayedOf("Pat").has_value(); }));
}

TEST_F(HallOnLocalService, TabGoesContinueBarHeaderGridCharactersAndTheStopMovesWhenItsCampaignLeaves) {
  made("Gail", "Moonfall");
  const Campaign ash = made("Gail", "Ash");
  showHall("Gail");
  ASSERT_TRUE(waitUntil([&] {
    return hall->grid()->cards().size() == 2 && !hall->findChildren<CharacterRow*>().empty();
  }));
  // A campaign made after the characters came has its card, and then a new continue panel, made last.
  const Campaign crypt = made("Gail", "Crypt");
  refreshList("Gail");
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards().size() == 3; }));
  // Makes Crypt the last played, so it moves to the front and the continue panel is replaced.
  hall->open(crypt);  // the GM's card: the campaign page
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 2; }));
  kit.stack().pop();
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards()[0]->campaign().id() == crypt.id(); }));
  ASSERT_TRUE(waitUntil([&] { return focused() == hall->continuePanel()->continueButton(); }));

  // Names the part of the hall a focus stop belongs to. Anything unexpected becomes "other" with
  // its class and object name, so a failed comparison tells which widget got in the way.
  const auto groupOf = [&](QWidget* widget) -> QString {
    if (widget == hall->continuePanel()->continueButton()) return "continue";
    if (hall->bar()->isAncestorOf(widget)) return "bar";
    if (widget == hall->joinButton()) return "join";
    if (widget == hall->newButton()) return "new";
    if (qobject_cast<CampaignCard*>(widget)) return "card " + static_cast<CampaignCard*>(widget)->campaign().name();
    // The characters panel can hold several stops at any depth, so the parents are searched
    // upwards.
    for (QWidget* up = widget; up; up = up->parentWidget()) {
      if (qobject_cast<CharactersPanel*>(up)) return "characters";
    }
    return QString("other ") + widget->metaObject()->className() + " " + widget->objectName();
  };
  QStringList groups;
  // Ends on returning to Continue. The limit of 40 keeps a Tab order that misses it from looping
  // forever.
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(focused(), Qt::Key_Tab);
    if (focused() == hall->continuePanel()->continueButton()) break;
    const QString group = groupOf(focused());
    // Consecutive stops in one part count once: bar, bar, join becomes "bar, join". A part visited
    // again later would be listed a second time.
    if (groups.isEmpty() || groups.back() != group) groups << group;
  }
  EXPECT_EQ(groups.join(", ").toStdString(), "bar, join, new, card Crypt, characters");

  // The arrow moves the stop to Ash; once Ash is gone the first card holds it again.
  hall->grid()->cards()[0]->setFocus(Qt::TabFocusReason);
  // The cards stand as Crypt (last played), Ash, Moonfall (oldest), so one step to the right is
  // Ash.
  QTest::keyClick(focused(), Qt::Key_Right);
  ASSERT_EQ(hall->grid()->selectedId(), ash.id());
  // The grid has a single Tab stop, so the card that lost the selection must no longer take focus
  // by Tab.
  EXPECT_EQ(hall->grid()->cards()[0]->focusPolicy(), Qt::NoFocus);
  await(user("Gail").read(campaignRepositoryProvider)->remove(ash.id()));
  refreshList("Gail");
  ASSERT_TRUE(waitUntil([&] { return hall->grid()->cards().size() == 2; }));
  EXPECT_EQ(hall->grid()->selectedId(), crypt.id());
  EXPECT_EQ(hall->grid()->cards()[0]->focusPolicy(), Qt::TabFocus);
}

TEST_F(HallOnLocalService, ASecondUserJoinsTheSampleByItsCodeAndTheirCardOpensThePlayersTable) {
  // Has to come before `showHall`, which builds Ada's container and thereby settles which opener
  // she gets.
  realTables = true;
  const QString code = local.addSample();
  showHall("Ada");
  ASSERT_TRUE(hall->isEmptyHall());
  // Gives the table on top of the stack, or null when the top page is something else, so it serves
  // both to wait for a table and to wait until it is gone.
  const auto shownTable = [&]() -> SceneTableScreen* {
    Route* top = kit.stack().current();
    return top ? dynamic_cast<SceneTableScreen*>(top->page()) : nullptr;
  };
  hall->joinForm()->codeField()->setText(code);
  hall->joinForm()->nextButton()->press();
  ASSERT_TRUE(waitUntil([&] { return hall->joinForm()->preview().has_value(); }));
  hall->joinForm()->confirmButton()->press();
  ASSERT_TRUE(waitUntil([&] { return shownTable() != nullptr; }));
  SceneTableScreen* table = shownTable();
  EXPECT_FALSE(table->isGm());
  const std::vector<base::Json>& scenes = local.scenes(table->campaign().id());
  ASSERT_FALSE(scenes.empty());
  // In the sample, the first scene the service lists is the one players are expected to land on.
  const QString playersScene = QString::fromStdString(scenes.front()["id"].get<std::string>());
  ASSERT_TRUE(table->shownScene().has_value());
  EXPECT_EQ(table->shownScene()->id(), playersScene);

  kit.stack().pop();
  // The pop alone isn't enough: the hall beneath must also have taken in the joined campaign
  // before its card can be used.
  ASSERT_TRUE(waitUntil([&] { return shownTable() == nullptr && !hall->isEmptyHall(); }));
  ASSERT_EQ(hall->grid()->cards().size(), 1u);
  EXPECT_EQ(hall->grid()->cards()[0]->campaign().role(), CampaignRole::player);
  hall->grid()->cards()[0]->setFocus();
  // Opening from the card must lead to the same scene as joining did.
  QTest::keyClick(hall->grid()->cards()[0], Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shownTable() != nullptr; }));
  ASSERT_TRUE(shownTable()->shownScene().has_value());
  EXPECT_EQ(shownTable()->shownScene()->id(), playersScene);
}

}  // namespace
}  // namespace app
