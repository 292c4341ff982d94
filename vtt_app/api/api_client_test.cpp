#include "vtt_app/api/api_client.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "base/errors.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;
using testing_support::TestService;

const QString logPrefix = "2024-05-01T12:30:00.000Z ";

// A token source that records what it was asked: "stale" until asked to renew, then "fresh".
struct Tokens {
  std::vector<bool> asked;
  std::optional<base::StateError> failure;
  std::optional<base::StateError> renewalFailure;

  AccessTokenSource source() {
    return [this](bool renew, QString) -> QCoro::Task<QString> {
      asked.push_back(renew);
      if (failure) throw *failure;
      if (renew && renewalFailure) throw *renewalFailure;
      co_return renew ? QStringLiteral("fresh") : QStringLiteral("stale");
    };
  }
};

class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.start()); }

  ApiClient client(AccessTokenSource accessToken = {}, std::optional<QUrl> address = std::nullopt) {
    return ApiClient(http, {.serviceAddress = address.value_or(service.url()),
                            .clientVersion = clientVersionFor(currentVersion()),
                            .accessToken = std::move(accessToken),
                            .onOutdated = [this](const ApiProblem& problem) { outdated = problem; },
                            .log = &log});
  }

  const RecordedRequest& onlyRequest() {
    EXPECT_EQ(service.requests().size(), 1u);
    return service.requests().back();
  }

  // First, so it outlives the calls that the HTTP client ends when it goes.
  AppLog log{[] { return base::Timestamp::fromMillis(1714566600000); }};
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  TestService service;
  std::optional<ApiProblem> outdated;
};

TEST_F(ApiClientTest, SendsTheProtocolAndClientHeadersAndDecodesTheAnswer) {
  service.on("GET", "/api/me", Reply::json({{"id", "u1"}, {"name", "Ada"}}));
  const base::Json me = await(client().get("api/me"));

  EXPECT_EQ(me, base::Json({{"id", "u1"}, {"name", "Ada"}}));
  const RecordedRequest& request = onlyRequest();
  EXPECT_EQ(request.header("X-VTT-Protocol"), "9");
  EXPECT_EQ(request.header("X-VTT-Client"), "0.18.0");
  EXPECT_EQ(request.header("Accept"), "application/json, application/problem+json");
  EXPECT_EQ(request.header("Authorization"), std::nullopt);
  EXPECT_EQ(request.header("Content-Type"), std::nullopt);
}

TEST_F(ApiClientTest, SendsEachMethodWithItsBody) {
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    service.on(method, "/api/things/t1", Reply::json({{"ok", true}}));
  }
  const ApiClient api = client();
  const base::Json body = {{"name", "Brindle"}, {"size", 2}};
  await(api.post("api/things/t1"));
  await(api.post("api/things/t1", body));
  await(api.put("api/things/t1", base::Json::array({1, 2})));
  await(api.patch("api/things/t1", body));
  await(api.remove("api/things/t1"));

  const std::vector<RecordedRequest>& requests = service.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_TRUE(requests[0].body.isEmpty());
  EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].json(), body);
  EXPECT_EQ(requests[2].method, "PUT");
  EXPECT_EQ(requests[2].json(), base::Json::array({1, 2}));
  EXPECT_EQ(requests[3].method, "PATCH");
  EXPECT_EQ(requests[3].json(), body);
  EXPECT_EQ(requests[4].method, "DELETE");
  EXPECT_TRUE(requests[4].body.isEmpty());
}

TEST_F(ApiClientTest, GivesNullForAnEmptyAnswer) {
  service.on("DELETE", "/api/a", Reply::empty(204));
  service.on("GET", "/api/b", Reply::text(200, "", "application/json"));
  EXPECT_EQ(await(client().remove("api/a")), base::Json());
  EXPECT_EQ(await(client().get("api/b")), base::Json());
}

TEST_F(ApiClientTest, GetsRawBytes) {
  const QByteArray png("\x89PNG\r\n\x1a\n\0\x01", 10);
  service.on("GET", "/api/me/avatar", Reply::text(200, png, "image/png"));
  EXPECT_EQ(await(client().getBytes("api/me/avatar")), png);
  EXPECT_EQ(onlyRequest().header("Accept"), "*/*");
}

TEST_F(ApiClientTest, FailsWithTheServicesProblemAndLogsOnlyTheTemplate) {
  service.on("GET", "/api/campaigns/3F2504E0-4F89-11D3-9A0C-0305E82C3301/scenes/12",
             Reply::problem(404, "NOT_FOUND", "No such scene"));
  service.on("GET", "/api/missing", Reply::text(404, "<html>Not here</html>"));
  const ApiClient api = client();

  try {
    await(api.get("api/campaigns/3F2504E0-4F89-11D3-9A0C-0305E82C3301/scenes/12?token=t1"));
    ADD_FAILURE() << "no problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem, ApiProblem(404, "NOT_FOUND", "No such scene"));
  }
  EXPECT_EQ(log.tail().back(), logPrefix + "WARN  api  GET /api/campaigns/{id}/scenes/{id} → 404 NOT_FOUND");

  try {
    await(api.getBytes("api/missing"));
    ADD_FAILURE() << "no problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem, ApiProblem(404, "ERROR", "HTTP 404"));
  }
  EXPECT_FALSE(outdated);
}

TEST_F(ApiClientTest, ReportsAnOutdatedProtocolAndStillFails) {
  service.on("GET", "/api/auth/methods",
             Reply::json({{"code", "UNSUPPORTED_VERSION"}, {"detail", "Update the app"}, {"update", "client"}}, 426));
  EXPECT_THROW(await(client().get("api/auth/methods")), ApiProblem);
  ASSERT_TRUE(outdated);
  EXPECT_TRUE(outdated->appMustUpdate());
  EXPECT_EQ(outdated->detail(), "Update the app");

  // A detail of another type does not hide the status or the outdated protocol.
  outdated.reset();
  service.on("GET", "/api/me",
             Reply::json({{"code", "UNSUPPORTED_VERSION"}, {"detail", 9}, {"update", "client"}}, 426));
  try {
    await(client().get("api/me"));
    ADD_FAILURE() << "no problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem, ApiProblem(426, "UNSUPPORTED_VERSION", "HTTP 426", QString("client")));
  }
  ASSERT_TRUE(outdated);
  EXPECT_TRUE(outdated->appMustUpdate());
}

TEST_F(ApiClientTest, RetriesA401OnceWithARenewedToken) {
  service.on("GET", "/api/me", {Reply::problem(401, "UNAUTHORIZED"), Reply::json({{"id", "u1"}})});
  Tokens tokens;
  EXPECT_EQ(await(client(tokens.source()).get("api/me")), base::Json({{"id", "u1"}}));

  EXPECT_EQ(tokens.asked, std::vector<bool>({false, true}));
  const auto requests = service.requests("GET", "/api/me");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer stale");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer fresh");
}

TEST_F(ApiClientTest, TakesTheRetrysAnswerAsFinal) {
  service.on("GET", "/api/me", Reply::problem(401, "UNAUTHORIZED"));
  Tokens tokens;
  try {
    await(client(tokens.source()).get("api/me"));
    ADD_FAILURE() << "no problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 401);
  }
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(log.tail().back(), logPrefix + "WARN  api  GET /api/me → 401 UNAUTHORIZED");
  for (const QString& line : log.tail()) {
    EXPECT_FALSE(line.contains("stale") || line.contains("fresh") || line.contains("Bearer")) << line.toStdString();
  }

  // Without a token source there is nothing to renew: one request.
  EXPECT_THROW(await(client().get("api/me")), ApiProblem);
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(ApiClientTest, PassesATokenSourceFailureOnAndSendsNothing) {
  Tokens tokens;
  tokens.failure = base::StateError("Not signed in");
  EXPECT_THROW(await(client(tokens.source()).get("api/me")), base::StateError);
  EXPECT_TRUE(service.requests().empty());

  // A renewal that fails after a 401 takes the answer's place: no second request.
  service.on("GET", "/api/me", Reply::problem(401, "UNAUTHORIZED"));
  Tokens refused;
  refused.renewalFailure = base::StateError("Signed out");
  EXPECT_THROW(await(client(refused.source()).get("api/me")), base::StateError);
  EXPECT_EQ(refused.asked, std::vector<bool>({false, true}));
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(ApiClientTest, FailsWithApiUnreachableWithoutAnAnswer) {
  TestService closed;
  ASSERT_TRUE(closed.start());
  const QUrl address = closed.url();
  closed.stop();
  try {
    await(client({}, address).get("api/me?code=secret"));
    ADD_FAILURE() << "no failure";
  } catch (const ApiUnreachable& unreachable) {
    EXPECT_EQ(unreachable.serviceAddress(), address);
    EXPECT_TRUE(QString(unreachable.what()).startsWith("Cannot reach the server at " + address.toString() + " ("))
        << unreachable.what();
    EXPECT_FALSE(QString(unreachable.what()).contains("secret"));
  }
  EXPECT_EQ(log.tail().back(), logPrefix + "WARN  api  GET /api/me → unreachable");

  // A broken exchange and a refused redirect are no answer either; their messages carry no query.
  Reply away = Reply::empty(302);
  away.headers = {{"Location", "http://elsewhere.invalid/api/me?ticket=tk-secret"}};
  service.on("GET", "/api/gone", Reply::drop());
  service.on("GET", "/api/away", away);
  for (const char* path : {"api/gone?ticket=tk-secret", "api/away?ticket=tk-secret"}) {
    try {
      await(client().get(path));
      ADD_FAILURE() << "no failure for " << path;
    } catch (const ApiUnreachable& unreachable) {
      EXPECT_FALSE(QString(unreachable.what()).contains("secret")) << unreachable.what();
    }
  }
  for (const QString& line : log.tail()) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
}

TEST_F(ApiClientTest, FailsWithAFormatErrorForAnAnswerThatIsNotJson) {
  service.on("GET", "/api/me", Reply::text(200, "{\"accessToken\":\"t0ps3cret\"", "application/json"));
  try {
    await(client().get("api/me"));
    ADD_FAILURE() << "no failure";
  } catch (const base::FormatError& error) {
    EXPECT_EQ(error.message(), "The answer to GET /api/me is not valid JSON");
  }
}

TEST_F(ApiClientTest, ResolvesBelowTheServicesOwnPath) {
  QUrl address = service.url();
  address.setPath("/vtt");
  service.on("GET", "/vtt/api/auth/methods", Reply::json(base::Json::array({"discord"})));
  const ApiClient api = client({}, address);

  EXPECT_EQ(api.serviceAddress().path(), "/vtt/");
  EXPECT_EQ(await(api.get("api/auth/methods")), base::Json::array({"discord"}));
  const QString id = "//evil.example/x?y#..";
  EXPECT_EQ(api.resolve("api/campaigns/" + pathSegment(id) + "/scenes").path(QUrl::FullyEncoded),
            "/vtt/api/campaigns/%2F%2Fevil.example%2Fx%3Fy%23../scenes");
}

TEST_F(ApiClientTest, NeverSendsARequestOrTokenOutsideTheService) {
  QUrl address = service.url();
  address.setPath("/vtt/");
  QUrl otherPort = service.url();
  otherPort.setPort(service.url().port() + 1);
  Tokens tokens;
  const ApiClient api = client(tokens.source(), address);
  for (const QString& path :
       {QString("//evil.example/api/me"), QString("https://evil.example/api/me"), otherPort.toString() + "vtt/api/me",
        QString("/api/me"), QString("../api/me"), QString("api/../../api/me"), QString("api/%2E%2E/%2E%2E/api/me")}) {
    EXPECT_THROW(api.resolve(path), base::ArgumentError) << path.toStdString();
    EXPECT_THROW(await(api.get(path)), base::ArgumentError) << path.toStdString();
  }
  EXPECT_TRUE(tokens.asked.empty());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ApiClientTest, FollowsRedirectsOnlyWithinTheService) {
  TestService elsewhere;
  ASSERT_TRUE(elsewhere.start());
  elsewhere.on("GET", "/api/me", Reply::json({{"stolen", true}}));
  Reply away = Reply::empty(302);
  away.headers = {{"Location", elsewhere.url().resolved(QUrl("api/me")).toEncoded()}};
  Reply moved = Reply::empty(307);
  moved.headers = {{"Location", service.url().resolved(QUrl("api/me2")).toEncoded()}};
  service.on("GET", "/api/me", away);
  service.on("GET", "/api/moved", moved);
  service.on("GET", "/api/me2", Reply::json({{"id", "u1"}}));
  Tokens tokens;
  const ApiClient api = client(tokens.source());

  EXPECT_THROW(await(api.get("api/me")), ApiUnreachable);
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(await(api.get("api/moved")), base::Json({{"id", "u1"}}));
}

TEST_F(ApiClientTest, FinishesACallAfterTheClientIsGone) {
  service.on("GET", "/api/slow", Reply::json({{"ok", true}}).after(50ms));
  auto api = std::make_unique<ApiClient>(client());
  QCoro::Task<base::Json> call = api->get("api/slow");
  api.reset();
  EXPECT_EQ(await(std::move(call)), base::Json({{"ok", true}}));
}

// Gives what the call ended with once it has: its error's text, or "done".
QCoro::Task<> outcomeOf(QCoro::Task<base::Json> call, std::shared_ptr<std::optional<std::string>> outcome) {
  try {
    co_await call;
    outcome->emplace("done");
  } catch (const std::exception& error) {
    outcome->emplace(error.what());
  }
}

TEST_F(ApiClientTest, ACallThatGetsNoAnswerEndsAfterTheTransferTimeout) {
  service.on("GET", "/api/mute", Reply::silent());
  auto clock = std::make_shared<platform::FakeClock>();
  const ApiClient api(http, {.serviceAddress = service.url(), .log = &log, .clock = clock, .deadline = 60s});
  auto outcome = std::make_shared<std::optional<std::string>>();
  outcomeOf(api.get("api/mute"), outcome);
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));

  clock->advance(ApiClient::transferTimeout - 1s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(*outcome);
  clock->advance(1s);
  ASSERT_TRUE(testing_support::waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(**outcome,
            "Cannot reach the server at " + service.url().toString().toStdString() + " (no answer for 30 s)");
  EXPECT_EQ(log.tail().back(), logPrefix + "WARN  api  GET /api/mute → unreachable");
}

// A JSON answer whose body comes a byte at a time: the transfer never goes quiet and never ends.
Reply drippingAnswer() {
  return Reply::trickle("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n",
                        "[" + QByteArray(3999, ' '), 2ms);
}

// Lets one more trickled byte reach the client, then moves its clock on by a second: a peer that sends a
// byte a second, as the client sees it.
void oneByteASecond(TestService& service, platform::FakeClock& clock) {
  const std::size_t written = service.trickled();
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.trickled() > written; }));
  QCoreApplication::processEvents();
  clock.advance(1s);
}

TEST_F(ApiClientTest, AJsonCallEndsAtItsDeadlineHoweverSlowlyItsAnswerComes) {
  // Once as the first answer, once as the retry's after a 401: the deadline counts from the call's start.
  service.on("GET", "/api/drip", drippingAnswer());
  service.on("GET", "/api/refused", {Reply::problem(401, "UNAUTHORIZED"), drippingAnswer()});
  auto clock = std::make_shared<platform::FakeClock>();
  Tokens tokens;
  const ApiClient api(
      http, {.serviceAddress = service.url(), .accessToken = tokens.source(), .log = &log, .clock = clock});
  for (const char* path : {"api/drip", "api/refused"}) {
    SCOPED_TRACE(path);
    auto outcome = std::make_shared<std::optional<std::string>>();
    outcomeOf(api.get(path), outcome);
    for (int second = 1; second < 30; ++second) oneByteASecond(service, *clock);
    EXPECT_FALSE(*outcome) << "ended before its deadline: " << outcome->value_or("");
    oneByteASecond(service, *clock);
    ASSERT_TRUE(testing_support::waitUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ(**outcome,
              "Cannot reach the server at " + service.url().toString().toStdString() + " (no whole answer within 30 s)");
    EXPECT_EQ(log.tail().back(), logPrefix + "WARN  api  GET /" + QString(path) + " → unreachable");
  }
  // Neither call was tried again once its deadline had passed.
  EXPECT_EQ(service.requests("GET", "/api/drip").size(), 1u);
  EXPECT_EQ(service.requests("GET", "/api/refused").size(), 2u);
  EXPECT_EQ(tokens.asked, std::vector<bool>({false, false, true}));
}

TEST_F(ApiClientTest, AFileTakesAsLongAsItKeepsMovingAndReportsItsProgress) {
  const QByteArray file(200, 'x');
  service.on("GET", "/api/file",
             Reply::trickle("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 200\r\n\r\n", file, 2ms));
  auto clock = std::make_shared<platform::FakeClock>();
  const ApiClient api(http, {.serviceAddress = service.url(), .log = &log, .clock = clock, .deadline = 5s});
  std::vector<std::pair<qint64, qint64>> progress;
  auto outcome = std::make_shared<std::optional<QByteArray>>();
  auto fetch = [](QCoro::Task<QByteArray> call, std::shared_ptr<std::optional<QByteArray>> into) -> QCoro::Task<> {
    try {
      into->emplace(co_await std::move(call));
    } catch (const std::exception& error) {
      into->emplace(QByteArray("failed: ") + error.what());
    }
  };
  fetch(api.getBytes("api/file", [&](qint64 received, qint64 total) { progress.emplace_back(received, total); }),
        outcome);
  int seconds = 0;
  for (; service.trickled() < static_cast<std::size_t>(file.size()) && !HasFatalFailure(); ++seconds) {
    oneByteASecond(service, *clock);
  }
  ASSERT_TRUE(testing_support::waitUntil([&] { return outcome->has_value(); }));
  EXPECT_EQ(**outcome, file);
  EXPECT_GT(seconds, 30) << "past the JSON deadline and the transfer time-out alike";
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>(200, 200)));
}

TEST_F(ApiClientTest, ACallWhoseHttpClientIsDestroyedFailsAtOnce) {
  service.on("GET", "/api/mute", Reply::silent());
  auto owned = std::make_unique<QNetworkAccessManager>();
  const ApiClient api(*owned, {.serviceAddress = service.url(), .log = &log});
  auto outcome = std::make_shared<std::optional<std::string>>();
  outcomeOf(api.get("api/mute"), outcome);
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));
  owned.reset();
  ASSERT_TRUE(testing_support::waitUntil([&] { return outcome->has_value(); }, 2s));
  EXPECT_TRUE(QString::fromStdString(**outcome).startsWith("Cannot reach the server at ")) << **outcome;
  // A call made afterwards fails before sending anything.
  EXPECT_THROW(await(api.get("api/mute")), ApiUnreachable);
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(ApiClientTest, RefusesAnAnswerLongerThanItsCapBeforeReadingItWhole) {
  const ApiClient api(http, {.serviceAddress = service.url(), .log = &log, .maxJsonBytes = 1000, .maxRawBytes = 2000});
  const QByteArray big = "[\"" + QByteArray(1500, 'x') + "\"]";
  // Stated too long and never sent: refused on the headers, without waiting for the body.
  service.on("GET", "/api/huge",
             Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Content-Length: 1000000000\r\n\r\n[",
                        false));
  // No length given: counted as it arrives.
  service.on("GET", "/api/stream",
             Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + big));
  for (const char* path : {"api/huge", "api/stream"}) {
    try {
      await(api.get(path));
      ADD_FAILURE() << "no failure for " << path;
    } catch (const base::FormatError& error) {
      EXPECT_TRUE(QString(error.what()).endsWith("is longer than 1000 bytes")) << error.what();
    }
  }
  // An error answer is still the service's problem, read without its body; raw bytes have their own cap.
  service.on("GET", "/api/failed", Reply::text(500, big, "application/json"));
  try {
    await(api.get("api/failed"));
    ADD_FAILURE() << "no failure";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 500);
    EXPECT_EQ(problem.code(), "ERROR");
  }
  service.on("GET", "/api/file", Reply::text(200, big, "image/png"));
  EXPECT_EQ(await(api.getBytes("api/file")), big);
}

TEST_F(ApiClientTest, RefusesAnswersNestedDeeperThanARealtimeFrame) {
  const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
  service.on("GET", "/api/deep", Reply::text(200, deep, "application/json"));
  service.on("GET", "/api/deep-problem", Reply::text(400, deep, "application/json"));
  try {
    await(client().get("api/deep"));
    ADD_FAILURE() << "no failure";
  } catch (const base::FormatError& error) {
    EXPECT_EQ(error.message(), "The answer to GET /api/deep is nested more than 128 levels deep");
  }
  try {
    await(client().get("api/deep-problem"));
    ADD_FAILURE() << "no failure";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.code(), "ERROR");
    EXPECT_EQ(problem.detail(), "HTTP 400");
  }
  const QByteArray fine = QByteArray(128, '[') + QByteArray(128, ']');
  service.on("GET", "/api/fine", Reply::text(200, fine, "application/json"));
  EXPECT_TRUE(await(client().get("api/fine")).is_array());
}

TEST(ApiClient, SendsAVersionOnlyWhenItParses) {
  EXPECT_EQ(clientVersionFor("0.18.0"), "0.18.0");
  EXPECT_EQ(clientVersionFor("0.18.0-test"), std::nullopt);
  QNetworkAccessManager http;
  for (const char* address : {"ftp://vtt.example/", "vtt.example", "https:///api"}) {
    EXPECT_THROW(ApiClient(http, {.serviceAddress = QUrl(address)}), base::ArgumentError) << address;
  }
}

}  // namespace
}  // namespace app
