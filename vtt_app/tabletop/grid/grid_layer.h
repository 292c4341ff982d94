#pragma once
// The grid lines of a scene over the rectangle its map covers, drawn only where the camera looks, one screen
// pixel wide at every zoom and fading out as cells get small on screen. The scene bridge replaces its
// rectangle and its grid when the scene changes.
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QTransform>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_rect.h"

namespace app {

class TabletopCamera;

class GridLayer final : public platform::Component {
 public:
  GridLayer(const tabletop::WorldRect& rect, const TabletopCamera& camera, tabletop::GridConfiguration grid);

  // The lines' strength for a cell of `screenPixels` on screen: none up to 6 pixels, full from 12, linear
  // between.
  static double fadeFor(double screenPixels);
  // White at 70 % of full strength, times the fade.
  static constexpr double lineAlpha = 0.7;

  const tabletop::WorldRect& rect() const { return _rect; }
  void setRect(const tabletop::WorldRect& rect);
  const tabletop::GridConfiguration& grid() const { return _grid; }
  void setGrid(tabletop::GridConfiguration grid);

  void render(QPainter& painter) override;

  // Device pixels outside which nothing drawn would show (what lies over the grid hides the rest wholly):
  // lines laid by hand are laid only within them. None: everywhere.
  std::optional<QRect> layWithin;

 private:
  // Lays the strokes (the first `upright` upright, the rest horizontal) onto the frame's own pixels, as the
  // painter would draw them through `area`; false (nothing laid) where the frame or painter is not one this
  // is known to match.
  bool layByHand(const QPainter& painter, QImage& frame, const QPen& pen, const QRectF& area, int upright);
  // Draws the lines alone over nothing in a few bands of the probe and keeps what they lay there.
  void probeUpright(const QPainter& painter, const QPen& pen, const QRectF& device, const QRectF& area, int upright);
  void probeAcross(const QPainter& painter, const QPen& pen, const QRectF& device, const QRectF& area, int upright);

  tabletop::WorldRect _rect;
  const TabletopCamera& _camera;
  tabletop::GridConfiguration _grid;
  std::vector<QLineF> _strokes;  // kept between frames
  QImage _probe;  // the lines alone, in the bands read
  // What the lines lay on the probed bands, kept while the view, the pen and the lines stand still.
  struct Dab {
    int x;
    QRgb colour;
  };
  struct ProbedRow {
    int y;
    std::vector<Dab> dabs;
  };
  struct Probed {
    QTransform transform;
    QRectF area;
    QRgb colour = 0;
    double width = 0;
    QSize frame;
    int hints = 0;
    std::vector<double> xs, ys;
    friend bool operator==(const Probed&, const Probed&) = default;
  };
  std::optional<Probed> _probed;
  // The upright lines: each probed row's coloured pixels, and the one that stands for the rows between the
  // ends.
  std::vector<ProbedRow> _probedRows;
  std::vector<Dab> _inner;
  int _innerFrom = 0, _innerTo = -1, _middle = -1;
  // The horizontal lines: each row they touch, its pixels by either end (`_acrossDabs[dabsFrom, dabsTo)`)
  // and the one colour of its run between them, columns `_runFrom` to `_runTo`.
  struct AcrossRow {
    int y;
    QRgb run;
    std::size_t dabsFrom, dabsTo;
  };
  std::vector<AcrossRow> _acrossRows;
  std::vector<Dab> _acrossDabs;
  int _runFrom = 0, _runTo = -1;
};

}  // namespace app
