/*
 * Asks a destructive yes-or-no question by building a dialog, awaiting its route and turning what
 * it closed with into a plain bool.
 */
#include "vtt_app/ui/brindle_confirm.h"

#include <QLabel>
#include <memory>
#include <optional>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"

namespace app {

QCoro::Task<bool> confirm(QWidget* context, QString message, QString title, QString action, QString cancel) {
  auto* body = new QLabel(message);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  auto* cancelButton = new BrindleButton(cancel, BrindleButtonKind::text);
  auto* actionButton = new BrindleButton(action, BrindleButtonKind::danger);
  auto* dialog = new BrindleDialog(title, body, {cancelButton, actionButton});
  cancelButton->setOnPressed([cancelButton] { closeBrindleDialog(cancelButton, false); });
  actionButton->setOnPressed([actionButton] { closeBrindleDialog(actionButton, true); });
  // The unique_ptr owns the dialog from here, so it is freed even when no page stack is found and
  // the answer comes back empty.
  const std::optional<bool> answer = co_await showBrindleDialog<bool>(context, std::unique_ptr<QWidget>(dialog));
  co_return answer.value_or(false);
}

}  // namespace app
