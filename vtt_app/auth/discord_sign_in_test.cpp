#include "vtt_app/auth/discord_sign_in.h"

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "vtt_app/auth/pkce.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;

TEST(PkceTest, VerifiersAreRandomBase64UrlAndChallengesAreTheirDigest) {
  // A known pair from RFC 7636. It pins the digest and the encoding together: the expected text
  // holds a "-" and ends without "=", so the ordinary base64 alphabet or padding would fail here.
  EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const QString verifier = newCodeVerifier();
  EXPECT_EQ(verifier.size(), 43);
  for (QChar c : verifier) {
    // isLetterOrNumber() also accepts letters outside ASCII, hence the bound of 128.
    EXPECT_TRUE((c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_') << verifier.toStdString();
  }
  EXPECT_NE(verifier, newCodeVerifier());
}

// What the test browser saw of one page.
struct Page {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
};

// Plays the system browser: remembers what it was asked to open and visits the loopback server.
class Browser {
 public:
  // The answer the opener gives; false plays a browser that cannot be started.
  bool opens = true;
  std::vector<QUrl> opened;

  // The returned function captures this object, so the Browser must outlive the attempts that hold
  // it. The address is recorded before the answer, so a refused opening shows in `opened` too.
  BrowserOpener opener() {
    return [this](QUrl address) -> QCoro::Task<bool> {
      opened.push_back(address);
      co_return opens;
    };
  }

  // Takes the latest address, so in a loop of attempts a visit reaches the newest one. At least
  // one address must have been opened, as back() on an empty vector is undefined.
  quint16 port() const { return QUrlQuery(opened.back()).queryItemValue("redirect_port").toUShort(); }

  QCoro::Task<Page> visit(QString pathAndQuery) {
    // The path goes in last: a later arg() would read an escape inside it, such as the "%2" of
    // "%2B", as a place marker.
    std::unique_ptr<QNetworkReply> reply(
        _http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery)))));
    co_await reply.get();
    co_return Page{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                   reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
  }

 private:
  QNetworkAccessManager _http;
};

class DiscordSignInTest : public ::testing::Test {
 protected:
  std::shared_ptr<DiscordSignIn> attempt() {
    return std::make_shared<DiscordSignIn>(browser.opener(), QUrl("http://vtt.example/base"), clock);
  }
  // Starts the attempt, visits one address as the browser, then waits for the attempt's end.
  QCoro::Task<std::pair<QString, Page>> signInVisiting(std::shared_ptr<DiscordSignIn> signIn, QString visit) {
    // The task starts running at the call, and visit() reads the port at once, so run() must have
    // opened its address by the time it first suspends.
    auto code = signIn->run();
    Page page = co_await browser.visit(visit);
    co_return std::pair{co_await std::move(code), page};
  }
  // Turns the outcome into text that can be compared. "no failure" makes a missing exception show
  // up as a plain mismatch, and exceptions of other types pass through to the test framework.
  static QString failureOf(auto&& run) {
    try {
      run();
    } catch (const DiscordSignInFailed& failure) {
      return failure.message();
    }
    return "no failure";
  }

  Browser browser;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
};

TEST_F(DiscordSignInTest, OpensTheStartAddressAndGivesTheCodeOfTheCallback) {
  auto signIn = attempt();
  // "%2B" is an escaped plus sign, so "abc+1" shows that the code is percent-decoded once and the
  // plus is not turned into a space.
  auto [code, page] = await(signInVisiting(signIn, "/callback?code=abc%2B1"));
  EXPECT_EQ(code, "abc+1");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(page.body, DiscordSignIn::callbackPage(true));
  EXPECT_TRUE(page.body.contains("<h2>You're signed in.</h2>"));

  ASSERT_EQ(browser.opened.size(), 1u);
  const QUrl start = browser.opened[0];
  EXPECT_EQ(start.toString(QUrl::RemoveQuery), "http://vtt.example/base/api/auth/discord/start");
  const auto items = QUrlQuery(start).queryItems();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].first, "redirect_port");
  EXPECT_EQ(items[1], std::pair(QString("code_challenge"), signIn->challenge()));
  EXPECT_EQ(items[2], std::pair(QString("code_challenge_method"), QString("S256")));
  // The challenge that was sent must belong to the verifier the attempt still holds, or the code
  // could not be exchanged later.
  EXPECT_EQ(signIn->challenge(), codeChallenge(signIn->codeVerifier()));

  // The server is gone: the port no longer accepts connections.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, browser.port());
  EXPECT_FALSE(socket.waitForConnected(1000));
}

TEST_F(DiscordSignInTest, ACallbackWithAnErrorFailsWithItsMessageAndAPageThatDoesNotRepeatIt) {
  // The third case shows that the error is decoded for the message, the fourth that an error wins
  // over a code in the same query, and the fifth that a callback with neither one is a failure.
  const std::vector<std::pair<QString, QString>> cases = {
      {"/callback?error=access_denied", "Sign-in was declined on Discord."},
      {"/callback?error=discord_failed", "Discord sign-in failed. Try again."},
      {"/callback?error=%3Cscript%3Ex", "Sign-in failed (<script>x)."},
      {"/callback?code=abc&error=access_denied", "Sign-in was declined on Discord."},
      {"/callback", "Sign-in failed. Try again."},
  };
  for (const auto& [visit, message] : cases) {
    auto signIn = attempt();
    auto code = signIn->run();
    Page page = await(browser.visit(visit));
    EXPECT_EQ(page.status, 200) << visit.toStdString();
    // callbackPage() is given nothing but the flag, so equality proves that no text from the query
    // reached the page.
    EXPECT_EQ(page.body, DiscordSignIn::callbackPage(false));
    EXPECT_EQ(failureOf([&] { await(std::move(code)); }), message) << visit.toStdString();
  }
}

TEST_F(DiscordSignInTest, OtherPathsAndLaterVisitsGet404AndSettleNothing) {
  auto signIn = attempt();
  auto code = signIn->run();
  Page icon = await(browser.visit("/favicon.ico"));
  EXPECT_EQ(icon.status, 404);
  EXPECT_TRUE(icon.body.isEmpty());
  // The path must match exactly; a trailing slash already makes it another path, even with a code
  // in the query.
  EXPECT_EQ(await(browser.visit("/callback/?code=x")).status, 404);
  EXPECT_TRUE(await(signIn->reopen()));  // still waiting
  EXPECT_EQ(await(browser.visit("/callback?code=right")).status, 200);
  EXPECT_EQ(await(std::move(code)), "right");
  EXPECT_FALSE(await(signIn->reopen()));
}

// Sends `request` as it stands and gives the status of the answer (0 for none). The server runs on this
// thread, so the event loop turns while waiting.
int rawStatus(quint16 port, const QByteArray& request) {
  // A bare socket is used because QNetworkAccessManager would write a proper Host header of its
  // own.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) return 0;
  socket.write(request);
  QByteArray answer;
  // The answer may arrive in pieces, so they are gathered until the first line is complete.
  if (!testing_support::waitUntil([&] {
        answer += socket.readAll();
        return answer.contains("\r\n");
      })) {
    return 0;
  }
  // "HTTP/1.1 404 Not Found" splits at the spaces, which puts the status at index 1.
  const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
  return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

TEST_F(DiscordSignInTest, AnswersOnlyGetRequestsAddressedToItsOwnHostAndPort) {
  auto signIn = attempt();
  auto code = signIn->run();
  const QByteArray port = QByteArray::number(browser.port());
  // One reason to refuse per request: a foreign host name, "localhost" in place of the address, a
  // missing port, a second Host header, no Host header, and a method other than GET.
  const QByteArray requests[] = {
      "GET /callback?code=evil HTTP/1.1\r\nHost: rebound.example:" + port + "\r\n\r\n",
      "GET /callback?code=evil HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
      "GET /callback?code=evil HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET /callback?code=evil HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n\r\n",
      "GET /callback?code=evil HTTP/1.0\r\n\r\n",
      "POST /callback?code=evil HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nContent-Length: 0\r\n\r\n",
  };
  for (const QByteArray& request : requests) {
    EXPECT_EQ(rawStatus(browser.port(), request), 404) << request.toStdString();
  }
  EXPECT_TRUE(await(signIn->reopen()));  // still waiting
  EXPECT_EQ(rawStatus(browser.port(), "GET /callback?code=right HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n"),
            200);
  EXPECT_EQ(await(std::move(code)), "right");
}

TEST_F(DiscordSignInTest, CancellingEndsTheWaitAndStopsTheServer) {
  auto signIn = attempt();
  EXPECT_FALSE(await(signIn->reopen()));  // no start address yet
  auto code = signIn->run();
  // Cancelled before anything awaits the task, so the failure has to be kept until the await
  // below.
  signIn->cancel();
  try {
    await(std::move(code));
    ADD_FAILURE() << "no failure";
  } catch (const DiscordSignInFailed& failure) {
    EXPECT_TRUE(failure.isCancellation());
    EXPECT_EQ(failure.message(), "Sign-in cancelled.");
  }
  EXPECT_FALSE(await(signIn->reopen()));
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, browser.port());
  EXPECT_FALSE(socket.waitForConnected(1000));
}

TEST_F(DiscordSignInTest, TheWaitEndsAfter300Seconds) {
  auto signIn = attempt();
  auto code = signIn->run();
  // 299 s leaves the server answering, and one more second reaches the limit of 300 s.
  clock->advance(299s);
  EXPECT_EQ(await(browser.visit("/favicon.ico")).status, 404);
  clock->advance(1s);
  EXPECT_EQ(failureOf([&] { await(std::move(code)); }), "Sign-in timed out. Try again.");
  // A timer left behind would show that the attempt did not clean up after its end.
  EXPECT_EQ(clock->activeTimers(), 0u);
}

TEST_F(DiscordSignInTest, ABrowserThatCannotOpenFailsAtOnce) {
  browser.opens = false;
  auto signIn = attempt();
  EXPECT_EQ(failureOf([&] { await(signIn->run()); }), "Could not open the browser.");
  EXPECT_EQ(clock->activeTimers(), 0u);
}

}  // namespace
}  // namespace app
