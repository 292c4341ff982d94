// Paints the sign-in backdrop (assets/backdrops/sign_in_map.jpg): a parchment map of coasts, contours, roads
// and a faint grid, the same picture on every run. Build and run by hand:
//   g++ -std=c++20 -O2 -fPIC scripts/make-sign-in-map.cpp -o /tmp/make-map $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make-map assets/backdrops/sign_in_map.jpg
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

#include "map_noise.h"

static double fbm(double x, double y) {
  double v = 0, amp = 0.5, f = 1;
  for (int o = 0; o < 6; ++o, amp *= 0.5, f *= 2) v += amp * noise(x * f, y * f, o + 3);
  return v;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int w = 1600, h = 1000;
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double e = fbm(x / 420.0, y / 420.0);
      const double grain = fbm(x / 9.0, y / 9.0) * 0.08;
      QColor c;
      if (e < 0.47) {  // sea: darker, with depth
        const double d = (0.47 - e) * 3;
        c = QColor::fromRgbF(0.23 - d * 0.08 + grain, 0.25 - d * 0.07 + grain, 0.22 - d * 0.05 + grain);
      } else {  // land: parchment, darker on the heights
        const double k = std::min(1.0, (e - 0.47) * 2.2);
        c = QColor::fromRgbF(0.62 - k * 0.22 + grain, 0.53 - k * 0.2 + grain, 0.38 - k * 0.15 + grain);
      }
      // Contour lines every step of height.
      const double step = std::fmod(e * 28, 1.0);
      if (e > 0.47 && step < 0.06) c = c.darker(125);
      if (std::abs(e - 0.47) < 0.004) c = QColor(40, 32, 22);
      line[x] = c.rgb();
    }
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Roads wandering between towns.
  QRandomGenerator random(11);
  QPen road(QColor(70, 45, 25, 170), 2.2, Qt::DashLine);
  p.setPen(road);
  for (int r = 0; r < 7; ++r) {
    QPainterPath path(QPointF(random.bounded(w), random.bounded(h)));
    for (int s = 0; s < 4; ++s)
      path.quadTo(QPointF(random.bounded(w), random.bounded(h)), QPointF(random.bounded(w), random.bounded(h)));
    p.drawPath(path);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 35, 20, 200));
  for (int t = 0; t < 18; ++t) p.drawEllipse(QPointF(random.bounded(w), random.bounded(h)), 5, 5);
  // A faint survey grid.
  p.setPen(QPen(QColor(30, 22, 14, 40), 1));
  for (int x = 0; x < w; x += 80) p.drawLine(x, 0, x, h);
  for (int y = 0; y < h; y += 80) p.drawLine(0, y, w, y);
  p.end();
  return image.save(argv[1], "JPG", 80) ? 0 : 1;
}
