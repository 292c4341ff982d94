#pragma once
// Where the service's refresh token is remembered between runs: the operating system's credential store,
// under "vtt.refresh-token." followed by the service address. When that store cannot be used, the token is
// kept in memory for the rest of the run (never in a file), so sign-in still works and is merely not
// remembered; the debug console says so once.
//
//   auto store = container.read(app::refreshTokenStoreProvider);
//   co_await store->write(session.refreshToken());
//   std::optional<QString> token = co_await store->read();
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/auth/secure_storage.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

class RefreshTokenStore {
 public:
  virtual ~RefreshTokenStore() = default;
  virtual QCoro::Task<std::optional<QString>> read() = 0;
  // Replaces any earlier token.
  virtual QCoro::Task<> write(QString token) = 0;
  virtual QCoro::Task<> remove() = 0;
};

// One token in memory; nothing fails.
class MemoryRefreshTokenStore final : public RefreshTokenStore {
 public:
  QCoro::Task<std::optional<QString>> read() override;
  QCoro::Task<> write(QString token) override;
  QCoro::Task<> remove() override;

 private:
  std::shared_ptr<std::optional<QString>> _token = std::make_shared<std::optional<QString>>();
};

// The credential store first; once it is missing or refuses, memory only for the life of this object.
// Failures other than a missing or refusing store (programming errors) reach the caller.
class SecureRefreshTokenStore final : public RefreshTokenStore {
 public:
  // `serviceAddress` as the REST client holds it (with its trailing "/"). `console` empty: the process's
  // debug console (standard output).
  SecureRefreshTokenStore(const QUrl& serviceAddress, std::shared_ptr<SecureStorage> storage,
                          DebugConsole console = {});

  // "vtt.refresh-token." followed by the service address.
  static QString keyFor(const QUrl& serviceAddress);
  const QString& key() const;
  bool unavailable() const;

  QCoro::Task<std::optional<QString>> read() override;
  QCoro::Task<> write(QString token) override;
  QCoro::Task<> remove() override;

  struct State;

 private:
  std::shared_ptr<State> _state;
};

// The credential store of the app; tests override it with a MemorySecureStorage.
inline const platform::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider{
    [](platform::Ref&) -> std::shared_ptr<SecureStorage> { return std::make_shared<KeychainStorage>(); }};

// One store per service address: a changed address makes a new store.
extern const platform::Provider<std::shared_ptr<RefreshTokenStore>> refreshTokenStoreProvider;

}  // namespace app
