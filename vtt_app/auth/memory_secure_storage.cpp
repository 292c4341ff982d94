/*
 * Plays a credential store over a map, with each operation passing through enter() before it
 * touches the entries.
 */
#include "vtt_app/auth/memory_secure_storage.h"

namespace app {

MemorySecureStorage::MemorySecureStorage(Mode mode, int refusalCode) : _mode(mode), _refusalCode(refusalCode) {}

void MemorySecureStorage::enter() {
  // Counted before the throw, so a refused call shows in calls() as well, and a refused write
  // leaves the entries unchanged.
  ++_calls;
  if (_mode == Mode::missing) throw SecureStorageMissing();
  if (_mode == Mode::refusing) throw SecureStorageFailure(_refusalCode, QStringLiteral("refused"));
}

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key) {
  enter();
  auto found = _entries.find(key);
  if (found == _entries.end()) co_return std::nullopt;
  co_return std::optional<QString>(found->second);
}

QCoro::Task<> MemorySecureStorage::write(QString key, QString value) {
  enter();
  _entries[key] = value;
  co_return;
}

QCoro::Task<> MemorySecureStorage::remove(QString key) {
  enter();
  _entries.erase(key);
  co_return;
}

}  // namespace app
