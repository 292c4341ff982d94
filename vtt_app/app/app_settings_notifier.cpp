#include "vtt_app/app/app_settings_notifier.h"

#include <QThreadPool>
#include <mutex>

#include "vtt_app/diagnostics/app_log.h"

namespace app {

struct AppSettingsNotifier::WriteQueue {
  explicit WriteQueue(Writer write) : write(std::move(write)) { pool.setMaxThreadCount(1); }
  ~WriteQueue() { pool.waitForDone(); }

  // One step: write the newest settings, whichever change queued it.
  void runStep() {
    AppSettings settings;
    {
      std::lock_guard lock(mutex);
      settings = newest;
    }
    std::optional<QString> failure;
    try {
      failure = write(settings);
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
    if (failure) AppLog::warn(QStringLiteral("app"), QStringLiteral("Could not save the settings: ") + *failure);
  }

  Writer write;
  std::mutex mutex;
  AppSettings newest;
  QThreadPool pool;  // one thread: writes never overlap and run in the order queued
};

AppSettingsNotifier::AppSettingsNotifier(AppSettings initial, std::optional<AppSettingsFile> file)
    : AppSettingsNotifier(
          std::move(initial),
          file ? Writer([file = *file](const AppSettings& settings) { return file.write(settings); }) : Writer()) {}

AppSettingsNotifier::AppSettingsNotifier(AppSettings initial, Writer writer) : _current(std::move(initial)) {
  if (writer) _writes = std::make_unique<WriteQueue>(std::move(writer));
}

AppSettingsNotifier::~AppSettingsNotifier() = default;

void AppSettingsNotifier::update(const std::function<AppSettings(const AppSettings&)>& change) {
  AppSettings next = change(mounted() ? state() : _current);
  if (next == (mounted() ? state() : _current)) return;
  _current = next;
  if (mounted()) setState(next);
  if (!_writes) return;
  {
    std::lock_guard lock(_writes->mutex);
    _writes->newest = std::move(next);
  }
  WriteQueue* queue = _writes.get();  // outlives its steps: its destructor waits for them
  _writes->pool.start([queue] { queue->runStep(); });
}

void AppSettingsNotifier::waitForWrites() {
  if (_writes) _writes->pool.waitForDone();
}

}  // namespace app
