#pragma once
// How the live table answers what happens elsewhere: failed commands as toasts of their detail, new table
// rules as "The GM changed the table rules." with "See rules", a new role by a new page, the turn of the
// scene's encounter (the turn marker, the turn's character, the initiative chip's nudge and a player's
// "It's your turn: …"), the characters still waiting to roll initiative, and the two display settings the
// table can change itself (status line, animated fog) kept equal to the app settings both ways.
//
//   _notices = std::make_unique<TableNotices>(*this);
//   _notices->listenToTable();   // before the sync adapters listen, so a new scene is heard bare first
//
// The turn listeners run on every change of the optimistic state and of the scene store (every token
// move): they compare small sets and strings and set a notifier only on a real change. Every toast is
// skipped once the page has gone. UI thread only.
#include <QMetaObject>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/observable_value.h"
#include "platform/state/subscription.h"
#include "tabletop_core/scene_model.h"
#include "vtt_app/realtime/campaign_role.h"
#include "vtt_protocol/encounter_dto.h"
#include "vtt_protocol/envelope.h"

namespace app {

class SceneTableScreen;

class TableNotices {
 public:
  explicit TableNotices(SceneTableScreen& screen);
  TableNotices(const TableNotices&) = delete;
  TableNotices& operator=(const TableNotices&) = delete;

  // The turn on the optimistic state and the scene store, the waiting set on the selection, the role, and for
  // the GM the cursor once a pin placement ends.
  void listenToTable();
  // Each new whisper to the user, to the desktop notice's hook.
  void listenToWhispers();
  // The game's status line and animated fog into the app settings.
  void listenToSettings();
  // Ends every listener; nothing is told afterwards.
  void dispose();

  // A failed command from the session.
  void problem(const protocol::Problem& problem);
  // The session's table rules changed.
  void tableRulesChanged();
  // The GM's uploaded table pictures changed: whatever lists them fetches them again.
  void tableImagesChanged();
  void roleChanged();
  void showTurn();
  void initiativeWaitingChanged();

  // The characters whose counting token (the first selected one of theirs on the token layer, else their
  // first there) stands for a combatant of the encounter with no initiative yet, in the order first met.
  static std::set<std::string> charactersWaiting(const tabletop::SceneModel& scene,
                                                 const protocol::EncounterDto& encounter,
                                                 const std::vector<std::string>& selectedIds);
  // The token ids of the combatants that have a token and no initiative yet.
  static std::set<std::string> tokensWaiting(const protocol::EncounterDto& encounter);

  // The character of the token whose turn it is, or none.
  platform::ObservableValue<std::optional<std::string>> turnCharacter{std::nullopt};
  // The tucked initiative chip calls for attention: the next turn came in the running encounter.
  platform::ObservableValue<bool> initiativeNudge{false};
  platform::ObservableValue<bool> initiativeOpen{false};
  platform::ObservableValue<std::set<std::string>> waitingForInitiative{std::set<std::string>{}};
  const std::optional<std::string>& turnKey() const { return _turnKey; }
  bool reopening() const { return _reopening; }

 private:
  const protocol::EncounterDto* encounterShown() const;
  void reopenAs(CampaignRole role);

  SceneTableScreen& _screen;
  std::optional<std::string> _turnKey;
  bool _reopening = false;
  std::vector<platform::Subscription> _subscriptions;
  QMetaObject::Connection _whispers;
};

}  // namespace app
