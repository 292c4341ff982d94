/*
 * Shows a small text box that follows three sources: the camera, the pointer position and the
 * current scene. A change in one of them leads to `refresh`, which reads all three again, has
 * `textOf` build the lines, and resizes and repaints only if the text differs. `sizeHint` and
 * `paintEvent` both work from the stored text and the same padding, so the box fits what is drawn.
 * The camera, pointer value and scene store are held by reference and must outlive the widget.
 */
#include "vtt_app/tabletop/debug/camera_debug_overlay.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <vector>

#include "tabletop_core/tabletop_coordinates.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr int cameraOverlayPadding = 8;

QString cameraPair(double a, double b) {
  return QString::number(a, 'f', 1) + QStringLiteral(", ") + QString::number(b, 'f', 1);
}

// The grid the readout measures with when no scene is shown; made once for the life of the app.
const tabletop::GridConfiguration& cameraOverlayDefaultGrid() {
  static const tabletop::GridConfiguration grid;
  return grid;
}

QFont cameraOverlayFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  return font;
}

}  // namespace

CameraDebugOverlay::CameraDebugOverlay(TabletopCamera& camera,
                                       const platform::ObservableValue<std::optional<tabletop::ScreenPoint>>& pointer,
                                       const SceneStore& scene, QWidget* parent)
    : QWidget(parent), _camera(camera), _pointer(pointer), _scene(scene) {
  setObjectName(QStringLiteral("camera-debug-overlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  // Set before the first `refresh`, because `sizeHint` measures the text with this font.
  setFont(cameraOverlayFont());
  _cameraWatch = _camera.listen([this] { refresh(); });
  _pointerWatch = _pointer.listen([this](const auto&) { refresh(); });
  _sceneWatch = _scene.listen([this](const auto&) { refresh(); });
  // Fills the readout at once instead of waiting for the first change.
  refresh();
}

// Static and free of widget state, so the wording can be checked with plain values.
QString CameraDebugOverlay::textOf(const tabletop::CameraState& camera, bool keptOnScene,
                                   const std::optional<tabletop::ScreenPoint>& pointer,
                                   const tabletop::GridConfiguration& grid) {
  QStringList lines;
  lines << QStringLiteral("zoom ") + QString::number(static_cast<long long>(std::lround(camera.zoom() * 100))) +
               QStringLiteral("%");
  lines << QStringLiteral("centre ") + cameraPair(camera.position().x(), camera.position().y());
  lines << QStringLiteral("viewport ") + cameraPair(camera.viewportSize().width(), camera.viewportSize().height());
  // Without a pointer this one line stands in for the four below, so the box also changes height
  // as the pointer comes and goes.
  if (!pointer) {
    lines << QStringLiteral("cursor -");
  } else {
    const tabletop::TabletopCoordinates coordinates(camera, grid);
    const tabletop::WorldPoint world = coordinates.screenToWorld(*pointer);
    const tabletop::GridCell cell = coordinates.screenToGrid(*pointer);
    // A path of two points, measured by the grid's own rules and not as a straight pixel length.
    const std::vector<tabletop::WorldPoint> path{PlaceholderMap::well, world};
    lines << QStringLiteral("screen ") + cameraPair(pointer->x(), pointer->y());
    lines << QStringLiteral("world ") + cameraPair(world.x(), world.y());
    lines << QStringLiteral("cell ") + QString::number(cell.x()) + QStringLiteral(", ") + QString::number(cell.y());
    lines << QStringLiteral("landmark ") + QString::fromStdString(grid.formatDistance(grid.measure(path)));
  }
  if (keptOnScene) lines << QStringLiteral("kept on scene");
  return lines.join(QLatin1Char('\n'));
}

void CameraDebugOverlay::refresh() {
  const std::optional<tabletop::SceneModel>& scene = _scene.value();
  QString text = textOf(_camera.state(), _camera.constrainToScene(), _pointer.value(),
                        scene ? scene->grid() : cameraOverlayDefaultGrid());
  // Numbers are rounded for display, so many small moves give the same text: 700.01 and 700.04
  // both print 700.0. Such changes cost no layout or repaint.
  if (text == _text) return;
  // Stored before `adjustSize`, which asks `sizeHint` to measure it. The explicit `update` covers
  // new text that happens to need the same size.
  _text = std::move(text);
  updateGeometry();
  adjustSize();
  update();
}

QSize CameraDebugOverlay::sizeHint() const {
  const QFontMetrics metrics(font());
  // The large rectangle only gives the text room; with no word wrap flag, lines break just at the
  // line feeds. Text of 150 by 60 gives a hint of 166 by 76.
  const QRect box = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, _text);
  return box.size() + QSize(2 * cameraOverlayPadding, 2 * cameraOverlayPadding);
}

void CameraDebugOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor box = palette::surfaceContainerLowest;
  box.setAlphaF(0.78F);
  painter.setPen(Qt::NoPen);
  painter.setBrush(box);
  painter.drawRoundedRect(rect(), 6, 6);
  painter.setPen(palette::onSurface);
  // The inset has to match the padding added in `sizeHint`, or the text is cut off or sits
  // off-centre.
  painter.drawText(rect().adjusted(cameraOverlayPadding, cameraOverlayPadding, -cameraOverlayPadding,
                                   -cameraOverlayPadding),
                   Qt::AlignLeft | Qt::AlignTop, _text);
}

}  // namespace app
