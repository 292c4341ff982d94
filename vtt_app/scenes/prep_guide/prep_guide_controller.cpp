/*
 * Turns events at the table into the state of one scene's preparation guide. Scene, spawn area,
 * view and tool events, like the public calls, lead to changed(), which builds a snapshot of what
 * the views show and notifies listeners if it differs from the last one told. Records sit in a
 * shared state that stays empty until the store has been read; update() edits the loaded scene's
 * record there, saves and re-evaluates. decide() picks the visibility when another scene loads, so
 * it must run before changed() for that scene.
 */
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"

#include <qcoro/qcorotask.h>

#include "platform/state/detached_task.h"
#include "tabletop_core/scene_model.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/fog_tool.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/vision/table_vision.h"

namespace app {

namespace {

// Parameters are taken by value so they live in the coroutine across the wait. The owner may be
// destroyed during the read, hence the check before apply, which holds a raw pointer to it.
QCoro::Task<> loadPrepRecords(std::shared_ptr<PrepGuideStore> store, QString campaignId, std::weak_ptr<void> alive,
                              std::function<void(std::map<QString, PrepRecord>)> apply) {
  QCoro::Task<std::map<QString, PrepRecord>> reading = store->read(campaignId);
  std::map<QString, PrepRecord> read = co_await std::move(reading);
  if (alive.expired()) co_return;
  apply(std::move(read));
}

}  // namespace

// A missing newScenes set becomes an empty one, so decide() can erase from it without a null
// check.
PrepGuideController::PrepGuideController(PrepGuideControllerOptions options)
    : _activeSceneId(std::move(options.activeSceneId)),
      _campaignId(std::move(options.campaignId)),
      _game(options.game),
      _newScenes(options.newScenes ? std::move(options.newScenes) : std::make_shared<std::set<QString>>()),
      _showTab(std::move(options.showTab)),
      _store(std::move(options.store)) {
  // Steps are dropped and visibility decided before changed(), so the snapshot never mixes the new
  // scene with the old one's steps. Until the records are read the decided id stays empty, so this
  // branch runs again on the next scene event.
  _watching.push_back(_game.scene().listen([this](const std::optional<tabletop::SceneModel>&) {
    if (sceneId() != _decidedSceneId) {
      _pendingStep.reset();
      _openStep.reset();
      decide();
    }
    changed();
  }));
  _watching.push_back(_game.spawns().areas().listen([this](const tabletop::SpawnAreaList&) { changed(); }));
  // Only choosing a player ticks the record; going back to the GM's own view leaves it ticked.
  _watching.push_back(_game.vision().viewingAs.listen([this](const std::optional<std::string>& as) {
    if (as) update([](const PrepRecord& record) { return record.copyWith({.viewedAsPlayer = true}); });
    changed();
  }));
  // Ends the step under way when the GM picks a different tool. showMe() sets the pending step
  // before activating its tool, so its own switch matches here and the step survives.
  _watching.push_back(_game.tools().listen([this] {
    if (!_pendingStep) return;
    const std::optional<QString>& tool = prepStepInfo(*_pendingStep).tool;
    if (tool && tool->toStdString() != _game.tools().activeId()) {
      _pendingStep.reset();
      changed();
    }
  }));
  // The callback checks twice: the lock fails once the controller is destroyed, and the flag
  // covers one that is disposed but still exists.
  const std::weak_ptr<State> weak = _state;
  platform::detach(loadPrepRecords(_store, _campaignId, std::weak_ptr<void>(_state),
                                   [this, weak](std::map<QString, PrepRecord> read) {
                                     const std::shared_ptr<State> state = weak.lock();
                                     if (state && !state->disposed) loaded(std::move(read));
                                   }),
                   "Reading the prep guide", AppLog::shared().failureSink("table"));
}

PrepGuideController::~PrepGuideController() { dispose(); }

std::optional<QString> PrepGuideController::sceneId() const {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!scene) return std::nullopt;
  return QString::fromStdString(scene->id());
}

// Null without a scene, before the records are read, or when the scene has no record. The pointer
// refers into the map, so an update changes what it shows.
const PrepRecord* PrepGuideController::record() const {
  const std::optional<QString> id = sceneId();
  if (!id || !_state->records) return nullptr;
  const auto found = _state->records->find(*id);
  return found == _state->records->end() ? nullptr : &found->second;
}

// Computed afresh on each call from the scene, record, players and spawn areas. Without an active
// scene, the players do not count as being here.
std::optional<PrepGuide> PrepGuideController::guide() const {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  const PrepRecord* held = record();
  if (!scene || !held) return std::nullopt;
  const std::optional<QString> active = _activeSceneId ? _activeSceneId() : std::nullopt;
  const bool here = active && *active == QString::fromStdString(scene->id());
  const bool spawnAreas = !_game.spawns().areas().value()->empty();
  return PrepGuide::of(!_players.empty(), spawnAreas, here, *held, *scene);
}

bool PrepGuideController::shown() const { return _visible && _game.scene().value().has_value(); }

// A finished step is filtered out here rather than cleared, so it is under way again if it becomes
// undone while still pending.
std::optional<PrepStepId> PrepGuideController::underway() const {
  if (!_pendingStep || !_visible || !_game.scene().value()) return std::nullopt;
  const std::optional<PrepGuide> now = guide();
  const PrepGuideStep* step = now ? now->step(*_pendingStep) : nullptr;
  if (!step || step->done) return std::nullopt;
  return _pendingStep;
}

bool PrepGuideController::imported() const {
  const std::optional<QString> id = sceneId();
  return id && _importedSceneIds.contains(*id);
}

// With library set, toolId is ignored and only the monsters step matches.
bool PrepGuideController::showsLine(const std::optional<QString>& toolId, bool library) const {
  const std::optional<PrepStepId> step = underway();
  if (!step || !prepStepInfo(*step).line) return false;
  if (library) return *step == PrepStepId::monsters;
  return prepStepInfo(*step).tool == toolId;
}

std::optional<QString> PrepGuideController::viewingAs() const {
  const std::optional<std::string>& as = _game.vision().viewingAs.value();
  return as ? std::optional<QString>(QString::fromStdString(*as)) : std::nullopt;
}

void PrepGuideController::setViewingAs(const std::optional<QString>& userId) {
  if (_state->disposed) return;
  _game.vision().viewingAs.set(userId ? std::optional<std::string>(userId->toStdString()) : std::nullopt);
}

void PrepGuideController::setPlayers(std::vector<PrepPlayer> players) {
  if (players == _players) return;
  _players = std::move(players);
  changed();
}

// decide() returned early while there were no records, so the scene already loaded gets its
// decision now.
void PrepGuideController::loaded(std::map<QString, PrepRecord> read) {
  // Records put in memory meanwhile win over the file's.
  if (_state->records) {
    for (const auto& [id, record] : *_state->records) read.insert_or_assign(id, record);
  }
  _state->records = std::move(read);
  decide();
  changed();
}

// No record and no map starts a fresh guide; no record but a map stays hidden and unrecorded;
// otherwise the record decides. For example, a mapless s1 is shown and recorded, s2 with a map is
// hidden, and returning to s1 finds its open record and shows it again.
void PrepGuideController::decide() {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (!_state->records || !scene) return;
  const QString id = QString::fromStdString(scene->id());
  _decidedSceneId = id;
  const auto found = _state->records->find(id);
  if (found == _state->records->end() && !scene->mapAssetId()) {
    _state->records->insert_or_assign(id, PrepRecord::defaults());
    save();
    _visible = true;
    // A scene made in this run greets the GM with its tab, once.
    if (_newScenes->erase(id) > 0 && _showTab) _showTab(QStringLiteral("Scene"), false);
    return;
  }
  _visible = found != _state->records->end() && !found->second.closed() && !found->second.done();
}

// The light level is compared on its own, so switching it reaches the views even when no step
// changes.
PrepGuideController::Shown PrepGuideController::shownNow() const {
  Shown now{.guide = guide(),
            .shown = shown(),
            .underway = underway(),
            .openStep = _openStep,
            .imported = imported(),
            .viewingAs = viewingAs(),
            .players = _players};
  if (const std::optional<tabletop::SceneModel>& scene = _game.scene().value()) now.light = scene->vision().light();
  return now;
}

void PrepGuideController::changed(bool force) {
  if (_state->disposed) return;
  std::optional<PrepGuide> now = guide();
  // Folds a step only when it becomes done while open; one opened already done stays open for
  // reading.
  if (_openStep && !_openStepWasDone && now) {
    const PrepGuideStep* open = now->step(*_openStep);
    if (open && open->done) _openStep.reset();
  }
  // The nested changed() finds the record done and does not recurse again. No code here clears the
  // mark, so the record stays done if a step later unticks.
  if (now && now->finished()) {
    const PrepRecord* held = record();
    if (held && !held->done()) {
      // Updating re-evaluates and tells the listeners itself.
      update([](const PrepRecord& record) { return record.copyWith({.done = true}); });
      if (!force) return;
    }
  }
  Shown shownAfter = shownNow();
  if (!force && _told == shownAfter) return;
  // Stored before notifying, so a listener that calls back in is compared with the new state.
  _told = std::move(shownAfter);
  notifyListeners();
}

// Silent when there is no scene or record, or when the change alters nothing; callers that must
// notify anyway call changed() themselves.
void PrepGuideController::update(const std::function<PrepRecord(const PrepRecord&)>& change) {
  const std::optional<QString> id = sceneId();
  if (!id || !_state->records) return;
  const auto found = _state->records->find(*id);
  if (found == _state->records->end()) return;
  PrepRecord next = change(found->second);
  if (next == found->second) return;
  found->second = std::move(next);
  save();
  changed();
}

// Hands over the whole campaign's records, not just the loaded scene's. A failed write is logged
// and the records in memory stay as they are.
void PrepGuideController::save() {
  if (!_state->records || _state->disposed) return;
  platform::detach(_store->write(_campaignId, *_state->records, _sceneIds), "Saving the prep guide",
                   AppLog::shared().failureSink("table"));
}

void PrepGuideController::notifyListeners() {
  // Set first, so listeners reading the notifier already see the new value.
  _shownNotifier.set(shown());
  _changes.notify();
}

void PrepGuideController::open(PrepStepId id) {
  if (_state->disposed) return;
  _openStep = _openStep == id ? std::nullopt : std::optional<PrepStepId>(id);
  // Remembers whether the step was done on opening, which changed() needs to tell a step just
  // finished from an old one.
  const std::optional<PrepGuide> now = _openStep ? guide() : std::nullopt;
  const PrepGuideStep* step = now ? now->step(*_openStep) : nullptr;
  _openStepWasDone = step && step->done;
  changed(true);
}

void PrepGuideController::close() {
  if (_state->disposed) return;
  _pendingStep.reset();
  _visible = false;
  const PrepRecord* before = record();
  // Read before update(), which overwrites the same record in place. A missing record counts as
  // closed, since update() would then tell nobody.
  const bool wasClosed = !before || before->closed();
  update([](const PrepRecord& record) { return record.copyWith({.closed = true}); });
  // An already closed guide still tells its views, which hide it.
  if (wasClosed) changed(true);
}

// Writes the map directly because update() skips scenes without a record. A done record stays
// done, so visibility is set by hand; loading another scene and coming back hides it again.
void PrepGuideController::reopen() {
  if (_state->disposed || !_state->records) return;
  const std::optional<QString> id = sceneId();
  if (!id) return;
  const auto found = _state->records->find(*id);
  const PrepRecord held = found == _state->records->end() ? PrepRecord::defaults() : found->second;
  _state->records->insert_or_assign(*id, held.copyWith({.closed = false}));
  save();
  _visible = true;
  changed();
}

// The scene is changed even if it has no record; only the note of the choice is then skipped.
void PrepGuideController::choose(PrepDiscovery discovery) {
  if (_state->disposed || !_game.scene().value()) return;
  chooseDiscovery(_game, discovery);
  update([discovery](const PrepRecord& record) { return record.copyWith({.discovery = discovery}); });
}

void PrepGuideController::confirmGrid() {
  if (_state->disposed) return;
  update([](const PrepRecord& record) { return record.copyWith({.gridConfirmed = true}); });
}

void PrepGuideController::confirmLight() {
  if (_state->disposed) return;
  update([](const PrepRecord& record) { return record.copyWith({.lightConfirmed = true}); });
}

// Needs no changed() call: the scene listener reacts once the scene holds the new vision.
void PrepGuideController::setLight(tabletop::SceneLight light) {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  if (_state->disposed || !scene) return;
  _game.setVision(scene->vision().copyWith({.light = light}));
}

void PrepGuideController::showMe(PrepStepId id) {
  if (_state->disposed) return;
  // Under way before the tool changes, so the drawer that opens for it is built with the step's line.
  _pendingStep = id;
  if (id == PrepStepId::monsters) {
    if (_showTab) _showTab(QStringLiteral("Library"), true);
  } else if (const std::optional<QString>& tool = prepStepInfo(id).tool) {
    if (id == PrepStepId::reveal) {
      if (FogTool* fog = _game.fogTool()) fog->operation.set(tabletop::FogOperation::reveal);
    }
    _game.tools().activate(tool->toStdString());
  }
  // Forced, so pressing the same step twice still tells the views although the snapshot is equal.
  changed(true);
}

void PrepGuideController::backToGuide() {
  if (_state->disposed) return;
  // Cleared first, so the tool listener has nothing to end. The first tool in the list is the one
  // returned to, so the list must not be empty.
  _pendingStep.reset();
  ToolController& tools = _game.tools();
  tools.activate(tools.tools().front()->id());
  if (_showTab) _showTab(QStringLiteral("Scene"), true);
  changed(true);
}

// The imported mark lives only in memory and is not saved. The closing changed() covers a grid
// already confirmed, where update() stays silent but the mark may be new.
void PrepGuideController::importedMap(bool withWallsOrLights) {
  if (_state->disposed) return;
  if (const std::optional<QString> id = sceneId(); id && withWallsOrLights) _importedSceneIds.insert(*id);
  update([](const PrepRecord& record) { return record.copyWith({.gridConfirmed = true}); });
  changed();
}

// Only the monsters step depends on a tab; showing the Library itself, or no tab, keeps it.
void PrepGuideController::tabShown(const std::optional<QString>& tab) {
  if (_pendingStep != PrepStepId::monsters || !tab || *tab == QStringLiteral("Library")) return;
  _pendingStep.reset();
  changed();
}

// The active scene comes from a callback that cannot announce changes, so the owner has to call
// this.
void PrepGuideController::activeSceneChanged() { changed(); }

platform::Subscription PrepGuideController::listen(std::function<void()> onChange) const {
  return _changes.add(std::move(onChange));
}

// Can run twice, as the destructor calls it too. The flag goes up first, so calls arriving during
// the teardown return early.
void PrepGuideController::dispose() {
  if (_state->disposed) return;
  _state->disposed = true;
  _watching.clear();
  _changes = platform::ChangeNotice();
}

}  // namespace app
