#include "vtt_app/tabletop/tabletop_screen/camera_toolbar.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <cmath>

#include "vtt_app/tabletop/maps/placeholder_map.h"
#include "vtt_app/tabletop/tabletop_screen/ping_button.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

CameraToolbar::CameraToolbar(TabletopCamera& camera, CameraToolbarOptions options, QWidget* parent)
    : QFrame(parent), _camera(camera) {
  setObjectName(QStringLiteral("camera-toolbar"));
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, palette::surfaceContainerHigh);
  colours.setColor(QPalette::WindowText, palette::onSurface);
  setPalette(colours);
  setFrameShape(QFrame::StyledPanel);
  _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  _layout->setContentsMargins(4, 4, 4, 4);
  _layout->setSpacing(2);

  auto* out = tableIconButton(icons::remove, QStringLiteral("Zoom out (-)"), QStringLiteral("camera-zoom-out"), this);
  out->setOnPressed([this] { _camera.zoomTo(_camera.state().zoom() / zoomFactor); });
  _layout->addWidget(out, 0, Qt::AlignCenter);
  _zoom = new QLabel(this);
  _zoom->setObjectName(QStringLiteral("camera-zoom"));
  _zoom->setAlignment(Qt::AlignCenter);
  _zoom->setFixedWidth(48);
  _layout->addWidget(_zoom, 0, Qt::AlignCenter);
  auto* in = tableIconButton(icons::add, QStringLiteral("Zoom in (+)"), QStringLiteral("camera-zoom-in"), this);
  in->setOnPressed([this] { _camera.zoomTo(_camera.state().zoom() * zoomFactor); });
  _layout->addWidget(in, 0, Qt::AlignCenter);
  addDivider();
  auto* reset =
      tableIconButton(icons::placeInView, QStringLiteral("Reset view (Shift+0)"), QStringLiteral("camera-reset"), this);
  reset->setOnPressed([this] { _camera.resetView(); });
  _layout->addWidget(reset, 0, Qt::AlignCenter);
  auto* fit = tableIconButton(icons::findOnMap, QStringLiteral("Fit map (Shift+1)"), QStringLiteral("camera-fit"), this);
  fit->setOnPressed([this] { _camera.fitScene(); });
  _layout->addWidget(fit, 0, Qt::AlignCenter);
  if (options.debugCamera) {
    auto* well =
        tableIconButton(icons::approach, QStringLiteral("Centre on the well"), QStringLiteral("camera-well"), this);
    well->setOnPressed([this] { _camera.centerOn(PlaceholderMap::well); });
    _layout->addWidget(well, 0, Qt::AlignCenter);
  }
  _clamp = tableIconButton(icons::unlinked, QStringLiteral("Keep the camera on the map"),
                               QStringLiteral("camera-clamp"), this);
  _clamp->setSelectedIcon(icons::linked);
  _clamp->setOnPressed([this] { _camera.setConstrainToScene(!_camera.constrainToScene()); });
  _layout->addWidget(_clamp, 0, Qt::AlignCenter);
  if (!options.extras.empty()) {
    addDivider();
    for (QWidget* extra : options.extras) {
      extra->setParent(this);
      _layout->addWidget(extra, 0, Qt::AlignCenter);
    }
  }
  _following = _camera.listen([this] { follow(); });
  follow();
}

QString CameraToolbar::zoomText(double zoom) {
  return QString::number(static_cast<long long>(std::lround(zoom * 100))) + QLatin1Char('%');
}

void CameraToolbar::addDivider() {
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  divider->setForegroundRole(QPalette::Mid);
  _dividers.push_back(divider);
  _layout->addWidget(divider);
}

void CameraToolbar::setVertical(bool vertical) {
  if (vertical == _vertical) return;
  _vertical = vertical;
  _layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  for (QFrame* divider : _dividers) divider->setFrameShape(vertical ? QFrame::HLine : QFrame::VLine);
  adjustSize();
}

void CameraToolbar::follow() {
  const QString text = zoomText(_camera.state().zoom());
  if (_zoom->text() != text) _zoom->setText(text);
  _clamp->setSelected(_camera.constrainToScene());
}

PingButton::PingButton(ToolController& tools, bool gm, QWidget* parent)
    : BrindleIconButton(icons::areaPin, parent), _tools(tools) {
  setObjectName(QStringLiteral("camera-ping"));
  setFocusPolicy(Qt::NoFocus);
  setTooltip(tooltipFor(gm));
  setOnPressed([this] { _tools.armPing(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)); });
  _armed = _tools.armedPing.listen([this](const std::optional<bool>& armed) { setSelected(armed.has_value()); });
  setSelected(_tools.armedPing.value().has_value());
}

QString PingButton::tooltipFor(bool gm) {
  // The key's label as the app's shortcut table will word it; "P" until that table lands.
  const QString key = QStringLiteral("P");
  return gm ? QStringLiteral("Ping (") + key + QStringLiteral("), Shift for everyone to look")
            : QStringLiteral("Ping (") + key + QLatin1Char(')');
}

}  // namespace app
