#pragma once
// One browser sign-in attempt: the app opens the system browser on the service's start address with a
// PKCE challenge, the service takes the user through Discord, and the browser comes back to a small HTTP
// server on 127.0.0.1 with a one-time code. `run()` runs the attempt and gives that code, which the sign-in controller
// exchanges, together with `codeVerifier()`, for a session.
//
//   auto attempt = std::make_shared<app::DiscordSignIn>(opener, serviceAddress, clock);
//   QString code = co_await attempt->run();   // DiscordSignInFailed on cancel, refusal or time-out
//
// The loopback server binds 127.0.0.1 only and answers 404 to everything but the first GET of "/callback"
// whose Host header is "127.0.0.1:<its port>" (so a web page cannot reach it under another name by DNS
// rebinding); the page it shows never repeats what the query said, and neither the code nor the verifier is logged. The
// wait ends by itself after 300 s on the given clock. Keep the object alive (a shared_ptr) while `run()`
// runs; everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QHttpServer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/completion.h"
#include "platform/state/state.h"

namespace app {

// Opens an address in the system browser; false when that could not be done.
using BrowserOpener = std::function<QCoro::Task<bool>(QUrl address)>;

// The system browser, through QDesktopServices; tests override it and play the browser themselves.
extern const platform::Provider<BrowserOpener> openBrowserProvider;

// A sign-in that did not give a code, with a sentence for the user.
class DiscordSignInFailed : public std::exception {
 public:
  explicit DiscordSignInFailed(QString message, bool cancellation = false);

  static const DiscordSignInFailed& cancelled();  // "Sign-in cancelled."
  static DiscordSignInFailed browserNotOpened();  // "Could not open the browser."
  static DiscordSignInFailed timedOut();          // "Sign-in timed out. Try again."
  // By the callback's "error" value: "access_denied", "discord_failed", any other, or none at all.
  static DiscordSignInFailed fromCallbackError(const std::optional<QString>& error);

  const QString& message() const { return _message; }
  // The user cancelled: the sign-in screen shows nothing for it.
  bool isCancellation() const { return _cancellation; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  QString _message;
  bool _cancellation;
  std::string _text;
};

class DiscordSignIn {
 public:
  static constexpr std::chrono::seconds timeLimit{300};

  // Makes the verifier; starts nothing.
  DiscordSignIn(BrowserOpener openBrowser, QUrl serviceAddress, std::shared_ptr<platform::Clock> clock);
  ~DiscordSignIn();
  DiscordSignIn(const DiscordSignIn&) = delete;
  DiscordSignIn& operator=(const DiscordSignIn&) = delete;

  // Runs the attempt: starts the loopback server, opens the browser and waits for the callback. The
  // server is stopped, its connections closed, whatever the outcome. Fails with DiscordSignInFailed, or
  // with the error of a server that could not start or of the opener.
  QCoro::Task<QString> run();
  // Ends a running attempt with "Sign-in cancelled."; nothing once the outcome is settled.
  void cancel();
  // Opens the start address again; false before it is built or once the outcome is settled.
  QCoro::Task<bool> reopen();

  const QString& codeVerifier() const { return _codeVerifier; }
  QString challenge() const;
  // The address the browser was sent to, once built.
  const std::optional<QUrl>& startAddress() const { return _startAddress; }

  // The callback page (status 200) for a signed-in or failed attempt.
  static QByteArray callbackPage(bool signedIn);

 private:
  void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);

  BrowserOpener _openBrowser;
  QUrl _serviceAddress;
  std::shared_ptr<platform::Clock> _clock;
  QString _codeVerifier;
  std::shared_ptr<platform::Completion<QString>> _outcome = std::make_shared<platform::Completion<QString>>();
  std::unique_ptr<QHttpServer> _server;
  QByteArray _host;  // "127.0.0.1:<port>" while the server runs
  std::optional<QUrl> _startAddress;
};

}  // namespace app
