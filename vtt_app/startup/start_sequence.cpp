#include "vtt_app/startup/start_sequence.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVBoxLayout>

#include "base/errors.h"
#include "platform/state/clock.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/app/legacy_support.h"
#include "vtt_app/app/window_mode.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QUrl startServerAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  const bool usable = url.isValid() &&
                      (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
                      !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
  if (!usable) throw base::ArgumentError("--server", "must be an http or https address", text);
  return withTrailingSlash(url);
}

QString startPlatformName() {
#ifdef Q_OS_WIN
  return QStringLiteral("windows");
#else
  return QSysInfo::kernelType();
#endif
}

}  // namespace

StartArguments readStartArguments(const std::vector<std::string>& arguments) {
  StartArguments result;
  static const std::string flag = "--server";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == flag) {
      if (i + 1 == arguments.size()) throw base::ArgumentError("--server", "needs an address");
      result.server = startServerAddress(arguments[++i]);
    } else if (argument.starts_with(flag + "=")) {
      result.server = startServerAddress(argument.substr(flag.size() + 1));
    } else if (argument == "--table-demo") {
      result.tableDemo = true;
    }
  }
  return result;
}

QString startLogLine() {
  return QStringLiteral("Brindlemoor ") + currentVersion() + QStringLiteral(" on ") + startPlatformName() +
         QLatin1Char(' ') + QSysInfo::productVersion();
}

StartedApp::StartedApp(std::vector<platform::Override> overrides, VttAppOptions options)
    : _container(std::make_unique<platform::ProviderContainer>(std::move(overrides), AppLog::shared().failureSink())) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _root = new VttApp(*_container, std::move(options));
  layout->addWidget(_root);
}

StartedApp::~StartedApp() { delete _root; }

QCoro::Task<> startUp(StartOptions options) {
  installErrorCapture();

  // File logging starts in the background; lines logged before it opens reach the file then.
  const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!support.isEmpty())
    platform::detach(AppLog::shared().init(support + QStringLiteral("/logs")), "Starting the log", {});

  AppLog::info(QStringLiteral("app"), startLogLine());
  AppFonts::registerLicences(LicenceRegistry::shared());

  std::vector<platform::Override> overrides;
  std::optional<AppSettingsFile> file;
  AppSettings stored = AppSettings::defaults();
  bool tableDemo = false;
  try {
    const StartArguments arguments = readStartArguments(options.arguments);
    tableDemo = arguments.tableDemo;
    co_await adoptLegacyWindowsSupport();
    co_await adoptSandboxContainer();
    file = AppSettingsFile::standard();
    if (!QDir().mkpath(support)) throw base::StateError("The application support folder cannot be made");
    stored = file->read();
    if (arguments.server) overrides.push_back(platform::override(serverUrlProvider, *arguments.server));
  } catch (const std::exception& error) {
    AppLog::error(QStringLiteral("Start-up failed"), std::current_exception());
    if (options.fail) options.fail(QStringLiteral("Brindlemoor cannot start: ") + QString::fromUtf8(error.what()));
    co_return;
  }

  if (stored.startFullScreen()) {
    platform::detach(WindowMode::shared().enterFullScreen(), "Entering full screen",
                     AppLog::shared().failureSink("app"));
  }

  overrides.push_back(platform::override(tableHooksProvider, appTableHooks()));
  overrides.push_back(platform::override(tableBookViewsProvider, appTableBookViews()));
  overrides.push_back(chatSpellRollsOverride());
  overrides.push_back(companionStatBlockOverride());
  overrides.push_back(campaignSettingsPageOverride());
  overrides.push_back(contentEditorHooksOverride());
  overrides.push_back(sheetFeatureEditorOverride());
  overrides.push_back(sheetEntryEditorOverride());
  overrides.push_back(portraitBytesOverride());
  overrides.push_back(sheetRecentEntriesOverride());
  overrides.push_back(monsterEditorOverride());
  overrides.push_back(hallSettingsPageOverride());
  overrides.push_back(hallProfilePageOverride());
  overrides.push_back(packHooksOverride());
  overrides.push_back(platform::override(
      appSettingsProvider, [stored, file] { return std::make_shared<AppSettingsNotifier>(stored, file); }));
  overrides.push_back(platform::override(
      platform::clockProvider,
      std::shared_ptr<platform::Clock>(std::make_shared<platform::SystemClock>(AppLog::shared().failureSink()))));
  applyAppTheme(*qApp);
  auto* started = new StartedApp(std::move(overrides), std::move(options.root));
  if (tableDemo) {
    // The developer's table: the camera readout on, and failures in the panels worded as the app words them.
    TabletopScreenOptions demo{.debugCamera = true,
                               .describeError = [](const std::exception_ptr& error) { return describeError(error); }};
    started->root().stack().push(std::make_unique<BrindleRoute>(std::make_unique<TabletopScreen>(std::move(demo)),
                                                                RouteSettings{QStringLiteral("table-demo"), {}}));
  }
  options.showRoot(started);
}

}  // namespace app
