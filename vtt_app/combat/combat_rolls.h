#pragma once
// How the initiative panel sends a roll: the campaign's realtime dice roll, added to its roll history.
// Failures are toasts while `context` is shown, and the result none; it never throws.
//
//   std::optional<protocol::DiceRoll> made = co_await sendCombatRoll(panel, container, campaignId, "1d20+2",
//                                                                    label, protocol::RollVisibility::public_);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"
#include "vtt_protocol/roll_label.h"

namespace app {

using CombatRollSender = std::function<QCoro::Task<std::optional<protocol::DiceRoll>>(
    QPointer<QWidget> context, platform::ProviderContainer& container, QString campaignId, std::string expression,
    protocol::RollLabel label, protocol::RollVisibility visibility)>;

QCoro::Task<std::optional<protocol::DiceRoll>> sendCombatRoll(QPointer<QWidget> context,
                                                              platform::ProviderContainer& container, QString campaignId,
                                                              std::string expression, protocol::RollLabel label,
                                                              protocol::RollVisibility visibility);

}  // namespace app
