#pragma once
// One off-screen pass of a table layer: an image the size of the view, drawn in the same world coordinates
// as the frame and composited onto it afterwards at an opacity and in a blend mode. The painter has no
// save-layer, so each pass keeps its own image between frames rather than making one per frame.
//
//   QPainter& layer = _darkness.begin(painter);
//   layer.fillRect(rect, darkness);
//   _darkness.end(painter, 0.5);
#include <QImage>
#include <QPainter>
#include <memory>

namespace app {

class ViewPass {
 public:
  // An image of the target's size filled with `fill` (premultiplied ARGB; cleared by default), with its
  // transform and render hints. Null when the target has no pixels.
  QPainter* begin(const QPainter& target, QRgb fill = 0);
  void end(QPainter& target, double opacity = 1, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
  // Ends the pass without compositing it: its image is read by hand.
  void close() { _painter.reset(); }
  const QImage& image() const { return _image; }
  // For work on the pixels while the pass is open.
  QImage& pixels() { return _image; }
  void dispose();

  // The frame's own pixels when a layer can be laid straight onto them by hand: an image in premultiplied
  // ARGB, painted without a clip, in source-over at full opacity. Null otherwise (a pass is drawn instead).
  static QImage* directTarget(QPainter& target);
  // The frame's own pixels, to be changed by hand: an image in premultiplied ARGB that nothing else shares.
  static QImage* frameImage(QPainter& target);
  // The target's size in device pixels and its pixel ratio.
  static QSize pixelSize(const QPaintDevice& device);

 private:
  QImage _image;
  std::unique_ptr<QPainter> _painter;
};

}  // namespace app
