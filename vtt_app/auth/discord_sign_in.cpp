#include "vtt_app/auth/discord_sign_in.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrlQuery>
#include <stdexcept>

#include "base/errors.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/pkce.h"

namespace app {

const platform::Provider<BrowserOpener> openBrowserProvider{[](platform::Ref&) -> BrowserOpener {
  return [](QUrl address) -> QCoro::Task<bool> { co_return QDesktopServices::openUrl(address); };
}};

DiscordSignInFailed::DiscordSignInFailed(QString message, bool cancellation)
    : _message(std::move(message)), _cancellation(cancellation), _text(_message.toStdString()) {}

const DiscordSignInFailed& DiscordSignInFailed::cancelled() {
  static const DiscordSignInFailed failure(QStringLiteral("Sign-in cancelled."), true);
  return failure;
}

DiscordSignInFailed DiscordSignInFailed::browserNotOpened() {
  return DiscordSignInFailed(QStringLiteral("Could not open the browser."));
}

DiscordSignInFailed DiscordSignInFailed::timedOut() {
  return DiscordSignInFailed(QStringLiteral("Sign-in timed out. Try again."));
}

DiscordSignInFailed DiscordSignInFailed::fromCallbackError(const std::optional<QString>& error) {
  if (!error) return DiscordSignInFailed(QStringLiteral("Sign-in failed. Try again."));
  if (*error == QLatin1String("access_denied")) {
    return DiscordSignInFailed(QStringLiteral("Sign-in was declined on Discord."));
  }
  if (*error == QLatin1String("discord_failed")) {
    return DiscordSignInFailed(QStringLiteral("Discord sign-in failed. Try again."));
  }
  return DiscordSignInFailed(QStringLiteral("Sign-in failed (%1).").arg(*error));
}

DiscordSignIn::DiscordSignIn(BrowserOpener openBrowser, QUrl serviceAddress, std::shared_ptr<platform::Clock> clock)
    : _openBrowser(std::move(openBrowser)),
      _serviceAddress(withTrailingSlash(serviceAddress)),
      _clock(std::move(clock)),
      _codeVerifier(newCodeVerifier()) {}

DiscordSignIn::~DiscordSignIn() = default;

QString DiscordSignIn::challenge() const { return codeChallenge(_codeVerifier); }

QByteArray DiscordSignIn::callbackPage(bool signedIn) {
  const QByteArray heading = signedIn ? "You're signed in." : "Sign-in didn't work.";
  return "<!doctype html><meta charset=\"utf-8\"><title>Brindlemoor</title>\n"
         "<body style=\"font-family: system-ui; text-align: center; margin-top: 20vh\">\n"
         "<h2>" +
         heading +
         "</h2><p>You can close this tab and go back to the app.</p>\n"
         "</body>";
}

QCoro::Task<QString> DiscordSignIn::run() {
  if (_server || _outcome->isSettled()) throw base::StateError("A sign-in attempt runs only once");
  _server = std::make_unique<QHttpServer>();
  _server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    handle(request, std::move(responder));
  });
  const quint16 port = _server->listen(QHostAddress::LocalHost, 0);
  if (port == 0) {
    _server.reset();
    throw std::runtime_error("Could not start the sign-in callback server on 127.0.0.1");
  }
  _host = "127.0.0.1:" + QByteArray::number(port);

  QUrl start = _serviceAddress.resolved(QUrl(QStringLiteral("api/auth/discord/start")));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("redirect_port"), QString::number(port));
  query.addQueryItem(QStringLiteral("code_challenge"), challenge());
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  start.setQuery(query);
  _startAddress = start;

  std::weak_ptr<platform::Completion<QString>> outcome = _outcome;
  platform::Timer limit = _clock->singleShot(timeLimit, [outcome] {
    if (auto settling = outcome.lock()) settling->fail(std::make_exception_ptr(DiscordSignInFailed::timedOut()));
  });

  std::exception_ptr failure;
  std::optional<QString> code;
  try {
    if (!co_await _openBrowser(start)) {
      _outcome->fail(std::make_exception_ptr(DiscordSignInFailed::browserNotOpened()));
    }
    code = co_await _outcome->wait();
  } catch (...) {
    failure = std::current_exception();
    _outcome->fail(failure);  // an opener that threw ends the attempt too
  }
  limit.cancel();
  _server.reset();  // closes the port and every open connection
  if (failure) std::rethrow_exception(failure);
  co_return *code;
}

void DiscordSignIn::cancel() { _outcome->fail(std::make_exception_ptr(DiscordSignInFailed::cancelled())); }

QCoro::Task<bool> DiscordSignIn::reopen() {
  if (!_startAddress || _outcome->isSettled()) co_return false;
  co_return co_await _openBrowser(*_startAddress);
}

namespace {

// True when the request names exactly `host` in its one Host header.
bool isAddressedTo(const QHttpServerRequest& request, const QByteArray& host) {
  int found = 0;
  bool matches = false;
  for (const auto& [name, value] : request.headers()) {
    if (name.compare("host", Qt::CaseInsensitive) != 0) continue;
    ++found;
    matches = value.trimmed() == host;
  }
  return found == 1 && matches;
}

}  // namespace

void DiscordSignIn::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  if (request.method() != QHttpServerRequest::Method::Get || !isAddressedTo(request, _host) ||
      request.url().path() != QLatin1String("/callback") || _outcome->isSettled()) {
    responder.write(QHttpServerResponder::StatusCode::NotFound);
    return;
  }
  const QUrlQuery query(request.url());
  auto item = [&](const QString& key) -> std::optional<QString> {
    if (!query.hasQueryItem(key)) return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
  };
  const std::optional<QString> code = item(QStringLiteral("code"));
  const std::optional<QString> error = item(QStringLiteral("error"));
  const bool signedIn = code && !code->isEmpty() && !error;
  responder.write(callbackPage(signedIn), "text/html; charset=utf-8");
  // The attempt stops the server as soon as it is settled: hand the page to the system first.
  if (QTcpSocket* socket = responder.socket()) socket->flush();
  if (signedIn) {
    _outcome->settle(*code);
  } else {
    _outcome->fail(std::make_exception_ptr(DiscordSignInFailed::fromCallbackError(error)));
  }
}

}  // namespace app
