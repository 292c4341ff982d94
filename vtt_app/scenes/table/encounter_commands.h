#pragma once
// The encounter commands of one scene, sent through the campaign's realtime session, and the initiative
// roll that puts its total into the scene's order. An encounter changes only through the service's events:
// no command carries an optimistic change. An `EncounterCommands` keeps nothing but the session and the
// scene id, so one is made wherever it is needed.
//
//   EncounterCommands commands(session, sceneId);
//   co_await commands.addTokens(selected, link);    // starts the encounter when the scene has none
//   InitiativeResult done = co_await rollInitiativeFor(commands, modifier, notify, roll, {.tokenId = id});
//
// UI thread only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/token_model.h"
#include "vtt_app/realtime/command_outcome.h"
#include "vtt_protocol/encounter_dto.h"

namespace app {

class CampaignSession;
class CampaignTokenLink;

// An entry before the service has given it an id.
struct NewCombatant {
  std::optional<std::string> tokenId = std::nullopt;
  std::optional<std::string> name = std::nullopt;
  std::optional<std::int64_t> modifier = std::nullopt;
  bool hidden = false;

  // "tokenId", "name", "modifier" when set, "hidden": true only when hidden.
  base::Json toJson() const;
  friend bool operator==(const NewCombatant&, const NewCombatant&) = default;
};

// The entry of one token: a blank name reads "Unnamed token"; the modifier is the character's initiative,
// else the monster's, else none.
NewCombatant newCombatantOf(const tabletop::TokenModel& token, CampaignTokenLink& link);

class EncounterCommands {
 public:
  EncounterCommands(std::shared_ptr<CampaignSession> session, std::string sceneId);

  const std::string& sceneId() const { return _sceneId; }
  // The scene's encounter in the session's current state, or none.
  const protocol::EncounterDto* encounter() const;
  const std::shared_ptr<CampaignSession>& session() const { return _session; }

  QCoro::Task<CommandOutcome> start(const std::vector<NewCombatant>& entries);
  QCoro::Task<CommandOutcome> add(const std::vector<NewCombatant>& entries);
  QCoro::Task<CommandOutcome> join(const std::string& tokenId, std::int64_t initiative, std::int64_t modifier);
  // Entry id to initiative; none is sent as null (a value emptied by hand).
  QCoro::Task<CommandOutcome> setInitiative(const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& values);
  // "TURN_NEXT" from the encounter's active entry (null before the first turn) and its round.
  QCoro::Task<CommandOutcome> next(const protocol::EncounterDto& encounter);
  QCoro::Task<CommandOutcome> end();

  // The tokens not yet in the scene's encounter, in the given order.
  std::vector<tabletop::TokenModel> newTokens(const std::vector<tabletop::TokenModel>& tokens) const;
  // "ENCOUNTER_START" with the new entries when the scene has none (even with no entries), else
  // "ENCOUNTER_ADD" when some are new; none when nothing was sent.
  QCoro::Task<std::optional<CommandOutcome>> addTokens(const std::vector<tabletop::TokenModel>& tokens,
                                                       CampaignTokenLink& link);

 private:
  QCoro::Task<CommandOutcome> send(QString type, base::Json payload);

  std::shared_ptr<CampaignSession> _session;
  std::string _sceneId;
};

enum class InitiativeResult { notRolled, alreadyIn, joined, set, refused, chatOnly };

struct InitiativeTarget {
  std::optional<std::string> tokenId = std::nullopt;
  std::optional<std::string> entryId = std::nullopt;
  // None when the user rolls for what is theirs; else the name of the token the GM rolls for.
  std::optional<std::string> subject = std::nullopt;
};

// The sentence for a refused or lost join (`adding`) or set.
QString initiativeRefusal(const std::optional<protocol::Problem>& problem, bool adding,
                          const std::optional<std::string>& subject);

// Awaits the roll (its total, none when not rolled), then joins the token to the scene's encounter with it
// or sets its entry's initiative, quietly; refusals and "already in the order" go to `notify`. The
// encounter is read once, after the roll.
QCoro::Task<InitiativeResult> rollInitiativeFor(EncounterCommands commands, std::int64_t modifier,
                                                std::function<void(const QString&)> notify,
                                                QCoro::Task<std::optional<std::int64_t>> roll, InitiativeTarget target);

}  // namespace app
