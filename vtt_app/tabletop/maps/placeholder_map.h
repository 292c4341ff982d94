#pragma once
// The map of a scene without a map picture: whole cells of 70 units from the scene's top-left corner, the
// scene's width and height in cells rounded (at least 1 and at most 1000 each way), so it may differ from
// the scene's bounds. It draws green cells with a few fixed shapes and a label every fifth cell, only the
// cells, lines and labels that meet what the frame shows: a large scene has a million cells. While the view
// stands still it lays a picture of the view it kept (black where no cell is) instead of drawing the cells
// again each frame: antialiased cells at a fractional zoom cost most of a frame.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <optional>

#include "vtt_app/tabletop/maps/map_component.h"

namespace app {

class PlaceholderMap final : public MapComponent {
 public:
  static constexpr double cellSide = 70;
  // The centre of the well it draws, the landmark the developer camera measures from and centres on.
  static constexpr tabletop::WorldPoint well{2205, 525};

  explicit PlaceholderMap(const tabletop::WorldRect& sceneBounds);

  int columns() const { return _columns; }
  int rows() const { return _rows; }
  tabletop::WorldRect rect() const override { return _rect; }
  void render(QPainter& painter) override;
  // Where the view was drawn the frame before at the same place and scale, all of the view: the next render
  // lays the kept picture over it.
  std::optional<QRect> opaqueCover(const QPainter& painter) const override;
  // Whether the kept picture of the view is what the last render laid.
  bool laidKept() const { return _laidKept; }

 private:
  // What a view is drawn at: the kept picture serves a view with the same.
  struct View {
    QTransform device;
    QSize pixels;
    QPainter::RenderHints hints;
    QFont font;
    bool operator==(const View&) const = default;
  };
  // The view of a painter that lays opaque pixels straight onto an image; none for any other.
  static std::optional<View> viewOf(const QPainter& painter);
  // What meets `shown`, in the map's own coordinates with its origin at the top left.
  void paintIn(QPainter& painter, const QRectF& shown) const;
  void paintInView(QPainter& painter) const;

  int _columns;
  int _rows;
  tabletop::WorldRect _rect;
  std::optional<View> _lastView;  // the view of the last render
  mutable bool _coverPromised = false;  // `opaqueCover` told the frame the next render lays the view
  QImage _kept;  // the view of `_lastView` laid over black; null until a second frame of it
  bool _laidKept = false;
};

}  // namespace app
