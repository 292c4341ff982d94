#pragma once
// Desktop notices during play: the turn passing to the user and a whisper to the user, each only while its
// setting is on and the app's window is not the one in front, so it calls the user back to a table left in
// the background; clicking a notice brings the window forward.
//
//   TableNotifier& notices = *container.read(tableNotifierProvider);
//   platform::detach(notices.prepare(), "Preparing desktop notices", sink);   // when a live table opens
//   notices.yourTurn(campaign.name(), entry.name);
//   notices.whisper(author, text);
//
// `NotificationSink` is the seam to the operating system: `PluginNotificationSink` over the app's one tray
// icon (started on first use, never retried), and in tests a recording sink whose permission they set.
// Notices take ids 1, 2, 3 … for the life of the app, also when the sink fails to show one. Everything
// runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

enum class NotificationPermission { unknown, granted, refused };

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual QCoro::Task<NotificationPermission> permission() = 0;
  // Title first line, body second; plain text.
  virtual QCoro::Task<void> show(int id, QString title, QString body) = 0;
};

// The operating system's notification facility: `start` readies it (true when it can show notices; it may
// throw) with the action a click on a notice runs; `show` shows one.
struct NotificationFacility {
  std::function<bool(std::function<void()> onClick)> start;
  std::function<void(int id, const QString& title, const QString& body)> show;
};

// The application's name, user model id and activation GUID the facility is started with.
inline const QString notificationAppName = QStringLiteral("Brindlemoor");
inline const QString notificationAppUserModelId = QStringLiteral("Brindlemoor.Brindlemoor");
inline const QString notificationActivationGuid = QStringLiteral("6a1f3c2e-8d4b-4e5a-9c71-2b8e0f4d5a93");

// Qt's tray messages over one tray icon with the app's icon, made on first start and kept for the run;
// ready when the system has a tray that shows messages.
NotificationFacility trayNotificationFacility();

class PluginNotificationSink final : public NotificationSink {
 public:
  // `onClick` runs for a click on any notice; `console` hears why the facility could not start.
  PluginNotificationSink(NotificationFacility facility, std::function<void()> onClick, DebugConsole console);

  // Granted once the facility started, else unknown; never refused.
  QCoro::Task<NotificationPermission> permission() override;
  // Nothing when the facility did not start.
  QCoro::Task<void> show(int id, QString title, QString body) override;

 private:
  bool ready();

  NotificationFacility _facility;
  std::function<void()> _onClick;
  DebugConsole _console;
  std::optional<bool> _ready;  // the one start's outcome
};

// The permission the notifications section shows: built once, on first use; `ask` refreshes it.
class NotificationPermissionCheck final : public platform::AsyncNotifier<NotificationPermission> {
 public:
  QCoro::Task<NotificationPermission> ask();

 private:
  QCoro::Task<NotificationPermission> build(platform::Ref& ref) override;
};

class TableNotifier {
 public:
  explicit TableNotifier(platform::Ref ref) : _ref(std::move(ref)) {}

  // Settles the permission (and so starts the facility) before the first notice.
  QCoro::Task<void> prepare();
  // "It's your turn: <who>" over the campaign's name, while "notifyTurn" is on.
  void yourTurn(const QString& campaignName, const QString& who);
  // "Whisper from <from>" over the text cut to 80 units, while "notifyWhisper" is on.
  void whisper(const QString& from, const QString& text);

  // How many notices went to the sink so far.
  int noticesGiven() const { return _counter; }

 private:
  void show(const QString& title, const QString& body, bool enabled);

  platform::Ref _ref;
  int _counter = 0;
};

// A whisper's text as its notice shows it: more than 80 UTF-16 units are cut to the first 80 (one less
// where the 80th would split a surrogate pair), trailing white space dropped, and "…" added.
QString whisperNoticeText(const QString& text);

// A notice's body as the system's facility is handed it: Linux notification servers may read the body as
// markup, so there it is escaped, and what other users wrote stays plain text.
QString noticeBodyForSystem(const QString& body);

// The address of the system's notification settings.
inline const QUrl systemNotificationSettingsUrl{QStringLiteral("ms-settings:notifications")};

// Whether the application is the active one: its window is shown and has the focus.
bool applicationIsActive();
// The test of whether the app's window is in front; tests set their own.
inline const platform::Provider<std::function<bool()>> windowInFrontProvider{
    [](platform::Ref&) { return std::function<bool()>(&applicationIsActive); }};

// Where a notice that could not be shown, or a facility that could not start, is written.
inline const platform::Provider<DebugConsole> noticeConsoleProvider{
    [](platform::Ref&) { return DebugConsole(&printToDebugConsole); }};
extern const platform::Provider<std::shared_ptr<NotificationSink>> notificationSinkProvider;
inline const platform::NotifierProvider<NotificationPermissionCheck> notificationPermissionProvider;
extern const platform::Provider<std::shared_ptr<TableNotifier>> tableNotifierProvider;

}  // namespace app
