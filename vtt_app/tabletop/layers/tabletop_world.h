#pragma once
// The world of the table's game: one layer component per scene layer, in drawing order, for the world's
// whole life. When it loads it adds the layers, puts the standing components into them and attaches the
// scene bridge, which then adds and removes the scene's components; tools add their previews to the
// overlay layer.
#include <array>
#include <memory>

#include "platform/game/world.h"
#include "tabletop_core/scene_layer.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/edit/table_picks.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/layers/lower_layers_picture.h"

namespace app {

class LightingLayer;
class TabletopGame;

// It answers the game's door and light clicks through what its door and light layers show.
class TabletopWorld final : public platform::World, public TablePicks {
 public:
  explicit TabletopWorld(TabletopGame& game);
  ~TabletopWorld() override;

  // Always a component, before and after loading.
  LayerComponent& layer(tabletop::SceneLayer layer) const;
  void setLayerVisible(tabletop::SceneLayer layer, bool visible);
  bool isLayerVisible(tabletop::SceneLayer layer) const;

  // The scene bridge, from the end of loading until the world is removed; null otherwise.
  SceneBridge* bridge() const { return _bridge.get(); }
  // Disposes the bridge (it unloads the shown scene); the game does it first when it is disposed.
  void disposeBridge();

  void onLoad() override;
  void onRemove() override;
  // Clears the frame, then draws the layers; for a viewer the fog hides from, the layers below it that
  // the painter draws are kept to what the fog leaves showing, and only that is cleared.
  void renderTree(QPainter& painter) override;
  // Off, every layer draws the whole view under the fog and the whole frame is cleared: for comparisons.
  bool sparesHiddenPixels = true;
  // Off, the layers below the lighting draw every frame instead of standing as one kept picture while they
  // draw the same: for comparisons.
  bool keepsLowerLayers = true;
  // Pictures of the layers below the lighting drawn so far.
  std::size_t lowerPicturesDrawn() const { return _lower.drawn(); }

  // TablePicks.
  std::optional<tabletop::Wall> doorAt(tabletop::WorldPoint point, double zoom) const override;
  std::optional<tabletop::PlacedLight> lightAt(tabletop::WorldPoint point, double zoom) const override;
  bool lightsShown() const override;

 private:
  TabletopGame& _game;
  std::array<LayerComponent*, tabletop::allSceneLayers.size()> _layers{};
  std::array<std::unique_ptr<LayerComponent>, tabletop::allSceneLayers.size()> _unplaced;
  std::unique_ptr<SceneBridge> _bridge;
  LightingLayer* _lighting = nullptr;
  LowerLayersPicture _lower;
  // The last frame's key of the layers below, and whether the lighting laid their picture with its darkness.
  std::optional<LowerLayersKey> _lastLowerKey;
  bool _lowerMerged = false;
};

}  // namespace app
