#include "vtt_app/combat/combat_rolls.h"

#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {

QCoro::Task<std::optional<protocol::DiceRoll>> sendCombatRoll(QPointer<QWidget> context,
                                                              platform::ProviderContainer& container, QString campaignId,
                                                              std::string expression, protocol::RollLabel label,
                                                              protocol::RollVisibility visibility) {
  try {
    const DiceRoller roller = container.read(diceRollerProvider);
    if (!roller) {
      if (context) BrindleToast::show(context, QStringLiteral("Rolling needs the realtime channel."));
      co_return std::nullopt;
    }
    QCoro::Task<protocol::DiceRoll> rolling =
        roller(campaignId, QString::fromStdString(expression), visibility, std::optional<protocol::RollLabel>(std::move(label)));
    protocol::DiceRoll made = co_await std::move(rolling);
    container.read(rollHistoryProvider(campaignId).notifier()).add(made);
    co_return made;
  } catch (const std::exception& failure) {
    if (context) BrindleToast::show(context, QStringLiteral("Couldn\u2019t roll: ") + QString::fromUtf8(failure.what()));
  } catch (...) {
    if (context) BrindleToast::show(context, QStringLiteral("Couldn\u2019t roll: something went wrong."));
  }
  co_return std::nullopt;
}

}  // namespace app
