/*
 * Wraps qtkeychain's signal-based jobs as coroutines. Each operation prepares a job, hands it to
 * run(), and reads the error and any result from the finished job it gets back.
 */
#include "vtt_app/auth/secure_storage.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace app {

namespace {

const QString serviceName = QStringLiteral("Brindlemoor");

// Runs one prepared job to its end. Jobs are owned here (auto-delete off), so an answer that comes after
// the caller gave up touches nothing that is gone.
QCoro::Task<std::unique_ptr<QKeychain::Job>> run(std::unique_ptr<QKeychain::Job> job) {
  // The unique_ptr owns the job, so a job that deleted itself would be freed twice.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  QKeychain::Job* started = job.get();
  // Set up before start(), so that the finished signal cannot be missed.
  auto finished = qCoro(started, &QKeychain::Job::finished);
  started->start();
  co_await std::move(finished);
  co_return job;
}

[[noreturn]] void throwFailure(const QKeychain::Job& job) {
  throw SecureStorageFailure(static_cast<int>(job.error()), job.errorString());
}

}  // namespace

// `_text` reads `_message`, not the parameter, which has been moved from by then. This relies on
// `_message` being declared before `_text`.
SecureStorageFailure::SecureStorageFailure(int code, QString message)
    : _code(code),
      _message(std::move(message)),
      _text("Secure storage failed (" + std::to_string(code) + "): " + _message.toStdString()) {}

QCoro::Task<std::optional<QString>> KeychainStorage::read(QString key) {
  auto job = std::make_unique<QKeychain::ReadPasswordJob>(serviceName);
  job->setKey(key);
  auto done = co_await run(std::move(job));
  // A missing entry is an ordinary answer here, not a failure.
  if (done->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (done->error() != QKeychain::NoError) throwFailure(*done);
  // The cast holds because run() gives back the same job that was created above as a
  // ReadPasswordJob.
  co_return static_cast<QKeychain::ReadPasswordJob&>(*done).textData();
}

QCoro::Task<> KeychainStorage::write(QString key, QString value) {
  auto job = std::make_unique<QKeychain::WritePasswordJob>(serviceName);
  job->setKey(key);
  job->setTextData(value);
  auto done = co_await run(std::move(job));
  if (done->error() != QKeychain::NoError) throwFailure(*done);
}

QCoro::Task<> KeychainStorage::remove(QString key) {
  auto job = std::make_unique<QKeychain::DeletePasswordJob>(serviceName);
  job->setKey(key);
  auto done = co_await run(std::move(job));
  if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound) throwFailure(*done);
}

}  // namespace app
