#pragma once
// For tests of the table's layers: a camera over a small view and a transparent picture that a component
// paints into in world coordinates, as the world does. At zoom 1 centred on (200, 150), a 400 × 300 view
// shows world (0, 0) to (400, 300) and a world point is its own pixel.
//
//   LayerCanvas canvas;
//   QImage drawn = canvas.paint(layer);
//   EXPECT_EQ(drawn.pixel(200, 150), 0xFFF5F5F5);
#include <QDir>
#include <QImage>
#include <QPainter>

#include "platform/game/component.h"
#include "platform/game/game_camera.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app::testing_layers {

struct LayerCanvas {
  explicit LayerCanvas(tabletop::ScreenSize view = {400, 300}, tabletop::WorldPoint centre = {200, 150},
                       double zoom = 1) {
    camera.setViewportSize(view);
    camera.zoomTo(zoom);
    camera.centerOn(centre);
  }

  // Unpremultiplied, so that translucent colours read back as painted.
  QImage paint(platform::Component& component, QSize size = {400, 300}) const {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const tabletop::CameraState& state = camera.state();
    painter.translate(state.viewportSize().width() / 2, state.viewportSize().height() / 2);
    painter.scale(state.zoom(), state.zoom());
    painter.translate(-state.position().x(), -state.position().y());
    component.render(painter);
    painter.end();
    return image;
  }

  platform::GameCamera gameCamera;
  TabletopCamera camera{gameCamera};
};

inline bool blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return false;
    }
  }
  return true;
}

// With BRINDLE_SNAPSHOT_DIR set, saves what a layer painted over a flat ground, for review.
inline void saveOverGround(const QImage& image, const QString& name, QColor ground = QColor(0x4A, 0x55, 0x44)) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  QImage shown(image.size(), QImage::Format_ARGB32);
  shown.fill(ground);
  QPainter painter(&shown);
  painter.drawImage(0, 0, image);
  painter.end();
  shown.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

// Within `tolerance` in every channel.
inline bool near(QRgb drawn, QRgb wanted, int tolerance = 6) {
  return std::abs(qAlpha(drawn) - qAlpha(wanted)) <= tolerance && std::abs(qRed(drawn) - qRed(wanted)) <= tolerance &&
         std::abs(qGreen(drawn) - qGreen(wanted)) <= tolerance && std::abs(qBlue(drawn) - qBlue(wanted)) <= tolerance;
}

}  // namespace app::testing_layers
