#pragma once
// A credential store in memory, for tests: one that works, one that is missing from the process, or one
// whose platform refuses every call with an error code. It counts the calls that reached it, so a test
// can check that a store given up on is left alone.
#include <QString>
#include <map>

#include "vtt_app/auth/secure_storage.h"

namespace app {

class MemorySecureStorage final : public SecureStorage {
 public:
  enum class Mode { working, missing, refusing };

  explicit MemorySecureStorage(Mode mode = Mode::working, int refusalCode = 7);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  void setMode(Mode mode) { _mode = mode; }
  int calls() const { return _calls; }
  const std::map<QString, QString>& entries() const { return _entries; }

 private:
  void enter();

  Mode _mode;
  int _refusalCode;
  int _calls = 0;
  std::map<QString, QString> _entries;
};

}  // namespace app
