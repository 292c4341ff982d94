#pragma once
// A layer's drawing kept as tiles of device pixels at one scale and quarter-pixel phase, made by the layer's
// own painting code and then copied unscaled. Thousands of antialiased wide strokes (the walls) or large
// rings (the light handles) cost the raster engine most of a frame every frame; their pixels cost a copy.
// A pan by whole pixels makes only the tiles newly in view; a change of what the layer draws (`invalidate`),
// of the scale or of the phase makes them all again.
//
//   void update(double) override { _tiles.update(_camera.state()); }
//   ...
//   const auto paint = [&](QPainter& tile, const tabletop::WorldRect& area) { return paintIn(tile, area); };
//   if (!_tiles.draw(painter, margin, paint)) paintIn(painter, view);
//
// Tiles stand in only once the camera's zoom and phase held since the previous frame's update: a zoom or a
// glide by fractions of a pixel would make every tile again each frame (and being held between updates,
// every paint of one frame draws alike). They also need a device transform of one positive scale and a
// translation and source-over composition (`TokenStampCache::frameOf`). Only the tiles meeting the device
// are kept, at most (⌈w / side⌉ + 1) × (⌈h / side⌉ + 1) of `side`² pixels; a tile with nothing on it holds no
// pixels. One set per layer, on the UI thread: it goes with the layer when the scene is switched.
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

#include "tabletop_core/camera_state.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/layers/camera_hold.h"
#include "vtt_app/tabletop/layers/unscaled_pictures.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

class LayerTiles {
 public:
  static constexpr int side = 256;

  // Once a frame, before it paints: whether the view held since the last update.
  void update(const tabletop::CameraState& camera) { _hold.update(camera); }
  bool held() const { return _hold.held(); }

  // Draws the layer from its tiles, making the missing ones first: `paint(tile, area)` draws in world units
  // what meets `area` (the tile grown by `margin` device pixels on every side, so that strokes of things
  // just outside reach in) and answers whether it drew anything. False, drawing nothing: tiles cannot
  // stand in here.
  template <typename Paint>
  bool draw(QPainter& painter, double margin, Paint&& paint) {
    return drawTiles(
        painter, margin,
        [](void* f, QPainter& tile, const tabletop::WorldRect& area) {
          return (*static_cast<std::remove_reference_t<Paint>*>(f))(tile, area);
        },
        &paint);
  }

  // What the layer draws changed.
  void invalidate() { _tiles.clear(); }

  std::size_t tiles() const { return _tiles.size(); }
  qsizetype bytes() const;
  // How many tiles were made so far.
  std::size_t made() const { return _made; }

 private:
  using PaintThunk = bool (*)(void*, QPainter&, const tabletop::WorldRect&);
  struct Frame {
    double scale = 0;
    std::uint8_t phaseX = 0;
    std::uint8_t phaseY = 0;
    int hints = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
  };

  bool drawTiles(QPainter& painter, double margin, PaintThunk paint, void* paintState);

  CameraHold _hold;
  std::optional<Frame> _frame;
  std::map<std::pair<int, int>, QImage> _tiles;  // a null image: nothing on that tile
  std::size_t _made = 0;
};

namespace layer_tiles_detail {

inline int tileOf(int pixel) {
  return pixel >= 0 ? pixel / LayerTiles::side : -((-pixel + LayerTiles::side - 1) / LayerTiles::side);
}

}  // namespace layer_tiles_detail

inline qsizetype LayerTiles::bytes() const {
  qsizetype total = 0;
  for (const auto& [at, image] : _tiles) total += image.sizeInBytes();
  return total;
}

inline bool LayerTiles::drawTiles(QPainter& painter, double margin, PaintThunk paint, void* paintState) {
  if (!held()) return false;
  const std::optional<StampFrame> stamp = TokenStampCache::frameOf(painter);
  if (!stamp || stamp->quarterTurns != 0 || painter.device() == nullptr) return false;
  const QSize pixels = ViewPass::pixelSize(*painter.device());
  if (pixels.isEmpty()) return false;
  const QTransform& device = painter.deviceTransform();
  const TokenStampCache::PixelPhase x = TokenStampCache::pixelPhase(device.dx());
  const TokenStampCache::PixelPhase y = TokenStampCache::pixelPhase(device.dy());
  const Frame frame{stamp->scale, x.phase, y.phase, static_cast<int>(painter.renderHints())};
  if (_frame != frame) {
    _tiles.clear();
    _frame = frame;
  }
  const double scale = stamp->scale;
  const double phaseX = static_cast<double>(x.phase) / TokenStampCache::phaseSteps;
  const double phaseY = static_cast<double>(y.phase) / TokenStampCache::phaseSteps;
  // Tile (i, j) holds the layer's pixels from (i, j) · side, counted from the device pixel (x.whole, y.whole).
  const int left = layer_tiles_detail::tileOf(-x.whole);
  const int top = layer_tiles_detail::tileOf(-y.whole);
  const int right = layer_tiles_detail::tileOf(pixels.width() - 1 - x.whole);
  const int bottom = layer_tiles_detail::tileOf(pixels.height() - 1 - y.whole);
  std::erase_if(_tiles, [&](const auto& entry) {
    const auto& [i, j] = entry.first;
    return i < left || i > right || j < top || j > bottom;
  });
  UnscaledPictures kept;
  for (int j = top; j <= bottom; ++j) {
    for (int i = left; i <= right; ++i) {
      auto found = _tiles.find({i, j});
      if (found == _tiles.end()) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const double originX = static_cast<double>(i) * side - phaseX;
        const double originY = static_cast<double>(j) * side - phaseY;
        bool drew = false;
        {
          QPainter tile(&image);
          tile.setRenderHints(painter.renderHints());
          tile.setTransform(QTransform(scale, 0, 0, scale, -originX, -originY));
          const tabletop::WorldRect area =
              tabletop::WorldRect::fromLTRB((originX - margin) / scale, (originY - margin) / scale,
                                            (originX + side + margin) / scale, (originY + side + margin) / scale);
          drew = paint(paintState, tile, area);
        }
        ++_made;
        found = _tiles.emplace(std::pair{i, j}, drew ? std::move(image) : QImage()).first;
      }
      if (!found->second.isNull()) {
        const QPoint at(i * side + x.whole, j * side + y.whole);
        if (UnscaledPictures::accepts(painter, found->second)) {
          kept.add(at, found->second);
        } else {
          kept.draw(painter);
          TokenStampCache::drawUnscaled(painter, at, found->second);
        }
      }
    }
  }
  // Drawn together, in bands of rows among the pool; the tiles stay in the map until the next frame.
  kept.draw(painter);
  return true;
}

}  // namespace app
