/*
 * Runs the app's root widget against a local HTTP service, from sign-in to the closing of the
 * window, and checks both what the user would see and what the service received. The fixture
 * builds the provider container first, then the root widget on top of it, and places that widget
 * in a plain window. Tests find buttons by object name and read the page stack to learn which
 * screen or dialog is on top. Replies come in through the event loop, so a step that depends on
 * one is followed by a wait for the state it leads to, and the next step builds on that state.
 */
#include "vtt_app/root/vtt_app.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/channel/method_channel.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/window_mode.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "platform/state/detached_task.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/root/sign_in_gate.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/updates/update_required_page.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::waitUntil;
using testing_support::LocalService;

TEST(RouteStackTest, MirrorsPushesPopsAndReplacements) {
  KitTestWindow kit;
  RouteStack routes;
  kit.stack().addObserver(&routes);
  Route* home = kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  Route* a = kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  kit.stack().pop();
  // The pop took the third page, so the stack holds home and a here. The replacement puts c in a's
  // place, and the observer must then list home and c in that order.
  Route* c = kit.stack().replace(*a, std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  EXPECT_EQ(routes.routes(), (std::vector<Route*>{home, c}));
  // Taking out a route by its pointer is a different call from pop, and the observer has to hear
  // of it as well.
  kit.stack().removeRoute(*c);
  EXPECT_EQ(routes.routes(), (std::vector<Route*>{home}));
  // The observer is declared after the kit and is destroyed before it, so it is unregistered while
  // both still exist.
  kit.stack().removeObserver(&routes);
}

// The app's root against the local service, with a runner side of the window channel that counts calls.
struct VttAppTest : ::testing::Test {
  // gtest's fatal ASSERT macros can't be used in a constructor, so a service that doesn't start is
  // only recorded as a failure here and the set-up goes on.
  VttAppTest() {
    EXPECT_TRUE(local.start());
    // Plays the native side of the channel: it notes the method name and answers with success, so
    // a test can count the calls and read which one was made.
    channel->setHandler([this](const platform::MethodCall& call) {
      windowCalls.push_back(call.method);
      return platform::MethodReply::success();
    });
    // The update source, folder, installer and exit are the rig's.
    container = rig.container(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(windowModeProvider, WindowMode(channel)),
        platform::override(tableFilesRememberedProvider, false)});
    // The settings hook only counts. A test can thus tell whether the key was let through without
    // a settings page being built and changing the stack.
    app = new VttApp(
        *container,
        {.pages = defaultGatePages(), .openSettings = [this](PageStack&, platform::ProviderContainer&) { ++settingsOpened; }});
    window.resize(1280, 720);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    window.show();
  }
  // The layout made the window the app's parent, but the app is deleted here, before any member is
  // destroyed, so the container and the window both outlive it. A deleted child leaves its
  // parent's list, so the window doesn't delete it a second time.
  ~VttAppTest() override { delete app; }

  SignedInGate::Shown shown() const { return app->gate().shown(); }
  QWidget& page() const { return *app->gate().shownPage(); }
  // The key goes straight to the widget of the top route, whichever widget has the focus. With a
  // dialog open that is the dialog's page and not the gate's.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = app->stack().current()->page();
    QTest::keyClick(target, key, modifiers);
  }
  // Waits for the stored session to finish loading, presses the developer button and returns once
  // the home page shows. A failed ASSERT leaves only this helper, so a caller that must stop too
  // wraps the call in ASSERT_NO_FATAL_FAILURE.
  void signIn() {
    ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading(); }));
    BrindleButton* button = nullptr;
    // The button is looked up again on each pass, because the page may not hold it yet; a hidden
    // or disabled one doesn't count as found.
    ASSERT_TRUE(waitUntil([&] {
      button = page().findChild<BrindleButton*>(QStringLiteral("dev-sign-in"));
      return button && button->isVisibleTo(&page()) && button->isEnabledPress();
    }));
    button->press();
    ASSERT_TRUE(waitUntil([&] { return shown() == SignedInGate::Shown::home; }));
  }

  UpdateTestRig rig;
  testing_support::LocalService local;
  platform::Messenger messenger;
  // Initialised from the messenger, so it must be declared after it. It is also ready before the
  // constructor's body sets the handler.
  std::shared_ptr<platform::MethodChannel> channel = messenger.channel("vtt/window");
  std::vector<QString> windowCalls;
  int settingsOpened = 0;
  // Declared after the rig, the service and the channel that its overrides draw on, so it is
  // destroyed before them.
  std::unique_ptr<platform::ProviderContainer> container;
  QWidget window;
  VttApp* app = nullptr;
};

TEST_F(VttAppTest, SignsInAsTheDeveloperAndOutAgain) {
  EXPECT_EQ(shown(), SignedInGate::Shown::signIn);
  EXPECT_EQ(app->routeStack().routes().size(), 1u);
  signIn();
  ASSERT_NE(dynamic_cast<HallScreen*>(&page()), nullptr);

  // Reloading the session (loading with the previous value) keeps the home page.
  container->invalidate(authProvider);
  // There is no wait before this check, so a gate that dropped back to another page during the
  // reload would be caught. The check after the wait covers the finished reload.
  EXPECT_EQ(shown(), SignedInGate::Shown::home);
  ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading(); }));
  EXPECT_EQ(shown(), SignedInGate::Shown::home);

  page().findChild<GameMenuButton*>(QStringLiteral("menu.button"))->press();
  // The menu opens as a dialog route of its own, so the sign-out button is looked up in the top
  // route's page and not in the gate's page.
  ASSERT_TRUE(waitUntil([&] { return app->stack().current()->isDialog(); }));
  app->stack().current()->page()->findChild<BrindleButton*>(QStringLiteral("menu.signOut"))->press();
  ASSERT_TRUE(waitUntil([&] { return shown() == SignedInGate::Shown::signIn; }));
  // The gate may switch before the service has seen the logout, so the request gets its own wait.
  ASSERT_TRUE(waitUntil([&] { return local.service().requests("POST", "/api/auth/logout").size() == 1; }));
}

TEST_F(VttAppTest, TheHallMakesACampaignWhosePageOpensTheTableOnANewScene) {
  signIn();
  auto* hall = dynamic_cast<HallScreen*>(&page());
  ASSERT_NE(hall, nullptr);
  // The lookup below runs only once, so the hall must have settled on its empty state before it.
  ASSERT_TRUE(waitUntil([&] { return hall->isEmptyHall(); }));
  page().findChild<BrindleButton*>(QStringLiteral("hall.empty.new"))->press();
  // Serves both the campaign's and the scene's name. It waits until the top route is a dialog with
  // a text field in it, then submits with Return instead of looking for a button.
  const auto typeName = [&](const QString& text) {
    QLineEdit* name = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      name = app->stack().current()->page()->findChild<QLineEdit*>();
      return app->stack().current()->isDialog() && name;
    }));
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
  };
  typeName(QStringLiteral("Ash"));
  CampaignScreen* campaignPage = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    QWidget* top = app->stack().current()->page();
    // The campaign screen may be the route's page itself or sit inside it, so both are tried. The
    // wait goes on until its new-scene button is visible too, since that is pressed next.
    campaignPage = qobject_cast<CampaignScreen*>(top) ? qobject_cast<CampaignScreen*>(top) : top->findChild<CampaignScreen*>();
    return campaignPage && campaignPage->newSceneButton() && campaignPage->newSceneButton()->isVisible();
  }));
  campaignPage->newSceneButton()->press();
  typeName(QStringLiteral("Crypt"));
  SceneTableScreen* table = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // Only the top route is looked at, so this also waits for the name dialog to be gone from
    // above the table.
    table = dynamic_cast<SceneTableScreen*>(app->stack().current()->page());
    return table != nullptr;
  }));
  EXPECT_TRUE(table->isGm());
  EXPECT_EQ(table->campaign().name(), QStringLiteral("Ash"));
  EXPECT_FALSE(table->waiting());
}

TEST_F(VttAppTest, F11TogglesFullScreenOnEveryPageAndCtrlCommaOpensSettingsOnlyWhenItMay) {
  press(Qt::Key_F11);
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(settingsOpened, 0);  // signed out
  // The settings hook runs inside the key press, so its counter can be read at once. The window
  // call travels through the channel and has to be waited for.
  ASSERT_TRUE(waitUntil([&] { return windowCalls.size() == 1; }));
  EXPECT_EQ(windowCalls.front(), QStringLiteral("toggleFullScreen"));

  signIn();
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(settingsOpened, 1);
  press(Qt::Key_F11);
  ASSERT_TRUE(waitUntil([&] { return windowCalls.size() == 2; }));

  // Not over a dialog, and not while the settings page or the live table is anywhere in the stack.
  Route* dialog = app->stack().push(std::make_unique<DialogRoute>(std::make_unique<QWidget>(), DialogRouteOptions{}));
  // Asks the rule directly instead of pressing the key, so no settings page has to open. The same
  // question after the removal shows that the dialog alone was in the way.
  EXPECT_FALSE(settingsKeyMayOpen(*container, app->routeStack()));
  app->stack().removeRoute(*dialog);
  EXPECT_TRUE(settingsKeyMayOpen(*container, app->routeStack()));
  Route* settings =
      app->stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"settings", {}}));
  EXPECT_FALSE(settingsKeyMayOpen(*container, app->routeStack()));
  app->stack().removeRoute(*settings);
  // This route has no name; the descend transition is all that sets it apart from the plain page
  // pushed over it. That page makes the table lie below the top, so a rule that looked only at the
  // current route would fail.
  Route* table = app->stack().push(
      std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{}, BrindleTransition::descend));
  app->stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  EXPECT_FALSE(settingsKeyMayOpen(*container, app->routeStack()));
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(settingsOpened, 1);
  (void)table;
}

TEST_F(VttAppTest, ARefusedClientVersionPopsEveryPageAndAsksForAnUpdate) {
  signIn();
  app->stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"campaign", {}}));
  app->stack().push(std::make_unique<DialogRoute>(std::make_unique<QWidget>(), DialogRouteOptions{}));
  // Reports the problem straight to the notifier, as if a request had been answered with HTTP 426,
  // Upgrade Required.
  container->read(appOutdatedProvider.notifier())
      .report(ApiProblem(426, QStringLiteral("UNSUPPORTED_VERSION"), QStringLiteral("Update Brindlemoor to play."),
                         QStringLiteral("client")));
  // Checked without a wait: the gate must have switched and the stack must be cleared by the time
  // the report returns. Two routes were pushed over the root's one, so the count goes from 3 to 1.
  EXPECT_EQ(shown(), SignedInGate::Shown::updateRequired);
  EXPECT_EQ(app->stack().routes().size(), 1u);
  ASSERT_TRUE(qobject_cast<UpdateRequiredPage*>(&page()));
  EXPECT_EQ(page().findChild<QLabel*>(QStringLiteral("update-required-detail"))->text(),
            QStringLiteral("Update Brindlemoor to play."));
}

TEST_F(VttAppTest, AnExitRequestStartsAReadyInstallerBeforeTheWindowCloses) {
  const bool quitsOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
  // Closing the last window would otherwise ask the whole application to quit while the test still
  // needs its event loop.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Nothing ready: the window closes, nothing starts.
  window.close();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  EXPECT_TRUE(rig.started.empty());

  window.show();
  rig.publish("0.19.0", UpdateTestRig::installer(100));
  // The order matters: the check finds the published version, the download fetches its installer,
  // and only then is the state UpdateReady, which the close below depends on.
  ASSERT_TRUE(UpdateTestRig::check(*container));
  testing_support::await(container->read(updateStateProvider.notifier()).download());
  ASSERT_TRUE(std::holds_alternative<UpdateReady>(container->read(updateStateProvider)));
  window.close();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  // Read with no further wait once the window is hidden, so the installer must have been started
  // before the close went through.
  ASSERT_EQ(rig.started.size(), 1u);
  // Inno Setup's switches for an unattended run: no wizard, no message boxes and no restart of the
  // machine.
  EXPECT_EQ(rig.started[0].arguments, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}));
  EXPECT_EQ(rig.exits, 0);  // the window's own close ends the app
  QGuiApplication::setQuitOnLastWindowClosed(quitsOnLastWindow);
}

// An open book editor holds the window's close until its last body is saved, and after a failed save asks
// before the change is lost.
TEST_F(VttAppTest, AnOpenBookEditorSavesBeforeTheWindowClosesAndAsksAfterAFailedSave) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const bool quitsOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The book is made through the repositories and not through the screens. Each step needs the id
  // of the one before: campaign, chapter, section, then the text block that gets edited.
  const QString campaign = testing_support::await(container->read(campaignRepositoryProvider)->create("Ash")).id();
  auto books = container->read(bookRepositoryProvider);
  const BookNode chapter = testing_support::await(books->addChapter(campaign, "Ch1"));
  const BookNode section = testing_support::await(books->addSection(campaign, SectionKind::general, chapter.id()));
  const BookBlock block = testing_support::await(books->addBlock(campaign, section.id(), BlockType::text));
  // Started without being awaited; the wait below picks the page up once it is on top and its book
  // has loaded.
  platform::detach(BookEditorScreen::open(&page(), *container, campaign, QStringLiteral("Ash")), "editor", {});
  BookEditorPage* editor = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    editor = qobject_cast<BookEditorPage*>(app->stack().current()->page());
    return editor && editor->book();
  }));
  const QString blockPath = "/api/campaigns/" + campaign + "/book/blocks/" + block.id();

  // Typed a moment ago: sent before the window goes.
  editor->changed(block, base::Json{{"markdown", "Typed just now"}});
  window.close();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  // Counted as soon as the window is hidden, with no extra wait: the service must already hold the
  // save, and exactly one of it.
  ASSERT_EQ(local.service().requests("PATCH", blockPath).size(), 1u);
  EXPECT_EQ(local.service().requests("PATCH", blockPath)[0].json().dump(), R"({"body":{"markdown":"Typed just now"}})");

  // A save that fails: the editor's question, and "Cancel" keeps the window and the change.
  window.show();
  // Set before the change is made, so that whichever save is tried first already meets the fault.
  local.setBookBodyFault(LocalService::BodyFault::unavailable);
  editor->changed(block, base::Json{{"markdown", "Can't be saved"}});
  window.close();
  BrindleDialog* asked = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    Route* top = app->stack().current();
    return top->isDialog() && (asked = top->page()->findChild<BrindleDialog*>());
  }));
  EXPECT_EQ(asked->titleLabel()->text(), "Close without saving your last change?");
  for (BrindleButton* button : asked->findChildren<BrindleButton*>()) {
    if (button->label() == "Cancel") button->press();
  }
  ASSERT_TRUE(waitUntil([&] { return !app->stack().current()->isDialog(); }));
  // That something does not happen can't be waited for, so a close that came late gets 100 ms to
  // show itself before the window is checked.
  QTest::qWait(100);
  EXPECT_TRUE(window.isVisible());
  // The failed text is still held as pending after "Cancel", so it isn't lost and can be sent
  // later.
  EXPECT_NE(editor->saver().pendingOf(block.id()), nullptr);

  // Asked again, "Close" lets the app end.
  window.close();
  // The fault is still set, so this close fails to save as well and brings the question up a
  // second time.
  ASSERT_TRUE(waitUntil([&] {
    Route* top = app->stack().current();
    return top->isDialog() && (asked = top->page()->findChild<BrindleDialog*>());
  }));
  for (BrindleButton* button : asked->findChildren<BrindleButton*>()) {
    if (button->label() == "Close") button->press();
  }
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  QGuiApplication::setQuitOnLastWindowClosed(quitsOnLastWindow);
}

}  // namespace
}  // namespace app
