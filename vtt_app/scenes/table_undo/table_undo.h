#pragma once
// Undo and redo of a live table. Every undoable edit of the table comes in through one entry point, goes out
// through its domain's sync adapter and, once the service acknowledged it, becomes one labelled entry of
// the scene's history: everything handed over in one synchronous run on one scene is one entry, settled at
// the values the service confirmed. The GM's grid changes (scene settings, no command) are read from the
// store and recorded after a 500 ms pause. `undo` and `redo` plan the newest entry against the scene as it
// is now, so other users' changes stay, send the inverse quietly through the same adapters and tell the
// user in one notice what happened.
//
//   TableUndo undo(store, *session, {tokens, fog, drawings, walls, lights, spawns, placeAt}, isGm, notice, clock);
//   undo.stopStep = [&] { game.stopStepping(); };
//   if (isGm) undo.watchGrid();
//   game.onCommitWall = [&](const WallEdit& edit) { undo.wallEdit(edit); };
//   game.onCommitWalls = [&](const auto& edits) { undo.wallEdits(edits); };   // a split, whole or not at all
//   co_await undo.undo();   // "Undid: Add walls", with a redo action
//   undo.dispose();
//
// Everything runs on the UI thread; the store, the session and the adapters outlive it. Outcomes that come
// after it is gone are ignored.
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/clock.h"
#include "platform/state/subscription.h"
#include "table_state/campaign_state.h"
#include "tabletop_core/grid_configuration.h"
#include "vtt_app/scenes/sync/domain_sync.h"
#include "vtt_app/scenes/sync/spawn_sync.h"
#include "vtt_app/scenes/table_undo/run_end.h"
#include "vtt_app/tabletop/history/table_history.h"

namespace app {

// What sending an inverse came to: everything the service acknowledged, and the first failure.
struct UndoSent {
  std::optional<UndoEntry> made;
  std::optional<protocol::Problem> refused;
};

class TableUndo {
 public:
  // The message and, after an undo that did something, the action that redoes it.
  using Notice = std::function<void(const std::string& message, std::function<void()> redo)>;
  // Sends TOKEN_PLACE of a character's token at a point of a scene, the way token placement does.
  using PlaceAt = std::function<PendingOutcome(const std::string& characterId, tabletop::WorldPoint at,
                                               const std::string& sceneId)>;
  // Sends the TOKEN_PLACE command of `place` and gives its outcome.
  using PlaceSend = std::function<PendingOutcome()>;

  struct Adapters {
    TokenSync& tokens;
    FogSync& fog;
    DrawingSync& drawings;
    WallSync& walls;
    LightSync& lights;
    SpawnSync& spawns;
    PlaceAt placeAt;
  };

  static constexpr std::chrono::milliseconds gridSettleDelay{500};

  TableUndo(SceneStore& store, CampaignSession& session, Adapters adapters, bool isGm, Notice notice,
            std::shared_ptr<platform::Clock> clock);
  ~TableUndo();
  TableUndo(const TableUndo&) = delete;
  TableUndo& operator=(const TableUndo&) = delete;

  // Called when an arrow-key step is refused, to end the key repeat.
  std::function<void()> stopStep;

  // The entry points: each sends at once and records later, once acknowledged.
  void token(const tabletop::TokenCommit& commit);
  void wallEdit(const tabletop::WallEdit& edit);
  // The wall edits of one action (a split's new piece and shortened wall): one entry, and when the service
  // refuses any of them, what it took of the others is taken back, so no half of the action stays.
  void wallEdits(const std::vector<std::shared_ptr<const tabletop::WallEdit>>& edits);
  void door(const tabletop::Wall& wall, tabletop::DoorState state);
  void fogEdit(const tabletop::FogEdit& edit);
  void drawingEdit(const tabletop::DrawingEdit& edit);
  void lightEdit(const tabletop::LightEdit& edit);
  void spawnEdit(const tabletop::SpawnAreaEdit& edit);
  // Sends through `send` and, when acknowledged, records "Place <name>" for the character's tokens.
  QCoro::Task<std::optional<CommandOutcome>> place(std::string characterId, PlaceSend send);

  // The GM's grid changes in the store, recorded after a pause; once.
  void watchGrid();
  void dispose();

  TableHistory& history() { return _history; }
  bool busy() const { return _busy; }

  // One step back or forward on the current scene; a call while one runs is ignored.
  QCoro::Task<> undo() { return step(false); }
  QCoro::Task<> redo() { return step(true); }

  // The whole scene from a campaign state, with the given grid.
  static TableThings thingsOf(const table_state::CampaignState& state, const std::string& sceneId,
                              std::optional<tabletop::GridConfiguration> grid);

  // The kinds an edit touches: the tokens of these ids, and whole kinds of the scene.
  struct Kinds {
    std::vector<std::string> tokenIds = {};
    bool drawings = false;
    bool fog = false;
    bool walls = false;
    bool lights = false;
    bool spawns = false;
  };
  using Apply = std::function<table_state::CampaignState(const table_state::CampaignState&, const std::string&)>;
  // The entry of an edit about to be sent on `sceneId`: the change of those kinds from `state` to
  // `apply(state)`, what tracking costs before the command goes. Only the run of each list between the
  // parts both sides share is snapshotted, which gives the same pairs in the same order.
  static UndoEntry entryOf(const table_state::CampaignState& state, const std::string& sceneId, const Apply& apply,
                           const Kinds& kinds, std::string label, UndoDetails details);
  // The things of `state` that `entry` has pairs for, which is all that settling it reads.
  static TableThings thingsFor(const table_state::CampaignState& state, const std::string& sceneId,
                               const UndoEntry& entry);

 private:
  struct Gesture;

  std::optional<std::string> sceneId() const;
  void track(std::string label, const Apply& apply, const std::function<PendingOutcome()>& send, const Kinds& kinds,
             UndoDetails details = {});
  QCoro::Task<> awaitSlot(std::shared_ptr<Gesture> gesture, std::size_t slot, QCoro::Task<CommandOutcome> sent,
                          bool step);
  void finish(Gesture& gesture);
  void gridChanged();
  void settleGrid();
  bool putGrid(const std::string& sceneId, tabletop::GridConfiguration grid);
  QCoro::Task<> step(bool redo);
  QCoro::Task<UndoSent> send(std::string sceneId, UndoEntry inverse);
  // Sends back what the service took of an action it refused in part.
  QCoro::Task<> takeBackPart(std::string sceneId, UndoEntry done);
  std::optional<std::string> doorLabel(const tabletop::Wall& wall, std::optional<tabletop::Wall> was) const;

  SceneStore& _store;
  CampaignSession& _session;
  Adapters _adapters;
  bool _isGm;
  Notice _notice;
  std::shared_ptr<platform::Clock> _clock;
  TableHistory _history;
  bool _busy = false;
  std::shared_ptr<Gesture> _open;
  RunEnd _runEnd;
  // The grid watch.
  bool _watching = false;
  platform::Subscription _storeListening;
  std::optional<std::string> _gridSceneId;
  std::optional<tabletop::GridConfiguration> _baseline;
  std::optional<tabletop::GridConfiguration> _lastGrid;
  platform::Timer _settle;
  // Outcomes and steps still running check it after every wait.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
