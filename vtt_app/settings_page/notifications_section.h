#pragma once
// The notifications section of the settings page: the turn and whisper notices on and off, and, when the
// system has refused notices, a way to the system's notification settings.
#include <QWidget>

#include "platform/state/state.h"

namespace app {

class BrindleToggleRow;

class NotificationsSection : public QWidget {
  Q_OBJECT

 public:
  explicit NotificationsSection(platform::ProviderContainer& container, QWidget* parent = nullptr);
  // The "settings.notificationsRefused" row, or none while the permission is not refused.
  QWidget* refusedRow() const { return _refused; }

 private:
  void refresh();

  platform::ProviderContainer& _container;
  BrindleToggleRow* _turn;
  BrindleToggleRow* _whisper;
  QWidget* _refused;
  platform::Subscription _settings;
  platform::Subscription _permission;
};

}  // namespace app
