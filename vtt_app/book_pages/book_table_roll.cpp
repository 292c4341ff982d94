/*
 * Sends a roll of a book table to the repository, then adds the result to the roll history or
 * toasts the failure.
 */
#include "vtt_app/book_pages/book_table_roll.h"

#include <QPointer>

#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {

protocol::RollVisibility bookTableRollVisibility(protocol::RollVisibility chosen) {
  // A book table's row is for the table or the GM: "only you" still lets the GM see it.
  return chosen == protocol::RollVisibility::public_ ? protocol::RollVisibility::public_ : protocol::RollVisibility::gm;
}

QCoro::Task<> rollBookTable(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                            RollTable table) {
  // The widget may be destroyed during the await, and this pointer then turns null. The container
  // is a plain reference and must outlive the task; the id and the table are copies the task owns.
  const QPointer<QWidget> shown = context;
  const protocol::RollVisibility visibility =
      bookTableRollVisibility(container.read(rollVisibilityProvider(campaignId)));
  const std::shared_ptr<HandoutRepository> repository = container.read(handoutRepositoryProvider);
  const QString name = table.name().isEmpty() ? QStringLiteral("Untitled table") : table.name();
  std::exception_ptr failure;
  try {
    protocol::DiceRoll roll = co_await repository->roll(campaignId, table.id(), visibility);
    // Added before `shown` is looked at, so a finished roll joins the history even if its page has
    // closed.
    container.read(rollHistoryProvider(campaignId).notifier()).add(std::move(roll));
  } catch (...) {
    // Kept for the toast below, so nothing is thrown to the awaiting caller.
    failure = std::current_exception();
  }
  if (!failure || !shown) co_return;
  BrindleToast::show(shown, QStringLiteral("Couldn't roll ") + name + QStringLiteral(". ") + describeError(failure),
                     std::nullopt, -1, QStringLiteral("table-roll-failed"));
}

}  // namespace app
