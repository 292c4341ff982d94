#pragma once
// The operating system's credential store behind a small interface: Windows Credential Manager, or the
// Secret Service on Linux, through qtkeychain. Nothing here ever falls back to a file: a store that cannot
// be used fails, and its caller decides what to do (the refresh-token store keeps the token in memory).
//
//   auto storage = std::make_shared<app::KeychainStorage>();
//   co_await storage->write("vtt.refresh-token.https://vtt.example/", token);
//   std::optional<QString> token = co_await storage->read("vtt.refresh-token.https://vtt.example/");
//
// Failures: `SecureStorageMissing` when no credential store is built into this process at all, and
// `SecureStorageFailure` with the platform's error code when the store is there but refuses (locked, no
// D-Bus session, no Secret Service, access denied).
#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace app {

class SecureStorageMissing : public std::exception {
 public:
  const char* what() const noexcept override { return "No secure storage in this process"; }
};

class SecureStorageFailure : public std::exception {
 public:
  SecureStorageFailure(int code, QString message);
  // The platform's error code (qtkeychain's QKeychain::Error).
  int code() const { return _code; }
  const QString& message() const { return _message; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  int _code;
  QString _message;
  std::string _text;
};

class SecureStorage {
 public:
  virtual ~SecureStorage() = default;
  // The value stored under `key`, or none when there is no entry.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Stores `value` under `key`, replacing any earlier value.
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Forgets `key`; a key that was not there is no failure.
  virtual QCoro::Task<> remove(QString key) = 0;
};

// The system's credential store through qtkeychain, under the service name "Brindlemoor", with
// qtkeychain's plain-file fallback turned off.
class KeychainStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;
};

}  // namespace app
