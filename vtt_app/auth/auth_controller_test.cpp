#include "vtt_app/auth/auth_controller.h"

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <set>

#include "base/errors.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_providers.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using testing_support::TestService;

// FakeClock starts at 2024-01-01T00:00:00Z.
base::Json sessionJson(const std::string& access, const std::string& refresh,
                       const std::string& expiresAt = "2024-01-01T01:00:00Z") {
  return {{"accessToken", access},
          {"expiresAt", expiresAt},
          {"refreshToken", refresh},
          {"user", {{"id", "u1"}, {"displayName", "Ada"}}}};
}

class AuthControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.start()); }

  platform::ProviderContainer& container() {
    if (!_container) {
      _container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
          platform::override(serverUrlProvider, service.url()),
          platform::override(platform::clockProvider, std::shared_ptr<platform::Clock>(clock)),
          platform::override(refreshTokenStoreProvider, std::shared_ptr<RefreshTokenStore>(store)),
          platform::override(openBrowserProvider, BrowserOpener([this](QUrl address) -> QCoro::Task<bool> {
                               opened.push_back(address);
                               co_return true;
                             }))});
    }
    return *_container;
  }
  AuthController& auth() { return container().read(authProvider.notifier()); }
  platform::AsyncValue<std::optional<AuthSession>> state() { return container().read(authProvider); }
  std::optional<AuthSession> settled() { return await(container().read(authProvider.future())); }
  bool signedOut() {
    auto current = state();
    return !current.isLoading() && !current.hasError() && current.hasValue() && !*current.value();
  }
  std::optional<QString> stored() { return await(store->read()); }
  std::size_t refreshes() const { return service.requests("POST", "/api/auth/refresh").size(); }

  // Signs in through the developer sign-in with a session from `json`.
  void signInWith(const base::Json& json) {
    service.on("POST", "/api/auth/dev-login", Reply::json(json));
    settled();
    await(auth().signInDev("Ada"));
    ASSERT_TRUE(state().hasValue() && *state().value());
  }

  TestService service;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<MemoryRefreshTokenStore> store = std::make_shared<MemoryRefreshTokenStore>();
  std::vector<QUrl> opened;

 private:
  std::unique_ptr<platform::ProviderContainer> _container;
};

TEST_F(AuthControllerTest, StartsSignedOutWithoutAStoredToken) {
  EXPECT_EQ(settled(), std::nullopt);
  EXPECT_EQ(refreshes(), 0u);
}

TEST_F(AuthControllerTest, RestoresAStoredSignInAndWritesItsNewToken) {
  await(store->write("r0"));
  service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a1", "r1")));
  auto session = settled();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->accessToken(), "a1");
  EXPECT_EQ(session->user(), UserProfile("u1", "Ada"));
  EXPECT_EQ(stored(), "r1");
  const auto request = service.requests("POST", "/api/auth/refresh").at(0);
  EXPECT_EQ(request.json(), (base::Json{{"refreshToken", "r0"}}));
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST_F(AuthControllerTest, ARefusedStoredTokenSignsOutQuietlyAndOfflineIsAnError) {
  await(store->write("r0"));
  service.on("POST", "/api/auth/refresh", Reply::problem(401, "UNAUTHORIZED"));
  EXPECT_EQ(settled(), std::nullopt);
  EXPECT_FALSE(state().hasError());
  EXPECT_EQ(stored(), "r0");

  service.stop();
  container().invalidate(authProvider);
  EXPECT_THROW(settled(), ApiUnreachable);
  EXPECT_TRUE(state().hasError());
}

TEST_F(AuthControllerTest, ASlowRestoreSignsOutAfter10SecondsAndItsLateTokenIsStillKept) {
  await(store->write("r0"));
  service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a1", "r1")).after(300ms));
  auto session = container().read(authProvider.future());
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == 1; }, 5000));
  clock->advance(10s);
  EXPECT_EQ(await(std::move(session)), std::nullopt);
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == "r1"; }, 5000));
  EXPECT_TRUE(signedOut());
}

TEST_F(AuthControllerTest, ALateRestoreNeverUndoesASignOutOrANewSignIn) {
  for (bool signInAnew : {false, true}) {
    SCOPED_TRACE(signInAnew ? "signed in anew" : "signed out");
    await(store->write("r0"));
    service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a1", "late")).after(300ms));
    service.on("POST", "/api/auth/dev-login", Reply::json(sessionJson("a2", "mine")));
    container().invalidate(authProvider);
    auto session = container().read(authProvider.future());
    const std::size_t before = refreshes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == before + 1; }, 5000));
    clock->advance(10s);
    EXPECT_EQ(await(std::move(session)), std::nullopt);
    if (signInAnew) {
      await(auth().signInDev("Ada"));
    } else {
      await(auth().signOut());
    }
    QTest::qWait(600);
    EXPECT_EQ(stored(), signInAnew ? std::optional<QString>("mine") : std::nullopt);
    EXPECT_EQ(state().value()->has_value(), signInAnew);
  }
}

// Starts a GET of every path before waiting for any of them.
QCoro::Task<> getTogether(std::shared_ptr<ApiClient> client, std::vector<QString> paths) {
  std::vector<QCoro::Task<base::Json>> calls;
  for (const QString& path : paths) calls.push_back(client->get(path));
  for (auto& call : calls) co_await std::move(call);
}

TEST_F(AuthControllerTest, ConcurrentCallsShareOneRenewal) {
  signInWith(sessionJson("a1", "r1", "2024-01-01T00:00:20Z"));  // expires within the 30 s margin
  service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a2", "r2")).after(50ms));
  service.on("GET", "/api/me", Reply::json({{"ok", true}}));
  await(getTogether(container().read(apiClientProvider), {"api/me", "api/me", "api/me"}));
  EXPECT_EQ(refreshes(), 1u);
  for (const auto& request : service.requests("GET", "/api/me")) {
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer a2"));
  }
  EXPECT_EQ(stored(), "r2");
  EXPECT_EQ(state().value()->value().accessToken(), "a2");

  // A fresh token is handed out without a renewal; asking to renew joins the one in flight.
  auto joined = [](AuthController& auth) -> QCoro::Task<std::pair<QString, QString>> {
    auto first = auth.accessToken(true);
    auto second = auth.accessToken(true);
    co_return std::pair{co_await std::move(first), co_await std::move(second)};
  };
  service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a3", "r3")).after(50ms));
  EXPECT_EQ(await(auth().accessToken(false)), "a2");
  EXPECT_EQ(await(joined(auth())), std::pair(QString("a3"), QString("a3")));
  EXPECT_EQ(refreshes(), 2u);
}

TEST_F(AuthControllerTest, ARefusedRenewalSignsOutAndFailsTheCall) {
  signInWith(sessionJson("a1", "r1"));
  service.on("GET", "/api/me", Reply::problem(401, "UNAUTHORIZED"));
  service.on("POST", "/api/auth/refresh", Reply::problem(401, "UNAUTHORIZED"));
  auto api = container().read(apiClientProvider);
  try {
    await(api->get("api/me"));
    ADD_FAILURE() << "no failure";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 401);
  }
  EXPECT_EQ(service.requests("GET", "/api/me").size(), 1u);
  EXPECT_TRUE(signedOut());
  EXPECT_EQ(stored(), std::nullopt);
  try {
    await(api->get("api/me"));
    ADD_FAILURE() << "no failure";
  } catch (const base::StateError& error) {
    EXPECT_STREQ(error.what(), "Not signed in");
  }
  EXPECT_EQ(service.requests("GET", "/api/me").size(), 1u);
}

TEST_F(AuthControllerTest, AnUnreachableRenewalKeepsTheSession) {
  signInWith(sessionJson("a1", "r1", "2024-01-01T00:00:10Z"));
  service.on("POST", "/api/auth/refresh", Reply::drop());
  EXPECT_THROW(await(auth().accessToken(false)), ApiUnreachable);
  EXPECT_EQ(state().value()->value().accessToken(), "a1");
  EXPECT_EQ(stored(), "r1");
}

// Refreshes as a service that rotates refresh tokens does: "r1" once gives a2/r2, after `delay`; a refresh
// token used before is refused.
void rotateRefreshTokens(TestService& service, std::chrono::milliseconds delay) {
  auto used = std::make_shared<std::set<std::string>>();
  service.on("POST", "/api/auth/refresh", [used, delay](const testing_support::RecordedRequest& request) {
    const std::string token = request.json().value("refreshToken", "");
    if (!used->insert(token).second || token != "r1") return Reply::problem(401, "UNAUTHORIZED");
    return Reply::json(sessionJson("a2", "r2")).after(delay);
  });
}

// Gives the token, or "failed: " and the type of what it failed with.
QCoro::Task<QString> tokenOrFailure(QCoro::Task<QString> asked) {
  try {
    co_return co_await std::move(asked);
  } catch (const ApiUnreachable&) {
    co_return QStringLiteral("failed: ApiUnreachable");
  } catch (const std::exception&) {
    co_return QStringLiteral("failed: other");
  }
}

TEST_F(AuthControllerTest, ASlowRenewalFailsItsCallersInTimeButStaysTheOneInFlight) {
  signInWith(sessionJson("a1", "r1", "2024-01-01T00:00:10Z"));
  rotateRefreshTokens(service, 300ms);
  auto first = tokenOrFailure(auth().accessToken(false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == 1; }, 5000));
  clock->advance(AuthController::renewalTimeout);
  EXPECT_EQ(await(std::move(first)), "failed: ApiUnreachable");

  // Still out: a caller that needs a fresh token now waits for it instead of refreshing with "r1" again,
  // which the service would refuse and sign the user out.
  EXPECT_EQ(await(auth().accessToken(true)), "a2");
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(state().value()->value().accessToken(), "a2");
  EXPECT_EQ(stored(), "r2");
}

TEST_F(AuthControllerTest, ASilentRenewalEndsAtTheRestDeadlineAndTheNextCallRenewsAnew) {
  signInWith(sessionJson("a1", "r1", "2024-01-01T00:00:10Z"));
  service.on("POST", "/api/auth/refresh", Reply::silent());
  auto first = tokenOrFailure(auth().accessToken(false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == 1; }, 5000));
  clock->advance(20s);
  EXPECT_EQ(await(std::move(first)), "failed: ApiUnreachable");
  auto joined = tokenOrFailure(auth().accessToken(true));
  clock->advance(10s);  // the refresh call's own deadline
  EXPECT_EQ(await(std::move(joined)), "failed: ApiUnreachable");
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(state().value()->value().accessToken(), "a1");

  service.on("POST", "/api/auth/refresh", Reply::json(sessionJson("a2", "r2")));
  EXPECT_EQ(await(auth().accessToken(false)), "a2");
  EXPECT_EQ(refreshes(), 2u);
}

TEST_F(AuthControllerTest, TwoCallsRefusedTogetherShareOneRenewal) {
  signInWith(sessionJson("a1", "r1"));
  rotateRefreshTokens(service, 0ms);
  // a1 is refused everywhere; the second path's refusal comes only after the renewal has ended.
  const auto refusingA1 = [](std::chrono::milliseconds delay) {
    return [delay](const testing_support::RecordedRequest& request) {
      if (request.header("Authorization") == QByteArray("Bearer a1"))
        return Reply::problem(401, "UNAUTHORIZED").after(delay);
      return Reply::json({{"ok", true}});
    };
  };
  service.on("GET", "/api/me", refusingA1(0ms));
  service.on("GET", "/api/slow", refusingA1(300ms));
  service.on("GET", "/api/now", refusingA1(0ms));
  await(getTogether(container().read(apiClientProvider), {"api/me", "api/now", "api/slow"}));
  EXPECT_EQ(refreshes(), 1u);
  for (const char* path : {"/api/me", "/api/now", "/api/slow"}) {
    const auto requests = service.requests("GET", path);
    ASSERT_EQ(requests.size(), 2u) << path;
    EXPECT_EQ(requests[1].header("Authorization"), QByteArray("Bearer a2")) << path;
  }
  EXPECT_FALSE(signedOut());
  EXPECT_EQ(stored(), "r2");
}

TEST_F(AuthControllerTest, SigningOutOfflineSignsOutHere) {
  signInWith(sessionJson("a1", "r1"));
  service.stop();
  await(auth().signOut());
  EXPECT_TRUE(signedOut());
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthControllerTest, SigningOutTellsTheService) {
  signInWith(sessionJson("a1", "r1"));
  service.on("POST", "/api/auth/logout", Reply::empty());
  await(auth().signOut());
  ASSERT_EQ(service.requests("POST", "/api/auth/logout").size(), 1u);
  EXPECT_EQ(service.requests("POST", "/api/auth/logout")[0].json(), (base::Json{{"refreshToken", "r1"}}));
}

TEST_F(AuthControllerTest, TheDeveloperSignInSendsTheUserKeyOnlyWhenGiven) {
  service.on("POST", "/api/auth/dev-login", Reply::json(sessionJson("a1", "r1")));
  settled();
  await(auth().signInDev("Ada"));
  await(auth().signInDev("Bob", "local-2"));
  const auto requests = service.requests("POST", "/api/auth/dev-login");
  EXPECT_EQ(requests.at(0).json(), (base::Json{{"displayName", "Ada"}}));
  EXPECT_EQ(requests.at(1).json(), (base::Json{{"displayName", "Bob"}, {"user", "local-2"}}));
  EXPECT_EQ(stored(), "r1");
}

TEST_F(AuthControllerTest, AMalformedSessionAnswerFailsTheSignIn) {
  service.on("POST", "/api/auth/dev-login",
             Reply::json({{"accessToken", "a1"},
                          {"expiresAt", "soon"},
                          {"refreshToken", "r1"},
                          {"user", {{"id", "u1"}, {"displayName", "Ada"}}}}));
  settled();
  await(auth().signInDev("Ada"));
  ASSERT_TRUE(state().hasError());
  EXPECT_THROW(std::rethrow_exception(state().exception()), base::FormatError);
  EXPECT_EQ(stored(), std::nullopt);
}

// The test plays the browser: it visits the loopback callback the start address names.
QCoro::Task<int> visitCallback(QUrl start, QString query) {
  QNetworkAccessManager http;
  const QString port = QUrlQuery(start).queryItemValue("redirect_port");
  std::unique_ptr<QNetworkReply> reply(
      http.get(QNetworkRequest(QUrl("http://127.0.0.1:" + port + "/callback?" + query))));
  co_await reply.get();
  co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TEST_F(AuthControllerTest, ABrowserSignInExchangesTheCodeWithTheVerifier) {
  service.on("POST", "/api/auth/token", Reply::json(sessionJson("a1", "r1")));
  settled();
  auto signIn = auth().signInDiscord();
  EXPECT_TRUE(state().isLoading());
  ASSERT_EQ(opened.size(), 1u);
  const QString verifier = auth().currentSignIn()->codeVerifier();
  EXPECT_EQ(await(visitCallback(opened[0], "code=the-code")), 200);
  await(std::move(signIn));
  EXPECT_EQ(state().value()->value().accessToken(), "a1");
  EXPECT_EQ(auth().currentSignIn(), nullptr);
  const auto exchange = service.requests("POST", "/api/auth/token").at(0);
  EXPECT_EQ(exchange.json(), (base::Json{{"code", "the-code"}, {"codeVerifier", verifier.toStdString()}}));
  EXPECT_EQ(exchange.header("Authorization"), std::nullopt);
  EXPECT_EQ(stored(), "r1");
}

TEST_F(AuthControllerTest, ANewBrowserSignInCancelsTheRunningOneAndCancellingShowsAsCancelled) {
  settled();
  auto first = auth().signInDiscord();
  auto second = auth().signInDiscord();
  await(std::move(first));
  EXPECT_TRUE(state().isLoading());  // the cancelled first attempt does not touch the state
  EXPECT_TRUE(await(auth().reopenSignIn()));
  EXPECT_EQ(opened.size(), 3u);
  auth().cancelSignIn();
  await(std::move(second));
  ASSERT_TRUE(state().hasError());
  try {
    std::rethrow_exception(state().exception());
  } catch (const DiscordSignInFailed& failure) {
    EXPECT_TRUE(failure.isCancellation());
  }
  EXPECT_FALSE(await(auth().reopenSignIn()));
}

TEST_F(AuthControllerTest, SignInMethodsCountOnlyTrueValues) {
  service.on("GET", "/api/auth/methods", Reply::json({{"discord", "true"}, {"dev", true}}));
  EXPECT_EQ(await(container().read(signInMethodsProvider.future())), (AuthMethods{.dev = true, .discord = false}));
  service.on("GET", "/api/auth/methods", Reply::json(base::Json::array()));
  container().invalidate(signInMethodsProvider);
  EXPECT_THROW(await(container().read(signInMethodsProvider.future())), base::TypeError);
}

}  // namespace
}  // namespace app
