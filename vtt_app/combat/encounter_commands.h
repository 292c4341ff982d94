#pragma once
// The encounter commands of one scene, sent through the campaign's realtime session. An encounter changes
// only through the service's events: no command carries an optimistic change. An `EncounterCommands` keeps
// nothing but the session and the scene id, so one is made wherever it is needed.
//
//   EncounterCommands commands(session, sceneId);
//   co_await commands.addTokens(selected, links);   // starts the encounter when the scene has none
//   co_await commands.next(*commands.encounter());
//
// UI thread only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_app/combat/encounter.h"
#include "vtt_app/realtime/command_outcome.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#pragma pop_macro("slots")

namespace app {

class CampaignSession;

// What the initiative order reads of the campaign's characters and library (the table's token link hands
// these in); a hook that is none knows nothing.
struct CombatLinks {
  // A character's initiative modifier from its derived sheet.
  std::function<std::optional<int>(const std::string& characterId)> initiative = {};
  // A library monster's initiative modifier.
  std::function<std::optional<int>(const std::string& monsterId)> monsterInitiative = {};
  // The campaign's condition catalogue.
  std::function<rules::ConditionLibrary()> conditions = {};
  // Tells `changed` after every change of the above.
  std::function<platform::Subscription(std::function<void()> changed)> listen = {};
};

// An entry before the service has given it an id.
struct NewCombatant {
  bool hidden = false;
  std::optional<std::int64_t> modifier = std::nullopt;
  std::optional<std::string> name = std::nullopt;
  std::optional<std::string> tokenId = std::nullopt;

  // "tokenId", "name", "modifier" when set, "hidden": true only when hidden; never null.
  base::Json toJson() const;
  friend bool operator==(const NewCombatant&, const NewCombatant&) = default;
};

// The entry of one token: a blank name reads "Unnamed token"; the modifier is the character's initiative,
// else the monster's, else none; hidden when the token is hidden from the players.
NewCombatant newCombatantOf(const tabletop::TokenModel& token, const CombatLinks& links);

class EncounterCommands {
 public:
  EncounterCommands(std::shared_ptr<CampaignSession> session, std::string sceneId);

  const std::string& sceneId() const { return _sceneId; }
  const std::shared_ptr<CampaignSession>& session() const { return _session; }
  // The scene's encounter in the session's current state, or none.
  std::optional<Encounter> encounter() const;

  QCoro::Task<CommandOutcome> start(const std::vector<NewCombatant>& entries);
  QCoro::Task<CommandOutcome> add(const std::vector<NewCombatant>& entries);
  QCoro::Task<CommandOutcome> join(const std::string& tokenId, std::int64_t initiative, std::int64_t modifier);
  QCoro::Task<CommandOutcome> remove(const std::vector<std::string>& entryIds);
  // Every entry id, in the new order.
  QCoro::Task<CommandOutcome> reorder(const std::vector<std::string>& entryIds);
  QCoro::Task<CommandOutcome> roll(const std::vector<std::string>& entryIds);
  QCoro::Task<CommandOutcome> updateEntry(const std::string& entryId, bool hidden, std::int64_t modifier,
                                          const std::string& name);
  // Entry id to initiative, in this order; none is sent as null (a value emptied by hand).
  QCoro::Task<CommandOutcome> setInitiative(
      const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& values);
  // From the encounter's active entry (null before the first turn) and its round.
  QCoro::Task<CommandOutcome> next(const Encounter& encounter);
  QCoro::Task<CommandOutcome> previous(const Encounter& encounter);
  QCoro::Task<CommandOutcome> end();

  // The tokens not yet in the scene's encounter, in the given order.
  std::vector<tabletop::TokenModel> newTokens(const std::vector<tabletop::TokenModel>& tokens) const;
  // "ENCOUNTER_START" with the new entries when the scene has none (even with no entries), else
  // "ENCOUNTER_ADD" when some are new; none, at once, when nothing was sent.
  QCoro::Task<std::optional<CommandOutcome>> addTokens(std::vector<tabletop::TokenModel> tokens, CombatLinks links);

 private:
  QCoro::Task<CommandOutcome> send(QString type, base::Json payload);

  std::shared_ptr<CampaignSession> _session;
  std::string _sceneId;
};

}  // namespace app
