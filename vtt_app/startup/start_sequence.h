#pragma once
// The app's start, in a fixed order: error capture, the app log in the support folder's "logs", the first
// log line, the fonts' licences, the move of an older data folder, the settings file, full screen when
// the settings ask for it, and the root view inside the provider container (with "--table-demo", the
// stand-alone table view pushed over the gate as the route "table-demo"). Everything else (the REST
// client, sign-in, updates) is made on first use by the providers the root view's pages watch.
//
//   app::runGuarded(app::startUp({.arguments = arguments, .showRoot = show, .fail = showErrorAndQuit}));
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/root/vtt_app.h"

namespace app {

struct StartArguments {
  std::optional<QUrl> server;  // "--server URL" or "--server=URL": an http or https address
  bool tableDemo = false;      // "--table-demo": the stand-alone table view over the gate, for developers
};

// Reads the arguments the app knows and leaves the rest alone. Throws base::ArgumentError naming the
// argument when "--server" lacks a usable address.
StartArguments readStartArguments(const std::vector<std::string>& arguments);

struct StartOptions {
  std::vector<std::string> arguments;
  // Takes ownership of the root view.
  std::function<void(QWidget* root)> showRoot;
  // Start-up stopped before any root view existed: tell the user, then end the app with a failure.
  std::function<void(const QString& message)> fail;
  VttAppOptions root;
};

// The root the window holds: the provider container and the root view inside it.
class StartedApp : public QWidget {
  Q_OBJECT

 public:
  StartedApp(std::vector<platform::Override> overrides, VttAppOptions options);
  // The view goes before the container it reads.
  ~StartedApp() override;

  platform::ProviderContainer& container() { return *_container; }
  VttApp& root() { return *_root; }

 private:
  std::unique_ptr<platform::ProviderContainer> _container;
  VttApp* _root = nullptr;
};

// Runs the start; completes once the root view has been handed over, or once `fail` has been called.
QCoro::Task<> startUp(StartOptions options);

// The first log line: "Brindlemoor <version> on <platform> <system version>".
QString startLogLine();

}  // namespace app
