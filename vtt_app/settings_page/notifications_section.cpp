/*
 * Builds the two notice switches and the row shown when the system refuses notices, and keeps them
 * in step with the app's state. A switch writes its new value to the app settings and, when turned
 * on, starts a permission request. Both results come back through subscriptions that call
 * refresh(), which sets the widgets from the two providers, so the widgets must exist before the
 * first refresh.
 */
#include "vtt_app/settings_page/notifications_section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/settings_page/table_notifier.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {

namespace {

// Turning a notice on asks for the permission again, so the section shows where it stands.
void askPermissionAgain(platform::ProviderContainer& container) {
  // Detached, so the switch's callback returns without waiting for an answer; the section learns
  // the outcome from its subscription to the same provider.
  platform::detach(container.read(notificationPermissionProvider.notifier()).ask(), "Asking for notices", {});
}

}  // namespace

NotificationsSection::NotificationsSection(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("settings.notifications"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SettingsTitle(QStringLiteral("Notifications"), this));
  column->addWidget(new SettingsNote(QStringLiteral("Only while Brindlemoor isn’t the window in front."), this));
  // The callbacks copy this pointer rather than use the section's members; the container has to
  // outlive the section, which keeps a reference to it.
  platform::ProviderContainer* shared = &container;
  _turn = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("When it’s my turn"), false,
                               [shared](bool on) {
                                 // The update works from the settings it is handed, so it changes
                                 // this one flag and carries the others over.
                                 shared->read(appSettingsProvider.notifier()).update([on](const AppSettings& s) {
                                   return s.withNotifyTurn(on);
                                 });
                                 if (on) askPermissionAgain(*shared);
                               },
                               this);
  _turn->setObjectName(QStringLiteral("settings.notifyTurn"));
  _turn->setPadding(QMargins(0, 2, 0, 2));
  column->addWidget(_turn);
  _whisper = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("When someone whispers to me"), false,
                                  [shared](bool on) {
                                    shared->read(appSettingsProvider.notifier()).update([on](const AppSettings& s) {
                                      return s.withNotifyWhisper(on);
                                    });
                                    if (on) askPermissionAgain(*shared);
                                  },
                                  this);
  _whisper->setObjectName(QStringLiteral("settings.notifyWhisper"));
  _whisper->setPadding(QMargins(0, 2, 0, 2));
  column->addWidget(_whisper);

  _refused = new QWidget(this);
  _refused->setObjectName(QStringLiteral("settings.notificationsRefused"));
  auto* refusedLine = new QHBoxLayout(_refused);
  refusedLine->setContentsMargins(0, 0, 0, 0);
  refusedLine->setSpacing(12);
  refusedLine->addWidget(new SettingsNote(QStringLiteral("Turned off in System Settings."), _refused), 1);
  auto* open = new BrindleButton(QStringLiteral("Open System Settings"), BrindleButtonKind::text, _refused);
  open->setOnPressed([shared] {
    // There is no such page on every system; nothing else can be done then.
    const BrowserOpener& openBrowser = shared->read(openBrowserProvider);
    if (openBrowser) platform::detach(openBrowser(systemNotificationSettingsUrl), "Opening notification settings", {});
  });
  refusedLine->addWidget(open, 0, Qt::AlignVCenter);
  column->addWidget(_refused);
  column->addStretch(1);

  // Held in members because both callbacks use this; the refresh() after them replaces the false
  // that the switches were built with.
  _settings = container.listen(appSettingsProvider, [this](const AppSettings&) { refresh(); });
  _permission = container.listen(notificationPermissionProvider, [this](const auto&) { refresh(); });
  refresh();
}

// Reads both providers anew instead of using what a listener was passed, so either subscription
// can call it, in either order.
void NotificationsSection::refresh() {
  const AppSettings& settings = _container.read(appSettingsProvider);
  _turn->setValue(settings.notifyTurn());
  _whisper->setValue(settings.notifyWhisper());
  const auto& permission = _container.read(notificationPermissionProvider);
  // Any other value, not just a granted permission, hides the row.
  _refused->setVisible(permission.value() == NotificationPermission::refused);
}

}  // namespace app
