#pragma once
// Finds out in the background whether a release newer than the running version has been published, and
// shares the newest such release (or none) as `latestUpdateProvider` for the whole run.
//
// Each check fetches "update.json" (accepted only with a valid signature of a trusted key) and then
// "latest.json" (unsigned and older; it can announce a release, never install one) from the update source.
// The first check runs `first` (5 s) after the notifier is built, then one every `every` (6 hours), on
// `clockProvider`'s clock; `check()` runs one at once. Checks may overlap; a check that ends after a later
// one has published keeps its stale answer to itself.
//
//   bool fetched = co_await container.read(latestUpdateProvider.notifier()).check();
//   std::optional<ReleaseInfo> newer = *container.read(latestUpdateProvider).value();
//
// Building the notifier also starts the tidy-up after an update (update_tidy.h). Lines that begin
// "check: " go to the app log under "update"; every other line goes to the debug console.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/diagnostics/debug_console.h"
#include "vtt_app/updates/release_info.h"
#include "vtt_app/updates/signed_manifest.h"

namespace app {

// The update source, fixed when the app is built, ending in "/".
inline const platform::Provider<QUrl> updatesUrlProvider{
    [](platform::Ref&) { return withTrailingSlash(QUrl(QStringLiteral("https://updates.brindlemoor.app/"))); }};

struct UpdateSchedule {
  std::chrono::milliseconds first{std::chrono::seconds(5)};
  std::chrono::milliseconds every{std::chrono::hours(6)};
};
inline const platform::Provider<UpdateSchedule> updateScheduleProvider{[](platform::Ref&) { return UpdateSchedule{}; }};

// "<support>/updates": one folder per version of downloaded installers. Throws base::StateError when the
// system gives no support folder.
QString defaultUpdatesDirectory();
inline const platform::Provider<QString> updatesDirectoryProvider{
    [](platform::Ref&) { return defaultUpdatesDirectory(); }};
// "<support>/latest_release.json", a cache of earlier versions that is now only deleted.
QString defaultOldUpdateCache();
inline const platform::Provider<QString> oldUpdateCacheProvider{[](platform::Ref&) { return defaultOldUpdateCache(); }};

// Where the update work writes its technical lines, and its app log; tests capture both.
inline const platform::Provider<DebugConsole> updateConsoleProvider{
    [](platform::Ref&) { return DebugConsole(&printToDebugConsole); }};
inline const platform::Provider<AppLog*> updateLogProvider{[](platform::Ref&) { return &AppLog::shared(); }};

class LatestUpdate final : public platform::AsyncNotifier<std::optional<ReleaseInfo>> {
 public:
  // The whole time one file's request may take, body included.
  static constexpr std::chrono::seconds fetchLimit{10};
  // The longest file the check reads.
  static constexpr qint64 maxFileBytes = 1024 * 1024;

  // Fetches the newest release and publishes it when newer than the running version, else none. True when
  // a release could be fetched (newer or not); false when none could, when the running version does not
  // parse, or when the notifier was disposed meanwhile.
  QCoro::Task<bool> check();

 private:
  struct Setup;

  QCoro::Task<std::optional<ReleaseInfo>> build(platform::Ref& ref) override;
  QCoro::Task<std::optional<ReleaseInfo>> fetch(std::shared_ptr<const Setup> setup);
  static QCoro::Task<std::optional<ReleaseInfo>> get(std::shared_ptr<const Setup> setup, QString name,
                                                     std::function<ReleaseInfo(const QByteArray&)> parse);
  void startChecks(const UpdateSchedule& schedule);

  std::shared_ptr<const Setup> _setup;
  platform::Timer _first;
  platform::Timer _every;
  std::uint64_t _started = 0;    // checks begun so far
  std::uint64_t _published = 0;  // the latest-begun check that has published
};

// Shared for the whole run: it is not disposed when unwatched.
inline const platform::NotifierProvider<LatestUpdate> latestUpdateProvider;

}  // namespace app
