#pragma once
// An initiative roll put into the scene's order: after the roll (which goes to the chat like any other),
// the roller's token joins the encounter with the total, or an entry without an initiative gets it. The
// join or set is sent quietly; what the user must know (already in, refused, maybe not saved) goes to the
// caller's notify function as one sentence.
//
//   InitiativeResult done = co_await rollInitiativeFor(commands, modifier, toast, roll(), {.tokenId = id});
//
// UI thread only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/scene_model.h"
#include "vtt_app/combat/encounter_commands.h"
#include "vtt_protocol/envelope.h"

namespace app {

enum class InitiativeResult { notRolled, alreadyIn, joined, set, refused, chatOnly };

struct InitiativeTarget {
  std::optional<std::string> entryId = std::nullopt;  // the entry rolled for (the initiative panel)
  // None when the user rolls for what is theirs; else the name of the token the GM rolls for.
  std::optional<std::string> subject = std::nullopt;
  std::optional<std::string> tokenId = std::nullopt;  // the token rolled for (the sheet and the HUD)
};

// With an entry id that entry; else with no token id none; else the token's entry.
const Combatant* combatantOf(const Encounter& encounter, const std::optional<std::string>& tokenId,
                             const std::optional<std::string>& entryId);

// The token that stands for a character on a scene: the first selected one on the token layer linked to it,
// else the first such token of the scene, else none.
std::optional<std::string> characterTokenOn(const tabletop::SceneModel* scene, const std::string& characterId,
                                            const std::vector<std::string>& selected);

// The sentence for a refused or lost join (`adding`) or set.
QString initiativeRefusal(const std::optional<protocol::Problem>& problem, bool adding,
                          const std::optional<std::string>& subject);

// Awaits the roll (its total, none when not rolled), then joins the token to the scene's encounter with it
// or sets its entry's initiative. The encounter is read once, after the roll. A time-out or an unknown
// outcome still counts as taken, but the session's sentence for it is passed to `notify`.
QCoro::Task<InitiativeResult> rollInitiativeFor(EncounterCommands commands, std::int64_t modifier,
                                                std::function<void(const QString&)> notify,
                                                QCoro::Task<std::optional<std::int64_t>> roll, InitiativeTarget target);

}  // namespace app
