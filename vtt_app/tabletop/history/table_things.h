#pragma once
// A snapshot of one scene's undoable things, keyed by id: what table undo compares before and after an edit,
// and what it reverts against. Immutable; copies share storage.
//
//   TableThings before({.tokens = scene.tokens().values(), .walls = walls});
//   UndoEntry entry = UndoEntry::between(before, after, "Add walls");
//
// Each map keeps the order of its list; a repeated id keeps the later value at the earlier position. Kinds
// left out are empty, so two snapshots built from the same kinds differ only in those.
#include <optional>
#include <vector>

#include "base/shared.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/spawn_area.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/wall.h"
#include "vtt_app/tabletop/history/thing_map.h"

namespace app {

// The constructor's arguments, all optional.
struct TableThingsParts {
  std::vector<tabletop::TokenModel> tokens = {};
  std::vector<tabletop::Drawing> drawings = {};
  tabletop::FogModel fog = tabletop::FogModel::none();
  std::vector<tabletop::Wall> walls = {};
  std::vector<tabletop::PlacedLight> lights = {};
  std::vector<tabletop::SpawnArea> spawns = {};
  std::optional<tabletop::GridConfiguration> grid = std::nullopt;
};

class TableThings {
 public:
  explicit TableThings(TableThingsParts parts = {});

  const ThingMap<tabletop::TokenModel>& tokens() const { return *_tokens; }
  const ThingMap<tabletop::Drawing>& drawings() const { return *_drawings; }
  // In the fog's region order, which is the order regions stack in.
  const ThingMap<tabletop::FogRegion>& fogRegions() const { return *_fogRegions; }
  bool fogEnabled() const { return _fogEnabled; }
  const ThingMap<tabletop::Wall>& walls() const { return *_walls; }
  const ThingMap<tabletop::PlacedLight>& lights() const { return *_lights; }
  const ThingMap<tabletop::SpawnArea>& spawns() const { return *_spawns; }
  const std::optional<tabletop::GridConfiguration>& grid() const { return _grid; }

  // The shared storage of each map, so a diff of two copies of one snapshot costs nothing.
  const base::Shared<ThingMap<tabletop::TokenModel>>& sharedTokens() const { return _tokens; }
  const base::Shared<ThingMap<tabletop::Drawing>>& sharedDrawings() const { return _drawings; }
  const base::Shared<ThingMap<tabletop::FogRegion>>& sharedFogRegions() const { return _fogRegions; }
  const base::Shared<ThingMap<tabletop::Wall>>& sharedWalls() const { return _walls; }
  const base::Shared<ThingMap<tabletop::PlacedLight>>& sharedLights() const { return _lights; }
  const base::Shared<ThingMap<tabletop::SpawnArea>>& sharedSpawns() const { return _spawns; }

 private:
  base::Shared<ThingMap<tabletop::TokenModel>> _tokens;
  base::Shared<ThingMap<tabletop::Drawing>> _drawings;
  base::Shared<ThingMap<tabletop::FogRegion>> _fogRegions;
  bool _fogEnabled;
  base::Shared<ThingMap<tabletop::Wall>> _walls;
  base::Shared<ThingMap<tabletop::PlacedLight>> _lights;
  base::Shared<ThingMap<tabletop::SpawnArea>> _spawns;
  std::optional<tabletop::GridConfiguration> _grid;
};

}  // namespace app
