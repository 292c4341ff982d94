#include "vtt_app/signin/sign_in_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "testing/test_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::TestService;
using testing_support::waitUntil;

base::Json signInSessionJson() {
  return {{"accessToken", "a1"},
          {"expiresAt", "2099-01-01T01:00:00Z"},
          {"refreshToken", "r1"},
          {"user", {{"id", "u1"}, {"displayName", "Ada"}}}};
}

BrindleButton* buttonLabelled(QWidget& page, const QString& label) {
  for (BrindleButton* button : page.findChildren<BrindleButton*>()) {
    if (button->label() == label && button->isVisibleTo(&page)) return button;
  }
  return nullptr;
}

class SignInScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.start()); }

  void methods(bool discord, bool dev) {
    service.on("GET", "/api/auth/methods", Reply::json({{"discord", discord}, {"dev", dev}}));
  }

  SignInScreen& open() {
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, service.url()),
        platform::override(refreshTokenStoreProvider, std::shared_ptr<RefreshTokenStore>(store)),
        platform::override(openBrowserProvider, BrowserOpener([this](QUrl address) -> QCoro::Task<bool> {
                             opened.push_back(address);
                             co_return true;
                           }))});
    auto page = std::make_unique<SignInScreen>(*container, nullptr, [this](const QString& line) { console << line; });
    screen = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    return *screen;
  }

  bool shows(const QString& text) { return visibleTexts(*screen).contains(text); }
  // The answers are in and the page has laid itself out again (layout requests climb one level per turn).
  bool settled() {
    const bool answered = waitUntil([this] { return !container->read(signInMethodsProvider).isLoading(); }) &&
                          waitUntil([this] { return !container->read(authProvider).isLoading(); });
    QTest::qWait(20);
    return answered;
  }

  TestService service;
  std::shared_ptr<MemoryRefreshTokenStore> store = std::make_shared<MemoryRefreshTokenStore>();
  std::vector<QUrl> opened;
  QStringList console;
  KitTestWindow kit{{1280, 720}, ReduceMotion::on};
  std::unique_ptr<platform::ProviderContainer> container;
  SignInScreen* screen = nullptr;
};

TEST_F(SignInScreenTest, ShowsTheSectionsTheServiceOffers) {
  struct Case {
    bool discord, dev;
    bool toggle, devSection, discordButton, noWay;
    const char* snapshot;
  };
  for (const Case& c : {Case{true, true, true, false, true, false, "sign-in-both"},
                        Case{true, false, false, false, true, false, "sign-in-discord"},
                        Case{false, true, false, true, false, false, "sign-in-dev"},
                        Case{false, false, false, false, false, true, "sign-in-none"}}) {
    SCOPED_TRACE(c.snapshot);
    methods(c.discord, c.dev);
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shows("Developer sign-in"), c.toggle);
    EXPECT_EQ(screen->nameField()->isVisibleTo(screen), c.devSection);
    EXPECT_EQ(shows("Sign in with Discord"), c.discordButton);
    EXPECT_EQ(shows("This server offers no way to sign in."), c.noWay);
    if (c.noWay) {
      EXPECT_FALSE(shows("Sign in"));
      EXPECT_FALSE(shows("Reaching the server…"));
    }
    testing_support::saveSnapshot(kit.window(), c.snapshot);
    kit.stack().pop();
    kit.stack().removeRoute(*kit.stack().current());
  }
}

TEST_F(SignInScreenTest, TheInviteLineKeepsBothOfItsLinesInsideThePanel) {
  methods(true, false);
  open();
  ASSERT_TRUE(settled());
  QTest::qWait(30);
  QLabel* invite = nullptr;
  for (QLabel* label : screen->findChildren<QLabel*>()) {
    if (label->text().contains(QStringLiteral("Got an invite"))) invite = label;
  }
  ASSERT_TRUE(invite);
  EXPECT_GE(invite->height(), invite->heightForWidth(invite->width()));
  EXPECT_GE(invite->height(), 2 * invite->fontMetrics().lineSpacing());  // it wraps at 440
  const QRect inPanel(invite->mapTo(screen->panel(), QPoint(0, 0)), invite->size());
  EXPECT_TRUE(screen->panel()->rect().adjusted(36, 36, -36, -36).contains(inPanel));
  testing_support::saveSnapshot(kit.window(), "sign-in-invite");
  // The Discord button shows once the methods have loaded, after the page itself, and takes the focus then.
  EXPECT_TRUE(waitUntil([&] { return kit.window().focusWidget() == buttonLabelled(*screen, "Sign in with Discord"); }));
}

TEST_F(SignInScreenTest, TheToggleOpensTheDeveloperSection) {
  methods(true, true);
  open();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(screen->findChild<QLineEdit*>("dev-name")->isHidden() ||
              !screen->findChild<QLineEdit*>("dev-name")->isVisibleTo(screen));
  QTest::mouseClick(buttonLabelled(*screen, "Developer sign-in"), Qt::LeftButton);
  EXPECT_TRUE(screen->nameField()->isVisibleTo(screen));
  EXPECT_EQ(screen->nameField()->text(), "Game Master");
  testing_support::saveSnapshot(kit.window(), "sign-in-developer-open");
  QTest::mouseClick(buttonLabelled(*screen, "Developer sign-in"), Qt::LeftButton);
  EXPECT_FALSE(screen->nameField()->isVisibleTo(screen));
}

TEST_F(SignInScreenTest, SendsTheDeveloperNameAndKeyTrimmed) {
  methods(false, true);
  service.on("POST", "/api/auth/dev-login", Reply::json(signInSessionJson()));
  open();
  ASSERT_TRUE(settled());
  screen->nameField()->setText("  Ada  ");
  screen->userField()->setText("  Player  ");
  QTest::keyClick(screen->userField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return service.requests("POST", "/api/auth/dev-login").size() == 1; }));
  EXPECT_EQ(service.requests("POST", "/api/auth/dev-login")[0].json(),
            (base::Json{{"displayName", "Ada"}, {"user", "player"}}));

  ASSERT_TRUE(settled());
  screen->userField()->setText("   ");
  QTest::mouseClick(buttonLabelled(*screen, "Sign in"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return service.requests("POST", "/api/auth/dev-login").size() == 2; }));
  EXPECT_EQ(service.requests("POST", "/api/auth/dev-login")[1].json(), (base::Json{{"displayName", "Ada"}}));
}

TEST_F(SignInScreenTest, ADisplayNameLongerThan32CharactersIsRefusedWithTheReason) {
  methods(false, true);
  service.on("POST", "/api/auth/dev-login", Reply::json(signInSessionJson()));
  open();
  ASSERT_TRUE(settled());
  screen->nameField()->setText(QString(275, QLatin1Char('a')));
  QTest::keyClick(screen->nameField(), Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_TRUE(service.requests("POST", "/api/auth/dev-login").empty());
  auto* error = screen->findChild<QLabel*>(QStringLiteral("dev-name-error"));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisibleTo(screen));
  EXPECT_EQ(error->text(), "A display name is at most 32 characters.");

  // 32 characters, spaces round them trimmed, go through; typing clears the reason.
  QTest::keyClick(screen->nameField(), Qt::Key_Backspace);
  EXPECT_FALSE(error->isVisibleTo(screen));
  screen->nameField()->setText(QStringLiteral(" ") + QString(32, QLatin1Char('b')) + QStringLiteral(" "));
  QTest::keyClick(screen->nameField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return service.requests("POST", "/api/auth/dev-login").size() == 1; }));
  EXPECT_EQ(service.requests("POST", "/api/auth/dev-login")[0].json(),
            (base::Json{{"displayName", QString(32, QLatin1Char('b')).toStdString()}}));
}

TEST_F(SignInScreenTest, AFailedDeveloperSignInShowsItsProblemBelowTheSection) {
  methods(true, true);
  service.on("POST", "/api/auth/dev-login", Reply::problem(403, "FORBIDDEN", "Developer sign-in is off."));
  open();
  ASSERT_TRUE(settled());
  QTest::mouseClick(buttonLabelled(*screen, "Developer sign-in"), Qt::LeftButton);
  screen->startDevSignIn();
  ASSERT_TRUE(waitUntil([this] { return container->read(authProvider).hasError(); }));
  EXPECT_TRUE(shows("Developer sign-in is off."));
  EXPECT_TRUE(shows("Sign in with Discord"));  // the Discord section keeps its plain button
  testing_support::saveSnapshot(kit.window(), "sign-in-developer-failed");
}

TEST_F(SignInScreenTest, WaitsForTheBrowserAndCancelsWithoutAnError) {
  methods(true, false);
  open();
  ASSERT_TRUE(settled());
  QTest::mouseClick(buttonLabelled(*screen, "Sign in with Discord"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return !opened.empty(); }));
  EXPECT_TRUE(shows("Finish signing in with Discord in your browser."));
  EXPECT_FALSE(shows("Sign in with Discord"));
  testing_support::saveSnapshot(kit.window(), "sign-in-waiting");
  QTest::mouseClick(buttonLabelled(*screen, "Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return shows("Sign in with Discord"); }));
  EXPECT_FALSE(shows("Try again"));
  EXPECT_FALSE(shows("Finish signing in with Discord in your browser."));
}

TEST_F(SignInScreenTest, AnUnreachableServiceOffersTryAgain) {
  bool down = true;
  service.on("GET", "/api/auth/methods", [&down](const testing_support::RecordedRequest&) {
    return down ? Reply::drop() : Reply::json({{"discord", true}, {"dev", false}});
  });
  open();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(shows("Try again"));
  EXPECT_FALSE(shows("Sign in with Discord"));
  testing_support::saveSnapshot(kit.window(), "sign-in-unreachable");
  down = false;
  QTest::mouseClick(buttonLabelled(*screen, "Try again"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([this] { return shows("Sign in with Discord"); }));
  EXPECT_FALSE(shows("Try again"));
}

TEST_F(SignInScreenTest, AnOutdatedAppHidesTheSignInControls) {
  methods(true, true);
  open();
  ASSERT_TRUE(settled());
  testing_support::saveSnapshot(kit.window(), "sign-in-loaded");
  container->read(appOutdatedProvider.notifier())
      .report(ApiProblem(426, "UNSUPPORTED_VERSION", "Too old", QStringLiteral("server")));
  EXPECT_TRUE(shows("The Brindlemoor server is older than this app. Try again once it has been updated."));
  EXPECT_FALSE(shows("Sign in with Discord"));
  EXPECT_FALSE(shows("Developer sign-in"));
  EXPECT_FALSE(shows("Download update"));
  testing_support::saveSnapshot(kit.window(), "sign-in-server-older");

  container->read(appOutdatedProvider.notifier())
      .report(ApiProblem(426, "UNSUPPORTED_VERSION", "Too old", QStringLiteral("client")));
  EXPECT_TRUE(shows("Download update"));
  EXPECT_TRUE(shows("This version of Brindlemoor can't talk to the server. Install the latest, then sign in."));
  EXPECT_FALSE(shows("Sign in with Discord"));
  testing_support::saveSnapshot(kit.window(), "sign-in-client-older");
}

TEST(SignInErrorWording, UnexpectedErrorsGetTheFixedSentence) {
  QStringList lines;
  const QString text = SignInScreen::describeSignInError(std::make_exception_ptr(std::runtime_error("boom")),
                                                         [&](const QString& line) { lines << line; });
  EXPECT_EQ(text, "Something went wrong signing in. Try again.");
  EXPECT_EQ(lines, QStringList{"Sign-in failed: boom"});
  EXPECT_EQ(SignInScreen::describeSignInError(std::make_exception_ptr(ApiProblem(403, "FORBIDDEN", "No entry.")),
                                              [](const QString&) {}),
            "No entry.");
}

}  // namespace
}  // namespace app
