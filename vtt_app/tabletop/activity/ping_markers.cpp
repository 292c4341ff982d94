#include "vtt_app/tabletop/activity/ping_markers.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int markerArrowSize = 20;
constexpr int markerGap = 2;
constexpr int markerPadding = 6;
constexpr double markerClearance = 8;

QFont markerNameFont() { return appTheme().text.labelSmall.font(); }

}  // namespace

PingMarker::PingMarker(QString name, QColor colour, double angle, QWidget* parent)
    : QAbstractButton(parent), _name(std::move(name)), _colour(colour), _angle(angle) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Ping from %1. Go there").arg(_name));
  resize(sizeHint());
}

void PingMarker::setAngle(double angle) {
  if (angle == _angle) return;
  _angle = angle;
  update();
}

QSize PingMarker::sizeHint() const {
  const QFontMetrics metrics(markerNameFont());
  const int width = markerPadding + markerArrowSize + markerGap + metrics.horizontalAdvance(_name) + markerPadding;
  const int height = std::max(markerArrowSize, metrics.height()) + 2 * (markerPadding - 2);
  return {width, height};
}

void PingMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(_colour, 1));
  painter.setBrush(QColor(0x14, 0x12, 0x11, 0xF0));
  painter.drawRoundedRect(box, 6, 6);

  const QRectF arrow(markerPadding, (height() - markerArrowSize) / 2.0, markerArrowSize, markerArrowSize);
  painter.save();
  painter.translate(arrow.center());
  painter.rotate(_angle * 180 / M_PI);
  painter.translate(-arrow.center());
  paintIcon(painter, icons::chevronRight, arrow, _colour);
  painter.restore();

  painter.setFont(markerNameFont());
  painter.setPen(QColor(0xEE, 0xE3, 0xCC));
  const QRectF text(arrow.right() + markerGap, 0, width() - arrow.right() - markerGap - markerPadding, height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, _name);
}

PingMarkers::PingMarkers(TableActivity& activity, const TabletopCamera& camera, LookAt lookAt, QWidget* parent)
    : QWidget(parent), _activity(activity), _camera(camera), _lookAt(std::move(lookAt)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  _activityListening = _activity.listen([this] { rebuild(); });
  _cameraListening = _camera.listen([this] { rebuild(); });
  rebuild();
}

void PingMarkers::setInsets(const tabletop::ViewInsets& insets) {
  if (insets == _insets) return;
  _insets = insets;
  rebuild();
}

std::vector<PingMarker*> PingMarkers::markers() const { return _order; }

void PingMarkers::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void PingMarkers::rebuild() {
  const tabletop::CameraState& state = _camera.state();
  const tabletop::WorldRect visible = state.visibleWorldBoundsIn(_insets);
  const tabletop::ScreenPoint centre = _insets.centerIn(state.viewportSize());
  std::map<Key, PingMarker*> kept;
  _order.clear();
  for (const Ping& ping : _activity.pings()) {
    if (ping.userId == _activity.localUserId()) continue;
    const tabletop::WorldPoint p = ping.point;
    if (p.x() >= visible.left() && p.x() <= visible.right() && p.y() >= visible.top() && p.y() <= visible.bottom()) {
      continue;
    }
    const Key key{ping.userId, ping.born};
    if (kept.contains(key)) continue;
    const tabletop::ScreenPoint edge = state.towardEdge(p, _insets);
    const tabletop::ScreenPoint onScreen = state.worldToScreen(p);
    const double angle = std::atan2(onScreen.y() - centre.y(), onScreen.x() - centre.x());
    PingMarker* marker = nullptr;
    if (auto found = _markers.find(key); found != _markers.end()) {
      marker = found->second;
      _markers.erase(found);
      marker->setAngle(angle);
    } else {
      marker = new PingMarker(QString::fromStdString(_activity.nameOf(ping.userId)), _activity.colourOf(ping.userId),
                              angle, this);
      QObject::connect(marker, &QAbstractButton::clicked, this, [this, p] {
        if (_lookAt) _lookAt(p);
      });
      marker->show();
    }
    // Centred on the edge point, but kept whole 8 pixels inside the uncovered part.
    const QSize size = marker->sizeHint();
    const double left = _insets.left() + markerClearance;
    const double top = _insets.top() + markerClearance;
    const double x = std::clamp(edge.x() - size.width() / 2.0, left,
                                std::max(left, width() - _insets.right() - size.width() - markerClearance));
    const double y = std::clamp(edge.y() - size.height() / 2.0, top,
                                std::max(top, height() - _insets.bottom() - size.height() - markerClearance));
    marker->setGeometry(QRect(QPoint(static_cast<int>(std::round(x)), static_cast<int>(std::round(y))), size));
    kept.emplace(key, marker);
    _order.push_back(marker);
  }
  for (auto& [key, gone] : _markers) gone->deleteLater();
  for (auto& [key, gone] : _markers) gone->hide();
  _markers = std::move(kept);
  // Clicks outside the markers reach the table below.
  QRegion shown;
  for (PingMarker* marker : _order) shown += marker->geometry();
  setVisible(!_order.empty());
  if (!_order.empty()) setMask(shown);
}

}  // namespace app
