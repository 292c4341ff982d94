#include "vtt_app/tabletop/layers/tabletop_world.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "vtt_app/tabletop/activity/activity_layer.h"
#include "vtt_app/tabletop/drawing/drawing_overlay.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/fog/row_bands.h"
#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/grid/grid_layer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/standing_components.h"
#include "vtt_app/tabletop/maps/map_component.h"
#include "vtt_app/tabletop/pins/pin_layer.h"
#include "vtt_app/tabletop/spawn/spawn_layer.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/own_tokens_layer.h"
#include "vtt_app/tabletop/tokens/token_overlay.h"
#include "vtt_app/tabletop/vision/lighting_layer.h"

namespace app {

namespace {

std::size_t layerIndex(tabletop::SceneLayer layer) { return static_cast<std::size_t>(layer); }

}  // namespace

TabletopWorld::TabletopWorld(TabletopGame& game) : _game(game) {
  for (tabletop::SceneLayer layer : tabletop::allSceneLayers) {
    auto component = std::make_unique<LayerComponent>(layer);
    _layers[layerIndex(layer)] = component.get();
    _unplaced[layerIndex(layer)] = std::move(component);
  }
}

TabletopWorld::~TabletopWorld() = default;

LayerComponent& TabletopWorld::layer(tabletop::SceneLayer layer) const { return *_layers[layerIndex(layer)]; }

void TabletopWorld::setLayerVisible(tabletop::SceneLayer layer, bool visible) {
  this->layer(layer).setVisible(visible);
}

bool TabletopWorld::isLayerVisible(tabletop::SceneLayer layer) const { return this->layer(layer).isVisible(); }

namespace {

// Device pixels `area` in the painter's coordinates with its world transform reset.
QRectF unscaled(const QRect& area, const QPaintDevice* device) {
  const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
  return {area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio};
}

// Device pixels `area` of the frame to opaque black, but for those of `kept`.
void clearFrame(QPainter& painter, const QRect& area, const QRect& kept) {
  if (QImage* frame = ViewPass::directTarget(painter)) {
    const QRect rows = area.intersected(frame->rect());
    const QRect skip = kept.intersected(rows);
    const std::int64_t cleared =
        std::int64_t(rows.width()) * rows.height() - std::int64_t(skip.width()) * skip.height();
    if (rows.isEmpty() || cleared <= 0) return;
    // Up to the whole frame at 4K: in bands, and written past the caches, as the layers drawn next replace
    // these pixels rather than read them.
    uchar* bits = frame->bits();
    const qsizetype stride = frame->bytesPerLine();
    constexpr QRgb black = 0xFF000000;
    inRowBands(rows.top(), rows.bottom(), int(cleared / rows.height()), [&](int top, int bottom) {
      for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(bits + stride * y);
        if (skip.isEmpty() || y < skip.top() || y > skip.bottom()) {
          streamFill(black, line + rows.left(), std::size_t(rows.width()));
          continue;
        }
        streamFill(black, line + rows.left(), std::size_t(skip.left() - rows.left()));
        streamFill(black, line + skip.right() + 1, std::size_t(rows.right() - skip.right()));
      }
    });
    return;
  }
  painter.save();
  painter.resetTransform();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& part : QRegion(area).subtracted(QRegion(kept))) {
    painter.fillRect(unscaled(part, painter.device()), Qt::black);
  }
  painter.restore();
}

// The layers the painter draws, all below the fog: the grid and the lighting lay their pixels by hand and
// are told (the grid) or find out (the lighting) what is hidden themselves.
bool keptToShown(tabletop::SceneLayer layer) {
  using tabletop::SceneLayer;
  switch (layer) {
    case SceneLayer::map:
    case SceneLayer::drawing:
    case SceneLayer::wall:
    case SceneLayer::token:
    case SceneLayer::overhead:
    case SceneLayer::effect:
    case SceneLayer::vision:
      return true;
    case SceneLayer::grid:
    case SceneLayer::lighting:
    case SceneLayer::fog:
    case SceneLayer::overlay:
      return false;
  }
  return false;
}

}  // namespace

void TabletopWorld::renderTree(QPainter& painter) {
  if (!isVisible() || game() == nullptr) return;
  _game.beginDrawing();
  painter.save();
  painter.setTransform(game()->camera().transform(), true);
  const QPaintDevice* device = painter.device();
  const QSize pixels = device != nullptr ? ViewPass::pixelSize(*device) : QSize();
  // Only a frame the fog is laid straight onto is known to be replaced wherever the fog hides it wholly.
  std::optional<QRect> shown;
  FogLayer* fog = _bridge ? _bridge->fogLayer() : nullptr;
  // The smoke is made while the layers below the fog are drawn.
  if (fog != nullptr) fog->startSmoke();
  QImage* frame = ViewPass::directTarget(painter);
  if (sparesHiddenPixels && fog != nullptr && frame != nullptr) {
    shown = fog->shownBelow(painter.deviceTransform(), pixels);
  }
  // Where the map's own opaque pixels will replace the frame's, clearing them first is a full-frame write
  // for nothing.
  QRect covered;
  const LayerComponent& mapLayer = layer(tabletop::SceneLayer::map);
  if (MapComponent* map = _bridge ? _bridge->mapComponent() : nullptr;
      map != nullptr && map->isVisible() && map->parent() == &mapLayer && mapLayer.isVisible() &&
      mapLayer.opacity() >= 1) {
    covered = map->opaqueCover(painter).value_or(QRect());
  }

  // The layers below the lighting stand as one picture while they draw the same, when the lighting, drawn
  // first in its layer, lays it onto the frame. While they change, a frame draws them into the picture
  // when the lighting laid it with its darkness last frame (no pass more than drawing them onto the frame)
  // or when they stood still since the last one; otherwise onto the frame as before. The wall tool's
  // drawing leaves out the walls it is at work on without telling the wall layer: none while it is active.
  const LayerComponent& lightingLayer = layer(tabletop::SceneLayer::lighting);
  bool keeps = keepsLowerLayers && frame != nullptr && _lighting != nullptr && lightingLayer.isVisible() &&
               lightingLayer.opacity() >= 1 && _lighting->isVisible() && !lightingLayer.children().empty() &&
               lightingLayer.children().front().get() == _lighting && !_game.toolIsActive("wall");
  LowerLayersKey key;
  for (const auto& child : children()) {
    if (!keeps || child.get() == &lightingLayer) break;
    const auto at = std::find(_layers.begin(), _layers.end(), child.get());
    const auto index = std::size_t(at - _layers.begin());
    // Anything else drawn below the lighting is drawn every frame.
    if (at == _layers.end() || index >= key.layers.size()) {
      keeps = false;
      break;
    }
    key.layers[index] = child->drawnChanges();
  }
  enum class Lower { onFrame, intoPicture, kept };
  Lower lower = Lower::onFrame;
  bool still = false;
  if (keeps) {
    key.inputs = _game.drawnInputChanges();
    key.icons = ConditionBadges::iconChanges();
    key.toDevice = painter.deviceTransform();
    key.pixels = pixels;
    key.hints = static_cast<int>(painter.renderHints());
    key.shown = shown;
    key.covered = covered;
    still = _lastLowerKey == key;
    lower = _lower.holds(key) ? Lower::kept : (still || _lowerMerged) ? Lower::intoPicture : Lower::onFrame;
    _lastLowerKey = key;
  } else {
    _lower.forget();
    _lastLowerKey.reset();
  }
  std::optional<QPainter> into;
  if (lower == Lower::intoPicture) {
    into.emplace(&_lower.begin(frame->size(), frame->devicePixelRatio()));
    into->setRenderHints(painter.renderHints());
    into->setTransform(painter.transform());
  }
  QPainter& below = into ? *into : painter;

  if (lower != Lower::kept) clearFrame(below, shown.value_or(QRect(QPoint(0, 0), pixels)), covered);
  for (const auto& child : layer(tabletop::SceneLayer::grid).children()) {
    if (auto* grid = dynamic_cast<GridLayer*>(child.get())) grid->layWithin = shown;
  }
  render(painter);
  // Drawn onto the frame, the layers leave nothing to lay: an older picture would cover this frame's.
  LowerLayersPicture::HandOff handOff{.picture = lower != Lower::onFrame ? &_lower.image() : nullptr, .frame = frame};
  bool lowerDone = false;
  for (const auto& child : children()) {
    const bool isLighting = child.get() == &lightingLayer;
    if (isLighting && !lowerDone) {
      lowerDone = true;
      if (lower != Lower::onFrame) {
        into.reset();
        if (lower == Lower::intoPicture) _lower.made(key, still);
        _lighting->below = &handOff;
      }
    }
    QPainter& target = lowerDone ? painter : below;
    const auto at = std::find(_layers.begin(), _layers.end(), child.get());
    if (!lowerDone && lower == Lower::kept) continue;
    if (!shown || at == _layers.end() || !keptToShown(tabletop::allSceneLayers[std::size_t(at - _layers.begin())])) {
      child->renderTree(target);
      if (isLighting) {
        // Laid by now, unless the lighting drew nothing at all.
        handOff.lay();
        _lighting->below = nullptr;
      }
      continue;
    }
    if (shown->isEmpty() || !child->isVisible()) continue;
    target.save();
    const QTransform world = target.transform();
    target.resetTransform();
    target.setClipRect(unscaled(*shown, device), Qt::IntersectClip);
    target.setTransform(world);
    child->renderTree(target);
    target.restore();
  }
  _lowerMerged = lower != Lower::onFrame && handOff.merged;
  painter.restore();
  _game.endDrawing();
}

void TabletopWorld::onLoad() {
  for (auto& unplaced : _unplaced) add(std::move(unplaced));

  TabletopGame* game = &_game;
  layer(tabletop::SceneLayer::wall)
      .insert(std::make_unique<DoorLayer>(_game.tabletopCamera(), [game] { return game->shownDoors(); }));
  const auto cellSize = [game]() -> std::optional<double> {
    const std::optional<tabletop::SceneModel>& scene = game->scene().value();
    if (!scene || scene->grid().type() != tabletop::GridType::square) return std::nullopt;
    return scene->grid().cellSize();
  };
  LightingLayer* lighting = layer(tabletop::SceneLayer::lighting)
      .insert(std::make_unique<LightingLayer>(
          _game.tabletopCamera(),
          LightingInputs{.animatedFog = [game] { return game->animatedFog.value(); },
                         .cellSize = cellSize,
                         .darknessShown = [game] { return game->darknessShown(); },
                         .visionLighting = [game] { return game->visionLighting(); },
                         .visionEyes = [game] { return game->visionEyes(); },
                         .gmSeesAll = [game] { return game->gm() && !game->vision().asPlayer(); },
                         .reducedMotion = [game] { return game->reducedMotion(); },
                         .fogHides = [this](const QTransform& toDevice, QSize pixels) -> const SoftMask* {
                           FogLayer* fog = _bridge ? _bridge->fogLayer() : nullptr;
                           return fog != nullptr ? fog->hidingCover(toDevice, pixels) : nullptr;
                         }}));
  _lighting = lighting;
  layer(tabletop::SceneLayer::lighting)
      .insert(std::make_unique<LightLayer>(
          _game.tabletopCamera(),
          LightLayerInputs{
              .shown = [game] { return game->lightsShown(); },
              .box = [game] { return game->lightTool() ? game->lightTool()->selectionBox() : std::nullopt; },
              .lights = [game] { return game->shownLights(); },
              .selectedIds =
                  [game] { return game->lightTool() ? game->lightTool()->selected.value() : std::set<std::string>(); },
              .feetToWorld = [game](double feet) { return game->feetToWorld(feet); },
          }));
  layer(tabletop::SceneLayer::fog)
      .insert(std::make_unique<FeltLayer>(_game.tabletopCamera(), [game] { return game->feltTokens(); },
                                          [game] {
                                            const std::optional<tabletop::SceneModel>& scene = game->scene().value();
                                            return scene ? scene->grid().cellSize() : 70.0;
                                          }));
  layer(tabletop::SceneLayer::fog)
      .insert(std::make_unique<OwnTokensLayer>([game] { return game->ownTokensAboveFog(); }, lighting));
  LayerComponent& overlay = layer(tabletop::SceneLayer::overlay);
  // The tools stay unbuilt until something asks for them.
  overlay.insert(std::make_unique<SpawnLayer>(
      _game.tabletopCamera(), _game.spawns(),
      SpawnLayerInputs{.shown = [game] { return game->spawnAreasShown(); },
                       .activeTool = [game] { return game->toolIsActive("spawn") ? game->spawnTool() : nullptr; }}));
  overlay.insert(std::make_unique<TokenOverlay>(_game.toolContext(), _game.tokenInteraction()));
  overlay.insert(std::make_unique<DrawingOverlay>(_game.toolContext(), _game.drawingResizer()));
  overlay.insert(std::make_unique<TurnMarker>(_game.tabletopCamera(), _game.scene(), _game.turnTokenId));
  overlay.insert(std::make_unique<PinLayer>(_game.tabletopCamera(), _game.pins()));
  overlay.insert(std::make_unique<ActivityLayer>(_game.activity(), _game.assetTextures(), _game.tokenImages,
                                                 _game.tabletopCamera(), _game.scene()));

  SceneBridgeInputs inputs;
  inputs.player = !_game.gm();
  inputs.wallsShown = [game] { return game->wallsShown(); };
  inputs.wallToolActive = [game] { return game->gm() && game->toolIsActive("wall"); };
  inputs.wallToolDrawnIds = [game] {
    const WallTool* walls = game->toolIsActive("wall") ? game->wallTool() : nullptr;
    return walls != nullptr ? walls->pendingIds() : std::set<std::string>();
  };
  inputs.mapShown = [game] { return game->layers() == nullptr || game->layers()->shows(LayerRow::map); };
  inputs.textures = &_game.assetTextures();
  inputs.reducedMotion = [game] { return game->reducedMotion(); };
  inputs.tokenImages = &_game.tokenImages;
  inputs.tokenLook = TokenLook{
      .health = &_game.tokenHealth,
      .hidden = [game](const std::string& id) { return game->tokenHidden(id); },
      .dimmed = [game](const tabletop::TokenModel& token) { return game->tokenDimmed(token); },
      .fade = [game](const tabletop::TokenModel& token) { return game->roofOpacity(token); },
      .fadeInstantly = [game] { return game->reducedMotion(); },
  };
  inputs.fog = FogLayerInputs{
      .animatedFog = [game] { return game->animatedFog.value(); },
      .visionEyes = [game] { return game->visionEyes(); },
      .visionLighting = [game] { return game->visionLighting(); },
      .reducedMotion = [game] { return game->reducedMotion(); },
      .fogView = [game] { return game->shownFogView(); },
  };
  _bridge = std::make_unique<SceneBridge>(*this, _game.scene(), _game.tabletopCamera(), std::move(inputs));
  _bridge->attach();
  _game.setPicks(this);
}

void TabletopWorld::onRemove() {
  _lower.forget();
  _lastLowerKey.reset();
  _game.setPicks(nullptr);
  disposeBridge();
}

std::optional<tabletop::Wall> TabletopWorld::doorAt(tabletop::WorldPoint point, double zoom) const {
  return DoorLayer::doorAt(_game.shownDoors(), point, zoom);
}

std::optional<tabletop::PlacedLight> TabletopWorld::lightAt(tabletop::WorldPoint point, double zoom) const {
  return LightLayer::lightAt(*_game.shownLights(), point, zoom);
}

bool TabletopWorld::lightsShown() const { return _game.lightsShown(); }

void TabletopWorld::disposeBridge() {
  if (!_bridge) return;
  _bridge->dispose();
  _bridge.reset();
}

}  // namespace app
