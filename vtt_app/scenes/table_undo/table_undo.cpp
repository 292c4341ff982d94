#include "vtt_app/scenes/table_undo/table_undo.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>

#include "base/ascii_space.h"
#include "platform/state/detached_task.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

using table_state::CampaignState;
using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::TokenModel;
using tabletop::Wall;

struct TableUndo::Gesture {
  std::string sceneId;
  std::vector<std::optional<UndoEntry>> entries;
  int pending = 0;
  bool closed = false;
  bool recorded = false;
};

namespace {

// "Move Goblin", or "Move token" for a token without a name.
std::string undoNamed(const std::string& verb, const std::optional<std::string>& name) {
  if (name && !base::isAsciiBlank(*name)) return verb + " " + *name;
  return verb + " token";
}

std::string undoTokenLabel(const tabletop::TokenCommit& commit) {
  using Kind = tabletop::TokenCommitKind;
  std::string verb;
  switch (commit.kind()) {
    case Kind::create: verb = "Add"; break;
    case Kind::move: verb = "Move"; break;
    case Kind::resize: verb = "Resize"; break;
    case Kind::rotate: verb = "Turn"; break;
    case Kind::delete_: verb = "Delete"; break;
    case Kind::edit: verb = "Change"; break;
    case Kind::duplicate: verb = "Duplicate"; break;
  }
  const auto& changes = commit.changes();
  if (changes.size() != 1) return verb + " " + std::to_string(changes.size()) + " tokens";
  const tabletop::TokenChange& change = changes.front();
  return undoNamed(verb, change.before() ? change.before()->name() : change.after()->name());
}

std::vector<TokenModel> undoTokensOf(const CampaignState& state, const std::string& sceneId,
                                     const std::string& characterId) {
  std::vector<TokenModel> found;
  for (const TokenModel& token : state.tokensOn(sceneId)) {
    if (token.characterId() == characterId) found.push_back(token);
  }
  return found;
}

std::vector<tabletop::SpawnArea> undoAreasOf(const CampaignState& state, const std::string& sceneId) {
  std::vector<tabletop::SpawnArea> areas;
  for (const protocol::SpawnAreaDto& record : state.spawnAreasOn(sceneId)) areas.push_back(SpawnSync::fromDto(record));
  return areas;
}

// The part of the inverse one send carries.
template <class T>
ChangeMap<T> undoPairsOf(const std::vector<std::pair<std::string, ChangePair<T>>>& pairs) {
  ChangeMap<T> map;
  for (const auto& [id, pair] : pairs) map.put(id, pair);
  return map;
}

// Adds, updates and removes of one id map, in the inverse's order.
template <class T>
struct UndoSplit {
  std::vector<std::pair<std::string, ChangePair<T>>> adds, updates, removes;
};

template <class T>
UndoSplit<T> undoSplit(const ChangeMap<T>& pairs) {
  UndoSplit<T> split;
  for (const auto& [id, pair] : pairs) {
    if (!pair.before()) {
      split.adds.emplace_back(id, pair);
    } else if (!pair.after()) {
      split.removes.emplace_back(id, pair);
    } else {
      split.updates.emplace_back(id, pair);
    }
  }
  return split;
}

template <class T>
std::vector<T> undoAfters(const std::vector<std::pair<std::string, ChangePair<T>>>& pairs) {
  std::vector<T> values;
  for (const auto& [id, pair] : pairs) values.push_back(*pair.after());
  return values;
}

template <class T>
std::vector<std::string> undoIds(const std::vector<std::pair<std::string, ChangePair<T>>>& pairs) {
  std::vector<std::string> ids;
  for (const auto& [id, pair] : pairs) ids.push_back(id);
  return ids;
}

protocol::Problem undoProblemOf(const CommandOutcome& outcome) {
  if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) return rejected->problem;
  return protocol::Problem("LOST", "the connection dropped");
}

// Reads on after a colon.
std::string undoReason(const protocol::Problem& problem) {
  if (problem.code() == "BLOCKED") return "a wall is in the way";
  std::string detail = problem.detail();
  if (!detail.empty()) detail[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(detail[0])));
  return detail;
}

bool undoSpawnMoved(const tabletop::WorldRect& a, const tabletop::WorldRect& b) {
  return a.left() != b.left() || a.top() != b.top() || a.right() != b.right() || a.bottom() != b.bottom();
}

}  // namespace

TableUndo::TableUndo(SceneStore& store, CampaignSession& session, Adapters adapters, bool isGm, Notice notice,
                     std::shared_ptr<platform::Clock> clock)
    : _store(store),
      _session(session),
      _adapters(std::move(adapters)),
      _isGm(isGm),
      _notice(std::move(notice)),
      _clock(clock),
      _history(std::move(clock)) {}

TableUndo::~TableUndo() { dispose(); }

std::optional<std::string> TableUndo::sceneId() const {
  const auto& scene = _store.value();
  return scene ? std::optional<std::string>(scene->id()) : std::nullopt;
}

// ---- Things

TableThings TableUndo::thingsOf(const CampaignState& state, const std::string& sceneId,
                                std::optional<tabletop::GridConfiguration> grid) {
  return TableThings({.tokens = state.tokensOn(sceneId).values(),
                      .drawings = *state.drawingsOn(sceneId),
                      .fog = state.fogOn(sceneId),
                      .walls = *state.wallsOn(sceneId),
                      .lights = *state.lightsOn(sceneId),
                      .spawns = undoAreasOf(state, sceneId),
                      .grid = std::move(grid)});
}

namespace {

// The two lists without the longest front and back that they share (same ids, equal values, same places).
// Ids are unique within a list, so nothing left out can pair with anything kept.
template <class T>
std::pair<std::vector<T>, std::vector<T>> undoMiddles(const std::vector<T>& a, const std::vector<T>& b) {
  std::size_t start = 0;
  const std::size_t shorter = std::min(a.size(), b.size());
  while (start < shorter && a[start].id() == b[start].id() && a[start] == b[start]) ++start;
  std::size_t endA = a.size();
  std::size_t endB = b.size();
  while (endA > start && endB > start && a[endA - 1].id() == b[endB - 1].id() && a[endA - 1] == b[endB - 1]) {
    --endA;
    --endB;
  }
  using Offset = typename std::vector<T>::difference_type;
  return {std::vector<T>(a.begin() + static_cast<Offset>(start), a.begin() + static_cast<Offset>(endA)),
          std::vector<T>(b.begin() + static_cast<Offset>(start), b.begin() + static_cast<Offset>(endB))};
}

template <class T, class P>
std::vector<T> undoOnly(const std::vector<T>& list, const ChangeMap<P>& pairs) {
  std::vector<T> kept;
  if (pairs.empty()) return kept;
  for (const T& item : list) {
    if (pairs.contains(item.id())) kept.push_back(item);
  }
  return kept;
}

std::vector<TokenModel> undoTokensWith(const CampaignState& state, const std::string& sceneId,
                                       const std::vector<std::string>& ids) {
  std::vector<TokenModel> tokens;
  const tabletop::TokenMap& all = state.tokensOn(sceneId);
  for (const std::string& id : ids) {
    if (const TokenModel* token = all.find(id)) tokens.push_back(*token);
  }
  return tokens;
}

}  // namespace

UndoEntry TableUndo::entryOf(const CampaignState& state, const std::string& sceneId, const Apply& apply,
                             const Kinds& kinds, std::string label, UndoDetails details) {
  const CampaignState after = apply(state, sceneId);
  TableThingsParts was;
  TableThingsParts now;
  if (!kinds.tokenIds.empty()) {
    was.tokens = undoTokensWith(state, sceneId, kinds.tokenIds);
    now.tokens = undoTokensWith(after, sceneId, kinds.tokenIds);
  }
  if (kinds.drawings) std::tie(was.drawings, now.drawings) = undoMiddles(*state.drawingsOn(sceneId), *after.drawingsOn(sceneId));
  if (kinds.fog) {
    const tabletop::FogModel& a = state.fogOn(sceneId);
    const tabletop::FogModel& b = after.fogOn(sceneId);
    auto [regionsA, regionsB] = undoMiddles(a.regions(), b.regions());
    was.fog = tabletop::FogModel(a.enabled(), std::move(regionsA));
    now.fog = tabletop::FogModel(b.enabled(), std::move(regionsB));
  }
  if (kinds.walls) std::tie(was.walls, now.walls) = undoMiddles(*state.wallsOn(sceneId), *after.wallsOn(sceneId));
  if (kinds.lights) std::tie(was.lights, now.lights) = undoMiddles(*state.lightsOn(sceneId), *after.lightsOn(sceneId));
  if (kinds.spawns) std::tie(was.spawns, now.spawns) = undoMiddles(undoAreasOf(state, sceneId), undoAreasOf(after, sceneId));
  return UndoEntry::between(TableThings(std::move(was)), TableThings(std::move(now)), std::move(label),
                            std::move(details));
}

TableThings TableUndo::thingsFor(const CampaignState& state, const std::string& sceneId, const UndoEntry& entry) {
  std::vector<std::string> tokenIds;
  for (const auto& [id, pair] : entry.tokens()) tokenIds.push_back(id);
  const tabletop::FogModel& fog = state.fogOn(sceneId);
  return TableThings({.tokens = undoTokensWith(state, sceneId, tokenIds),
                      .drawings = undoOnly(*state.drawingsOn(sceneId), entry.drawings()),
                      .fog = tabletop::FogModel(fog.enabled(), undoOnly(fog.regions(), entry.fogRegions())),
                      .walls = undoOnly(*state.wallsOn(sceneId), entry.walls()),
                      .lights = undoOnly(*state.lightsOn(sceneId), entry.lights()),
                      .spawns = undoOnly(undoAreasOf(state, sceneId), entry.spawns())});
}

// ---- Tracking

void TableUndo::track(std::string label, const Apply& apply, const std::function<PendingOutcome()>& send,
                      const Kinds& kinds, UndoDetails details) {
  const std::optional<std::string> id = sceneId();
  if (!id) {
    send();
    return;
  }
  details.at = _history.now();
  const bool step = details.stepOf.has_value();
  UndoEntry entry = entryOf(_session.state().value(), *id, apply, kinds, std::move(label), std::move(details));

  if (!_open || _open->sceneId != *id) {
    auto gesture = std::make_shared<Gesture>();
    gesture->sceneId = *id;
    _open = gesture;
    std::weak_ptr<bool> alive = _alive;
    const std::weak_ptr<Gesture> opened = gesture;
    auto close = [this, alive, opened] {
      if (alive.expired()) return;
      const std::shared_ptr<Gesture> closing = opened.lock();
      if (!closing) return;
      if (_open == closing) _open.reset();
      closing->closed = true;
      finish(*closing);
    };
    _runEnd.arm(close);
  }
  std::shared_ptr<Gesture> gesture = _open;
  const std::size_t slot = gesture->entries.size();
  gesture->entries.emplace_back(std::move(entry));
  ++gesture->pending;

  PendingOutcome sent = send();
  if (!sent) {
    gesture->entries[slot].reset();
    --gesture->pending;
    finish(*gesture);
    return;
  }
  platform::detach(awaitSlot(gesture, slot, std::move(*sent), step), "Recording a table edit",
                   AppLog::shared().failureSink("undo"));
}

QCoro::Task<> TableUndo::awaitSlot(std::shared_ptr<Gesture> gesture, std::size_t slot,
                                   QCoro::Task<CommandOutcome> sent, bool step) {
  const std::weak_ptr<bool> alive = _alive;
  const CommandOutcome outcome = co_await std::move(sent);
  if (alive.expired()) co_return;
  std::optional<UndoEntry>& entry = gesture->entries[slot];
  if (std::holds_alternative<CommandAcked>(outcome)) {
    entry = entry->settledIn(thingsFor(_session.state().confirmed(), gesture->sceneId, *entry));
  } else {
    entry.reset();
    if (step && std::holds_alternative<CommandRejected>(outcome) && stopStep) stopStep();
  }
  --gesture->pending;
  finish(*gesture);
}

void TableUndo::finish(Gesture& gesture) {
  if (!gesture.closed || gesture.pending != 0 || gesture.recorded) return;
  gesture.recorded = true;
  std::optional<UndoEntry> merged;
  for (const std::optional<UndoEntry>& entry : gesture.entries) {
    if (!entry) continue;
    merged = merged ? merged->then(*entry) : *entry;
  }
  if (!merged) return;
  if (_settle.isActive()) settleGrid();
  _history.record(gesture.sceneId, *merged);
}

// ---- Entry points

void TableUndo::token(const tabletop::TokenCommit& commit) {
  if (!_isGm) {
    for (const tabletop::TokenChange& change : commit.changes()) {
      if (!change.after()) continue;
      const auto& source = change.after()->light().source();
      if (source && (!change.before() || change.before()->light().source() != source)) {
        // A light from an item or a spell is the sheet's: the player's undo leaves it alone.
        _adapters.tokens.send(commit);
        return;
      }
    }
  }
  UndoDetails details{.paths = TokenPaths(commit.paths().begin(), commit.paths().end())};
  if (commit.step()) {
    std::set<std::string> ids;
    for (const tabletop::TokenChange& change : commit.changes()) ids.insert(change.id());
    details.stepOf = std::move(ids);
  }
  Kinds kinds;
  for (const tabletop::TokenChange& change : commit.changes()) kinds.tokenIds.push_back(change.id());
  track(
      undoTokenLabel(commit),
      [commit](const CampaignState& state, const std::string& sceneId) { return state.applyCommit(sceneId, commit); },
      [this, &commit] { return _adapters.tokens.send(commit); }, kinds, std::move(details));
}

std::optional<std::string> TableUndo::doorLabel(const Wall& wall, std::optional<Wall> was) const {
  if (!was) {
    if (const std::optional<std::string> id = sceneId()) {
      for (const Wall& current : *_session.state().value().wallsOn(*id)) {
        if (current.id() == wall.id()) was = current;
      }
    }
  }
  if (!was || was->door() == DoorType::none || wall.door() == DoorType::none) return std::nullopt;
  if (was->copyWith({.doorState = wall.doorState()}) == wall && was->doorState() != wall.doorState()) {
    if (was->doorState() == DoorState::locked) return "Unlock door";
    if (wall.doorState() == DoorState::locked) return "Lock door";
    if (wall.doorState() == DoorState::open) return "Open door";
    return "Close door";
  }
  if (was->copyWith({.door = wall.door()}) == wall && was->door() != wall.door()) {
    return wall.door() == DoorType::secret ? "Make door secret" : "Make door not secret";
  }
  return std::nullopt;
}

void TableUndo::wallEdit(const tabletop::WallEdit& edit) {
  std::string label = "Change walls";
  if (dynamic_cast<const tabletop::WallAdd*>(&edit)) {
    label = "Add walls";
  } else if (const auto* update = dynamic_cast<const tabletop::WallUpdate*>(&edit)) {
    if (update->records().size() == 1) label = doorLabel(update->records().front(), std::nullopt).value_or(label);
  } else if (dynamic_cast<const tabletop::WallRemove*>(&edit)) {
    label = "Remove walls";
  }
  const std::shared_ptr<const tabletop::WallEdit> owned = [&]() -> std::shared_ptr<const tabletop::WallEdit> {
    if (const auto* add = dynamic_cast<const tabletop::WallAdd*>(&edit)) return std::make_shared<tabletop::WallAdd>(*add);
    if (const auto* update = dynamic_cast<const tabletop::WallUpdate*>(&edit)) {
      return std::make_shared<tabletop::WallUpdate>(*update);
    }
    return std::make_shared<tabletop::WallRemove>(dynamic_cast<const tabletop::WallRemove&>(edit));
  }();
  track(
      std::move(label),
      [owned](const CampaignState& state, const std::string& sceneId) { return state.applyEdit(sceneId, *owned); },
      [this, owned] { return _adapters.walls.send(*owned); }, {.walls = true});
}

void TableUndo::door(const Wall& wall, DoorState state) {
  if (!_isGm) {
    _adapters.walls.setDoor(wall, state);
    return;
  }
  const Wall changed = wall.copyWith({.doorState = state});
  const tabletop::WallUpdate update({changed});
  track(
      doorLabel(changed, wall).value_or("Change door"),
      [update](const CampaignState& current, const std::string& sceneId) { return current.applyEdit(sceneId, update); },
      [this, wall, state] { return _adapters.walls.setDoor(wall, state); }, {.walls = true});
}

void TableUndo::fogEdit(const tabletop::FogEdit& edit) {
  std::shared_ptr<const tabletop::FogEdit> owned;
  std::string label = "Fog";
  if (const auto* enable = dynamic_cast<const tabletop::FogEnable*>(&edit)) {
    label = enable->enabled() ? "Turn fog on" : "Turn fog off";
    owned = std::make_shared<tabletop::FogEnable>(*enable);
  } else if (dynamic_cast<const tabletop::FogClear*>(&edit)) {
    label = "Clear fog";
    owned = std::make_shared<tabletop::FogClear>();
  } else if (const auto* add = dynamic_cast<const tabletop::FogAdd*>(&edit)) {
    owned = std::make_shared<tabletop::FogAdd>(*add);
  } else {
    owned = std::make_shared<tabletop::FogRemove>(dynamic_cast<const tabletop::FogRemove&>(edit));
  }
  track(
      std::move(label),
      [owned](const CampaignState& state, const std::string& sceneId) { return state.applyEdit(sceneId, *owned); },
      [this, owned] { return _adapters.fog.send(*owned); }, {.fog = true});
}

void TableUndo::drawingEdit(const tabletop::DrawingEdit& edit) {
  std::shared_ptr<const tabletop::DrawingEdit> owned;
  std::string label;
  if (const auto* add = dynamic_cast<const tabletop::DrawingAdd*>(&edit)) {
    const bool note = add->drawings().size() == 1 && add->drawings().front().kind() == tabletop::DrawingKind::text;
    label = note ? "Add note" : "Draw";
    owned = std::make_shared<tabletop::DrawingAdd>(*add);
  } else if (const auto* update = dynamic_cast<const tabletop::DrawingUpdate*>(&edit)) {
    label = "Change drawing";
    owned = std::make_shared<tabletop::DrawingUpdate>(*update);
  } else if (const auto* remove = dynamic_cast<const tabletop::DrawingRemove*>(&edit)) {
    label = "Erase";
    owned = std::make_shared<tabletop::DrawingRemove>(*remove);
  } else {
    label = "Clear drawings";
    owned = std::make_shared<tabletop::DrawingClear>();
  }
  track(
      std::move(label),
      [owned](const CampaignState& state, const std::string& sceneId) { return state.applyEdit(sceneId, *owned); },
      [this, owned] { return _adapters.drawings.send(*owned); }, {.drawings = true});
}

void TableUndo::lightEdit(const tabletop::LightEdit& edit) {
  std::shared_ptr<const tabletop::LightEdit> owned;
  std::string label;
  if (const auto* add = dynamic_cast<const tabletop::LightAdd*>(&edit)) {
    label = "Add light";
    owned = std::make_shared<tabletop::LightAdd>(*add);
  } else if (const auto* update = dynamic_cast<const tabletop::LightUpdate*>(&edit)) {
    label = "Change light";
    owned = std::make_shared<tabletop::LightUpdate>(*update);
  } else {
    label = "Remove light";
    owned = std::make_shared<tabletop::LightRemove>(dynamic_cast<const tabletop::LightRemove&>(edit));
  }
  track(
      std::move(label),
      [owned](const CampaignState& state, const std::string& sceneId) { return state.applyEdit(sceneId, *owned); },
      [this, owned] { return _adapters.lights.send(*owned); }, {.lights = true});
}

void TableUndo::spawnEdit(const tabletop::SpawnAreaEdit& edit) {
  std::shared_ptr<const tabletop::SpawnAreaEdit> owned;
  std::string label;
  if (const auto* add = dynamic_cast<const tabletop::SpawnAreaAdd*>(&edit)) {
    label = "Add spawn area";
    owned = std::make_shared<tabletop::SpawnAreaAdd>(*add);
  } else if (const auto* update = dynamic_cast<const tabletop::SpawnAreaUpdate*>(&edit)) {
    label = "Change spawn area";
    if (update->areas().size() == 1) {
      const tabletop::SpawnArea& area = update->areas().front();
      const std::optional<std::string> id = sceneId();
      for (const tabletop::SpawnArea& current : id ? undoAreasOf(_session.state().value(), *id)
                                                   : std::vector<tabletop::SpawnArea>()) {
        if (current.id() == area.id() && !undoSpawnMoved(current.rect(), area.rect()) &&
            current.name() != area.name()) {
          label = "Rename spawn area";
        }
      }
    }
    owned = std::make_shared<tabletop::SpawnAreaUpdate>(*update);
  } else {
    label = "Remove spawn area";
    owned = std::make_shared<tabletop::SpawnAreaRemove>(dynamic_cast<const tabletop::SpawnAreaRemove&>(edit));
  }
  track(
      std::move(label),
      [owned](const CampaignState& state, const std::string& sceneId) {
        return state.applySpawnAreas(sceneId, [&owned](const std::vector<protocol::SpawnAreaDto>& records) {
          std::vector<tabletop::SpawnArea> areas;
          for (const protocol::SpawnAreaDto& record : records) areas.push_back(SpawnSync::fromDto(record));
          const tabletop::SpawnAreaList edited = owned->applyTo(tabletop::SpawnAreaList(std::move(areas)));
          std::vector<protocol::SpawnAreaDto> result;
          for (const tabletop::SpawnArea& area : *edited) result.push_back(SpawnSync::toDto(area));
          return result;
        });
      },
      [this, owned] { return _adapters.spawns.send(*owned); }, {.spawns = true});
}

QCoro::Task<std::optional<CommandOutcome>> TableUndo::place(std::string characterId, PlaceSend send) {
  const std::optional<std::string> id = sceneId();
  // Read before the command's fold shows.
  const std::vector<TokenModel> before =
      id ? undoTokensOf(_session.state().value(), *id, characterId) : std::vector<TokenModel>();
  PendingOutcome sent = send();
  if (!sent) co_return std::nullopt;
  const std::weak_ptr<bool> alive = _alive;
  CommandOutcome outcome = co_await std::move(*sent);
  if (!id || alive.expired() || !std::holds_alternative<CommandAcked>(outcome)) co_return outcome;
  std::vector<TokenModel> after = undoTokensOf(_session.state().value(), *id, characterId);
  const std::optional<std::string> name = !after.empty()    ? std::optional(after.front().name())
                                          : !before.empty() ? std::optional(before.front().name())
                                                            : std::nullopt;
  if (_settle.isActive()) settleGrid();
  _history.record(*id, UndoEntry::between(TableThings({.tokens = before}), TableThings({.tokens = std::move(after)}),
                                          undoNamed("Place", name)));
  co_return outcome;
}

// ---- Grid watch

void TableUndo::watchGrid() {
  if (_watching) return;
  _watching = true;
  _storeListening = _store.listen([this](const std::optional<tabletop::SceneModel>&) { gridChanged(); });
  gridChanged();
}

void TableUndo::gridChanged() {
  const auto& model = _store.value();
  if (model && _gridSceneId == model->id()) {
    const tabletop::GridConfiguration& grid = model->grid();
    if (_lastGrid && *_lastGrid == grid) return;
    _lastGrid = grid;
    if (_baseline && !sameGrid(*_baseline, grid)) {
      _settle = _clock->singleShot(gridSettleDelay, [this] { settleGrid(); });
    } else {
      _settle.cancel();
      if (_baseline) _baseline = grid;
    }
    return;
  }
  if (_settle.isActive()) settleGrid();
  if (model) {
    _gridSceneId = model->id();
    _lastGrid = model->grid();
    _baseline = model->grid();
  } else {
    _gridSceneId.reset();
    _lastGrid.reset();
    _baseline.reset();
  }
}

void TableUndo::settleGrid() {
  _settle.cancel();
  if (!_gridSceneId || !_baseline || !_lastGrid) return;
  _history.record(*_gridSceneId,
                  UndoEntry::between(TableThings({.grid = _baseline}), TableThings({.grid = _lastGrid}), "Change grid"));
  _baseline = _lastGrid;
}

bool TableUndo::putGrid(const std::string& sceneId, tabletop::GridConfiguration grid) {
  const auto& model = _store.value();
  if (!model || model->id() != sceneId) return false;
  grid = grid.copyWith({.visible = model->grid().visible()});
  _baseline = grid;
  _lastGrid = grid;
  _store.update([&grid](const tabletop::SceneModel& scene) { return scene.copyWith({.grid = grid}); });
  return true;
}

void TableUndo::dispose() {
  _settle.cancel();
  if (_watching) {
    _storeListening.cancel();
    _watching = false;
  }
}

// ---- Replay

QCoro::Task<> TableUndo::step(bool redo) {
  const std::optional<std::string> id = sceneId();
  if (!id || _busy) co_return;
  if (_settle.isActive()) settleGrid();
  _busy = true;
  const std::weak_ptr<bool> alive = _alive;
  struct Busy {
    TableUndo* undo;
    std::weak_ptr<bool> alive;
    ~Busy() {
      if (!alive.expired()) undo->_busy = false;
    }
  } busy{this, alive};

  const std::string verb = redo ? "redo" : "undo";
  bool skipped = false;
  for (;;) {
    std::optional<UndoEntry> entry = redo ? _history.takeRedo(*id) : _history.takeUndo(*id);
    if (!entry) {
      _notice(skipped ? "Nothing to " + verb + ": it was all changed since" : "Nothing to " + verb, {});
      co_return;
    }
    const auto& scene = _store.value();
    std::optional<tabletop::GridConfiguration> grid;
    if (scene && scene->id() == *id) grid = scene->grid();
    const UndoPlan plan = entry->revert(thingsOf(_session.state().value(), *id, std::move(grid)));
    if (plan.entry.isEmpty()) {
      skipped = true;
      continue;
    }
    const UndoSent sent = co_await send(*id, plan.entry);
    if (alive.expired()) co_return;
    if (sent.made) {
      if (redo) {
        _history.redid(*id, *sent.made);
      } else {
        _history.undid(*id, *sent.made);
      }
    }
    std::function<void()> redoAction;
    if (!redo) {
      redoAction = [this, alive] {
        if (!alive.expired()) platform::detach(this->redo(), "Redoing", AppLog::shared().failureSink("undo"));
      };
    }
    const std::string& label = entry->label();
    if (!sent.refused) {
      std::string message = (redo ? "Redid: " : "Undid: ") + label;
      if (plan.partial || skipped) message += ". Part of it was changed since";
      _notice(message, redoAction);
    } else if (!sent.made) {
      _notice("Can't " + verb + ": " + undoReason(*sent.refused), {});
    } else {
      _notice("Can't " + verb + " all of " + label + ": " + undoReason(*sent.refused), redoAction);
    }
    co_return;
  }
}

namespace {

struct UndoAdapterSend {
  std::optional<QCoro::Task<CommandOutcome>> outcome;
  UndoEntry part;
};

struct UndoPlaceSend {
  std::optional<QCoro::Task<CommandOutcome>> outcome;
  std::string characterId;
  std::vector<TokenModel> kept;
};

tabletop::TokenCommit undoCommitOf(tabletop::TokenCommitKind kind,
                                   const std::vector<std::pair<std::string, ChangePair<TokenModel>>>& pairs,
                                   tabletop::TokenCommitDetails details = {}) {
  std::vector<tabletop::TokenChange> changes;
  for (const auto& [id, pair] : pairs) changes.emplace_back(pair.before(), pair.after());
  return tabletop::TokenCommit(kind, std::move(changes), std::move(details));
}

// One send of some pairs of one kind, with the part of the inverse it carries; none for no pairs.
template <class T, class Edit, class Send>
void undoSendPart(std::vector<UndoAdapterSend>& sends, const std::string& label,
                  const std::vector<std::pair<std::string, ChangePair<T>>>& pairs, ChangeMap<T> UndoChanges::*field,
                  const Edit& edit, const Send& send) {
  if (pairs.empty()) return;
  UndoChanges changes;
  changes.*field = undoPairsOf(pairs);
  sends.push_back(UndoAdapterSend{send(edit), UndoEntry(label, std::move(changes))});
}

// The adds, the updates and the removes of one kind, each as one send.
template <class Add, class Update, class Remove, class T, class Send>
void undoSendKind(std::vector<UndoAdapterSend>& sends, const std::string& label, const ChangeMap<T>& pairs,
                  ChangeMap<T> UndoChanges::*field, const Send& send) {
  const UndoSplit<T> split = undoSplit(pairs);
  if (!split.adds.empty()) undoSendPart(sends, label, split.adds, field, Add(undoAfters(split.adds)), send);
  if (!split.updates.empty()) undoSendPart(sends, label, split.updates, field, Update(undoAfters(split.updates)), send);
  if (!split.removes.empty()) undoSendPart(sends, label, split.removes, field, Remove(undoIds(split.removes)), send);
}

}  // namespace

QCoro::Task<UndoSent> TableUndo::send(std::string sceneId, UndoEntry inverse) {
  using Pairs = std::vector<std::pair<std::string, ChangePair<TokenModel>>>;
  const std::string& label = inverse.label();
  std::vector<UndoAdapterSend> sends;
  std::vector<UndoPlaceSend> places;
  bool gridWritten = false;
  const CampaignState start = _session.state().value();

  _session.quietly([&] {
    // Tokens.
    Pairs creates, deletes, moves, edits;
    for (const auto& [id, pair] : inverse.tokens()) {
      if (!pair.before()) {
        const std::optional<std::string>& character = pair.after()->characterId();
        if (!_isGm && character && _adapters.placeAt) {
          places.push_back(UndoPlaceSend{_adapters.placeAt(*character, pair.after()->position(), sceneId), *character,
                                         undoTokensOf(start, sceneId, *character)});
        } else {
          creates.emplace_back(id, pair);
        }
      } else if (!pair.after()) {
        deletes.emplace_back(id, pair);
      } else {
        const auto fields = tabletop::changedTokenFields(*pair.before(), *pair.after());
        if (fields.size() == 1 && fields.front() == tabletop::TokenField::position) {
          moves.emplace_back(id, pair);
        } else {
          edits.emplace_back(id, pair);
        }
      }
    }
    auto sendTokens = [&](tabletop::TokenCommitKind kind, const Pairs& pairs, bool withPaths) {
      if (pairs.empty()) return;
      TokenPaths paths;
      tabletop::TokenCommitDetails details;
      if (withPaths) {
        for (const auto& [id, pair] : pairs) {
          const auto path = inverse.paths().find(id);
          if (path == inverse.paths().end()) continue;
          paths.emplace(id, path->second);
          details.paths.emplace(id, path->second);
        }
      }
      const tabletop::TokenCommit commit = undoCommitOf(kind, pairs, std::move(details));
      sends.push_back(UndoAdapterSend{_adapters.tokens.send(commit),
                                      UndoEntry(label, {.tokens = undoPairsOf(pairs)}, {.paths = std::move(paths)})});
    };
    sendTokens(tabletop::TokenCommitKind::create, creates, false);
    sendTokens(tabletop::TokenCommitKind::delete_, deletes, false);
    sendTokens(tabletop::TokenCommitKind::move, moves, true);
    sendTokens(tabletop::TokenCommitKind::edit, edits, false);

    // Drawings.
    undoSendKind<tabletop::DrawingAdd, tabletop::DrawingUpdate, tabletop::DrawingRemove>(
        sends, label, inverse.drawings(), &UndoChanges::drawings,
        [this](const tabletop::DrawingEdit& edit) { return _adapters.drawings.send(edit); });

    // Fog: the adds and the updates as one add, which puts each region back in its place.
    const UndoSplit<tabletop::FogRegion> fog = undoSplit(inverse.fogRegions());
    auto put = fog.adds;
    put.insert(put.end(), fog.updates.begin(), fog.updates.end());
    const auto sendFog = [this](const tabletop::FogEdit& edit) { return _adapters.fog.send(edit); };
    if (!put.empty()) {
      undoSendPart(sends, label, put, &UndoChanges::fogRegions, tabletop::FogAdd(undoAfters(put)), sendFog);
    }
    if (!fog.removes.empty()) {
      undoSendPart(sends, label, fog.removes, &UndoChanges::fogRegions, tabletop::FogRemove(undoIds(fog.removes)),
                   sendFog);
    }
    if (inverse.fogEnabled()) {
      sends.push_back(UndoAdapterSend{_adapters.fog.send(tabletop::FogEnable(*inverse.fogEnabled()->after())),
                                      UndoEntry(label, {.fogEnabled = inverse.fogEnabled()})});
    }

    // Walls, with each door that only changes state set on its own.
    const UndoSplit<Wall> walls = undoSplit(inverse.walls());
    const auto sendWalls = [this](const tabletop::WallEdit& edit) { return _adapters.walls.send(edit); };
    if (!walls.adds.empty()) {
      undoSendPart(sends, label, walls.adds, &UndoChanges::walls, tabletop::WallAdd(undoAfters(walls.adds)), sendWalls);
    }
    std::vector<std::pair<std::string, ChangePair<Wall>>> updates;
    for (const auto& entry : walls.updates) {
      const Wall& before = *entry.second.before();
      const Wall& after = *entry.second.after();
      if (before.copyWith({.doorState = after.doorState()}) == after) {
        sends.push_back(UndoAdapterSend{_adapters.walls.setDoor(before, after.doorState()),
                                        UndoEntry(label, {.walls = undoPairsOf<Wall>({entry})})});
      } else {
        updates.push_back(entry);
      }
    }
    if (!updates.empty()) {
      undoSendPart(sends, label, updates, &UndoChanges::walls, tabletop::WallUpdate(undoAfters(updates)), sendWalls);
    }
    if (!walls.removes.empty()) {
      undoSendPart(sends, label, walls.removes, &UndoChanges::walls, tabletop::WallRemove(undoIds(walls.removes)),
                   sendWalls);
    }

    // Lights and spawn areas.
    undoSendKind<tabletop::LightAdd, tabletop::LightUpdate, tabletop::LightRemove>(
        sends, label, inverse.lights(), &UndoChanges::lights,
        [this](const tabletop::LightEdit& edit) { return _adapters.lights.send(edit); });
    undoSendKind<tabletop::SpawnAreaAdd, tabletop::SpawnAreaUpdate, tabletop::SpawnAreaRemove>(
        sends, label, inverse.spawns(), &UndoChanges::spawns,
        [this](const tabletop::SpawnAreaEdit& edit) { return _adapters.spawns.send(edit); });

    // The grid, which is no command: written into the store at once.
    if (inverse.grid()) gridWritten = putGrid(sceneId, *inverse.grid()->after());
    return 0;
  });

  const std::weak_ptr<bool> alive = _alive;
  std::vector<CommandOutcome> outcomes;
  // No co_await inside a conditional expression: GCC miscompiles that.
  for (UndoAdapterSend& sent : sends) {
    CommandOutcome outcome = CommandLost{};
    if (sent.outcome) outcome = co_await std::move(*sent.outcome);
    outcomes.push_back(std::move(outcome));
  }
  std::vector<CommandOutcome> placed;
  for (UndoPlaceSend& sent : places) {
    CommandOutcome outcome = CommandLost{};
    if (sent.outcome) outcome = co_await std::move(*sent.outcome);
    placed.push_back(std::move(outcome));
  }

  std::vector<UndoEntry> made;
  std::optional<protocol::Problem> problem;
  for (std::size_t i = 0; i < sends.size(); ++i) {
    if (std::holds_alternative<CommandAcked>(outcomes[i])) {
      made.push_back(sends[i].part);
    } else if (!problem) {
      problem = undoProblemOf(outcomes[i]);
    }
  }
  if (inverse.grid()) {
    if (gridWritten) {
      made.push_back(UndoEntry(label, {.grid = inverse.grid()}));
    } else if (!problem) {
      problem = protocol::Problem("GONE", "The scene was closed");
    }
  }
  if (!alive.expired()) {
    const CampaignState now = _session.state().value();
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (std::holds_alternative<CommandAcked>(placed[i])) {
        made.push_back(UndoEntry::between(TableThings({.tokens = places[i].kept}),
                                          TableThings({.tokens = undoTokensOf(now, sceneId, places[i].characterId)}),
                                          label));
      } else if (!problem) {
        problem = undoProblemOf(placed[i]);
      }
    }
  }
  std::optional<UndoEntry> merged;
  for (const UndoEntry& part : made) merged = merged ? merged->then(part) : part;
  co_return UndoSent{std::move(merged), std::move(problem)};
}

}  // namespace app
