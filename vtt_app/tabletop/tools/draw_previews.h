#pragma once
// What the draw tool shows while a gesture runs, in the overlay layer and in world coordinates: the drag
// preview (the drawing a release would make, with its size label) and the polygon being clicked corner
// to corner with its rubber line to the pointer.
//
//   auto* preview = overlay.insert(std::make_unique<DrawingPreview>(camera, setup, start));
//   preview->moveTo(pointer, alt, shift, minStep);
//   std::optional<Drawing> made = preview->drawing(id, authorId, 4 / zoom);
#include <QPen>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/tools/ruler_painter.h"

namespace app {

class TabletopCamera;

struct DrawingPreviewSetup {
  tabletop::DrawingKind kind = tabletop::DrawingKind::freehand;
  std::uint32_t color = 0;
  double width = 1;  // world units
  tabletop::GridConfiguration grid;
  std::optional<double> areaWidth = std::nullopt;  // line areas only, world units
  // Rect and ellipse corners go to grid corners unless Alt is held.
  bool snap = false;
  tabletop::DrawingVisibility visibility = tabletop::DrawingVisibility::everyone;
  bool fill = false;
  std::function<tabletop::WorldRect()> readableView;
};

class DrawingPreview final : public platform::Component {
 public:
  DrawingPreview(const TabletopCamera& camera, DrawingPreviewSetup setup, tabletop::WorldPoint start);

  tabletop::DrawingKind kind() const { return _setup.kind; }
  double width() const { return _setup.width; }
  tabletop::WorldPoint start() const { return _start; }
  tabletop::WorldPoint end() const { return _end; }
  tabletop::WorldPoint lastPointer() const { return _last; }
  const std::vector<tabletop::WorldPoint>& points() const { return _points; }
  // How often a frame had to rebuild the drawing and its label.
  int rebuilds() const { return _rebuilds; }

  // A freehand point is kept only when it lies at least `minStep` from the last one kept.
  void moveTo(tabletop::WorldPoint point, bool alt, bool shift, double minStep = 0);
  // None when the gesture makes no drawing of its kind: too small, or a kind that is never dragged.
  std::optional<tabletop::Drawing> drawing(std::string id, std::optional<std::string> authorId,
                                           double minWorldSize = 0) const;

  void render(QPainter& painter) override;

 private:
  tabletop::WorldPoint constrained(tabletop::WorldPoint point) const;

  const TabletopCamera& _camera;
  DrawingPreviewSetup _setup;
  tabletop::WorldPoint _start;
  tabletop::WorldPoint _rawStart;
  tabletop::WorldPoint _end;
  tabletop::WorldPoint _last;
  std::vector<tabletop::WorldPoint> _points;
  QPen _paint;
  RulerPainter _ruler;
  struct Cache {
    tabletop::WorldPoint start;
    tabletop::WorldPoint end;
    tabletop::WorldPoint last;
    std::size_t count = 0;
    std::optional<tabletop::Drawing> drawing;
    std::optional<std::string> label;
  };
  std::optional<Cache> _cache;
  int _rebuilds = 0;
};

class PolygonPreview final : public platform::Component {
 public:
  PolygonPreview(const TabletopCamera& camera, std::uint32_t color, double width, bool fill);

  std::uint32_t color() const { return _color; }
  double width() const { return _width; }
  const std::vector<tabletop::WorldPoint>& corners() const { return _corners; }
  void addCorner(tabletop::WorldPoint corner) { _corners.push_back(corner); }
  void removeLastCorner() { _corners.pop_back(); }
  void setFill(bool fill) { _fill = fill; }
  void setShift(bool shift) { _shift = shift; }
  void setHover(tabletop::WorldPoint point, bool shift, bool nearFirst) {
    _hover = point;
    _shift = shift;
    _nearFirst = nearFirst;
  }

  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  std::uint32_t _color;
  double _width;
  bool _fill;
  std::vector<tabletop::WorldPoint> _corners;
  std::optional<tabletop::WorldPoint> _hover;
  bool _shift = false;
  bool _nearFirst = false;
  QPen _stroke;
  QPen _ring;
};

}  // namespace app
