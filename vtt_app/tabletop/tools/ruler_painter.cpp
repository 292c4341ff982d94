#include "vtt_app/tabletop/tools/ruler_painter.h"

#include <QPainterPath>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

namespace {

constexpr double rulerLabelPadX = 12;
constexpr double rulerLabelPadY = 6;

}  // namespace

RulerPainter::RulerPainter(QColor colour) : _pen(colour) {
  _pen.setCapStyle(Qt::RoundCap);
  _pen.setJoinStyle(Qt::RoundJoin);
  // 3 screen pixels at any zoom, through the raster engine's fast stroker.
  _pen.setCosmetic(true);
  _pen.setWidthF(3);
  _font.setPixelSize(13);
}

void RulerPainter::setColour(QColor colour) { _pen.setColor(colour); }

const QStaticText& RulerPainter::laidOut(const std::string& text) {
  auto found = _texts.find(text);
  if (found == _texts.end()) {
    QStaticText laid(QString::fromStdString(text));
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), _font);
    found = _texts.emplace(text, std::move(laid)).first;
  }
  return found->second;
}

void RulerPainter::paint(QPainter& painter, const tabletop::Ruler& ruler, const tabletop::GridConfiguration& grid,
                         double zoom, std::optional<tabletop::WorldRect> arrowTo, double viewRight,
                         const std::optional<std::string>& owner) {
  const std::vector<tabletop::WorldPoint> points = ruler.points(grid);
  QPainterPath path;
  path.moveTo(points.front().x(), points.front().y());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x(), points[i].y());
  painter.save();
  painter.setPen(_pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
  std::string label = ruler.labels(grid).back();
  if (owner) label = *owner + ": " + label;
  const tabletop::WorldPoint end = points.back();
  const double r = 1 / zoom;
  paintEndLabel(painter, label, arrowTo.value_or(tabletop::WorldRect::fromLTRB(end.x() - r, end.y() - r, end.x() + r, end.y() + r)),
                viewRight, zoom);
}

void RulerPainter::paintEndLabel(QPainter& painter, const std::string& text, const tabletop::WorldRect& beside,
                                 double viewRight, double zoom) {
  const QStaticText& laid = laidOut(text);
  const QSizeF size = laid.size();
  const double boxWidth = (size.width() + 2 * rulerLabelPadX) / zoom;
  const double boxHeight = (size.height() + 2 * rulerLabelPadY) / zoom;
  const double gap = 6 / zoom;
  double left = beside.right() + gap;
  if (left + boxWidth > viewRight) left = beside.left() - gap - boxWidth;
  const double top = (beside.top() + beside.bottom()) / 2 - boxHeight / 2;
  // At screen scale with nothing but a move left in the transform, so the laid-out text is reused.
  const QPointF screen = painter.transform().map(QPointF(left, top));
  painter.save();
  painter.setTransform(QTransform::fromTranslate(std::round(screen.x()), std::round(screen.y())));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(0xCC000000));
  painter.drawRoundedRect(QRectF(0, 0, size.width() + 2 * rulerLabelPadX, size.height() + 2 * rulerLabelPadY), 4, 4);
  painter.setPen(_pen.color());
  painter.setFont(_font);
  painter.drawStaticText(QPointF(rulerLabelPadX, rulerLabelPadY), laid);
  painter.restore();
}

RulerOverlay::RulerOverlay(const TabletopCamera& camera, tabletop::Ruler ruler, const SceneStore& store, QColor colour,
                           std::optional<std::string> owner)
    : _camera(camera), _ruler(std::move(ruler)), _store(store), _owner(std::move(owner)), _painter(colour) {}

void RulerOverlay::setRuler(tabletop::Ruler ruler) {
  if (ruler == _ruler) return;
  _ruler = std::move(ruler);
  requestRender();
}

void RulerOverlay::setOwner(std::optional<std::string> owner) {
  if (owner == _owner) return;
  _owner = std::move(owner);
  requestRender();
}

void RulerOverlay::render(QPainter& painter) {
  const std::optional<tabletop::SceneModel>& scene = _store.value();
  if (!scene) return;
  const double right = _camera.state().visibleWorldBoundsIn(_camera.insets()).right();
  _painter.paint(painter, _ruler, scene->grid(), _camera.state().zoom(), std::nullopt, right, _owner);
}

}  // namespace app
