#pragma once
// The map picture of a scene with a map asset, drawn from its tile pyramid: each frame only the tiles of the
// level the zoom needs that are in view are requested, tiles held beyond those stay within a 64 MiB budget
// (least recently wanted go first), and coarser tiles show through while finer ones load. For a player it
// draws only the seen copies of the map over a dark backdrop, fading tiles in; a new view is given in place.
//
//   auto map = std::make_unique<TiledMap>("map-1", scene.bounds(), TiledMapContext{camera, &textures});
//
// Without textures (a game that reads no assets) it draws nothing but a player's backdrop.
#include <QImage>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tabletop_core/maps/asset_key.h"
#include "tabletop_core/maps/map_image.h"
#include "tabletop_core/maps/seen_tiles.h"
#include "tabletop_core/maps/tile_id.h"
#include "tabletop_core/seen_map_view.h"
#include "vtt_app/tabletop/maps/map_component.h"

namespace app {

class AssetTextures;
class TabletopCamera;

// What a tiled map reads of the game, anew every frame.
struct TiledMapContext {
  const TabletopCamera* camera = nullptr;
  AssetTextures* textures = nullptr;
  std::function<double()> pixelRatio = [] { return 1.0; };
  std::function<bool()> reducedMotion = [] { return false; };
};

class TiledMap final : public MapComponent {
 public:
  static constexpr qint64 budget = 67108864;  // bytes of tiles held but not needed
  static constexpr double fadeSeconds = 0.15;
  // A failed manifest read of a player's map is tried again at the next view change, waiting at least this
  // long after the failure, doubling up to `maxRetryWait`.
  static constexpr double firstRetryWait = 1;
  static constexpr double maxRetryWait = 60;

  // `sceneId` and `view` for a player (the seen copies are drawn); none for the GM (the map folder is).
  TiledMap(std::string mapAssetId, const tabletop::WorldRect& bounds, TiledMapContext context,
           std::optional<std::string> sceneId = std::nullopt, std::optional<tabletop::SeenMapView> view = std::nullopt);
  ~TiledMap() override;

  const std::string& mapAssetId() const { return _mapAssetId; }
  const std::optional<std::string>& sceneId() const { return _sceneId; }
  const std::optional<tabletop::SeenMapView>& view() const { return _view; }
  // A view that differs re-keys the held tiles (a failed manifest read is retried, with a back-off).
  void setView(std::optional<tabletop::SeenMapView> view);

  const std::optional<tabletop::MapImage>& image() const { return _image; }
  const std::optional<std::string>& loadError() const { return _loadError; }
  int level() const { return _level; }
  std::vector<tabletop::TileId> heldTiles() const;
  std::unordered_set<tabletop::TileId> wantedTiles() const { return _wanted; }
  // The fade of a tile's current picture, 0 to 1 (ease-out cubic over 0.15 s); 1 without a fade.
  double fadeOf(const tabletop::TileId& tile) const;

  tabletop::WorldRect rect() const override { return _bounds; }
  void onLoad() override;
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(QPainter& painter) override;
  // Where every tile in view is loaded, opaque, faded in and copied unscaled (on whole pixels at its own
  // size), the pixels those tiles lay.
  std::optional<QRect> opaqueCover(const QPainter& painter) const override;

  // Draws a tile's picture over `target` (painter units), smoothly scaled, as `QPainter::drawImage` does.
  static void drawTile(QPainter& painter, const QImage& picture, const QRectF& target);

 private:
  struct Held {
    tabletop::TileId tile;
    tabletop::AssetKey key;
  };

  friend struct TiledMapLoad;

  void startLoading();
  void loaded(tabletop::MapImage image);
  void failedToLoad(const std::string& error);
  bool player() const { return _sceneId.has_value(); }
  std::optional<tabletop::AssetKey> keyOf(const tabletop::TileId& tile);
  std::optional<tabletop::AssetKey> workOutKey(const tabletop::TileId& tile);
  void hold(const tabletop::TileId& tile);
  void acquire(const tabletop::AssetKey& key);
  void release(const tabletop::AssetKey& key);
  bool hasPicture(const tabletop::AssetKey& key) const;
  void dropHeld(std::list<Held>::iterator held);
  void settle();
  void evict();
  void rekey();
  qint64 tileBytes(const tabletop::TileId& tile) const;
  // Whether the wanted tiles cover the view with opaque pictures at full strength, so nothing coarser
  // beneath them can show.
  bool wantedCoverTheView(const tabletop::WorldRect& visible) const;

  std::string _mapAssetId;
  tabletop::WorldRect _bounds;
  TiledMapContext _context;
  std::optional<std::string> _sceneId;
  std::optional<tabletop::SeenMapView> _view;

  double _time = 0;
  std::optional<tabletop::MapImage> _image;
  std::optional<std::string> _loadError;
  bool _loading = false;
  double _retryAt = 0;
  double _retryWait = firstRetryWait;
  std::optional<tabletop::SeenTiles> _seenTiles;
  std::unordered_map<tabletop::TileId, std::optional<tabletop::AssetKey>> _tileKeys;
  bool _rekeyNeeded = false;
  std::list<Held> _held;  // least recently wanted first
  std::unordered_map<tabletop::TileId, std::list<Held>::iterator> _heldIndex;
  std::unordered_map<tabletop::TileId, tabletop::AssetKey> _old;
  std::unordered_map<tabletop::TileId, double> _fadeStart;
  bool _fading = false;  // some tile was fading in at the last update
  std::unordered_set<tabletop::TileId> _wanted;
  // Every tile of the level in view had a key in the last update, and the view it looked at.
  bool _wantedWhole = false;
  std::optional<tabletop::WorldRect> _wantedView;
  // Shrunken copies of the pictures drawn smaller than they are, made once a tile has kept its size on
  // screen for a frame (so a zoom in progress makes none): a still or panning view then copies pixels
  // instead of filtering a whole tile every frame. Only what the last frame drew is kept.
  struct Shrunk {
    QSize size;
    qint64 source = 0;
    QImage image;
  };
  std::unordered_map<tabletop::AssetKey, Shrunk> _shrunk;
  int _level = 0;
  // Loads still running check it, so a map removed meanwhile is left alone.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace app
