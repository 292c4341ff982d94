#pragma once
// Rolls one of the campaign's roll tables from the book (the Book tab, the full book): for everyone when
// the chat's Rolls chip says public, else for the GM, never for the roller alone. The roll joins the roll
// history at once; the service posts it to the chat for whoever may see it. A failure is toasted over
// `context` while it is still shown ("Couldn't roll Loot. <why>", key "table-roll-failed").
//
//   co_await rollBookTable(this, container, campaignId, table);
#include <qcoro/qcorotask.h>

#include <QString>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"

class QWidget;

namespace app {

class RollTable;

// The visibility a book table roll goes out with for the Rolls chip's choice.
protocol::RollVisibility bookTableRollVisibility(protocol::RollVisibility chosen);

// Never fails.
QCoro::Task<> rollBookTable(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                            RollTable table);

}  // namespace app
