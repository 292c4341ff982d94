#include "vtt_app/tabletop/maps/tiled_map.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "base/json_parse.h"
#include "platform/state/detached_task.h"
#include "tabletop_core/camera_state.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/asset_textures.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/unscaled_pictures.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

namespace {

constexpr double kNoFade = -std::numeric_limits<double>::infinity();
const QColor kPlayerBackdrop = QColor::fromRgba(0xFF0E1116);

QRectF tiledMapRect(const tabletop::WorldRect& rect) {
  return QRectF(rect.left(), rect.top(), rect.width(), rect.height());
}

// Whether a device rectangle's edges lie on whole pixels, within what the camera's arithmetic leaves.
bool onPixelGrid(const QRectF& device) {
  const auto whole = [](double at) { return std::abs(at - std::round(at)) < 1e-6; };
  return whole(device.left()) && whole(device.top()) && whole(device.right()) && whole(device.bottom());
}

// Whether a picture drawn over `target` through the device transform `device` is copied unscaled: it meets
// the pixel grid at its own size.
bool copiedUnscaled(const QTransform& device, const QImage& picture, const QRectF& target) {
  if (device.type() > QTransform::TxScale || picture.devicePixelRatio() != 1) return false;
  const QRectF at = device.mapRect(target);
  return onPixelGrid(at) && qRound(at.width()) == picture.width() && qRound(at.height()) == picture.height();
}

// Where a tile drawn over `target` at its own size on the device is copied: its top left rounded to whole
// pixels, as the painter places a picture moved by a fraction of a pixel. None where it is scaled.
std::optional<QPoint> wholePixelPlace(const QTransform& device, const QImage& picture, const QRectF& target) {
  if (device.type() > QTransform::TxScale || picture.devicePixelRatio() != 1) return std::nullopt;
  const QRectF at = device.mapRect(target);
  if (std::abs(at.width() - picture.width()) > 1e-6 || std::abs(at.height() - picture.height()) > 1e-6) {
    return std::nullopt;
  }
  return QPoint(static_cast<int>(std::floor(at.left() + 0.5)), static_cast<int>(std::floor(at.top() + 0.5)));
}

// Reads the map's manifest: the GM's through the shared read of the textures, a player's seen copy as its own.
QCoro::Task<tabletop::MapImage> readTiledMapManifest(AssetTextures* textures, std::string mapAssetId,
                                                     std::optional<std::string> sceneId) {
  if (!sceneId) {
    tabletop::MapImage image = co_await textures->mapImage(QString::fromStdString(mapAssetId));
    co_return image;
  }
  const std::shared_ptr<DirectoryAssetSource> source = textures->source();
  const QByteArray bytes = co_await source->read(tabletop::SeenMapKeys::manifest(mapAssetId, *sceneId));
  const base::Json json =
      base::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), 8, "A map manifest");
  if (!json.is_object()) throw base::FormatError("Not a MapImage manifest: not a JSON object");
  co_return tabletop::MapImage::fromJson(json);
}

}  // namespace

// Runs the load and hands the outcome to the map unless it was removed meanwhile.
struct TiledMapLoad {
  static QCoro::Task<> run(TiledMap* map, std::shared_ptr<bool> alive, AssetTextures* textures, std::string mapAssetId,
                           std::optional<std::string> sceneId) {
    std::optional<tabletop::MapImage> image;
    std::string error;
    try {
      image = co_await readTiledMapManifest(textures, mapAssetId, sceneId);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
    if (!*alive) co_return;
    if (image) {
      map->loaded(std::move(*image));
    } else {
      map->failedToLoad(error);
    }
  }
};

TiledMap::TiledMap(std::string mapAssetId, const tabletop::WorldRect& bounds, TiledMapContext context,
                   std::optional<std::string> sceneId, std::optional<tabletop::SeenMapView> view)
    : _mapAssetId(std::move(mapAssetId)),
      _bounds(bounds),
      _context(std::move(context)),
      _sceneId(std::move(sceneId)),
      _view(std::move(view)) {}

TiledMap::~TiledMap() { *_alive = false; }

void TiledMap::onLoad() { startLoading(); }

void TiledMap::startLoading() {
  if (!_context.textures || _loading) return;
  _loading = true;
  platform::detach(TiledMapLoad::run(this, _alive, _context.textures, _mapAssetId, _sceneId), "Loading a map", {});
}

void TiledMap::loaded(tabletop::MapImage image) {
  _loading = false;
  _loadError.reset();
  _image = std::move(image);
  _seenTiles.reset();
  _tileKeys.clear();
  if (isMounted()) hold(_image->previewTile());
  requestRender();
}

void TiledMap::failedToLoad(const std::string& error) {
  _loading = false;
  _loadError = error;
  _retryAt = _time + _retryWait;
  _retryWait = std::min(_retryWait * 2, maxRetryWait);
  AppLog::warn("app", QString::fromStdString("Map " + _mapAssetId + " failed to load: " + error));
  requestRender();
}

void TiledMap::setView(std::optional<tabletop::SeenMapView> view) {
  if (view == _view) return;
  _view = std::move(view);
  _seenTiles.reset();
  _tileKeys.clear();
  _rekeyNeeded = true;
  // Without a manifest the map would stay dark for good; a newer view is the moment to try again.
  if (_loadError && _time >= _retryAt) startLoading();
  requestRender();
}

void TiledMap::onMount() {
  if (_image) hold(_image->previewTile());
}

void TiledMap::onRemove() {
  for (const Held& held : _held) release(held.key);
  for (const auto& [tile, key] : _old) release(key);
  _held.clear();
  _heldIndex.clear();
  _old.clear();
  _fadeStart.clear();
  _wanted.clear();
  _wantedWhole = false;
  _shrunk.clear();
}

std::vector<tabletop::TileId> TiledMap::heldTiles() const {
  std::vector<tabletop::TileId> tiles;
  for (const Held& held : _held) tiles.push_back(held.tile);
  return tiles;
}

std::optional<tabletop::AssetKey> TiledMap::keyOf(const tabletop::TileId& tile) {
  const auto found = _tileKeys.find(tile);
  if (found != _tileKeys.end()) return found->second;
  std::optional<tabletop::AssetKey> key = workOutKey(tile);
  _tileKeys.emplace(tile, key);
  return key;
}

std::optional<tabletop::AssetKey> TiledMap::workOutKey(const tabletop::TileId& tile) {
  if (!player()) return tabletop::AssetKey(_mapAssetId, _image->pathOf(tile));
  if (!_view || _view->map() != _mapAssetId) return std::nullopt;
  if (!_seenTiles) _seenTiles = tabletop::SeenTiles::of(*_image, *_view);
  const std::optional<std::int64_t> rev = _seenTiles->revOf(tile);
  if (!rev) return std::nullopt;
  return tabletop::SeenMapKeys::tile(_mapAssetId, *_sceneId, tile, *rev, _image->format());
}

void TiledMap::acquire(const tabletop::AssetKey& key) {
  // Not awaited: a tile is drawn once its picture is there, and a failed one is simply not drawn.
  if (_context.textures) (void)_context.textures->acquire(key);
}

void TiledMap::release(const tabletop::AssetKey& key) {
  if (_context.textures) _context.textures->release(key);
}

bool TiledMap::hasPicture(const tabletop::AssetKey& key) const {
  return _context.textures && _context.textures->imageFor(key).has_value();
}

void TiledMap::hold(const tabletop::TileId& tile) {
  const auto found = _heldIndex.find(tile);
  if (found != _heldIndex.end()) {
    _held.splice(_held.end(), _held, found->second);
    return;
  }
  const std::optional<tabletop::AssetKey> key = keyOf(tile);
  if (!key) return;
  _held.push_back({tile, *key});
  _heldIndex.emplace(tile, std::prev(_held.end()));
  acquire(*key);
}

void TiledMap::dropHeld(std::list<Held>::iterator held) {
  release(held->key);
  _fadeStart.erase(held->tile);
  if (const auto old = _old.find(held->tile); old != _old.end()) {
    release(old->second);
    _old.erase(old);
  }
  _heldIndex.erase(held->tile);
  _held.erase(held);
}

double TiledMap::fadeOf(const tabletop::TileId& tile) const {
  const auto start = _fadeStart.find(tile);
  if (start == _fadeStart.end()) return 0;
  const double t = std::clamp((_time - start->second) / fadeSeconds, 0.0, 1.0);
  return 1 - std::pow(1 - t, 3);
}

void TiledMap::update(double dt) {
  _time += dt;
  if (!_image) return;
  if (player() && _rekeyNeeded) {
    _rekeyNeeded = false;
    rekey();
  }
  const tabletop::CameraState& camera = _context.camera->state();
  if (camera.viewportSize().width() > 0 && camera.viewportSize().height() > 0) {
    _level = _image->levelFor(_bounds, camera.zoom() * _context.pixelRatio());
    _wanted.clear();
    _wantedWhole = true;
    _wantedView = camera.visibleWorldBounds();
    std::vector<tabletop::TileId> inView;
    for (const tabletop::TileId& tile : _image->tilesIn(camera.visibleWorldBounds(), _bounds, _level)) {
      if (!keyOf(tile)) {
        _wantedWhole = false;
        continue;
      }
      _wanted.insert(tile);
      inView.push_back(tile);
    }
    hold(_image->previewTile());
    for (const tabletop::TileId& tile : inView) hold(tile);
  }
  settle();
  evict();
}

void TiledMap::settle() {
  const bool instant = !player() || _context.reducedMotion();
  bool changed = false;
  for (const Held& held : _held) {
    if (_fadeStart.contains(held.tile) || !hasPicture(held.key)) continue;
    _fadeStart.emplace(held.tile, instant ? kNoFade : _time);
    changed = true;
  }
  for (auto it = _old.begin(); it != _old.end();) {
    const auto held = _heldIndex.find(it->first);
    const bool keep = held != _heldIndex.end() &&
                      !(_context.textures && _context.textures->failed(held->second->key)) && fadeOf(it->first) < 1;
    if (keep) {
      ++it;
      continue;
    }
    release(it->second);
    it = _old.erase(it);
    changed = true;
  }
  const bool fading = std::any_of(_fadeStart.begin(), _fadeStart.end(), [this](const auto& entry) {
    return entry.second != kNoFade && fadeOf(entry.first) < 1;
  });
  // The frame a fade ends in draws its tiles whole: it asks too.
  if (changed || fading || _fading) requestRender();
  _fading = fading;
}

qint64 TiledMap::tileBytes(const tabletop::TileId& tile) const {
  const tabletop::TileLevel& level = _image->levels()[static_cast<std::size_t>(tile.level)];
  const qint64 width = std::min(level.tileSize(), level.width() - tile.x * level.tileSize());
  const qint64 height = std::min(level.tileSize(), level.height() - tile.y * level.tileSize());
  return width * height * 4;
}

void TiledMap::evict() {
  const tabletop::TileId preview = _image->previewTile();
  const auto spare = [&](const Held& held) { return held.tile != preview && !_wanted.contains(held.tile); };
  qint64 sum = 0;
  for (const Held& held : _held) {
    if (spare(held)) sum += tileBytes(held.tile);
  }
  for (auto it = _held.begin(); sum > budget && it != _held.end();) {
    if (!spare(*it)) {
      ++it;
      continue;
    }
    sum -= tileBytes(it->tile);
    dropHeld(it++);
  }
}

void TiledMap::rekey() {
  for (auto it = _held.begin(); it != _held.end();) {
    const std::optional<tabletop::AssetKey> key = keyOf(it->tile);
    if (key == it->key) {
      ++it;
      continue;
    }
    if (!key) {
      dropHeld(it++);
      continue;
    }
    if (!_old.contains(it->tile) && hasPicture(it->key)) {
      _old.emplace(it->tile, it->key);  // drawn until the new copy has faded in
    } else {
      release(it->key);
    }
    it->key = *key;
    _fadeStart.erase(it->tile);
    acquire(*key);
    ++it;
  }
}

bool TiledMap::wantedCoverTheView(const tabletop::WorldRect& visible) const {
  // The camera may have moved since the update (a glide runs after it): then the newly shown edge may
  // lack fine tiles.
  if (!_wantedWhole || _wantedView != visible || _wanted.empty() || !_context.textures) return false;
  for (const tabletop::TileId& tile : _wanted) {
    const auto held = _heldIndex.find(tile);
    if (held == _heldIndex.end() || fadeOf(tile) < 1) return false;
    const std::optional<QImage> picture = _context.textures->imageFor(held->second->key);
    if (!picture || picture->hasAlphaChannel()) return false;
  }
  return true;
}

void TiledMap::drawTile(QPainter& painter, const QImage& picture, const QRectF& target) {
  const QTransform& transform = painter.deviceTransform();
  // A tile meeting the pixel grid at its own size (zoom 1, or a coarser level at its zoom) is copied
  // unscaled: under a scale the raster engine resamples it, splitting the rows over its thread pool and
  // waiting for them, for the very same pixels.
  if (copiedUnscaled(transform, picture, target)) {
    const QRectF device = transform.mapRect(target);
    TokenStampCache::drawUnscaled(painter, QPoint(qRound(device.left()), qRound(device.top())), picture);
    return;
  }
  painter.drawImage(target, picture);
}

std::optional<QRect> TiledMap::opaqueCover(const QPainter& painter) const {
  // Tiles drawn before the wanted ones are replaced by them, those drawn after lie over them: a pixel the
  // wanted tiles copy whole ends the same whatever lay there first.
  if (!_image || painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return std::nullopt;
  }
  const tabletop::WorldRect visible = _context.camera->state().visibleWorldBounds();
  if (!wantedCoverTheView(visible)) return std::nullopt;
  const QTransform& device = painter.deviceTransform();
  QRegion laid;
  for (const tabletop::TileId& tile : _wanted) {
    const std::optional<QImage> picture = _context.textures->imageFor(_heldIndex.at(tile)->key);
    const QRectF target = tiledMapRect(_image->tileBounds(tile, _bounds));
    const std::optional<QPoint> place = picture ? wholePixelPlace(device, *picture, target) : std::nullopt;
    if (!place) return std::nullopt;
    laid += QRect(*place, picture->size());
  }
  // The wanted tiles meet edge to edge over the map's part in view.
  if (laid.rectCount() != 1) return std::nullopt;
  return laid.boundingRect();
}

void TiledMap::render(QPainter& painter) {
  const tabletop::WorldRect visible = _context.camera->state().visibleWorldBounds();
  const std::optional<tabletop::WorldRect> shown = _bounds.intersection(visible);
  if (player() && shown && shown->width() > 0 && shown->height() > 0) {
    painter.fillRect(tiledMapRect(*shown), kPlayerBackdrop);
  }
  if (!_image || !_context.textures) return;
  std::vector<const Held*> order;
  for (const Held& held : _held) order.push_back(&held);
  std::sort(order.begin(), order.end(), [](const Held* a, const Held* b) { return a->tile < b->tile; });
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const double opacity = painter.opacity();
  // Coarser tiles wholly hidden under the current level cost a full-view scaling each for nothing.
  const bool covered = wantedCoverTheView(visible);
  const QTransform& transform = painter.transform();
  const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  std::unordered_map<tabletop::AssetKey, Shrunk> shrunk;
  UnscaledPictures pictures;
  const auto draw = [&](const tabletop::AssetKey& key, const QRectF& target, double alpha) {
    if (alpha <= 0) return;
    const std::optional<QImage> picture = _context.textures->imageFor(key);
    if (!picture) return;
    painter.setOpacity(opacity * alpha);
    if (transform.type() <= QTransform::TxScale) {
      // The tile's pixels on the device, edges rounded so neighbouring tiles still meet.
      const QRectF device = transform.mapRect(target);
      const QPoint topLeft(qRound(device.left() * deviceRatio), qRound(device.top() * deviceRatio));
      const QSize size(qRound(device.right() * deviceRatio) - topLeft.x(),
                       qRound(device.bottom() * deviceRatio) - topLeft.y());
      if (size.width() > 0 && size.height() > 0 && size.width() < picture->width() &&
          size.height() < picture->height()) {
        Shrunk entry;
        if (const auto found = _shrunk.find(key); found != _shrunk.end()) entry = std::move(found->second);
        if (entry.size == size && entry.source == picture->cacheKey()) {
          if (entry.image.isNull()) {
            entry.image = picture->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            entry.image.setDevicePixelRatio(deviceRatio);
          }
          if (UnscaledPictures::accepts(painter, entry.image)) {
            pictures.add(topLeft, entry.image);
          } else {
            pictures.draw(painter);
            painter.save();
            painter.resetTransform();
            painter.drawImage(QPointF(topLeft) / deviceRatio, entry.image);
            painter.restore();
          }
        } else {
          pictures.draw(painter);
          entry = Shrunk{size, picture->cacheKey(), QImage()};
          painter.drawImage(target, *picture);
        }
        shrunk[key] = std::move(entry);
        return;
      }
    }
    // At its own size but between pixels (a view centred on a half pixel) the painter would resample the
    // tile on its pool every frame; moved by that fraction to whole pixels, it is copied, and the tiles still
    // meet edge to edge, all being moved alike.
    if (const std::optional<QPoint> place = wholePixelPlace(painter.deviceTransform(), *picture, target)) {
      if (UnscaledPictures::accepts(painter, *picture)) {
        pictures.add(*place, *picture);
      } else {
        pictures.draw(painter);
        TokenStampCache::drawUnscaled(painter, *place, *picture);
      }
      return;
    }
    pictures.draw(painter);
    drawTile(painter, *picture, target);
  };
  for (const Held* held : order) {
    const tabletop::WorldRect rect = _image->tileBounds(held->tile, _bounds);
    // A tile that only touches the view's edge is still drawn.
    if (rect.right() < visible.left() || rect.left() > visible.right() || rect.bottom() < visible.top() ||
        rect.top() > visible.bottom()) {
      continue;
    }
    if (covered && held->tile.level > _level) continue;
    const QRectF target = tiledMapRect(rect);
    if (const auto old = _old.find(held->tile); old != _old.end()) draw(old->second, target, 1);
    draw(held->key, target, fadeOf(held->tile));
  }
  // The unscaled tiles, together in bands of rows among the pool.
  pictures.draw(painter);
  painter.restore();
  _shrunk = std::move(shrunk);
}

}  // namespace app
