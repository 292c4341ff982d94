/*
 * Drives the game menu on a page stack, with the service replaced by a local one, and checks which
 * entries it shows, how they act on the stack and what place a feedback report gets. The plain
 * tests and the feedback fixture open the menu directly with showGameMenu in a bare test window,
 * while GameMenuInApp runs the whole app root and opens it by Esc, by a page's menu button or by a
 * table hook. Much of the outcome arrives through the event loop, so a step is followed by
 * waitUntil before the next one relies on it. In the app, a stack of one route means that just the
 * gate is left.
 */
#include "vtt_app/root/game_menu.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/feedback/feedback_inbox_screen.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/hall/join_campaign_views.h"
#include "vtt_app/legal/legal_screen.h"
#include "vtt_app/root/route_stack.h"
#include "vtt_app/root/sign_in_gate.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/root/vtt_app.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/updates/status_bar_view.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Looks at the top route alone, so it gives null on an empty stack, when a page is on top, or when
// the dialog on top is something other than the menu. The tests use that null as their sign that
// the menu has gone. The pointer belongs to the dialog's page and must not be used once that route
// is removed.
GameMenu* gameMenuOn(PageStack& stack) {
  Route* top = stack.current();
  return top && top->isDialog() ? top->page()->findChild<GameMenu*>() : nullptr;
}

// Leaves the scene function unset, so a report from this place is expected to carry the campaign
// c1 and no scene.
GameMenuPlace tablePlace(bool gm) { return {.kind = GameMenuKind::table, .gm = gm, .campaignId = QString("c1")}; }

// Runs one menu per case over the same base page. The role and the open page each take entries
// away: the GM's table list loses campaignSettings when a route named "campaign-settings" lies
// below, and a player's list has no leaveTable. The expected strings also fix the order from top
// to bottom.
TEST(GameMenuEntries, FollowThePlaceAndTheRoleAndHideTheOpenPage) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  const auto containerFor = [&](bool signIn) {
    auto container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
    // The first auth state has to be there before signing in, so that the start-up load cannot
    // finish later and overlap with the sign-in.
    await(container->read(authProvider.future()));
    if (signIn) await(container->read(authProvider.notifier()).signInDev("Ada"));
    return container;
  };
  // Both containers are declared before the window and so outlive it. The menu keeps a plain
  // reference to its container, which would dangle if the order were turned round.
  auto signedOut = containerFor(false);
  auto signedIn = containerFor(true);
  // Reduced motion takes away the menu's entrance, so entries and snapshots can be checked right
  // after opening.
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"home", {}}));
  RouteStack routes;
  kit.stack().addObserver(&routes);

  struct Case {
    const char* name;
    bool signedIn;
    GameMenuPlace place;
    const char* openBelow;  // a route of this name under the menu
    const char* entries;
  };
  const std::vector<Case> cases{
      {"sign-in page", false, GameMenuPlace::signIn(), "", "resume settings shortcuts quit"},
      {"hall", true, GameMenuPlace::hall(), "", "resume settings profile shortcuts feedback signOut quit"},
      {"player at the table", true, tablePlace(false), "",
       "resume settings campaignSettings profile shortcuts feedback campaigns signOut quit"},
      {"GM at the table", true, tablePlace(true), "",
       "resume settings campaignSettings profile shortcuts feedback leaveTable campaigns signOut quit"},
      {"settings page", true, GameMenuPlace::page(), "settings", "resume profile shortcuts feedback campaigns signOut quit"},
      {"profile page", true, GameMenuPlace::page(), "profile", "resume settings shortcuts feedback campaigns signOut quit"},
      {"GM at the table over its settings", true, tablePlace(true), "campaign-settings",
       "resume settings profile shortcuts feedback leaveTable campaigns signOut quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Route* below = nullptr;
    if (*c.openBelow) {
      below = kit.stack().push(
          std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{QString(c.openBelow), {}}));
    }
    // No pages wired: the campaign settings entry shows, disabled.
    Route* menuRoute = showGameMenu(kit.stack().current()->page(), c.signedIn ? *signedIn : *signedOut, &routes,
                                    c.place, GameMenuPages{});
    // Fetched anew for each case, since the route and its menu are removed at the end of the loop
    // body.
    GameMenu* menu = gameMenuOn(kit.stack());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entries().join(' ').toStdString(), c.entries);
    // The text ends in a separator because "Legal" after it is a button of its own, found
    // elsewhere as "menu.legal".
    EXPECT_EQ(menu->footerText(), currentVersion() + " · 127.0.0.1 ·");
    // entry() gives null for an entry that is not shown, so this check applies just to the two
    // table cases that list campaignSettings.
    if (BrindleButton* settings = menu->entry("campaignSettings")) {
      EXPECT_FALSE(settings->isEnabledPress());
    }
    if (QString(c.name) == "GM at the table") testing_support::saveSnapshot(kit.window(), "game-menu-table-gm");
    if (QString(c.name) == "player at the table") testing_support::saveSnapshot(kit.window(), "game-menu-table-player");
    // The menu goes first and then the page under it, which leaves the base page on top for the
    // next case.
    kit.stack().removeRoute(*menuRoute);
    if (below) kit.stack().removeRoute(*below);
  }

  // With the campaign settings page wired, its entry opens it for the place's campaign.
  QString opened;
  showGameMenu(kit.stack().current()->page(), *signedIn, &routes, tablePlace(false),
               {.campaignSettings = [&](PageStack&, platform::ProviderContainer&, const QString& id) { opened = id; }, .campaignPage = {}});
  // The callback must have run by the time press() returns, as the id is compared right away. Just
  // the closing of the menu is waited for.
  gameMenuOn(kit.stack())->entry("campaignSettings")->press();
  EXPECT_EQ(opened, "c1");
  ASSERT_TRUE(waitUntil([&] { return !kit.stack().current()->isDialog(); }));
  // The observer is declared after the window and so is destroyed before it. Without this line the
  // stack would be left with a pointer to a dead observer while it is torn down.
  kit.stack().removeObserver(&routes);
}

// Opens a page from the menu and goes back with that page's own control. The profile page's link
// is named after the place the menu was opened from: "The table" for a table place, "Back" for a
// plain page.
TEST(GameMenuEntries, SettingsAndProfileBackLinksNameThePlaceTheyReturnTo) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  platform::ProviderContainer container(std::vector<platform::Override>{
      platform::override(serverUrlProvider, local.url()),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
  await(container.read(authProvider.future()));
  await(container.read(authProvider.notifier()).signInDev("Ada"));
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  // Kept as a pointer so that the end of each round can compare the route itself, not merely its
  // name.
  Route* place = kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"place", {}}));

  struct Case {
    GameMenuPlace place;
    const char* entry;
    // Compared with the link's label on the profile page; for the settings page, whose top bar has
    // a button instead, it appears in the trace alone.
    const char* back;
  };
  for (const Case& c : {Case{GameMenuPlace::hall(), "settings", "Back"}, Case{tablePlace(true), "settings", "Back"},
                        Case{tablePlace(false), "profile", "The table"}, Case{GameMenuPlace::page(), "profile", "Back"}}) {
    SCOPED_TRACE(std::string(c.entry) + " → " + c.back);
    // Null for the routes means that no open route names are known, so no entry is hidden for
    // being open already.
    showGameMenu(kit.stack().current()->page(), container, nullptr, c.place, GameMenuPages{});
    ASSERT_NE(gameMenuOn(kit.stack()), nullptr);
    gameMenuOn(kit.stack())->entry(c.entry)->press();
    // Waits for the page itself: the name must match the entry's id and the top route must not be
    // a dialog, which rules out the menu still lying on top.
    ASSERT_TRUE(waitUntil([&] {
      return kit.stack().current()->settings().name == c.entry && !kit.stack().current()->isDialog();
    }));
    if (std::string_view(c.entry) == "settings") {
      // The settings page has the kit's top bar, whose back button goes back to where the menu was.
      auto* bar = kit.stack().current()->page()->findChild<BrindleTopBar*>();
      ASSERT_TRUE(bar && bar->backButton());
      bar->backButton()->press();
    } else {
      auto* back = kit.stack().current()->page()->findChild<TitleBackLink*>();
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->label(), c.back);
      back->press();
    }
    // The same route object must be back on top. The next round relies on it too, since it opens
    // its menu over the current page.
    ASSERT_TRUE(waitUntil([&] { return kit.stack().current() == place; })) << "returns to where the menu was opened";
  }
}

// The app's root against the local service, its update side and exit from the update rig.
class GameMenuInApp : public ::testing::Test {
 protected:
  // Builds the app in a shown window so that focus and key presses work as they do for a user. A
  // constructor cannot use the ASSERT macros, which return from the function, hence EXPECT for the
  // service's start.
  GameMenuInApp() {
    EXPECT_TRUE(local.start());
    container = rig.container(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(tableFilesRememberedProvider, false)});
    // Records the campaign id and pushes no page, so after leaving a table the stack stays at its
    // one route and the tests can count on that. With campaignSettings unset, that entry is still
    // listed at a table.
    GameMenuPages pages{.campaignSettings = {}, .campaignPage = [this](PageStack&, platform::ProviderContainer&, const QString& id) {
                          campaignPagesOpened.push_back(id);
                        }};
    app = new VttApp(*container, {.pages = defaultGatePages(), .menuPages = pages});
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    window.show();
    // The hook is shared by the whole process, so the old one is kept for the destructor. The
    // replacement counts the calls and lets the test run go on.
    quitHook = GameMenu::quit();
    GameMenu::quit() = [this] { ++quits; };
  }
  // Puts the hook back first, because the replacement captures this fixture. The app is deleted by
  // hand while all members still exist, as it uses the container and its page callback writes to
  // campaignPagesOpened. Qt takes a deleted child out of its parent, so the window does not delete
  // it again.
  ~GameMenuInApp() override {
    GameMenu::quit() = quitHook;
    delete app;
  }

  PageStack& stack() { return app->stack(); }
  GameMenu* menu() { return gameMenuOn(stack()); }
  // Sends Esc where a user's key press would land: to the focused widget if it lies inside the
  // app, else to the top page. A widget that ignores the key lets it travel up through its
  // parents, which is how a handler further out gets to see it.
  void escape() {
    QWidget* target = QApplication::focusWidget();
    if (!target || !app->isAncestorOf(target)) target = stack().current()->page();
    QTest::keyClick(target, Qt::Key_Escape);
  }
  // Presses an entry once the menu's entrance has settled, then waits for the menu to go unless it stays.
  void choose(const QString& id) {
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on with
    // the failure recorded.
    ASSERT_NE(menu(), nullptr);
    ASSERT_NE(menu()->entry(id), nullptr) << id.toStdString();
    menu()->entry(id)->press();
  }
  // Three steps in a fixed order: the start-up auth load ends, the sign-in completes, and the gate
  // swaps its page. Tests cast the gate's shown page to the hall right afterwards, so returning
  // before the swap would hand them the sign-in page.
  void signIn() {
    ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading(); }));
    await(container->read(authProvider.notifier()).signInDev("Ada"));
    ASSERT_TRUE(waitUntil([&] { return app->gate().shown() == SignedInGate::Shown::home; }));
  }
  QString currentName() { return stack().current()->settings().name; }

  UpdateTestRig rig;
  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QWidget window;
  VttApp* app = nullptr;
  std::vector<QString> campaignPagesOpened;
  std::function<void()> quitHook;
  int quits = 0;
};

// Takes Esc through the cases in turn: a place with a menu, the open menu, a dialog, a page that
// leaves on Esc, and a page that does neither.
TEST_F(GameMenuInApp, EscOpensTheMenuOfThePlaceButNeverOverADialogOrAPageThatLeavesOnEsc) {
  ASSERT_TRUE(waitUntil([&] { return app->gate().shown() == SignedInGate::Shown::signIn; }));
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::signIn);
  EXPECT_EQ(menu()->entries().join(' '), "resume settings shortcuts quit");
  // Esc on the open menu closes it and opens no second one.
  escape();
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  // Nothing can be waited for when nothing should happen, so the event loop runs for a moment to
  // let a wrongly opened second menu appear before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(stack().routes().size(), 1u);

  // A dialog takes Esc itself.
  stack().push(std::make_unique<DialogRoute>(std::make_unique<QWidget>(), DialogRouteOptions{}));
  escape();
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  EXPECT_EQ(menu(), nullptr);

  // A kit page that leaves on Esc goes; a page without a place leaves Esc alone.
  BrindleScreenOptions leavesOnEscape;
  leavesOnEscape.handlesEscape = true;
  stack().push(std::make_unique<BrindleRoute>(std::make_unique<BrindleScreen>(new QWidget, leavesOnEscape)));
  // The page must have finished its entrance before Esc is sent, so that the key meets a settled
  // page and not a running transition.
  ASSERT_TRUE(waitUntil([&] { return stack().current()->animation() == nullptr; }));
  escape();
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  EXPECT_EQ(menu(), nullptr);
  // Neither wrapped in a GameMenuHere nor told to handle Esc, so the key must leave both the page
  // and the stack as they are.
  Route* plain = stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  escape();
  QTest::qWait(50);
  EXPECT_EQ(stack().current(), plain);
}

TEST_F(GameMenuInApp, InTheHallEscFirstLetsGoOfATextFieldAndSigningOutElsewhereClosesTheMenu) {
  signIn();
  auto* hall = dynamic_cast<HallScreen*>(app->gate().shownPage());
  ASSERT_NE(hall, nullptr);
  ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall(); }));
  // The empty hall puts the focus in the code field itself.
  QLineEdit* field = hall->joinForm()->codeField();
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  QTest::qWait(50);
  escape();
  QTest::qWait(50);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(menu(), nullptr);
  // The field has let go of the focus, so this second Esc no longer has a text field to leave and
  // reaches the hall's place.
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::hall);
  EXPECT_EQ(menu()->entries().join(' '), "resume settings profile shortcuts feedback signOut quit");
  // Longer than the menu's 250 ms entrance, as motion is not reduced in this fixture. A shorter
  // wait could put a half-shown menu in the snapshot.
  QTest::qWait(300);
  testing_support::saveSnapshot(window, "game-menu-hall");
  choose("resume");
  ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }));

  // The hall bar's button; then the user signs out some other way and the menu goes.
  hall->findChild<GameMenuButton*>("menu.button")->press();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  // Goes through the auth notifier and not through the menu's entry, so the menu has to notice the
  // change of user by itself.
  await(container->read(authProvider.notifier()).signOut());
  ASSERT_TRUE(waitUntil([&] { return menu() == nullptr && app->gate().shown() == SignedInGate::Shown::signIn; }));
}

TEST_F(GameMenuInApp, EntriesActOnTheStackFromTheHallAndFromATitlePage) {
  signIn();
  // "Keyboard shortcuts" from the hall, which has no sheet of its own: the settings page on its shortcuts.
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("shortcuts");
  ASSERT_TRUE(waitUntil([&] { return currentName() == "settings" && !stack().current()->isDialog(); }));
  EXPECT_EQ(qobject_cast<SettingsScreen*>(stack().current()->page())->current(), SettingsSection::shortcuts);
  stack().pop();
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("settings");
  ASSERT_TRUE(waitUntil([&] { return currentName() == "settings" && !stack().current()->isDialog(); }));

  // The settings page's top bar button gives the plain page place: no Settings, Your campaigns.
  auto* button = stack().current()->page()->findChild<GameMenuButton*>("menu.button");
  ASSERT_NE(button, nullptr);
  button->press();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::page);
  EXPECT_EQ(menu()->entries().join(' '), "resume profile shortcuts feedback campaigns signOut quit");
  choose("shortcuts");
  ASSERT_TRUE(waitUntil([&] { return currentName() == "settings" && !stack().current()->isDialog(); }));
  // The two routes are the gate and the settings page. A third would mean that the entry had
  // pushed a second settings page over the open one.
  EXPECT_EQ(stack().routes().size(), 2u) << "back to the open page, not a second one";
  EXPECT_EQ(qobject_cast<SettingsScreen*>(stack().current()->page())->current(), SettingsSection::shortcuts);
  button->press();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("profile");
  ASSERT_TRUE(waitUntil([&] { return currentName() == "profile" && !stack().current()->isDialog(); }));
  stack().current()->page()->findChild<GameMenuButton*>("menu.button")->press();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("campaigns");
  // Down to the gate in one step, although the settings and profile pages were opened on the way.
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));

  // Legal from the footer; Quit runs the update step and then exits, the menu staying meanwhile.
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  menu()->findChild<BrindleButton*>("menu.legal")->press();
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<LegalScreen*>(stack().current()->page()) != nullptr; }));
  stack().popToFirst();
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->entry("quit")->toolTip(), "Alt+F4");
  choose("quit");
  ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
  // The replaced hook does not end the process, so the menu can still be seen here after quit has
  // been asked for.
  EXPECT_NE(menu(), nullptr);
}

// Covers both ways out for a GM: with a route named "campaign" on the stack the menu goes back to
// it, and without one it returns to the hall and then asks for the campaign page.
TEST_F(GameMenuInApp, LeaveTableGoesBackToAnOpenCampaignPageElseToTheHallAndTheCampaignPage) {
  signIn();
  // Stands in for a table: an empty widget inside a GameMenuHere, which is enough for Esc to find
  // the place. The route takes ownership of it, and the wait lets the entrance end before a key is
  // sent.
  const auto pushTable = [&](bool gm) {
    auto* here = new GameMenuHere(tablePlace(gm), new QWidget);
    stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(here)));
    EXPECT_TRUE(waitUntil([&] { return stack().current()->animation() == nullptr; }));
  };
  stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"campaign", {}}));
  pushTable(true);
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("leaveTable");
  ASSERT_TRUE(waitUntil([&] { return currentName() == "campaign" && !stack().current()->isDialog(); }));

  stack().popToFirst();
  pushTable(true);
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  choose("leaveTable");
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  // Exactly one entry also proves the first half: going back to the campaign page that was already
  // open did not call the callback.
  EXPECT_EQ(campaignPagesOpened, std::vector<QString>{"c1"});

  // A player has no way to the campaign page, only back to the hall.
  pushTable(false);
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->entry("leaveTable"), nullptr);
  choose("campaigns");
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
}

// Uses the real table page, so the place comes from the table itself and not from tablePlace. The
// user creates the campaign and is therefore its GM.
TEST_F(GameMenuInApp, TheLiveTableRegistersItsPlaceWithTheGmFlagAndTheShownScene) {
  signIn();
  auto* hall = dynamic_cast<HallScreen*>(app->gate().shownPage());
  ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall(); }));
  const Campaign campaign = await(container->read(campaignsProvider.notifier()).create("Ash"));
  hall->continueWith(campaign);  // a GM's card would open the campaign page
  SceneTableScreen* table = nullptr;
  // The cast gives null while another page is on top, so the loop ends with the table set and its
  // entrance over.
  ASSERT_TRUE(waitUntil([&] {
    table = dynamic_cast<SceneTableScreen*>(stack().current()->page());
    return table && !stack().current()->animation();
  }));
  const GameMenuPlace place = table->menuPlace();
  EXPECT_TRUE(place.gm);
  EXPECT_EQ(place.campaignId, campaign.id());
  EXPECT_EQ(place.sceneId(), std::nullopt);  // no scene yet
  // Makes the table the target of the Esc below, since escape() prefers the focused widget.
  table->setFocus();
  escape();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::table);
  EXPECT_EQ(menu()->entries().join(' '),
            "resume settings campaignSettings profile shortcuts feedback leaveTable campaigns signOut quit");
  choose("resume");
  ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }));
  // Start-up's table hooks: the "menu" command opens the same menu, and "See rules" the settings page.
  const TableHooks hooks = appTableHooks();
  hooks.gameMenu(*table);
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::table);
  choose("resume");
  ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }));
  // The hook opens the real settings page by itself, although this fixture's menu has no campaign
  // settings page wired.
  hooks.campaignSettings(table, *container, campaign);
  ASSERT_TRUE(waitUntil([&] { return currentName() == "campaign-settings" && !stack().current()->animation(); }));
  stack().pop();
  // The very same table must come back, as the pointer is used again below to find its menu
  // button.
  ASSERT_TRUE(waitUntil([&] {
    return dynamic_cast<SceneTableScreen*>(stack().current()->page()) == table && !stack().current()->animation();
  }));
  // The table's own top bar carries the plain button, which knows the table's place.
  auto* button = table->findChild<GameMenuButton*>("menu.button");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isFramed());
  button->press();
  ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu()->place().kind, GameMenuKind::table);
  choose("leaveTable");
  ASSERT_TRUE(waitUntil([&] { return stack().routes().size() == 1; }));
  // The table was opened straight from the hall with no campaign page below it, so leaving it
  // takes the way through the callback, with the id of the campaign just created.
  EXPECT_EQ(campaignPagesOpened, std::vector<QString>{campaign.id()});
}

// Checks the bar and the stack as one column: the bar starts at height 0 with the stack at the
// top, then an available update gives it its full height and the stack moves down and shrinks by
// the same amount.
TEST_F(GameMenuInApp, TheStatusBarStandsAboveThePageStackOnlyWhileItHasSomethingToSay) {
  auto* bar = app->findChild<StatusBarView*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->height(), 0);
  EXPECT_EQ(stack().mapTo(app, QPoint(0, 0)).y(), 0);
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  ASSERT_TRUE(UpdateTestRig::check(*container));
  ASSERT_TRUE(waitUntil([&] { return bar->height() == StatusBarView::barHeight; }));
  // Waited for separately from the bar's height, because the layout may move the stack in a later
  // pass of the event loop.
  ASSERT_TRUE(waitUntil([&] { return stack().mapTo(app, QPoint(0, 0)).y() == StatusBarView::barHeight; }));
  EXPECT_EQ(bar->row()->objectName(), "status-bar-available");
  EXPECT_EQ(stack().height(), app->height() - StatusBarView::barHeight);
}

// The feedback entries against the local service: an administrator's inbox with its count, and where a
// report is sent from.
class GameMenuFeedback : public testing_support::LocalServiceUsers {
 protected:
  GameMenuFeedback() {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"hall", {}}));
    kit.stack().addObserver(&routes);
  }
  // The observer is destroyed before the window, being declared after it, so it has to leave the
  // stack here.
  ~GameMenuFeedback() override { kit.stack().removeObserver(&routes); }

  // Opens over whatever is on top now, so a page pushed before the call becomes the page under the
  // menu. The result is good until the menu closes.
  GameMenu* open(platform::ProviderContainer& container, GameMenuPlace place) {
    showGameMenu(kit.stack().current()->page(), container, &routes, std::move(place), GameMenuPages{});
    return gameMenuOn(kit.stack());
  }
  // Removes the top route whatever it is, so the menu must be on top when this is called.
  void closeMenu() {
    kit.stack().removeRoute(*kit.stack().current());
    ASSERT_FALSE(kit.stack().current()->isDialog());
  }

  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  RouteStack routes;
};

TEST_F(GameMenuFeedback, TheInboxEntryShowsForAdministratorsWithItsCountBadge) {
  platform::ProviderContainer& admin = signedIn("Ada", QString("admin"));
  platform::ProviderContainer& player = signedIn("Pat");
  // A player never sees the inbox, even once its count has been asked for.
  GameMenu* menu = open(player, GameMenuPlace::hall());
  // Gives a count that was wrongly asked for the time to arrive and bring the entry in before the
  // list is read.
  QTest::qWait(100);
  EXPECT_EQ(menu->entries().join(' '), "resume settings profile shortcuts feedback signOut quit");
  closeMenu();

  struct Case {
    int count;
    const char* badge;  // none: no badge
  };
  const std::vector<Case> cases{{0, nullptr}, {1, "1"}, {99, "99"}, {100, "99+"}, {150, "99+"}};
  // Reports stay on the service from case to case, so the counts must rise. Going from 1 to 99
  // adds 98 reports, and going on to 100 adds one more.
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    for (; added < c.count; ++added) local.addFeedback("BUG", QString("Report %1").arg(added));
    menu = open(admin, GameMenuPlace::hall());
    // An unknown count is an empty optional, which does not equal 0. Even the first case therefore
    // waits until a count has really come in.
    ASSERT_TRUE(waitUntil([&] { return menu->inboxCount() == c.count; }));
    EXPECT_EQ(menu->entries().join(' '), "resume settings profile shortcuts feedback feedbackInbox signOut quit");
    BrindleButton* entry = menu->entry("feedbackInbox");
    auto* badge = entry->findChild<QLabel*>("menu.feedbackInbox.count");
    if (c.badge) {
      ASSERT_NE(badge, nullptr);
      EXPECT_EQ(badge->text(), c.badge);
      // Mouse presses on the badge must fall through to the entry under it.
      EXPECT_TRUE(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
      // QRect::right() is the last pixel inside the rectangle, hence the extra 1 after the margin
      // of 14: in an entry 300 wide the badge ends at x = 285.
      EXPECT_EQ(badge->geometry().right(), entry->width() - 14 - 1);
      ASSERT_TRUE(entry->semantics());
      // The spoken label keeps the exact number where the badge is cut short: 150 reports show as
      // "99+" but read as "150 new reports". A single report takes the singular.
      EXPECT_EQ(entry->semantics()->label, c.count == 1 ? QString("Feedback inbox, 1 new report")
                                                        : QString("Feedback inbox, %1 new reports").arg(c.count));
      if (c.count == 100) testing_support::saveSnapshot(kit.window(), "game-menu-hall-admin");
    } else {
      EXPECT_EQ(badge, nullptr);
    }
    closeMenu();
  }
  EXPECT_EQ(gameMenuCountText(99), "99");
  EXPECT_EQ(gameMenuCountText(100), "99+");

  // A refused count shows the entry without a badge; with the inbox open the entry goes.
  local.setInboxRefusal(500);
  menu = open(admin, GameMenuPlace::page());
  ASSERT_TRUE(waitUntil([&] { return menu->inboxCount() == 0; }));
  EXPECT_EQ(menu->entry("feedbackInbox")->findChild<QLabel*>("menu.feedbackInbox.count"), nullptr);
  // Lifted before the entry is pressed, so that the inbox page does not meet the refusal as well.
  local.setInboxRefusal(std::nullopt);
  // The entry opens the inbox through the page stack.
  menu->entry("feedbackInbox")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "feedbackInbox"; }));
  menu = open(admin, GameMenuPlace::page());
  QTest::qWait(100);
  EXPECT_EQ(menu->entries().join(' '), "resume settings profile shortcuts feedback campaigns signOut quit");
  closeMenu();
}

// Compares the place worked out by the menu, then presses the entry and checks that the feedback
// dialog was given the same one. For a plain page the place is the name of the topmost named
// route, here "campaign" and not the "hall" below it.
TEST_F(GameMenuFeedback, SendFeedbackCarriesWhereTheMenuWasOpened) {
  platform::ProviderContainer& gm = signedIn("Gail");
  struct Case {
    const char* name;
    GameMenuPlace place;
    const char* openBelow;
    ReportPlace report;
  };
  const std::vector<Case> cases{
      {"GM at the table",
       {.kind = GameMenuKind::table, .gm = true, .campaignId = QString("c1"), .sceneId = [] { return QString("s9"); }},
       "",
       {.place = "table", .role = "gm", .campaignId = "c1", .sceneId = "s9"}},
      {"player at the table", tablePlace(false), "", {.place = "table", .role = "player", .campaignId = "c1"}},
      {"hall", GameMenuPlace::hall(), "", {.place = "hall"}},
      {"a page", GameMenuPlace::page(), "campaign", {.place = "campaign"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Route* below = nullptr;
    if (*c.openBelow) {
      below = kit.stack().push(
          std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{QString(c.openBelow), {}}));
    }
    GameMenu* menu = open(gm, c.place);
    // Taken as a copy before the press, because the entry closes the menu and the pointer is of no
    // use afterwards.
    const ReportPlace place = menu->reportPlace();
    EXPECT_EQ(place.place, c.report.place);
    EXPECT_EQ(place.role, c.report.role);
    EXPECT_EQ(place.campaignId, c.report.campaignId);
    EXPECT_EQ(place.sceneId, c.report.sceneId);
    menu->entry("feedback")->press();
    ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page()->findChild<FeedbackDialog*>() != nullptr; }));
    EXPECT_EQ(kit.stack().current()->page()->findChild<FeedbackDialog*>()->place().place, c.report.place);
    // The dialog must have taken the menu's place and not lie above it; otherwise the single
    // removal below would leave the menu on the stack.
    EXPECT_EQ(gameMenuOn(kit.stack()), nullptr);
    kit.stack().removeRoute(*kit.stack().current());
    if (below) kit.stack().removeRoute(*below);
  }
  // No named route at all: "page".
  PageStack bare;
  RouteStack none;
  bare.addObserver(&none);
  bare.push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  showGameMenu(bare.current()->page(), gm, &none, GameMenuPlace::page(), GameMenuPages{});
  EXPECT_EQ(gameMenuOn(bare)->reportPlace().place, "page");
  bare.removeObserver(&none);
}

}  // namespace
}  // namespace app
