// Makes the sample map offered to a new GM (assets/samples/sample_map.uvtt): a small dungeon of rooms joined
// by corridors, with doors and a few torches, written as a Universal VTT file whose picture is painted here.
// The same file on every run. Build and run by hand:
//   g++ -std=c++20 -O2 -fPIC scripts/make-sample-map.cpp -o /tmp/make-sample $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make-sample assets/samples/sample_map.uvtt
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

#include "map_noise.h"

namespace {

constexpr int cols = 18, rows = 13, cell = 48;

struct Rect {
  int x, y, w, h;
};
struct Door {
  // The edge between cell (x, y) and its neighbour to the right (vertical) or below (horizontal).
  int x, y;
  bool vertical;
};

// Rooms and the corridors between them, in squares.
const std::vector<Rect> floorAreas = {
    {1, 1, 5, 4},   // guard room
    {9, 1, 7, 5},   // hall
    {1, 8, 6, 4},   // cells
    {10, 8, 6, 4},  // shrine
    {6, 2, 3, 1},   // guard room → hall
    {3, 5, 1, 3},   // guard room → cells
    {12, 6, 1, 2},  // hall → shrine
    {7, 9, 3, 1},   // cells → shrine
};
const std::vector<Door> doors = {
    {5, 2, true},    // guard room's east door
    {3, 4, false},   // guard room's south door
    {12, 5, false},  // hall's south door
    {9, 9, true},    // shrine's west door
};

QJsonObject point(double x, double y) { return QJsonObject{{"x", x}, {"y", y}}; }

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  std::vector<std::vector<bool>> open(rows, std::vector<bool>(cols, false));
  for (const Rect& r : floorAreas) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) open[y][x] = true;
    }
  }
  const auto isOpen = [&](int x, int y) { return x >= 0 && y >= 0 && x < cols && y < rows && open[y][x]; };

  // The picture: rock, flagstones, a faint grid, wall lines, doors.
  QImage image(cols * cell, rows * cell, QImage::Format_RGB32);
  for (int py = 0; py < image.height(); ++py) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
    for (int px = 0; px < image.width(); ++px) {
      const bool floor = isOpen(px / cell, py / cell);
      const double grain = noise(px / 7.0, py / 7.0, 3) * 0.12 + noise(px / 40.0, py / 40.0, 5) * 0.1;
      QColor c = floor ? QColor::fromRgbF(0.45 + grain, 0.41 + grain, 0.36 + grain)
                       : QColor::fromRgbF(0.12 + grain * 0.5, 0.11 + grain * 0.5, 0.1 + grain * 0.5);
      // Flagstone joints, two stones a square.
      if (floor && (px % (cell / 2) == 0 || py % (cell / 2) == 0)) c = c.darker(118);
      line[px] = c.rgb();
    }
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
  for (int x = 0; x <= cols; ++x) painter.drawLine(x * cell, 0, x * cell, rows * cell);
  for (int y = 0; y <= rows; ++y) painter.drawLine(0, y * cell, cols * cell, y * cell);

  // Walls: every edge between an open square and rock, joined into straight runs.
  QJsonArray walls;
  const auto addRun = [&](double x1, double y1, double x2, double y2) {
    walls.append(QJsonArray{point(x1, y1), point(x2, y2)});
    painter.setPen(QPen(QColor(28, 24, 20), 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x1 * cell, y1 * cell), QPointF(x2 * cell, y2 * cell));
  };
  for (int y = 0; y <= rows; ++y) {  // horizontal edges above row y
    int start = -1;
    for (int x = 0; x <= cols; ++x) {
      const bool edge = x < cols && isOpen(x, y - 1) != isOpen(x, y);
      if (edge && start < 0) start = x;
      if (!edge && start >= 0) {
        addRun(start, y, x, y);
        start = -1;
      }
    }
  }
  for (int x = 0; x <= cols; ++x) {  // vertical edges left of column x
    int start = -1;
    for (int y = 0; y <= rows; ++y) {
      const bool edge = y < rows && isOpen(x - 1, y) != isOpen(x, y);
      if (edge && start < 0) start = y;
      if (!edge && start >= 0) {
        addRun(x, start, x, y);
        start = -1;
      }
    }
  }

  QJsonArray portals;
  for (const Door& d : doors) {
    const double x1 = d.vertical ? d.x + 1 : d.x, y1 = d.vertical ? d.y : d.y + 1;
    const double x2 = d.vertical ? d.x + 1 : d.x + 1, y2 = d.vertical ? d.y + 1 : d.y + 1;
    portals.append(QJsonObject{{"position", point((x1 + x2) / 2, (y1 + y2) / 2)},
                               {"bounds", QJsonArray{point(x1, y1), point(x2, y2)}},
                               {"rotation", d.vertical ? 1.5708 : 0.0},
                               {"closed", true},
                               {"freestanding", false}});
    QRectF plank = d.vertical ? QRectF(x1 * cell - 5, y1 * cell + 3, 10, cell - 6)
                              : QRectF(x1 * cell + 3, y1 * cell - 5, cell - 6, 10);
    painter.setPen(QPen(QColor(40, 26, 14), 2));
    painter.setBrush(QColor(122, 80, 44));
    painter.drawRect(plank);
  }

  // Torches: warm lights with a scorch mark under each.
  QJsonArray lights;
  const std::vector<QPointF> torches = {{3.5, 2.5}, {10, 3.5}, {15, 3.5}, {4, 10}, {13, 10}};
  for (const QPointF& t : torches) {
    lights.append(QJsonObject{{"position", point(t.x(), t.y())},
                              {"range", 5.0},
                              {"intensity", 1.0},
                              {"color", "ffffb060"},
                              {"shadows", true}});
    QRadialGradient glow(t * cell, cell * 0.5);
    glow.setColorAt(0, QColor(255, 190, 110, 150));
    glow.setColorAt(1, QColor(255, 190, 110, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(t * cell, cell * 0.5, cell * 0.5);
    painter.setBrush(QColor(60, 40, 24));
    painter.drawEllipse(t * cell, 4, 4);
  }
  painter.end();

  QByteArray picture;
  QBuffer buffer(&picture);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 78);

  QJsonObject file{
      {"format", 0.3},
      {"resolution", QJsonObject{{"map_origin", point(0, 0)}, {"map_size", point(cols, rows)}, {"pixels_per_grid", cell}}},
      {"line_of_sight", walls},
      {"objects_line_of_sight", QJsonArray{}},
      {"portals", portals},
      {"environment", QJsonObject{{"baked_lighting", false}, {"ambient_light", "ff6e6a66"}}},
      {"lights", lights},
      {"image", QString::fromLatin1(picture.toBase64())},
  };
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(QJsonDocument(file).toJson(QJsonDocument::Compact));
  return 0;
}
