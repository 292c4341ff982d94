#include "vtt_app/tabletop/tools/ruler_painter.h"

#include <QFont>
#include <QPainter>
#include <cmath>

#include "tabletop_core/move_ruler.h"
#include "tabletop_core/shape_size.h"

namespace app {

namespace {

// The label box's padding around its text, in screen pixels: 6 each side across, 3 above and below.
constexpr double rulerBoxPadX = 12;
constexpr double rulerBoxPadY = 6;
// A kept ruler's dashes and gaps, in screen pixels.
constexpr double keptDash = 10;
constexpr double keptGap = 6;
constexpr double rulerLineWidth = 3;
constexpr double rulerDotRadius = 4;

QPointF toQt(tabletop::WorldPoint point) { return {point.x(), point.y()}; }

}  // namespace

RulerPainter::RulerPainter(QColor colour) : _boxPaint(QColor::fromRgba(0xCC000000)) {
  linePaint.setCapStyle(Qt::RoundCap);
  linePaint.setJoinStyle(Qt::RoundJoin);
  // 3 screen pixels at any zoom, through the raster engine's stroker without a scaled path.
  linePaint.setCosmetic(true);
  linePaint.setWidthF(rulerLineWidth);
  fillPaint.setStyle(Qt::SolidPattern);
  setColour(colour);
}

void RulerPainter::setColour(QColor colour) {
  linePaint.setColor(colour);
  fillPaint.setColor(colour);
}

std::vector<RulerLabel> RulerPainter::drawnLabels(const tabletop::Ruler& ruler,
                                                  const tabletop::GridConfiguration& grid) {
  const std::vector<tabletop::WorldPoint> points = ruler.points(grid);
  std::vector<std::string> labels = ruler.labels(grid);
  std::vector<RulerLabel> drawn;
  const std::size_t legs = std::min(labels.size(), points.size() - 1);
  for (std::size_t i = 0; i < legs; ++i) {
    const tabletop::WorldPoint at = points[i + 1];
    bool later = false;
    for (std::size_t j = i + 2; j < points.size() && !later; ++j) later = points[j] == at;
    if (later) continue;
    drawn.push_back({at, i + 1 == legs, std::move(labels[i])});
  }
  return drawn;
}

QStaticText RulerPainter::layOut(const std::string& text, bool end) {
  QFont font;
  font.setPixelSize(end ? 14 : 12);
  font.setWeight(end ? QFont::Bold : QFont::Normal);
  QStaticText laid(QString::fromStdString(text));
  laid.setTextFormat(Qt::PlainText);
  laid.setTextWidth(-1);
  laid.prepare(QTransform(), font);
  return laid;
}

const QStaticText& RulerPainter::laidOut(bool end, std::string text) {
  LabelKey key(end, std::move(text));
  if (auto found = _labels.find(key); found != _labels.end()) {
    _recent.splice(_recent.begin(), _recent, found->second);
    return found->second->text;
  }
  _recent.push_front({key, layOut(key.second, end)});
  _labels.emplace(std::move(key), _recent.begin());
  if (_recent.size() > labelCapacity) {
    _labels.erase(_recent.back().key);
    _recent.pop_back();
  }
  return _recent.front().text;
}

void RulerPainter::box(QPainter& painter, tabletop::WorldPoint at, QPointF offset, const QStaticText& label) const {
  const QSizeF size = label.size();
  // At screen scale with nothing but a whole-pixel move left in the transform, so the laid-out text is
  // drawn as it was prepared.
  const QPointF screen = painter.transform().map(toQt(at));
  painter.save();
  painter.setTransform(QTransform::fromTranslate(std::round(screen.x()), std::round(screen.y())));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_boxPaint);
  painter.drawRoundedRect(QRectF(offset, QSizeF(size.width() + rulerBoxPadX, size.height() + rulerBoxPadY)), 4, 4);
  painter.setPen(Qt::white);
  painter.drawStaticText(offset + QPointF(rulerBoxPadX / 2, rulerBoxPadY / 2), label);
  painter.restore();
}

void RulerPainter::endLabelBeside(QPainter& painter, const QStaticText& label, const tabletop::WorldRect& target,
                                  bool beside, double viewRight, double zoom) {
  const QSizeF size = label.size();
  const double width = size.width() + rulerBoxPadX;
  const double height = size.height() + rulerBoxPadY;
  const tabletop::WorldPoint at = tabletop::MoveRuler::endLabelAt(target, beside, height, width, viewRight, zoom);
  _lastLabelRect = tabletop::WorldRect::fromLTWH(at.x(), at.y(), width / zoom, height / zoom);
  box(painter, at, {}, label);
}

void RulerPainter::paint(QPainter& painter, const tabletop::Ruler& ruler, const tabletop::GridConfiguration& grid,
                         double zoom, const RulerPaintOptions& options) {
  _lastLabelRect.reset();
  const std::vector<tabletop::WorldPoint> points = ruler.points(grid);
  std::size_t dots = points.size();
  painter.save();
  painter.setBrush(Qt::NoBrush);
  if (!options.arrowTo) {
    QPen line = linePaint;
    if (options.kept) line.setDashPattern({keptDash / rulerLineWidth, keptGap / rulerLineWidth});
    _polyline.clear();
    for (const tabletop::WorldPoint& point : points) _polyline.append(toQt(point));
    painter.setPen(line);
    painter.drawPolyline(_polyline);
  } else {
    const std::optional<tabletop::MoveArrow> arrow = tabletop::MoveRuler::arrow(points, *options.arrowTo, zoom);
    if (!arrow) {
      painter.restore();
      return;
    }
    _polyline.clear();
    for (const tabletop::WorldPoint& point : arrow->path) _polyline.append(toQt(point));
    painter.setPen(linePaint);
    painter.drawPolyline(_polyline);
    const QPointF head[] = {toQt(arrow->tip), toQt(arrow->firstCorner), toQt(arrow->secondCorner)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillPaint);
    painter.drawPolygon(head, 3);
    --dots;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillPaint);
  const double radius = rulerDotRadius / zoom;
  for (std::size_t i = 0; i < dots; ++i) painter.drawEllipse(toQt(points[i]), radius, radius);
  painter.restore();

  for (RulerLabel& label : drawnLabels(ruler, grid)) {
    std::string text = label.end && options.owner ? *options.owner + ": " + label.text : std::move(label.text);
    const QStaticText& laid = laidOut(label.end, std::move(text));
    if (label.end && options.arrowTo) {
      endLabelBeside(painter, laid, *options.arrowTo, options.labelBeside, options.viewRight, zoom);
    } else {
      // The box's bottom edge 8 pixels above the point, its left edge 12 pixels right of it.
      box(painter, label.at, QPointF(12, -laid.size().height() - 14), laid);
    }
  }
}

void RulerPainter::paintEndLabel(QPainter& painter, const std::string& text, const tabletop::WorldRect& target,
                                 double viewRight, double zoom) {
  endLabelBeside(painter, laidOut(true, text), target, true, viewRight, zoom);
}

void RulerPainter::paintShapeLabel(QPainter& painter, const tabletop::Drawing& drawing, const std::string& text,
                                   const tabletop::WorldRect& readableView, double zoom) {
  if (!_shapeLabel || _shapeLabel->first != text) _shapeLabel.emplace(text, layOut(text, true));
  const QStaticText& laid = _shapeLabel->second;
  const QSizeF size = laid.size();
  const tabletop::WorldRect at = tabletop::ShapeSize::labelRect(
      drawing, readableView, 8 / zoom, (size.height() + rulerBoxPadY) / zoom, (size.width() + rulerBoxPadX) / zoom);
  box(painter, {at.left(), at.top()}, {}, laid);
}

void RulerPainter::dispose() {
  _labels.clear();
  _recent.clear();
  _shapeLabel.reset();
  _lastLabelRect.reset();
}

}  // namespace app
