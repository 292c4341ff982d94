#pragma once
// The drawing layer's pictures: each drawing rendered once, by its own painting code, into a premultiplied
// picture at the device scale and quarter-pixel phase it shows at, then copied unscaled with the world
// transform set aside. Antialiased strokes, fills, a note's glyph outlines and a template's label cost the
// raster engine far more than copying their pixels, and at the zoom a table is played at that was redone
// for every drawing in view every frame.
//
//   if (!pictures.draw(painter, drawing, extent, [&](QPainter& picture) { paintDrawing(picture, drawing); }))
//     paintDrawing(painter, drawing);
//
// A picture stands in only under a device transform of one positive scale and a translation (see
// `TokenStampCache::frameOf`), with source-over composition, and only up to `maxSide` device pixels a side
// and `maxPixels` in all (a drawing larger on screen keeps the vector path). A drawing keeps one picture,
// made again when its scale or phase changes; entries are keyed by the drawing's shared storage with a weak
// reference beside it, so a changed drawing (new storage) never finds another's picture. The least recently
// drawn pictures are dropped past the budget in bytes, but never one drawn in the same frame: when a frame's
// pictures do not fit, the rest of that frame draws by vector rather than making every picture again each
// frame. One set per drawing layer, on the UI thread: it goes with the layer when the scene is switched.
#include <QImage>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "tabletop_core/drawing.h"

class QPainter;

namespace app {

class DrawingPictures {
 public:
  static constexpr int maxSide = 2048;
  static constexpr qsizetype maxPixels = 1024 * 1024;
  // A busy scene's drawings in view at zoom 1 on a 4K screen, its large templates of up to 3 MiB each among
  // them: at 32 MiB most of those were drawn by vector there, at four times the cost.
  static constexpr qsizetype defaultBudget = 128 * 1024 * 1024;

  explicit DrawingPictures(qsizetype budget = defaultBudget);
  DrawingPictures(const DrawingPictures&) = delete;
  DrawingPictures& operator=(const DrawingPictures&) = delete;

  // Draws `drawing` from its picture, rendering it first when it has none at this scale and phase: `paint`
  // draws it in world units through the picture's painter, inside `extent` (world units). False, drawing
  // nothing: no picture can stand in here.
  template <typename Paint>
  bool draw(QPainter& painter, const tabletop::Drawing& drawing, const QRectF& extent, Paint&& paint) {
    return drawPicture(painter, drawing, extent,
                       [](void* f, QPainter& picture) { (*static_cast<std::remove_reference_t<Paint>*>(f))(picture); },
                       &paint);
  }

  // Starts a frame: pictures drawn from now on are not dropped to make room for others until the next.
  void nextFrame() { ++_frame; }
  // Drops the pictures of drawings not in `kept`.
  void keepOnly(const std::unordered_set<const void*>& kept);
  void clear();

  std::size_t entries() const { return _order.size(); }
  qsizetype bytes() const { return _bytes; }
  qsizetype budget() const { return _budget; }
  // How many pictures were rendered so far.
  std::size_t made() const { return _made; }

 private:
  struct Entry {
    const void* identity = nullptr;
    std::weak_ptr<const void> owner;
    double scale = 0;
    std::uint8_t phaseX = 0;
    std::uint8_t phaseY = 0;
    int hints = 0;
    std::uint64_t frame = 0;  // when last drawn
    QImage image;
  };
  using PaintThunk = void (*)(void*, QPainter&);

  bool drawPicture(QPainter& painter, const tabletop::Drawing& drawing, const QRectF& extent, PaintThunk paint,
                   void* paintState);
  void drop(std::list<Entry>::iterator entry);

  qsizetype _budget;
  qsizetype _bytes = 0;
  std::size_t _made = 0;
  std::uint64_t _frame = 0;
  std::list<Entry> _order;  // most recently drawn first
  std::unordered_map<const void*, std::list<Entry>::iterator> _index;
};

}  // namespace app
