#include "vtt_app/tabletop/walls/door_layer.h"

#include <cstdint>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/edit/table_picks.h"

namespace app {

namespace {

constexpr double doorMarkerSide = 16;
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
    : _camera(camera), _shownDoors(std::move(shownDoors)), _fill(Qt::SolidPattern) {
  _stroke.setCapStyle(Qt::RoundCap);
}

void DoorLayer::render(QPainter& painter) {
  const tabletop::CameraState& state = _camera.state();
  if (state.viewportSize().width() <= 0 || state.viewportSize().height() <= 0) return;
  const std::vector<tabletop::Wall> doors = _shownDoors();
  if (doors.empty()) return;
  const double unit = 1 / state.zoom();
  const tabletop::WorldRect view = state.visibleWorldBounds();
  const double margin = doorMarkerMargin * unit;
  const double side = doorMarkerSide * unit;
  const double corner = doorMarkerCorner * unit;
  const double inset = doorSlashInset * unit;
  _stroke.setWidthF(doorMarkerStroke * unit);
  for (const tabletop::Wall& door : doors) {
    const tabletop::WorldPoint m = door.midpoint();
    if (m.x() < view.left() - margin || m.x() > view.right() + margin || m.y() < view.top() - margin ||
        m.y() > view.bottom() + margin) {
      continue;
    }
    const QRectF square(m.x() - side / 2, m.y() - side / 2, side, side);
    _fill.setColor(doorFillOf(door.doorState()));
    _stroke.setColor(door.door() == tabletop::DoorType::secret ? QColor::fromRgba(doorSecretOutline) : doorBlack());
    painter.setBrush(_fill);
    painter.setPen(_stroke);
    painter.drawRoundedRect(square, corner, corner);
    if (door.doorState() == tabletop::DoorState::open) {
      _stroke.setColor(QColor::fromRgba(doorOpenSlash));
      painter.setPen(_stroke);
      painter.drawLine(QPointF(square.left() + inset, square.bottom() - inset),
                       QPointF(square.right() - inset, square.top() + inset));
    } else if (door.doorState() == tabletop::DoorState::locked) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(doorBlack());
      const double barWidth = doorBarWidth * unit;
      const double barHeight = doorBarHeight * unit;
      painter.drawRect(QRectF(m.x() - barWidth / 2, m.y() - barHeight / 2, barWidth, barHeight));
    }
  }
  painter.setBrush(Qt::NoBrush);
}

std::optional<tabletop::Wall> DoorLayer::doorAt(std::span<const tabletop::Wall> doors, tabletop::WorldPoint point,
                                                double zoom) {
  return nearestWithin(doors, point, hitRadius / zoom, [](const tabletop::Wall& door) { return door.midpoint(); });
}

}  // namespace app
