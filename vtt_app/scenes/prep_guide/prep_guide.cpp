/*
 * Builds a scene's preparation checklist from its current state and holds the fixed texts and key
 * names of the steps. PrepGuide::of first settles how players discover the map, since that choice
 * decides which steps follow, then appends each step with its done and optional flags already
 * worked out. The query methods only read that finished list, so a change in the scene shows after
 * of() runs again. The two lookup tables are indexed by the number of a PrepStepId and must keep
 * the enum's order.
 */
#include "vtt_app/scenes/prep_guide/prep_guide.h"

#include <algorithm>

#include "tabletop_core/scene_model.h"

namespace app {

namespace {

using tabletop::SceneModel;

// Set when it differs from a default grid in type, cell size or origin; the rest is not about alignment.
bool prepGridSet(const tabletop::GridConfiguration& grid) {
  // Comparing with a default-constructed grid keeps its values out of this file. A map that
  // happens to fit the default grid therefore reads as not set, and needs gridConfirmed() in the
  // record to tick the step.
  const tabletop::GridConfiguration defaults;
  return grid.type() != defaults.type() || grid.cellSize() != defaults.cellSize() ||
         grid.origin().x() != defaults.origin().x() || grid.origin().y() != defaults.origin().y();
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const PrepStepInfo& prepStepInfo(PrepStepId id) {
  static const QString startLine = QStringLiteral("Drag a box where players may put their tokens.");
  static const std::vector<PrepStepInfo> infos = {
      {QStringLiteral("Add a map"), QStringLiteral("A scene is a map your players explore."), std::nullopt,
       std::nullopt},
      {QStringLiteral("Line up the grid"),
       QStringLiteral("Tokens snap to the grid and distances are measured on it, so it should match the squares "
                      "printed on the map."),
       QStringLiteral("align"),
       QStringLiteral("Drag a box over one square printed on the map. A bigger box over several squares is more "
                      "exact.")},
      {QStringLiteral("Choose how players discover the map"),
       QStringLiteral("Players only see what you let them. Pick how."), std::nullopt, std::nullopt},
      {QStringLiteral("Draw the walls"), QStringLiteral("Walls block sight and movement. Doors open and close."),
       QStringLiteral("wall"),
       QStringLiteral("Click from corner to corner along the map's walls. Pick Door in New walls for a door.")},
      {QStringLiteral("Set the light"),
       QStringLiteral("In darkness, players see only what a light or darkvision shows them."), QStringLiteral("light"),
       QStringLiteral("Click where the map has a torch or a lamp.")},
      {QStringLiteral("Where players start"),
       QStringLiteral("With vision on, players can only place their tokens inside a spawn area."),
       QStringLiteral("spawn"), startLine},
      {QStringLiteral("Reveal where they start"),
       QStringLiteral("Uncover the room the party begins in. Their tokens go there."), QStringLiteral("fog"),
       QStringLiteral("Drag over the room where the party starts.")},
      {QStringLiteral("Where players start"), QStringLiteral("Keep tokens to a doorway or a road with a spawn area."),
       QStringLiteral("spawn"), startLine},
      {QStringLiteral("Add monsters"),
       QStringLiteral("Anything the party might meet. Drag one from the Library onto the map."), std::nullopt,
       QStringLiteral("Drag a monster onto the map.")},
      {QStringLiteral("See what players see"),
       QStringLiteral("Check nothing's showing that shouldn't, and that they can see where to start."), std::nullopt,
       std::nullopt},
      {QStringLiteral("Move players here"), QStringLiteral("Until you do, players see 'Waiting for the GM…'."),
       std::nullopt, std::nullopt},
  };
  // A new PrepStepId needs its entry at the same position here and in prepStepName; at() throws
  // for an id past the end, but a swapped pair would go unnoticed.
  return infos.at(static_cast<std::size_t>(id));
}

QString prepStepName(PrepStepId id) {
  static const std::vector<QString> names = {
      QStringLiteral("map"),   QStringLiteral("grid"),   QStringLiteral("discovery"),     QStringLiteral("walls"),
      QStringLiteral("light"), QStringLiteral("start"),  QStringLiteral("reveal"),        QStringLiteral("startOptional"),
      QStringLiteral("monsters"), QStringLiteral("view"), QStringLiteral("move")};
  return names.at(static_cast<std::size_t>(id));
}

// The order decides: a scene in dynamic vision with fog also enabled counts as vision, and a
// recorded choice of everything holds only while both are off.
std::optional<PrepDiscovery> PrepGuide::discoveryOf(const SceneModel& scene, const PrepRecord& record) {
  if (scene.vision().mode() == tabletop::VisionMode::dynamic) return PrepDiscovery::vision;
  if (scene.fog().enabled()) return PrepDiscovery::fog;
  if (record.discovery() == PrepDiscovery::everything) return PrepDiscovery::everything;
  return std::nullopt;
}

PrepGuide PrepGuide::of(bool hasPlayers, bool hasSpawnAreas, bool playersHere, const PrepRecord& record,
                        const SceneModel& scene) {
  const std::optional<PrepDiscovery> discovery = discoveryOf(scene, record);
  // One walk over the tokens for both token steps: the guide is rebuilt on every token move.
  bool playerToken = false;
  bool monsterToken = false;
  for (const tabletop::TokenModel& token : scene.tokens()) {
    // A linked character or at least one owner makes a token a player's; one token may count as
    // both player and monster.
    playerToken = playerToken || token.characterId().has_value() || !token.ownerIds().empty();
    monsterToken = monsterToken || token.monsterId().has_value();
    if (playerToken && monsterToken) break;
  }
  std::vector<PrepGuideStep> steps;
  // The longest list is the one for vision: three opening steps, walls, light, start, then the
  // three closing ones.
  steps.reserve(9);
  // The order of these calls is the order of the guide: current() and numberOf() both depend on
  // it.
  const auto add = [&steps](PrepStepId id, bool done, bool optional = false) {
    steps.push_back(PrepGuideStep{.done = done, .id = id, .optional = optional});
  };
  add(PrepStepId::map, scene.mapAssetId().has_value());
  add(PrepStepId::grid, record.gridConfirmed() || prepGridSet(scene.grid()));
  add(PrepStepId::discovery, discovery.has_value());
  // With no discovery chosen, neither this nor the branches below run, leaving six steps.
  if (discovery == PrepDiscovery::vision) {
    add(PrepStepId::walls, !scene.walls()->empty());
    // Bright light with no lights placed is also how an untouched scene can look, so it needs the
    // GM's confirmation.
    add(PrepStepId::light,
        record.lightConfirmed() || scene.vision().light() != tabletop::SceneLight::bright || !scene.lights()->empty());
    add(PrepStepId::start, hasSpawnAreas || playerToken);
  }
  if (discovery == PrepDiscovery::fog) {
    const tabletop::FogRegionList& regions = scene.fog().regions();
    // One reveal region is enough, wherever it lies and whatever later regions do.
    add(PrepStepId::reveal, hasSpawnAreas || std::any_of(regions.begin(), regions.end(), [](const auto& region) {
                              return region.operation() == tabletop::FogOperation::reveal;
                            }));
  }
  if (discovery == PrepDiscovery::fog || discovery == PrepDiscovery::everything) {
    add(PrepStepId::startOptional, hasSpawnAreas, true);
  }
  add(PrepStepId::monsters, monsterToken, true);
  // Without players the view step turns optional, which lowers count() by one, from 8 to 7 under
  // vision.
  add(PrepStepId::view, record.viewedAsPlayer(), !hasPlayers);
  add(PrepStepId::move, playersHere);
  return PrepGuide(discovery, std::move(steps));
}

// The pointer leads into this guide's own list and is valid only as long as the guide is; null
// means the step isn't in this guide.
const PrepGuideStep* PrepGuide::step(PrepStepId id) const {
  for (const PrepGuideStep& step : _steps) {
    if (step.id == id) return &step;
  }
  return nullptr;
}

// Optional steps are numbered too, so a number can exceed count(): under fog with players, move is
// number 8 while count() is 6.
std::optional<int> PrepGuide::numberOf(PrepStepId id) const {
  for (std::size_t i = 0; i < _steps.size(); ++i) {
    if (_steps[i].id == id) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

const PrepGuideStep* PrepGuide::current() const {
  for (const PrepGuideStep& step : _steps) {
    if (!step.done && !step.optional) return &step;
  }
  return nullptr;
}

std::optional<int> PrepGuide::count() const {
  if (!_discovery) return std::nullopt;
  return static_cast<int>(std::count_if(_steps.begin(), _steps.end(), [](const auto& s) { return !s.optional; }));
}

// Gives a number even before a discovery is chosen, when count() has none: 2 with just the map and
// grid done.
int PrepGuide::countDone() const {
  return static_cast<int>(
      std::count_if(_steps.begin(), _steps.end(), [](const auto& s) { return s.done && !s.optional; }));
}

}  // namespace app
