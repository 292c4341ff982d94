/*
 * Takes a ready update through a series of gates in a coroutine: the state must be ready, a user
 * at a live table must confirm, and the quit guards must agree. A gate that fails ends the
 * coroutine before the restart is requested. The dialog's buttons close it with the bool that the
 * coroutine awaits.
 */
#include "vtt_app/updates/restart_to_update.h"

#include <QLabel>
#include <QPointer>

#include "vtt_app/app/quit_guards.h"
#include "vtt_app/realtime/active_connection.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/updates/update_flow.h"

namespace app {

namespace {

QLabel* restartConfirmText(const AppVersion& version) {
  auto* text = new QLabel(QStringLiteral("Brindlemoor closes, installs %1 and opens again. You\u2019ll be away from "
                                         "the table for a moment; everyone else keeps playing.")
                              .arg(version.toString()));
  // PlainText keeps QLabel from interpreting the text as markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setFixedWidth(420);
  return text;
}

std::vector<QWidget*> restartConfirmActions() {
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("restart-confirm-cancel"));
  // The lambda copies the pointer, since the local variable is gone by the time of a press.
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel, false); });
  auto* restart = new BrindleButton(QStringLiteral("Restart"), BrindleButtonKind::tonal);
  restart->setObjectName(QStringLiteral("restart-confirm-restart"));
  restart->setOnPressed([restart] { closeBrindleDialog(restart, true); });
  return {cancel, restart};
}

}  // namespace

RestartConfirmDialog::RestartConfirmDialog(const AppVersion& version, QWidget* parent)
    : BrindleDialog(QStringLiteral("Restart to update?"), restartConfirmText(version), restartConfirmActions(),
                    std::nullopt, parent) {
  setObjectName(QStringLiteral("restart-confirm"));
}

QCoro::Task<void> restartToUpdate(QWidget* context, platform::ProviderContainer& container) {
  const auto* ready = std::get_if<UpdateReady>(&container.read(updateStateProvider));
  if (!ready) co_return;
  // Copied, because `ready` points into the provider's state, which may change while the coroutine
  // is suspended below.
  const AppVersion version = ready->release.version();
  if (container.read(activeConnectionProvider.notifier()).hasLiveTable()) {
    // `context` is tested and used only at a live table; otherwise no dialog is shown.
    QPointer<QWidget> asking = context;
    if (!asking || !asking->isVisible()) co_return;
    const std::optional<bool> answer =
        co_await showBrindleDialog<bool>(asking, std::make_unique<RestartConfirmDialog>(version));
    // A dialog that ends without an answer counts as Cancel.
    if (!answer.value_or(false)) co_return;
  }
  // An open editor saves first, and may keep the app open when its last change can't be saved.
  if (!co_await container.read(quitGuardsProvider)->mayLeave()) co_return;
  // Passes on the version read at the start, the same one the dialog named.
  co_await container.read(updateStateProvider.notifier()).restart(version);
}

}  // namespace app
