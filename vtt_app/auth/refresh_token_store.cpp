#include "vtt_app/auth/refresh_token_store.h"

#include <utility>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

QCoro::Task<std::optional<QString>> MemoryRefreshTokenStore::read() { co_return std::optional<QString>(*_token); }

QCoro::Task<> MemoryRefreshTokenStore::write(QString token) {
  *_token = std::move(token);
  co_return;
}

QCoro::Task<> MemoryRefreshTokenStore::remove() {
  _token->reset();
  co_return;
}

// Shared with the operations in flight, so the store may go while one awaits the credential store.
struct SecureRefreshTokenStore::State {
  QString key;
  std::shared_ptr<SecureStorage> storage;
  DebugConsole console;
  std::optional<QString> fallback;
  bool unavailable = false;
};

namespace {

using State = SecureRefreshTokenStore::State;

// One credential-store call; false when the store is (or has just become) unusable. The first refusal is
// printed to the debug console with the platform's code only, never the token.
template <class Action>
QCoro::Task<bool> guarded(std::shared_ptr<State> state, Action action) {
  if (state->unavailable) co_return false;
  try {
    co_await action(*state->storage);
    co_return true;
  } catch (const SecureStorageMissing&) {
    state->unavailable = true;
  } catch (const SecureStorageFailure& failure) {
    state->unavailable = true;
    state->console(QStringLiteral("Keychain unavailable, not remembering sign-in: %1").arg(failure.code()));
  }
  co_return false;
}

QCoro::Task<std::optional<QString>> readStore(std::shared_ptr<State> state) {
  std::optional<QString> stored;
  const bool ok = co_await guarded(
      state, [&](SecureStorage& storage) -> QCoro::Task<> { stored = co_await storage.read(state->key); });
  if (!ok || !state->fallback) co_return ok ? stored : std::optional<QString>(state->fallback);
  // A token kept in memory while the store refused is newer than what the store holds: move it there.
  const QString token = *state->fallback;
  if (co_await guarded(state, [&](SecureStorage& storage) { return storage.write(state->key, token); })) {
    if (state->fallback == token) state->fallback.reset();
  }
  co_return token;
}

QCoro::Task<> writeStore(std::shared_ptr<State> state, QString token) {
  if (co_await guarded(state, [&](SecureStorage& storage) { return storage.write(state->key, token); })) {
    state->fallback.reset();  // an older token kept there must not win a later read
  } else {
    state->fallback = token;
  }
}

QCoro::Task<> removeStore(std::shared_ptr<State> state) {
  co_await guarded(state, [&](SecureStorage& storage) { return storage.remove(state->key); });
  state->fallback.reset();
}

}  // namespace

SecureRefreshTokenStore::SecureRefreshTokenStore(const QUrl& serviceAddress, std::shared_ptr<SecureStorage> storage,
                                                 DebugConsole console)
    : _state(std::make_shared<State>(State{keyFor(serviceAddress), std::move(storage),
                                           console ? std::move(console) : DebugConsole(&printToDebugConsole),
                                           std::nullopt, false})) {}

QString SecureRefreshTokenStore::keyFor(const QUrl& serviceAddress) {
  return QStringLiteral("vtt.refresh-token.") + withTrailingSlash(serviceAddress).toString();
}

const QString& SecureRefreshTokenStore::key() const { return _state->key; }
bool SecureRefreshTokenStore::unavailable() const { return _state->unavailable; }

QCoro::Task<std::optional<QString>> SecureRefreshTokenStore::read() { return readStore(_state); }
QCoro::Task<> SecureRefreshTokenStore::write(QString token) { return writeStore(_state, std::move(token)); }
QCoro::Task<> SecureRefreshTokenStore::remove() { return removeStore(_state); }

const platform::Provider<std::shared_ptr<RefreshTokenStore>> refreshTokenStoreProvider{
    [](platform::Ref& ref) -> std::shared_ptr<RefreshTokenStore> {
      return std::make_shared<SecureRefreshTokenStore>(ref.watch(serverUrlProvider), ref.read(secureStorageProvider));
    }};

}  // namespace app
