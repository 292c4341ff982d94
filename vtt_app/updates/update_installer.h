#pragma once
// Starting a downloaded installer. The installer is started detached from the app (it outlives it, with no
// standard streams and no exit code collected), with a fixed command line and never through a shell:
// `DetachedProcessStarter` takes the program and its arguments one by one, and tests put a recorder in
// its place (`detachedProcessProvider`).
//
//   WindowsInstaller installer(container.read(detachedProcessProvider));
//   QString path = co_await installer.prepare(file);
//   co_await installer.launch(path, /*relaunch*/ true);   // "/VERYSILENT" ... "/RELAUNCH"
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/state/state.h"

namespace app {

// A program that could not be started.
class ProcessNotStarted : public std::runtime_error {
 public:
  explicit ProcessNotStarted(const std::string& what) : std::runtime_error(what) {}
};

// Starts `program` (an absolute path) with `arguments`, detached; throws ProcessNotStarted when it cannot.
using DetachedProcessStarter = std::function<void(const QString& program, const QStringList& arguments)>;

// The real one, over QProcess: no shell, the arguments passed as they are, every standard stream on the
// null device.
void startDetachedProcess(const QString& program, const QStringList& arguments);

inline const platform::Provider<DetachedProcessStarter> detachedProcessProvider{
    [](platform::Ref&) { return DetachedProcessStarter(&startDetachedProcess); }};

// What the update flow needs of a platform's installer.
class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  // The program to start for a downloaded file.
  virtual QCoro::Task<QString> prepare(QString file) = 0;
  // Completes once the installer's process has started; fails when it cannot be started. `relaunch` asks
  // it to open the app again when it is done.
  virtual QCoro::Task<void> launch(QString path, bool relaunch) = 0;
};

// The installer of this app: the downloaded file is the installer itself.
class WindowsInstaller final : public UpdateInstaller {
 public:
  explicit WindowsInstaller(DetachedProcessStarter startDetached);

  // "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", and "/RELAUNCH" last when `relaunch`.
  static QStringList arguments(bool relaunch);

  QCoro::Task<QString> prepare(QString file) override;
  // Starts the program at `path` made absolute, so it is never looked up on the search path.
  QCoro::Task<void> launch(QString path, bool relaunch) override;

 private:
  DetachedProcessStarter _startDetached;
};

// The installer of this platform; none sends the user to the download page instead.
inline const platform::Provider<std::shared_ptr<UpdateInstaller>> updateInstallerProvider{
    [](platform::Ref& ref) -> std::shared_ptr<UpdateInstaller> {
      return std::make_shared<WindowsInstaller>(ref.read(detachedProcessProvider));
    }};

// Whether the app installs updates itself; true in this build.
inline const platform::Provider<bool> inAppUpdatesProvider{[](platform::Ref&) { return true; }};

// Ends the app at once, without its own exit handling having a say (after the installer started with
// "/RELAUNCH").
using AppExit = std::function<void()>;
void exitAppNow();
inline const platform::Provider<AppExit> appExitProvider{[](platform::Ref&) { return AppExit(&exitAppNow); }};

}  // namespace app
