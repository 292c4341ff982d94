#pragma once
// Moving one character between its owner's roster and the user's campaigns: the target is picked (unless
// given), the service says what the move would do, the user confirms only when that says something, the
// service moves it, the lists of both homes, the user's own list and the content the move copied reload,
// and a toast tells where it went. `bringCharacter` pulls one of the user's other characters into a campaign
// through the same flow.
//
//   const bool moved = co_await moveCharacter(this, container, character.campaignId(), character.id(),
//                                             character.name(), {.toRoster = true});
//   co_await bringCharacter(this, container, campaign);
//
// Preview and move failures are one toast and move nothing; a page closed while a step waits ends the flow
// at the next step. A campaign list that fails to load is shown as a toast too, and the flow answers false.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/characters/character.h"

class QWidget;

namespace app::characters {

struct MoveOptions {
  std::optional<Campaign> to = std::nullopt;  // the target when the caller knows it: no picker
  bool toRoster = false;                      // back to the owner's roster
  // Offered as "Open" on the toast of a move into a campaign.
  std::function<void(const Campaign&)> onOpen = {};
};

// Completes with true once the service moved the character.
QCoro::Task<bool> moveCharacter(QWidget* context, platform::ProviderContainer& container,
                                std::optional<QString> campaignId, QString characterId, QString name,
                                MoveOptions options = {});

// Offers the user's characters outside `campaign` (the roster's first) and moves the chosen one there.
QCoro::Task<> bringCharacter(QWidget* context, platform::ProviderContainer& container, Campaign campaign);

// What the confirmation of a move says; `ruleProblems` come under the heading "At this table".
struct MoveConfirmation {
  QString title;
  std::vector<QString> lines;
  std::vector<QString> ruleProblems;
  QString confirmLabel;  // "Move" or "Bring back"
};

// The confirmation for `preview` of moving `name` (already "Unnamed" when empty) to `to` (none: the
// roster) out of the campaign named `from` ("the campaign" when it is not known).
MoveConfirmation moveConfirmation(const MovePreview& preview, const QString& name, const std::optional<Campaign>& to,
                                  const QString& from);

// The user's characters that `bringCharacter` offers: roster characters, then those of other campaigns,
// each in the given order; characters already in `campaignId` are left out.
struct BringRows {
  std::vector<MyCharacter> roster;
  std::vector<MyCharacter> others;
};
BringRows bringRows(const std::vector<MyCharacter>& mine, const QString& campaignId);

// The dialogs of the flow. The picker completes with the chosen campaign (none when dismissed); the
// confirmation with true only for its confirm button; the bring dialog with the chosen row.
QCoro::Task<std::optional<Campaign>> pickMoveTarget(QWidget* context, QString name, std::vector<Campaign> campaigns,
                                                    std::optional<QString> current);
QCoro::Task<bool> confirmMove(QWidget* context, MoveConfirmation confirmation);
QCoro::Task<std::optional<MyCharacter>> pickCharacterToBring(QWidget* context, BringRows rows);

}  // namespace app::characters
