#pragma once
// Whether the user is signed in, and as whom. At start the remembered refresh token is tried (at most
// 10 s); then the user signs in through the browser or, where the service allows it, the developer
// sign-in. Every signed-in REST call asks `accessToken` for its bearer token, which is renewed 30 s before
// it expires or when the service refused it. At most one renewal runs at a time, and every caller that
// needs a fresh token while it is out waits for it and shares its outcome: a second refresh with the same
// refresh token would be refused once the first has used it up, and sign the user out. A caller that waits
// longer than `renewalTimeout` fails with ApiUnreachable, so a silent service cannot hold up every signed-in
// call; the renewal itself goes on to its own end (the REST deadline), and its answer is still taken. A 401
// for a token that a renewal has replaced meanwhile is retried with the new one. Signing out works offline.
//
//   const auto& auth = container.read(app::authProvider);   // AsyncValue<std::optional<AuthSession>>
//   platform::detach(container.read(app::authProvider.notifier()).signInDiscord(), "Sign-in", sink);
//   auto api = container.read(app::apiClientProvider);     // sends the bearer token, renews on 401
//
// A token answer that arrives after the user signed in anew or signed out is dropped, never written over
// their choice: every sign-in and sign-out starts a new round, and only the current round's answers count.
// The controller's own service calls go without a token.
#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_session.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/auth/refresh_token_store.h"

namespace app {

// Not final: a test player's container signs in with a session of its own kind (scenes/test_player_tables.h),
// which answers the operations below in its own way.
class AuthController : public platform::AsyncNotifier<std::optional<AuthSession>> {
 public:
  static constexpr std::chrono::seconds restoreTimeout{10};
  static constexpr std::chrono::seconds renewalMargin{30};
  static constexpr std::chrono::seconds renewalTimeout{15};

  // The access token to send; `renew` asks for a fresh one, unless `refused` (the token a service refused)
  // is given and the session's token is already another one. Fails with base::StateError "Not signed in"
  // without a session, and with the renewal's failure (a refused renewal also signs out).
  virtual QCoro::Task<QString> accessToken(bool renew, QString refused = {});

  // Runs a browser sign-in, cancelling one that is running; the outcome becomes the state. A cancelled
  // attempt ends in the error DiscordSignInFailed whose isCancellation() holds.
  virtual QCoro::Task<> signInDiscord();
  void cancelSignIn();
  // Opens the running browser sign-in's start address again; false when none is waiting.
  QCoro::Task<bool> reopenSignIn();
  // Sends "displayName" and, when given, "user" (a local user key).
  virtual QCoro::Task<> signInDev(QString displayName, std::optional<QString> user = std::nullopt);
  // Signed out at once; the stored token is deleted and the service told, whose failure is ignored.
  virtual QCoro::Task<> signOut();

  // The browser sign-in that is running, if any.
  const std::shared_ptr<DiscordSignIn>& currentSignIn() const { return _signIn; }

  struct Services;

 protected:
  QCoro::Task<std::optional<AuthSession>> build(platform::Ref& ref) override;
  // For a subclass that keeps its own session.
  void setSession(std::optional<AuthSession> session) { setData(std::move(session)); }

 private:
  QCoro::Task<> runRenewal(AuthSession session, std::shared_ptr<platform::Completion<AuthSession>> renewal);
  // The session from an answer, its refresh token written; none when the round is no longer current.
  QCoro::Task<std::optional<AuthSession>> open(base::Json answer, std::uint64_t round);
  bool isCurrent(std::uint64_t round) const { return mounted() && *_round == round; }

  std::shared_ptr<Services> _services;
  // Shared with answers in flight, which may outlive the controller.
  std::shared_ptr<std::uint64_t> _round = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<platform::Completion<AuthSession>> _renewal;  // the one in flight, until it ends
  std::shared_ptr<DiscordSignIn> _signIn;
};

// The app's sign-in state; lives as long as the container.
inline const platform::NotifierProvider<AuthController> authProvider;

// The signed-in user's id; none while signed out or still reading the session.
std::optional<QString> signedInUserId(platform::ProviderContainer& container);

// The app's signed-in REST client: a bearer token from `authProvider`, renewed once on a 401.
extern const platform::Provider<std::shared_ptr<ApiClient>> apiClientProvider;

// The ways of signing in that the service offers.
extern const platform::AsyncProvider<AuthMethods> signInMethodsProvider;

}  // namespace app
