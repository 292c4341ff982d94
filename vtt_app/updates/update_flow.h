#pragma once
// Turns the newest published release (`latestUpdateProvider`) into the one update state of the app and
// carries out what the user chooses: download and install now, install on quit, put the offer off, cancel
// a download, or open the download page. It also picks up an installer that an earlier run had finished
// downloading, once per newly offered version.
//
//   const UpdateState& state = container.read(updateStateProvider);
//   UpdateFlow& flow = container.read(updateStateProvider.notifier());
//   platform::detach(flow.download(), "Downloading an update", sink);   // from offered, put off or failed
//   flow.later();                                                       // offered → put off
//   co_await flow.onQuit();   // before the app ends: starts a ready installer, without "/RELAUNCH"
//
// Every state change goes through one step, so the public state is always derived from the latest
// release, the put-off version and the flow's own progress. No failure escapes: a failed download becomes
// UpdateFailedState, and the technical lines go to the debug console (`updateConsoleProvider`) only.
// The installer is checked against the manifest's size and SHA-256 again just before it is started, and is
// started at most once while that succeeds, however many restarts and quits ask for it.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/debug_console.h"
#include "vtt_app/updates/update_downloader.h"
#include "vtt_app/updates/update_state.h"

namespace app {

// The version the user put off, in memory only: a new run offers the update again.
class PutOff final : public platform::Notifier<std::optional<AppVersion>> {
 public:
  void set(std::optional<AppVersion> version) { setState(std::move(version)); }

 private:
  std::optional<AppVersion> build(platform::Ref&) override { return std::nullopt; }
};
inline const platform::NotifierProvider<PutOff> putOffProvider;

// Thins a download's progress to steps of 1 % of its size (whole-number division), always letting the
// last byte through: 1,000 bytes one at a time pass 10, 20, … 1,000.
class UpdateProgressSteps {
 public:
  explicit UpdateProgressSteps(qint64 total) : _total(total) {}
  // True when `received` is to be published.
  bool take(qint64 received);

 private:
  qint64 _total;
  qint64 _last = 0;
};

class UpdateFlow final : public platform::Notifier<UpdateState> {
 public:
  // A release this platform can install: an installer, in-app updates on, and a signed "windows" download.
  bool canInstall(const ReleaseInfo& release);

  // From offered, put off or failed: downloads, verifies and prepares the installer; a release that
  // cannot be installed here opens the download page instead. Completes when the download has ended.
  QCoro::Task<void> download();
  // From offered, ready or failed: this version is put off (a failure is forgotten).
  void later();
  // Shows the put-off offer or ready update again.
  void bringBack();
  // Cancels the download under way, if any.
  void cancel();
  // Opens the download page in the system browser; false when it could not be opened.
  QCoro::Task<bool> openDownloadPage();

  // Starts the ready installer of `version` with "/RELAUNCH" and, once it started, ends the app.
  QCoro::Task<void> restart(AppVersion version);
  // Starts a ready installer (put off or not) without "/RELAUNCH"; completes whatever happens.
  QCoro::Task<void> onQuit();

 private:
  UpdateState build(platform::Ref& ref) override;
  std::optional<ReleaseInfo> latestRelease();
  UpdateState compute(const std::optional<ReleaseInfo>& release, const std::optional<AppVersion>& putOff) const;
  void set(std::optional<UpdateState> step);
  QCoro::Task<void> resume(ReleaseInfo release);
  void tidy(const AppVersion& offered);
  void deleteFolder(const QString& folder);
  QString versionDirectory(const AppVersion& version);
  QCoro::Task<bool> launch(ReleaseInfo release, QString path, bool relaunch);
  QCoro::Task<void> start(ReleaseInfo release, QString path, bool relaunch,
                          std::shared_ptr<platform::Completion<bool>> done);

  std::optional<UpdateState> _step;             // downloading, checking, ready or failed, for the offered release
  std::shared_ptr<const UpdateCancel> _cancel;  // of the download under way
  DebugConsole _console;
  std::optional<AppVersion> _resumed;
  std::shared_ptr<platform::Completion<bool>> _launching;
};

// Shared for the whole run: it is not disposed when unwatched.
inline const platform::NotifierProvider<UpdateFlow> updateStateProvider;

}  // namespace app
