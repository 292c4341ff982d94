#pragma once
// Keeps the scene components of the table's world in step with the scene store: the map, the grid, the
// fog, the drawings, the walls and one component per token. It is the only code that makes, changes or
// removes them. A scene with another id is unloaded and the new one loaded (and the camera fits it); the
// same scene changed is compared part by part and only the components whose part differs are touched.
// Drawings and walls compare by identity, the grid, fog, explored map and tokens by value.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/scene_model.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/tokens/token_component.h"
#include "vtt_app/tabletop/tokens/token_images.h"

namespace app {

class AssetTextures;
class DrawingLayer;
class GridLayer;
class MapComponent;
class SceneStore;
class TabletopCamera;
class TabletopWorld;
class WallLayer;

// What the components ask the game, read anew whenever they draw or rebuild.
struct SceneBridgeInputs {
  bool player = false;
  std::function<bool()> wallsShown = [] { return true; };
  std::function<bool()> wallToolActive = [] { return false; };
  // The walls the wall tool draws itself (its pending walls), left out by the wall layer.
  std::function<std::set<std::string>()> wallToolDrawnIds = [] { return std::set<std::string>(); };
  std::function<bool()> mapShown = [] { return true; };
  // What a tiled map draws with: the game's asset textures (none: maps draw nothing), the view's device
  // pixel ratio and the reduced-motion rule.
  AssetTextures* textures = nullptr;
  std::function<double()> pixelRatio = [] { return 1.0; };
  std::function<bool()> reducedMotion = [] { return false; };
  // What every token component draws with: the game's token images (none: tokens show their own image
  // or their art) and its look, health painter included.
  const TokenImages* tokenImages = nullptr;
  TokenLook tokenLook = {};
  // What the fog asks as it draws; its cell size is the bridge's own.
  FogLayerInputs fog = {};
};

class SceneBridge {
 public:
  SceneBridge(TabletopWorld& world, SceneStore& store, TabletopCamera& camera, SceneBridgeInputs inputs = {});
  SceneBridge(const SceneBridge&) = delete;
  SceneBridge& operator=(const SceneBridge&) = delete;
  ~SceneBridge();

  // Starts following the store and shows its scene at once.
  void attach();
  // Stops following the store and removes every scene component; a second call does nothing.
  void dispose();
  bool isAttached() const { return _attached; }

  // The GM's layer view shows or hides the map.
  void setMapShown(bool shown);

  const std::optional<tabletop::SceneModel>& shown() const { return _shown; }
  MapComponent* mapComponent() const { return _map; }
  GridLayer* gridLayer() const { return _grid; }
  FogLayer* fogLayer() const { return _fog; }
  DrawingLayer* drawingLayer() const { return _drawings; }
  WallLayer* wallLayer() const { return _walls; }
  const std::unordered_map<std::string, TokenComponent*>& tokenComponents() const { return _tokens; }
  // Ids in the order their components were added.
  const std::vector<std::string>& tokenOrder() const { return _tokenOrder; }

  // The shown scene's cell size; none without a scene or on a gridless one.
  std::optional<double> cellSize() const;
  // What the map really covers: a placeholder's own rectangle, else the scene's bounds.
  static tabletop::WorldRect mapRect(const tabletop::SceneModel& scene);

 private:
  void sync();
  void load(const tabletop::SceneModel& scene);
  void unload();
  void update(const tabletop::SceneModel& old, const tabletop::SceneModel& next);
  void setMap(const tabletop::SceneModel& scene);
  void resetMap(const tabletop::SceneModel& scene);
  void addToken(const tabletop::TokenModel& token, double cellSize);
  void removeToken(const std::string& id);

  TabletopWorld& _world;
  SceneStore& _store;
  TabletopCamera& _camera;
  SceneBridgeInputs _inputs;
  bool _attached = false;
  platform::Subscription _listening;
  std::optional<tabletop::SceneModel> _shown;
  MapComponent* _map = nullptr;
  GridLayer* _grid = nullptr;
  FogLayer* _fog = nullptr;
  DrawingLayer* _drawings = nullptr;
  WallLayer* _walls = nullptr;
  std::unordered_map<std::string, TokenComponent*> _tokens;
  std::vector<std::string> _tokenOrder;
  TokenImages _noTokenImages;
};

}  // namespace app
