/*
 * Hands one roll of the initiative panel to the general `sendRoll`, always with a campaign and
 * with errors worded by `describeError`, and passes its result, a roll or none, back unchanged.
 */
#include "vtt_app/combat/combat_rolls.h"

#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/sheet_rolls.h"

namespace app {

QCoro::Task<std::optional<protocol::DiceRoll>> sendCombatRoll(QPointer<QWidget> context,
                                                              platform::ProviderContainer& container, QString campaignId,
                                                              std::string expression, protocol::RollLabel label,
                                                              protocol::RollVisibility visibility) {
  // Named locals: the arguments of an awaited call are built before the await, never inside it.
  std::optional<QString> campaign(std::move(campaignId));
  RollErrorWording wording = [](const std::exception_ptr& error) { return describeError(error); };
  // The task gets a name as well and is moved into the await, since a task has one owner and
  // cannot be copied.
  QCoro::Task<std::optional<protocol::DiceRoll>> sending =
      sendRoll(context, container, std::move(campaign), std::move(expression), std::move(label), visibility,
               std::move(wording));
  co_return co_await std::move(sending);
}

}  // namespace app
