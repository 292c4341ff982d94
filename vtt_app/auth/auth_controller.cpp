/*
 * Holds the session as the controller's state and takes it through restore, sign-in, renewal and
 * sign-out. A sign-in, a sign-out and a refused renewal each raise a shared round counter; a
 * coroutine notes the round it belongs to and compares it after its waits, before it changes the
 * state. Answers of sign-ins and renewals go through `open`, which stores the refresh token before
 * the session is shown, while `restore` makes its own checks because it can outlast the start. The
 * REST client provided at the end gets its bearer token from accessToken, which joins callers onto
 * one renewal.
 */
#include "vtt_app/auth/auth_controller.h"

#include <exception>
#include <utility>

#include "base/errors.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

using Session = std::optional<AuthSession>;
using State = platform::AsyncValue<Session>;

// Coroutines copy the shared pointer to this before they wait, so a call in flight keeps its
// client and its store even when the controller is gone.
struct AuthController::Services {
  ApiClient api;  // without a token
  std::shared_ptr<RefreshTokenStore> store;
  std::shared_ptr<platform::Clock> clock;
  BrowserOpener openBrowser;
  QUrl serviceAddress;
};

namespace {

// Marks the end of the wait for a stored sign-in.
struct RestoreTimedOut {};

// {"refreshToken": token}: the body of a refresh and of a sign-out. Built outside any co_await: g++ 12
// miscompiles braced JSON temporaries inside one.
base::Json refreshBody(const QString& token) {
  base::Json body = base::Json::object();
  body["refreshToken"] = token.toStdString();
  return body;
}

base::StateError notSignedIn() { return base::StateError("Not signed in"); }

// Only a 401 counts as the service's refusal of a token. An unreachable service or a 500 says
// nothing about the token and must not sign the user out.
bool refused(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return problem.status() == 401;
  } catch (...) {
    return false;
  }
}

// The refresh of a stored token, which may answer after the start gave up waiting. In time, its session
// goes to `result` with its token written. Late, its token is written only when the store still holds the
// token that was sent and nobody signed in or out since; otherwise it would undo that choice.
QCoro::Task<> restore(std::shared_ptr<AuthController::Services> services, QString token,
                      std::shared_ptr<std::uint64_t> round, std::uint64_t started,
                      std::shared_ptr<platform::Completion<AuthSession>> result) {
  std::exception_ptr failure;
  try {
    const base::Json body = refreshBody(token);
    base::Json answer = co_await services->api.post(QStringLiteral("api/auth/refresh"), body);
    AuthSession session = AuthSession::fromJson(answer);
    // Not settled means that the start is still waiting. The token is written before the session
    // is handed over, so a failed write ends as a failed restore.
    if (!result->isSettled()) {
      co_await services->store->write(session.refreshToken());
      result->settle(std::move(session));
      co_return;
    }
    if (*round != started) co_return;
    // Reading the store is a wait too, so the round is compared again after it: the user may have
    // signed in during the read.
    if (co_await services->store->read() != token || *round != started) co_return;
    co_await services->store->write(session.refreshToken());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) result->fail(failure);
}

// Hands the renewal's outcome to one caller's own wait.
QCoro::Task<> relayRenewal(std::shared_ptr<platform::Completion<AuthSession>> renewal,
                           std::shared_ptr<platform::Completion<AuthSession>> caller) {
  // The caller has a completion of its own, so its timeout can fail that one and leave the shared
  // renewal open for the others.
  try {
    caller->settle(co_await renewal->wait());
  } catch (...) {
    caller->fail(std::current_exception());
  }
}

}  // namespace

QCoro::Task<Session> AuthController::build(platform::Ref& ref) {
  _services = std::make_shared<Services>(Services{makeApiClient(ref), ref.read(refreshTokenStoreProvider),
                                                  ref.read(platform::clockProvider), ref.read(openBrowserProvider),
                                                  ref.read(serverUrlProvider)});
  auto alive = keepAlive();
  auto services = _services;
  auto round = _round;
  // The pointer `round` shows later changes, while `started` keeps the number as it was before the
  // first wait.
  const std::uint64_t started = *round;

  std::optional<QString> token = co_await services->store->read();
  Session restored;
  if (token) {
    auto result = std::make_shared<platform::Completion<AuthSession>>();
    // Detached and not awaited, so the time limit can end the wait below while the refresh runs on
    // and can still store the new token.
    platform::detach(restore(services, *token, round, started, result), "Restoring the sign-in",
                     AppLog::shared().failureSink());
    platform::Timer limit = services->clock->singleShot(
        restoreTimeout, [result] { result->fail(std::make_exception_ptr(RestoreTimedOut{})); });
    // A timeout or a 401 leaves `restored` empty, so the start ends signed out. Another failure,
    // such as an unreachable service, is rethrown, unless the user has signed in or out meanwhile.
    std::exception_ptr failure;
    try {
      restored = co_await result->wait();
    } catch (const RestoreTimedOut&) {
    } catch (...) {
      failure = std::current_exception();
    }
    // A stored token the service refuses stays stored until a later sign-in or sign-out replaces it.
    if (failure && !refused(failure) && *round == started) std::rethrow_exception(failure);
  }
  // Signed in or out meanwhile: that state stands.
  if (*round != started && mounted() && !state().isLoading() && state().hasValue()) co_return *state().value();
  co_return restored;
}

QCoro::Task<std::optional<AuthSession>> AuthController::open(base::Json answer, std::uint64_t round) {
  auto alive = keepAlive();
  auto services = _services;
  AuthSession session = AuthSession::fromJson(answer);
  // Checked before the write, so a late answer does not overwrite the token of a newer sign-in,
  // and once more after it, because the round can move while the write is awaited. The state is
  // left to the caller.
  if (!isCurrent(round)) co_return std::nullopt;
  co_await services->store->write(session.refreshToken());
  if (!isCurrent(round)) co_return std::nullopt;
  co_return session;
}

QCoro::Task<QString> AuthController::accessToken(bool renew, QString refused) {
  auto alive = keepAlive();
  const State& current = state();
  // A running sign-in sets the state to loading, so calls made during it fail as not signed in
  // instead of using the session of before.
  if (current.isLoading() || current.hasError() || !current.hasValue() || !*current.value()) throw notSignedIn();
  AuthSession session = **current.value();
  const auto clock = _services->clock;
  // With a margin of 30 s, a token that has 40 s left is sent as it is and one with 20 s left is
  // renewed first, even when `renew` is false.
  const bool fresh = !session.expiresWithin(renewalMargin, clock->now());
  // Refused but already replaced: the caller sent the token of before the last renewal.
  if (renew && !refused.isEmpty() && refused != session.accessToken() && fresh) co_return session.accessToken();
  if (!renew && fresh) co_return session.accessToken();
  std::shared_ptr<platform::Completion<AuthSession>> renewal = _renewal;
  if (!renewal) {
    // Stored before the renewal starts, because runRenewal compares the member with its own
    // completion when it ends and clears it then. The local copy keeps the completion for this
    // caller after that.
    renewal = _renewal = std::make_shared<platform::Completion<AuthSession>>();
    platform::detach(runRenewal(session, renewal), "Renewing the session", AppLog::shared().failureSink());
  }
  // Each caller waits at most `renewalTimeout` from its own start; the renewal stays the one in flight.
  auto mine = std::make_shared<platform::Completion<AuthSession>>();
  platform::detach(relayRenewal(renewal, mine), "Waiting for the renewal", AppLog::shared().failureSink());
  // The callback holds copies and not the controller. The limit counts from this call: a caller
  // that joins 10 s into a renewal gives up 25 s into it.
  const platform::Timer limit = clock->singleShot(renewalTimeout, [mine, address = _services->serviceAddress] {
    mine->fail(std::make_exception_ptr(ApiUnreachable(
        address, QStringLiteral("the session renewal took longer than %1 s").arg(renewalTimeout.count()))));
  });
  const AuthSession renewed = co_await mine->wait();
  co_return renewed.accessToken();
}

QCoro::Task<> AuthController::runRenewal(AuthSession session,
                                         std::shared_ptr<platform::Completion<AuthSession>> renewal) {
  auto alive = keepAlive();
  auto services = _services;
  // Read but not raised: a renewal continues the present sign-in, and a sign-in or sign-out during
  // the request makes its answer stale.
  const std::uint64_t round = *_round;
  std::optional<AuthSession> fresh;
  std::exception_ptr failure;
  try {
    const base::Json body = refreshBody(session.refreshToken());
    base::Json answer = co_await services->api.post(QStringLiteral("api/auth/refresh"), body);
    fresh = co_await open(std::move(answer), round);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a refusal signs out. After another failure neither branch runs: the session stays as it
  // was and just the waiting callers get the error.
  if (failure && refused(failure) && isCurrent(round)) {
    // The round and the state change before the wait for the store, so other answers in flight are
    // stale and new calls fail at once.
    ++*_round;
    setData(std::nullopt);
    co_await services->store->remove();
  } else if (fresh && isCurrent(round)) {
    setData(*fresh);
  }
  // Cleared before the outcome is handed out, so a caller that resumes and asks again starts a new
  // renewal instead of joining the finished one.
  if (mounted() && _renewal == renewal) _renewal.reset();
  if (failure) {
    renewal->fail(failure);
  } else if (fresh) {
    renewal->settle(std::move(*fresh));
  } else {
    renewal->fail(std::make_exception_ptr(notSignedIn()));  // signed in anew or out meanwhile
  }
}

QCoro::Task<> AuthController::signInDiscord() {
  auto alive = keepAlive();
  auto services = _services;
  if (_signIn) _signIn->cancel();
  auto attempt = std::make_shared<DiscordSignIn>(services->openBrowser, services->serviceAddress, services->clock);
  _signIn = attempt;
  // From here on the outcome of an earlier attempt is stale, so its cancellation error cannot
  // replace the loading state set next.
  const std::uint64_t round = ++*_round;
  setState(State::loading());

  Session session;
  std::exception_ptr failure;
  try {
    const QString code = co_await attempt->run();
    base::Json body = base::Json::object();
    body["code"] = code.toStdString();
    // The verifier must come from the attempt that obtained the code, hence the local `attempt`:
    // `_signIn` may hold a newer one by now.
    body["codeVerifier"] = attempt->codeVerifier().toStdString();
    base::Json answer = co_await services->api.post(QStringLiteral("api/auth/token"), body);
    session = co_await open(std::move(answer), round);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!mounted()) co_return;
  // Done before the round check, so an attempt overtaken by a sign-out or a developer sign-in is
  // released too. The comparison spares a newer attempt.
  if (_signIn == attempt) _signIn.reset();
  if (!isCurrent(round)) co_return;
  setState(failure ? State::error(failure) : State::data(session));
}

void AuthController::cancelSignIn() {
  // The round stays as it is, so the cancelled attempt is still the current one and its error
  // becomes the state.
  if (_signIn) _signIn->cancel();
}

QCoro::Task<bool> AuthController::reopenSignIn() {
  // The copy keeps the attempt alive during the wait, as the member can be reset when the attempt
  // ends.
  auto attempt = _signIn;
  if (!attempt) co_return false;
  co_return co_await attempt->reopen();
}

QCoro::Task<> AuthController::signInDev(QString displayName, std::optional<QString> user) {
  auto alive = keepAlive();
  auto services = _services;
  // A browser sign-in still running is not cancelled here, but its answer belongs to an older
  // round and is dropped.
  const std::uint64_t round = ++*_round;
  setState(State::loading());
  base::Json body = base::Json::object();
  body["displayName"] = displayName.toStdString();
  if (user) body["user"] = user->toStdString();

  Session session;
  std::exception_ptr failure;
  try {
    session = co_await open(co_await services->api.post(QStringLiteral("api/auth/dev-login"), body), round);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!isCurrent(round)) co_return;
  setState(failure ? State::error(failure) : State::data(session));
}

QCoro::Task<> AuthController::signOut() {
  auto alive = keepAlive();
  auto services = _services;
  const State& current = state();
  // Copied before the state is cleared, because the logout request needs its refresh token. While
  // a sign-in is loading there is none, and the service is not told.
  Session previous = current.hasValue() && !current.isLoading() ? *current.value() : std::nullopt;
  ++*_round;
  if (_signIn) _signIn->cancel();
  setData(std::nullopt);
  // The stored token goes before the request, so an unreachable service does not leave it for the
  // next start.
  co_await services->store->remove();
  if (!previous) co_return;
  try {
    const base::Json body = refreshBody(previous->refreshToken());
    co_await services->api.post(QStringLiteral("api/auth/logout"), body);
  } catch (...) {
    // Signed out here whatever the service answers.
  }
}

const platform::Provider<std::shared_ptr<ApiClient>> apiClientProvider{[](platform::Ref& ref) {
  // The client holds the controller weakly and locks it for each token, so a client that outlives
  // it gets "Not signed in" instead of calling a destroyed object.
  std::weak_ptr<platform::detail::NotifierBase> auth = ref.read(authProvider.notifier()).weak_from_this();
  return std::make_shared<ApiClient>(makeApiClient(ref, [auth](bool renew, QString refused) -> QCoro::Task<QString> {
    auto controller = std::static_pointer_cast<AuthController>(auth.lock());
    if (!controller || !controller->mounted()) throw notSignedIn();
    co_return co_await controller->accessToken(renew, std::move(refused));
  }));
}};

const platform::AsyncProvider<AuthMethods> signInMethodsProvider{[](platform::Ref& ref) -> QCoro::Task<AuthMethods> {
  // Built without a token source, since these methods are asked for before anyone is signed in.
  ApiClient api = makeApiClient(ref);
  co_return AuthMethods::fromJson(co_await api.get(QStringLiteral("api/auth/methods")));
}};

std::optional<QString> signedInUserId(platform::ProviderContainer& container) {
  const auto& auth = container.read(authProvider);
  // Two levels of absence: while the session is first read there is no value at all, and when
  // signed out there is a value that holds no session.
  if (!auth.value() || !auth.value()->has_value()) return std::nullopt;
  return (*auth.value())->user().id();
}

}  // namespace app
