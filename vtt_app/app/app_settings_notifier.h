#pragma once
// The app's settings for the whole run: one notifier behind `appSettingsProvider`. Every change goes
// through `update`; an effective change (one that alters the settings) is kept at once, told to the
// watchers and written to the settings file behind it, on a worker, one write after another, each
// writing the settings as they are when it runs. A failed write is logged and otherwise ignored: the
// settings in memory stay, and the next change writes again.
//
//   container.read(appSettingsProvider.notifier()).update([](const AppSettings& s) { return s.withScale(1.15); });
//   _sub = container.listen(appSettingsProvider, [this](const AppSettings& s) { apply(s); });
//
// The provider's own notifier starts from the defaults and saves nothing; start-up replaces it:
//
//   platform::override(appSettingsProvider, [stored, file] { return std::make_shared<AppSettingsNotifier>(stored,
//   file); })
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/app/app_settings.h"

namespace app {

class AppSettingsNotifier final : public platform::Notifier<AppSettings> {
 public:
  // Saves the settings somewhere; gives a failure's message, or none on success. Runs on the worker.
  using Writer = std::function<std::optional<QString>(const AppSettings&)>;

  explicit AppSettingsNotifier(AppSettings initial = AppSettings::defaults(),
                               std::optional<AppSettingsFile> file = std::nullopt);
  AppSettingsNotifier(AppSettings initial, Writer writer);
  // Waits for the writes already queued, so the last change reaches the file.
  ~AppSettingsNotifier() override;

  // next = change(settings); when next differs, it becomes the settings and a write is queued.
  void update(const std::function<AppSettings(const AppSettings&)>& change);

  // Blocks until every queued write has finished: for tests and for quitting.
  void waitForWrites();

 private:
  struct WriteQueue;

  AppSettings build(platform::Ref&) override { return _current; }

  AppSettings _current;
  std::unique_ptr<WriteQueue> _writes;  // none when nothing is saved
};

inline const platform::NotifierProvider<AppSettingsNotifier> appSettingsProvider;

}  // namespace app
