#pragma once
// The action behind every "Restart now": when an update is ready, asks first at a live table, then
// starts the installer with "/RELAUNCH" and ends the app.
//
//   button->setOnPressed([this] { platform::detach(restartToUpdate(this, _container), "Restarting", sink); });
#include <qcoro/qcorotask.h>

#include <QWidget>

#include "platform/state/state.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/ui/brindle_dialog.h"

namespace app {

// "Restart to update?", keyed "restart-confirm"; closes with true for "Restart", false for "Cancel".
class RestartConfirmDialog : public BrindleDialog {
  Q_OBJECT

 public:
  explicit RestartConfirmDialog(const AppVersion& version, QWidget* parent = nullptr);
};

// Nothing happens unless the update state is ready (put off or not), nor when the user declines at a live
// table, nor when `context` is no longer shown by then.
QCoro::Task<void> restartToUpdate(QWidget* context, platform::ProviderContainer& container);

}  // namespace app
