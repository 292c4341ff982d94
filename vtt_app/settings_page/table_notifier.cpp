/*
 * Turns a passed turn or a whisper into a desktop notice. Both calls end in one private show,
 * which drops the notice if its setting is off or the window is in front, then numbers it and
 * hands it to the sink in a detached task. The sink starts its facility on first need and
 * remembers the outcome, so preparing early only moves that start ahead of the first notice. The
 * providers at the end join sink, tray, window and console.
 */
#include "vtt_app/settings_page/table_notifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <exception>

#include "platform/state/detached_task.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/app/window_mode.h"

namespace app {

namespace {

// Rethrowing is how the stored exception's type is recovered. The pointer must not be null, which
// holds for callers inside a catch block.
QString noticeErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QIcon appIconForTray() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->windowIcon().isNull()) return window->windowIcon();
  }
  return QApplication::windowIcon();
}

}  // namespace

QString noticeBodyForSystem(const QString& body) {
#ifdef Q_OS_LINUX
  // For example, "a & b" is handed over as "a &amp; b", which a server reading markup shows as
  // typed.
  return body.toHtmlEscaped();
#else
  return body;
#endif
}

bool applicationIsActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

NotificationFacility trayNotificationFacility() {
  // One tray icon for the whole run, shared by every sink.
  static QSystemTrayIcon* tray = nullptr;
  return {.start =
              [](std::function<void()> onClick) {
                // Checked before anything is created, so an unsupported system gets no icon and
                // the sink records false.
                if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) return false;
                if (!tray) {
                  // The application object owns the icon. A later start finds the pointer set and
                  // skips both creation and connection.
                  tray = new QSystemTrayIcon(appIconForTray(), qApp);
                  tray->setToolTip(notificationAppName);
                  QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [onClick] {
                    if (onClick) onClick();
                  });
                  // Qt shows messages only from a visible icon, so this must come before the first
                  // showMessage.
                  tray->show();
                }
                return true;
              },
          .show =
              [](int, const QString& title, const QString& body) {
                if (tray) tray->showMessage(title, noticeBodyForSystem(body), QSystemTrayIcon::NoIcon);
              }};
}

PluginNotificationSink::PluginNotificationSink(NotificationFacility facility, std::function<void()> onClick,
                                               DebugConsole console)
    : _facility(std::move(facility)), _onClick(std::move(onClick)), _console(std::move(console)) {}

// Either outcome is kept, so later calls return it without touching the facility. A missing start
// function counts as false, and only an exception writes to the console.
bool PluginNotificationSink::ready() {
  if (_ready) return *_ready;
  try {
    _ready = _facility.start && _facility.start(_onClick);
  } catch (...) {
    // The optional is still empty after a throw, so it must be filled before it is dereferenced
    // below.
    _ready = false;
    if (_console) _console(QStringLiteral("Notifications unavailable: ") + noticeErrorText(std::current_exception()));
  }
  return *_ready;
}

QCoro::Task<NotificationPermission> PluginNotificationSink::permission() {
  co_return ready() ? NotificationPermission::granted : NotificationPermission::unknown;
}

QCoro::Task<void> PluginNotificationSink::show(int id, QString title, QString body) {
  if (ready() && _facility.show) _facility.show(id, title, body);
  co_return;
}

QCoro::Task<NotificationPermission> NotificationPermissionCheck::build(platform::Ref& ref) {
  std::shared_ptr<NotificationSink> sink = ref.read(notificationSinkProvider);
  const AppSettings settings = ref.read(appSettingsProvider);
  const NotificationPermission first = co_await sink->permission();
  // The first answer stands if it is granted or if both kinds of notice are off. With "unknown"
  // and either setting on, the sink is asked a second time and that answer is used.
  if (first == NotificationPermission::granted || (!settings.notifyTurn() && !settings.notifyWhisper())) {
    co_return first;
  }
  co_return co_await sink->permission();
}

QCoro::Task<NotificationPermission> NotificationPermissionCheck::ask() {
  std::shared_ptr<void> alive = keepAlive();
  std::shared_ptr<NotificationSink> sink = ref().read(notificationSinkProvider);
  const NotificationPermission permission = co_await sink->permission();
  // The notifier may have been disposed of during the await, so the state is set only while
  // mounted. The caller gets the answer either way.
  if (mounted()) setData(permission);
  co_return permission;
}

QCoro::Task<void> TableNotifier::prepare() {
  // The copy lives in the coroutine's frame, so the read doesn't depend on this object's member.
  platform::Ref ref = _ref;
  co_await ref.read(notificationPermissionProvider.future());
}

void TableNotifier::yourTurn(const QString& campaignName, const QString& who) {
  show(QStringLiteral("It's your turn: ") + who, campaignName, _ref.read(appSettingsProvider).notifyTurn());
}

void TableNotifier::whisper(const QString& from, const QString& text) {
  show(QStringLiteral("Whisper from ") + from, whisperNoticeText(text), _ref.read(appSettingsProvider).notifyWhisper());
}

// Suppressed notices return before the counter moves: of three calls with the second made while
// the window is in front, the others get ids 1 and 2. An empty front test counts as not in front.
void TableNotifier::show(const QString& title, const QString& body, bool enabled) {
  if (!enabled) return;
  const std::function<bool()>& inFront = _ref.read(windowInFrontProvider);
  if (inFront && inFront()) return;
  const int id = ++_counter;
  std::shared_ptr<NotificationSink> sink = _ref.read(notificationSinkProvider);
  const DebugConsole console = _ref.read(noticeConsoleProvider);
  // Everything is passed as a parameter because parameters are kept in the coroutine's frame,
  // while captures would die with the temporary lambda at the end of this statement.
  platform::detach(
      [](std::shared_ptr<NotificationSink> target, int noticeId, QString noticeTitle, QString noticeBody,
         DebugConsole failures) -> QCoro::Task<void> {
        try {
          // Awaiting inside the try also catches failures that arrive after a suspension, so they
          // reach the console rather than the detached task.
          co_await target->show(noticeId, noticeTitle, noticeBody);
        } catch (...) {
          if (failures) failures(QStringLiteral("Notification failed: ") + noticeErrorText(std::current_exception()));
        }
      }(sink, id, title, body, console),
      "Showing a desktop notice", {});
}

QString whisperNoticeText(const QString& text) {
  constexpr qsizetype limit = 80;
  // A text of exactly 80 units is returned untouched, trailing spaces included.
  if (text.size() <= limit) return text;
  qsizetype cut = limit;
  // The 80th unit opening a pair whose second half lies past the cut would leave half a character.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  QString kept = text.left(cut);
  // If units 79 and 80 are spaces, end drops from 80 to 78 and the result is 79 units with the
  // ellipsis. If all kept units are spaces, only the ellipsis remains.
  qsizetype end = kept.size();
  while (end > 0 && kept.at(end - 1).isSpace()) --end;
  kept.truncate(end);
  return kept + QChar(0x2026);
}

const platform::Provider<std::shared_ptr<NotificationSink>> notificationSinkProvider{[](platform::Ref& ref) {
  const WindowMode window = ref.read(windowModeProvider);
  // The cast gives the lambda the provider's base pointer type. The click action holds its own
  // copy of the window object, as it runs long after this call returns.
  return std::static_pointer_cast<NotificationSink>(std::make_shared<PluginNotificationSink>(
      trayNotificationFacility(),
      [window] { platform::detach(window.present(), "Bringing the window forward", {}); },
      ref.read(noticeConsoleProvider)));
}};

// Construction only stores the ref, so no tray icon appears until prepare or a first notice needs
// the sink.
const platform::Provider<std::shared_ptr<TableNotifier>> tableNotifierProvider{
    [](platform::Ref& ref) { return std::make_shared<TableNotifier>(ref); }};

}  // namespace app
