#pragma once
// Pictures copied unscaled at whole device pixels onto the frame, gathered and then drawn in bands of rows
// among the pool. A layer's kept tiles or the map's tiles cover most of a 4K frame, and the raster engine
// copies and blends them on the drawing thread alone; each band here has its own painter over its own rows
// of the same pixels, so every pixel is drawn by the same code, in the same order, as one painter would.
//
//   UnscaledPictures pictures;
//   for (...) {
//     if (pictures.accepts(painter, tile)) pictures.add(at, tile);
//     else { pictures.draw(painter); TokenStampCache::drawUnscaled(painter, at, tile); }
//   }
//   pictures.draw(painter);
//
// Only a frame laid straight onto (`ViewPass::directTarget`) of pixel ratio 1 takes pictures of ratio 1, at
// the painter's full opacity; anything else is drawn as before, by the caller.
#include <QImage>
#include <QPoint>
#include <vector>

class QPainter;

namespace app {

class UnscaledPictures {
 public:
  // Whether `image` may be gathered for a painter in this state.
  static bool accepts(QPainter& painter, const QImage& image);
  // `image` (shared, not copied) with its top left at device pixel `at`.
  void add(QPoint at, const QImage& image) { _pieces.push_back({at, image}); }
  // Draws what was gathered, in order, and forgets it.
  void draw(QPainter& painter);
  bool empty() const { return _pieces.empty(); }

 private:
  struct Piece {
    QPoint at;
    QImage image;
  };
  std::vector<Piece> _pieces;
};

}  // namespace app
