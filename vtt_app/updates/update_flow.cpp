/*
 * Steers an update from the offered release to a started installer. `build` combines the latest
 * release, the put-off version and `_step`, the stage under way, into the visible state; the
 * coroutines move `_step` on through `set`, which computes that state again. `download` goes from
 * downloading through checking to ready, `resume` reaches ready from a file left by an earlier
 * run, and `restart` and `onQuit` share one `launch`. The release can change while a coroutine
 * waits, so `download` and `resume` check their token or `_step` before they publish a result.
 */
#include "vtt_app/updates/update_flow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/signin/sign_in_screen.h"
#include "vtt_app/updates/latest_update.h"
#include "vtt_app/updates/update_installer.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Goes through UTF-16 so that names outside ASCII survive on Windows, where a narrow string would
// be read in the local code page.
fs::path flowPath(const QString& path) { return fs::path(path.toStdU16String()); }

// The state's release if the state is one of `Kinds`, otherwise null. Callers copy what they need
// before they change the state.
template <class... Kinds>
const ReleaseInfo* releaseIn(const UpdateState& state) {
  return (std::holds_alternative<Kinds>(state) || ...) ? releaseOf(state) : nullptr;
}

QString flowErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
    return errorTypeName(error);
  }
}

// Writes the error's type name but not its message. An empty console is allowed and drops the
// line.
platform::FailureSink flowFailureSink(DebugConsole console) {
  return [console](std::string_view what, std::exception_ptr error) {
    if (console)
      console(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())) + ": " + errorTypeName(error));
  };
}

}  // namespace

// Lets a report through once at least a hundredth of the total has arrived since the last one, and
// whenever the total is reached. With a total of 1000 and a last report at 200, 209 is dropped and
// 210 passes. Below a total of 100 the step is 0, so no advance is held back.
bool UpdateProgressSteps::take(qint64 received) {
  if (received - _last < _total / 100 && received < _total) return false;
  _last = received;
  return true;
}

// Runs again when the latest release or the put-off version changes, because both are watched; the
// console is only read.
UpdateState UpdateFlow::build(platform::Ref& ref) {
  const auto& latest = ref.watch(latestUpdateProvider);
  const std::optional<AppVersion> putOff = ref.watch(putOffProvider);
  _console = ref.read(updateConsoleProvider);
  const std::optional<ReleaseInfo> release = latest.value() ? *latest.value() : std::nullopt;

  const std::optional<AppVersion> offered = release ? std::optional(release->version()) : std::nullopt;
  const std::optional<AppVersion> stepVersion =
      _step ? std::optional(releaseOf(*_step)->version()) : std::optional<AppVersion>();
  // Also true when there is no step yet and a release is offered; then there is nothing to end.
  if (stepVersion != offered) {
    // Another release, or none: what was under way for the old one ends.
    if (_cancel) _cancel->cancel();
    // Dropping the token also tells the old `download` that it is no longer current: its `_cancel
    // == token` checks fail, so it cannot overwrite the new release's state.
    _cancel.reset();
    _step.reset();
  }
  if (release && offered != _resumed) {
    // Remembered so that later rebuilds for the same version, such as after putting it off, do not
    // start `resume` again.
    _resumed = offered;
    std::weak_ptr<void> weak = keepAlive();
    // Queued so that `resume`, which may set the state, starts only after `build` has returned.
    // The weak pointer lets the flow go away in the meantime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, weak, picked = *release] {
          const std::shared_ptr<void> alive = weak.lock();
          if (!alive || !mounted()) return;
          platform::detach(resume(picked), "Picking up an update", flowFailureSink(_console));
        },
        Qt::QueuedConnection);
  }
  return compute(release, putOff);
}

std::optional<ReleaseInfo> UpdateFlow::latestRelease() {
  const auto& latest = ref().read(latestUpdateProvider);
  return latest.value() ? *latest.value() : std::nullopt;
}

// A step under way wins over the put-off version. `UpdateReady` is built anew because its put-off
// flag can change after the step was stored; without a step, the version decides between put off
// and offered.
UpdateState UpdateFlow::compute(const std::optional<ReleaseInfo>& release,
                                const std::optional<AppVersion>& putOffVersion) const {
  if (!release) return NoUpdate{};
  const bool putOff = putOffVersion == release->version();
  if (_step) {
    if (const auto* ready = std::get_if<UpdateReady>(&*_step)) return UpdateReady{*release, ready->installer, putOff};
    return *_step;
  }
  if (putOff) return UpdatePutOff{*release};
  return UpdateOffered{*release};
}

// Nullopt ends the step, and the state falls back to offered, put off or no update. After
// unmounting it does nothing, so a coroutine that finishes late may still call it.
void UpdateFlow::set(std::optional<UpdateState> step) {
  if (!mounted()) return;
  _step = std::move(step);
  setState(compute(latestRelease(), ref().read(putOffProvider)));
}

bool UpdateFlow::canInstall(const ReleaseInfo& release) {
  if (!mounted()) return false;
  return ref().read(updateInstallerProvider) != nullptr && ref().read(inAppUpdatesProvider) &&
         release.downloadFor().has_value();
}

// Reading the updates directory can throw when there is no support folder, so callers use this
// inside a try block.
QString UpdateFlow::versionDirectory(const AppVersion& version) {
  return ref().read(updatesDirectoryProvider) + QLatin1Char('/') + version.toString();
}

QCoro::Task<void> UpdateFlow::download() {
  const std::shared_ptr<void> alive = keepAlive();
  if (!mounted()) co_return;
  const ReleaseInfo* offered = releaseIn<UpdateOffered, UpdatePutOff, UpdateFailedState>(state());
  if (!offered) co_return;
  // Copied because `set` replaces the state that `offered` was taken from.
  const ReleaseInfo release = *offered;
  if (!canInstall(release)) {
    co_await openDownloadPage();
    co_return;
  }
  const UpdateDownload installerFile = *release.downloadFor();
  // One token per download. Besides carrying the cancellation, its address identifies this run
  // when compared with `_cancel`.
  const auto token = std::make_shared<const UpdateCancel>();
  _cancel = token;
  const DebugConsole console = _console;
  const QString version = release.version().toString();
  QString folder;
  // A failure is kept rather than handled on the spot, so a missing folder and a broken transfer
  // share the ending below.
  std::exception_ptr failure;
  try {
    folder = versionDirectory(release.version());
  } catch (...) {  // no support folder
    failure = std::current_exception();
  }
  const UpdateDownloader downloader(ref().read(httpClientProvider), ref().read(platform::clockProvider), console);
  const std::shared_ptr<UpdateInstaller> installer = ref().read(updateInstallerProvider);
  set(UpdateDownloading{release, 0, installerFile.size()});
  console(QStringLiteral("Update download: %1 started").arg(version));

  if (!failure) {
    try {
      auto steps = std::make_shared<UpdateProgressSteps>(installerFile.size());
      std::weak_ptr<void> weak = alive;
      // Runs for every chunk, but `take` thins the reports out. The weak pointer and the token
      // check keep a chunk that arrives late from setting the state after the flow has gone or the
      // user has cancelled.
      const auto onProgress = [this, weak, steps, token, release, total = installerFile.size()](qint64 received) {
        if (!steps->take(received)) return;
        const std::shared_ptr<void> held = weak.lock();
        if (!held || token->isCancelled()) return;
        set(UpdateDownloading{release, received, total});
      };
      const QString file = co_await downloader.download(installerFile, folder, *token, onProgress);
      // The user may cancel just as the transfer completes, and `prepare` is given no token, so
      // the cancellation is checked after each wait.
      if (token->isCancelled()) throw UpdateCancelled();
      set(UpdateChecking{release});
      const QString path = co_await installer->prepare(file);
      if (token->isCancelled()) throw UpdateCancelled();
      console(QStringLiteral("Update download: %1 ready").arg(version));
      set(UpdateReady{release, path, false});
    } catch (...) {
      failure = std::current_exception();
    }
  }

  if (failure) {
    // Exceptions of other types count as interrupted. `UpdateFailed` brings its own reason, and a
    // cancellation clears it, which later returns the flow to the offer instead of showing a
    // failure.
    std::optional<UpdateFailure> reason = UpdateFailure::interrupted;
    try {
      std::rethrow_exception(failure);
    } catch (const UpdateCancelled&) {
      reason.reset();
    } catch (const UpdateFailed& failed) {
      reason = failed.reason();
    } catch (...) {
    }
    console(reason ? QStringLiteral("Update download failed: ") + flowErrorText(failure)
                   : QStringLiteral("Update download: cancelled"));
    // `folder` is still empty if the support folder was missing; `deleteFolder` ignores that.
    deleteFolder(folder);
    // False once `build` has dropped the token for another release; the state then belongs to that
    // release and is left alone.
    if (_cancel == token) {
      if (reason) {
        set(UpdateFailedState{release, *reason});
      } else {
        set(std::nullopt);
      }
    }
  }
  if (_cancel == token) _cancel.reset();
}

// Picks up an installer that an earlier run had finished downloading. The tidy-up comes first, so
// it happens even when this release cannot be installed in the app.
QCoro::Task<void> UpdateFlow::resume(ReleaseInfo release) {
  const std::shared_ptr<void> alive = keepAlive();
  tidy(release.version());
  // This call was queued, so a download may have begun in the meantime; it then has precedence.
  if (!mounted() || !canInstall(release) || _step) co_return;
  const UpdateDownload installerFile = *release.downloadFor();
  QString folder;
  try {
    folder = versionDirectory(release.version());
  } catch (...) {  // no support folder: nothing from before
    co_return;
  }
  const QString file = folder + QLatin1Char('/') + installerFile.fileName();
  // Only a final file is ever picked up; a leftover ".part" is not.
  if (!QFileInfo(file).isFile() || _step) co_return;
  const std::shared_ptr<UpdateInstaller> installer = ref().read(updateInstallerProvider);
  const DebugConsole console = _console;
  set(UpdateChecking{release});

  std::exception_ptr failure;
  QString path;
  try {
    co_await UpdateDownloader::verify(file, installerFile);
    path = co_await installer->prepare(file);
  } catch (...) {
    failure = std::current_exception();
  }
  // Needed after the waits: the flow may be unmounted, or `build` may have ended the step because
  // another release appeared.
  const auto stillChecking = [this] { return mounted() && _step && std::holds_alternative<UpdateChecking>(*_step); };
  if (!failure) {
    if (!stillChecking()) co_return;
    console(QStringLiteral("Update download: %1 ready from before").arg(release.version().toString()));
    set(UpdateReady{release, path, false});
    co_return;
  }
  // Only an `UpdateFailed` condemns the file and deletes its folder. Other errors, such as a file
  // that cannot be read at the moment, leave it for a later attempt.
  bool mismatch = false;
  try {
    std::rethrow_exception(failure);
  } catch (const UpdateFailed&) {
    mismatch = true;
  } catch (...) {
  }
  if (mismatch) {
    console(QStringLiteral("Update download from before failed: ") + flowErrorText(failure));
    deleteFolder(folder);
  } else {
    console(QStringLiteral("Update download from before failed: ") + errorTypeName(failure));
  }
  if (stillChecking()) set(std::nullopt);
}

// Deletes folders of releases that are newer than the running app but no longer offered. Running
// 0.18.0 with 0.20.0 offered, "0.19.0" goes, while "0.17.0", "0.20.0" and names that are not
// versions stay.
void UpdateFlow::tidy(const AppVersion& offered) {
  if (!mounted()) return;
  const std::optional<AppVersion> running = checkingVersion(ref().read(currentVersionProvider));
  if (!running) return;
  QString updates;
  try {
    updates = ref().read(updatesDirectoryProvider);
  } catch (...) {  // no support folder: nothing to tidy
    return;
  }
  std::error_code code;
  // The status of the path itself is taken, so a symbolic link in place of the updates folder is
  // not followed.
  if (!fs::is_directory(fs::symlink_status(flowPath(updates), code))) return;
  // Names are collected first and deleted after the loop, so the directory does not change under
  // the iterator.
  std::vector<QString> stale;
  for (fs::directory_iterator it(flowPath(updates), code), end; !code && it != end; it.increment(code)) {
    std::error_code kind;
    // `is_directory` follows links, so linked folders have to be ruled out separately.
    if (!it->is_directory(kind) || it->is_symlink(kind)) continue;
    const QString name = QString::fromStdU16String(it->path().filename().u16string());
    const std::optional<AppVersion> version = AppVersion::tryParse(name);
    // Older and equal versions are the start-up tidy-up's.
    if (version && *version > *running && *version != offered) stale.push_back(updates + QLatin1Char('/') + name);
  }
  for (const QString& folder : stale) deleteFolder(folder);
}

// Looks at the path without following links, so a dangling link is removed too. An error is only
// logged, and callers carry on.
void UpdateFlow::deleteFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  std::error_code code;
  const fs::path path = flowPath(folder);
  if (!fs::exists(fs::symlink_status(path, code))) return;
  fs::remove_all(path, code);
  if (code && _console) {
    _console(QStringLiteral("Could not delete an update folder: ") + QString::fromStdString(code.message()));
  }
}

void UpdateFlow::later() {
  if (!mounted()) return;
  const ReleaseInfo* release = releaseIn<UpdateOffered, UpdateReady, UpdateFailedState>(state());
  if (!release) return;
  const AppVersion version = release->version();
  // A failed step would hide the put-off state in `compute`, so it is dropped first. A ready step
  // stays, and its installer remains available with the put-off flag set.
  if (_step && std::holds_alternative<UpdateFailedState>(*_step)) _step.reset();
  ref().read(putOffProvider.notifier()).set(version);
}

void UpdateFlow::bringBack() {
  if (!mounted()) return;
  ref().read(putOffProvider.notifier()).set(std::nullopt);
}

// Only signals the token; `download` deletes the files and resets the state when the cancellation
// reaches it.
void UpdateFlow::cancel() {
  if (_cancel) _cancel->cancel();
}

// False when there is no browser opener or when opening throws, so the caller never sees an
// exception from the opener.
QCoro::Task<bool> UpdateFlow::openDownloadPage() {
  const std::shared_ptr<void> alive = keepAlive();
  if (!mounted()) co_return false;
  const BrowserOpener open = ref().read(openBrowserProvider);
  if (!open) co_return false;
  try {
    co_return co_await open(QUrl(QString::fromLatin1(downloadUrl)));
  } catch (...) {
    co_return false;
  }
}

// Does nothing unless exactly this version is ready, which covers a request made for a release
// that has since been replaced.
QCoro::Task<void> UpdateFlow::restart(AppVersion version) {
  const std::shared_ptr<void> alive = keepAlive();
  if (!mounted() || !_step) co_return;
  const auto* ready = std::get_if<UpdateReady>(&*_step);
  if (!ready || ready->release.version() != version) co_return;
  // Read before the wait, since the flow may be unmounted by the time the installer has started.
  // The app exits only if it did start.
  const AppExit exit = ref().read(appExitProvider);
  const bool started = co_await launch(ready->release, ready->installer, true);
  if (started && exit) exit();
}

QCoro::Task<void> UpdateFlow::onQuit() {
  const std::shared_ptr<void> alive = keepAlive();
  if (!mounted() || !_step) co_return;
  const auto* ready = std::get_if<UpdateReady>(&*_step);
  if (!ready) co_return;
  co_await launch(ready->release, ready->installer, false);
}

// Callers share one start. If `restart` is under way and the exit triggers `onQuit`, the second
// call waits for the same result and its own `relaunch` is ignored, so no second installer starts.
// The arguments are values because the caller's `ready` points into `_step`, which may change
// during the wait.
QCoro::Task<bool> UpdateFlow::launch(ReleaseInfo release, QString path, bool relaunch) {
  std::shared_ptr<platform::Completion<bool>> launching = _launching;
  if (!launching) {
    launching = std::make_shared<platform::Completion<bool>>();
    _launching = launching;
    platform::detach(start(std::move(release), std::move(path), relaunch, launching), "Starting the installer",
                     flowFailureSink(_console));
  }
  co_return co_await launching->wait();
}

QCoro::Task<void> UpdateFlow::start(ReleaseInfo release, QString path, bool relaunch,
                                    std::shared_ptr<platform::Completion<bool>> done) {
  const std::shared_ptr<void> alive = keepAlive();
  const std::shared_ptr<UpdateInstaller> installer =
      mounted() ? ref().read(updateInstallerProvider) : std::shared_ptr<UpdateInstaller>();
  if (!installer) {
    if (_launching == done) _launching.reset();
    done->settle(false);
    co_return;
  }
  const DebugConsole console = _console;
  QString folder;
  std::exception_ptr failure;
  try {
    folder = versionDirectory(release.version());
    const std::optional<UpdateDownload> installerFile = release.downloadFor();
    if (!installerFile) throw UpdateFailed(UpdateFailure::mismatch, QStringLiteral("no installer"));
    // Verified when it was downloaded, perhaps hours ago: it must still be the published file.
    co_await UpdateDownloader::verify(path, *installerFile);
    co_await installer->launch(path, relaunch);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    console(QStringLiteral("Update install: %1 started").arg(release.version().toString()) +
            (relaunch ? QStringLiteral(", reopening after") : QString()));
    // `_launching` stays set after a success, so later calls get true at once instead of starting
    // the installer again.
    done->settle(true);
    co_return;
  }
  console(QStringLiteral("Update install failed to start: ") + errorTypeName(failure));
  // Cleared before `settle`, so a caller that wakes up with false can try again. Unlike in
  // `resume`, any failure here deletes the folder, and the installer has to be downloaded anew.
  if (_launching == done) _launching.reset();
  deleteFolder(folder);
  set(UpdateFailedState{release, UpdateFailure::notInstalled});
  done->settle(false);
}

}  // namespace app
