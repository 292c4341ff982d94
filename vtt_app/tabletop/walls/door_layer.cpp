#include "vtt_app/tabletop/walls/door_layer.h"

#include <QPainterPath>
#include <array>
#include <cmath>
#include <cstdint>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/edit/table_picks.h"

namespace app {

namespace {

constexpr double doorMarkerSide = 16;
// The marker's picture, with room for the outline.
constexpr double markerImageSide = 20;
constexpr double doorMarkerCorner = 3;
constexpr double doorMarkerStroke = 1.5;
constexpr double doorMarkerMargin = 8;
constexpr double doorSlashInset = 3;
constexpr double doorBarWidth = 9.6;
constexpr double doorBarHeight = 3;
constexpr std::uint32_t doorClosedFill = 0xFFFFB74D;
constexpr std::uint32_t doorOpenFill = 0xAA000000;
constexpr std::uint32_t doorOpenSlash = 0xFF81C784;
constexpr std::uint32_t doorLockedFill = 0xFFE57373;
constexpr std::uint32_t doorSecretOutline = 0xFFBA68C8;

QColor doorBlack() { return QColor::fromRgbF(0, 0, 0, 0.87F); }

QColor doorFillOf(tabletop::DoorState state) {
  switch (state) {
    case tabletop::DoorState::open:
      return QColor::fromRgba(doorOpenFill);
    case tabletop::DoorState::locked:
      return QColor::fromRgba(doorLockedFill);
    case tabletop::DoorState::closed:
      break;
  }
  return QColor::fromRgba(doorClosedFill);
}

}  // namespace

DoorLayer::DoorLayer(const TabletopCamera& camera, std::function<std::vector<tabletop::Wall>()> shownDoors)
    : _camera(camera), _shownDoors(std::move(shownDoors)) {}

const QImage& DoorLayer::marker(tabletop::DoorState state, bool secret, double pixelRatio) {
  if (pixelRatio != _markerRatio) {
    _markers = {};
    _markerRatio = pixelRatio;
  }
  QImage& image = _markers[static_cast<std::size_t>(state) * 2 + (secret ? 1 : 0)];
  if (!image.isNull()) return image;
  const int pixels = static_cast<int>(std::ceil(markerImageSide * pixelRatio));
  image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double centre = markerImageSide / 2;
  const QRectF square(centre - doorMarkerSide / 2, centre - doorMarkerSide / 2, doorMarkerSide, doorMarkerSide);
  QPen stroke(secret ? QColor::fromRgba(doorSecretOutline) : doorBlack());
  stroke.setWidthF(doorMarkerStroke);
  stroke.setCapStyle(Qt::RoundCap);
  painter.setPen(stroke);
  painter.setBrush(doorFillOf(state));
  painter.drawRoundedRect(square, doorMarkerCorner, doorMarkerCorner);
  if (state == tabletop::DoorState::open) {
    stroke.setColor(QColor::fromRgba(doorOpenSlash));
    painter.setPen(stroke);
    painter.drawLine(QPointF(square.left() + doorSlashInset, square.bottom() - doorSlashInset),
                     QPointF(square.right() - doorSlashInset, square.top() + doorSlashInset));
  } else if (state == tabletop::DoorState::locked) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(doorBlack());
    painter.drawRect(QRectF(centre - doorBarWidth / 2, centre - doorBarHeight / 2, doorBarWidth, doorBarHeight));
  }
  return image;
}

void DoorLayer::render(QPainter& painter) {
  const tabletop::CameraState& state = _camera.state();
  if (state.viewportSize().width() <= 0 || state.viewportSize().height() <= 0) return;
  const std::vector<tabletop::Wall> doors = _shownDoors();
  if (doors.empty()) return;
  const tabletop::WorldRect view = state.visibleWorldBounds();
  const double margin = doorMarkerMargin / state.zoom();
  const double pixelRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // Every marker looks the same on screen, so each look is painted once into a picture and the markers are
  // stamped in screen pixels: stroking translucent outlines marker by marker costs many times more.
  const QTransform world = painter.worldTransform();
  painter.setWorldTransform(QTransform());
  for (const tabletop::Wall& door : doors) {
    const tabletop::WorldPoint mid = door.midpoint();
    if (mid.x() < view.left() - margin || mid.x() > view.right() + margin || mid.y() < view.top() - margin ||
        mid.y() > view.bottom() + margin) {
      continue;
    }
    const QPointF m = world.map(QPointF(mid.x(), mid.y()));
    const double half = markerImageSide / 2;
    painter.drawImage(QPointF(std::round(m.x() - half), std::round(m.y() - half)),
                      marker(door.doorState(), door.door() == tabletop::DoorType::secret, pixelRatio));
  }
  painter.setWorldTransform(world);
}

std::optional<tabletop::Wall> DoorLayer::doorAt(std::span<const tabletop::Wall> doors, tabletop::WorldPoint point,
                                                double zoom) {
  return nearestWithin(doors, point, hitRadius / zoom, [](const tabletop::Wall& door) { return door.midpoint(); });
}

}  // namespace app
