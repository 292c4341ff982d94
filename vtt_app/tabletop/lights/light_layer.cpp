#include "vtt_app/tabletop/lights/light_layer.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/edit/table_picks.h"

namespace app {

namespace {

constexpr std::uint32_t lightGold = 0xFFC9AA71;
constexpr std::uint32_t lightSelectionUnder = 0xFF141211;
constexpr std::uint32_t lightUnlitColor = 0xFF8A8F98;
constexpr std::uint32_t lightDarknessColor = 0xFFB3A893;
constexpr std::uint32_t lightDarknessHandle = 0xFF05070C;
constexpr std::uint32_t lightUntintedColor = 0xFFFFC94D;
constexpr double lightHandleRadius = 0.55 * LightLayer::hitRadius;
constexpr double lightRayFrom = 0.7 * LightLayer::hitRadius;
constexpr double lightRayTo = LightLayer::hitRadius;
constexpr double lightSelectionRadius = 1.2 * LightLayer::hitRadius;
constexpr double lightThinStroke = 1.5;
constexpr double lightSelectionUnderStroke = 3.5;

QColor lightBlack() { return QColor::fromRgbF(0, 0, 0, 0.87F); }

std::uint32_t colorOfLight(const tabletop::PlacedLight& light) {
  if (!light.enabled()) return lightUnlitColor;
  if (light.darkness()) return lightDarknessColor;
  return light.color().value_or(lightUntintedColor);
}

}  // namespace

LightLayer::LightLayer(const TabletopCamera& camera, LightLayerInputs inputs)
    : _camera(camera), _inputs(std::move(inputs)), _fill(Qt::SolidPattern) {
  setPriority(1);
  _stroke.setCapStyle(Qt::RoundCap);
}

void LightLayer::update(double) { _tiles.update(_camera.state()); }

void LightLayer::render(QPainter& painter) {
  const tabletop::CameraState& state = _camera.state();
  if (state.viewportSize().width() <= 0 || state.viewportSize().height() <= 0 || !_inputs.shown()) {
    // Hidden handles hold no pixels.
    _tiles.invalidate();
    return;
  }
  const double unit = 1 / state.zoom();
  if (const std::optional<tabletop::WorldRect> box = _inputs.box()) {
    QColor fill = QColor::fromRgba(lightGold);
    fill.setAlphaF(0.12F);
    _stroke.setColor(QColor::fromRgba(lightGold));
    _stroke.setWidthF(unit);
    painter.setPen(_stroke);
    painter.setBrush(fill);
    painter.drawRect(QRectF(box->left(), box->top(), box->width(), box->height()));
  }
  const tabletop::LightList lights = _inputs.lights();
  if (lights->empty()) {
    _tiles.invalidate();
    return;
  }
  const std::set<std::string> selected = _inputs.selectedIds();
  const double foot = _inputs.feetToWorld(1);
  if (!(lights == _tiledLights) || selected != _tiledSelected || foot != _tiledFoot) {
    _tiles.invalidate();
    _tiledLights = lights;
    _tiledSelected = selected;
    _tiledFoot = foot;
  }
  // The antialiased edge of a ring or handle.
  constexpr double edge = 4;
  const bool tiled = _tiles.draw(painter, edge, [&](QPainter& tile, const tabletop::WorldRect& area) {
    return paintIn(tile, area, lights, selected, unit);
  });
  if (!tiled) {
    for (const tabletop::PlacedLight& light : *lights) paintLight(painter, light, selected.contains(light.id()), unit);
  }
  painter.setBrush(Qt::NoBrush);
}

bool LightLayer::paintIn(QPainter& painter, const tabletop::WorldRect& area, const tabletop::LightList& lights,
                         const std::set<std::string>& selected, double unit) {
  bool any = false;
  for (const tabletop::PlacedLight& light : *lights) {
    const double rings =
        std::max(_inputs.feetToWorld(light.bright()), _inputs.feetToWorld(light.bright() + light.dim()));
    const double reach = std::max(rings + unit, (lightSelectionRadius + lightSelectionUnderStroke) * unit);
    const tabletop::WorldPoint at = light.position();
    if (!(at.x() + reach >= area.left() && at.x() - reach <= area.right() && at.y() + reach >= area.top() &&
          at.y() - reach <= area.bottom())) {
      continue;
    }
    paintLight(painter, light, selected.contains(light.id()), unit);
    any = true;
  }
  painter.setBrush(Qt::NoBrush);
  return any;
}

void LightLayer::paintLight(QPainter& painter, const tabletop::PlacedLight& light, bool selected, double unit) {
  const QColor color = QColor::fromRgba(colorOfLight(light));
  const QPointF centre(light.position().x(), light.position().y());

  QColor ring = color;
  ring.setAlphaF(color.alphaF() * 0.5F);
  _stroke.setColor(ring);
  _stroke.setWidthF(unit);
  painter.setPen(_stroke);
  painter.setBrush(Qt::NoBrush);
  const double bright = _inputs.feetToWorld(light.bright());
  const double outer = _inputs.feetToWorld(light.bright() + light.dim());
  // Without a dim band the two rings are one.
  const std::array<double, 2> rings{bright, outer > bright ? outer : 0.0};
  for (const double radius : rings) {
    if (!(radius > 0)) continue;
    const QRectF bounds(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    if (light.angle() >= 360) {
      painter.drawEllipse(bounds);
      continue;
    }
    // Qt's angles turn counter-clockwise on screen, the light's clockwise.
    QPainterPath wedge(centre);
    wedge.arcTo(bounds, -(light.rotation() - light.angle() / 2), -light.angle());
    wedge.closeSubpath();
    painter.drawPath(wedge);
  }

  const double handle = lightHandleRadius * unit;
  _fill.setColor(light.darkness() ? QColor::fromRgba(lightDarknessHandle) : color);
  _stroke.setColor(light.darkness() ? color : lightBlack());
  _stroke.setWidthF(lightThinStroke * unit);
  painter.setBrush(_fill);
  painter.setPen(_stroke);
  painter.drawEllipse(centre, handle, handle);
  painter.setBrush(Qt::NoBrush);

  if (!light.darkness()) {
    std::array<QLineF, 8> rays;
    for (std::size_t k = 0; k < rays.size(); ++k) {
      const double angle = static_cast<double>(k) * std::numbers::pi / 4;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      rays[k] = QLineF(centre.x() + c * lightRayFrom * unit, centre.y() + s * lightRayFrom * unit,
                       centre.x() + c * lightRayTo * unit, centre.y() + s * lightRayTo * unit);
    }
    _stroke.setColor(color);
    painter.setPen(_stroke);
    painter.drawLines(rays.data(), static_cast<int>(rays.size()));
  }

  if (selected) {
    const double radius = lightSelectionRadius * unit;
    _stroke.setColor(QColor::fromRgba(lightSelectionUnder));
    _stroke.setWidthF(lightSelectionUnderStroke * unit);
    painter.setPen(_stroke);
    painter.drawEllipse(centre, radius, radius);
    _stroke.setColor(QColor::fromRgba(lightGold));
    _stroke.setWidthF(lightThinStroke * unit);
    painter.setPen(_stroke);
    painter.drawEllipse(centre, radius, radius);
  }
}

std::optional<tabletop::PlacedLight> LightLayer::lightAt(std::span<const tabletop::PlacedLight> lights,
                                                         tabletop::WorldPoint point, double zoom) {
  return nearestWithin(lights, point, hitRadius / zoom, [](const tabletop::PlacedLight& light) { return light.position(); });
}

}  // namespace app
