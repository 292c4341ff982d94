#pragma once
// Universal VTT files written the way map editors write them, for the import's tests: the resolution, the
// walls as line-of-sight polylines, object outlines, portals, lights, the environment and the picture as a
// base64 PNG drawn here, at the file's own width or at another. Header-only, for test binaries that link
// Qt GUI.
//
//   UvttFileSpec spec{.squaresX = 10, .squaresY = 5, .pixelsPerGrid = 100, .pictureWidth = 500};
//   const std::string text = testing_support::uvttFileText(spec);
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_images.h"

namespace testing_support {

struct UvttFileLight {
  double x = 0, y = 0;  // squares
  double range = 4;     // squares
  QString color = QStringLiteral("ffffb060");
};

struct UvttFileSpec {
  double squaresX = 10;
  double squaresY = 5;
  double pixelsPerGrid = 100;
  // The picture's width; 0: the file's own (squares × pixels per square).
  int pictureWidth = 0;
  // Walls in squares, each a polyline.
  std::vector<std::vector<QPointF>> walls = {{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, {{5, 0}, {5, 5}}};
  std::vector<std::vector<QPointF>> objects = {};
  // Doors as their two ends, in squares.
  std::vector<std::pair<QPointF, QPointF>> doors = {{{5, 2}, {5, 3}}};
  std::vector<UvttFileLight> lights = {{2.5, 2.5, 4, QStringLiteral("ffffb060")}, {7.5, 2.5, 6, QStringLiteral("ff80a0ff")}};
  bool bakedLighting = false;
  // "ff..." RGB, or none for a file without an ambient light.
  std::optional<QString> ambientLight = QStringLiteral("ffffffff");
};

// The crypt of the session walks: 10 × 10 squares, a west hall and two east rooms behind a door each, three
// bright lights, at `pixelsPerGrid` pixels a square.
inline UvttFileSpec cryptEntranceSpec(double pixelsPerGrid) {
  UvttFileSpec spec;
  spec.squaresX = 10;
  spec.squaresY = 10;
  spec.pixelsPerGrid = pixelsPerGrid;
  spec.walls = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                {{5, 0}, {5, 1.5}},
                {{5, 3.5}, {5, 10}},
                {{5, 5}, {7, 5}},
                {{8, 5}, {10, 5}}};
  spec.doors = {{{5, 1.5}, {5, 3.5}}, {{7, 5}, {8, 5}}};
  spec.lights = {{2.5, 5, 6, QStringLiteral("ffffffff")},
                 {7.5, 2.5, 5, QStringLiteral("ffffffff")},
                 {7.5, 7.5, 5, QStringLiteral("ffffffff")}};
  return spec;
}

inline QJsonObject uvttPoint(const QPointF& p) { return QJsonObject{{"x", p.x()}, {"y", p.y()}}; }

inline QJsonArray uvttPolylines(const std::vector<std::vector<QPointF>>& lines) {
  QJsonArray all;
  for (const std::vector<QPointF>& line : lines) {
    QJsonArray points;
    for (const QPointF& p : line) points.append(uvttPoint(p));
    all.append(points);
  }
  return all;
}

// The picture: a floor with the walls drawn on it, at `width` pixels wide.
inline QByteArray uvttPicture(const UvttFileSpec& spec, int width) {
  const double scale = width / (spec.squaresX * spec.pixelsPerGrid);
  const int height = static_cast<int>(std::lround(spec.squaresY * spec.pixelsPerGrid * scale));
  QImage image = filledImage(width, height, QColor(0x8a, 0x7d, 0x66));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(0x2a, 0x22, 0x1a), 4));
  const double square = spec.pixelsPerGrid * scale;
  for (const std::vector<QPointF>& line : spec.walls) {
    for (std::size_t i = 1; i < line.size(); ++i) painter.drawLine(line[i - 1] * square, line[i] * square);
  }
  painter.end();
  return encodedImage(image, "PNG");
}

inline std::string uvttFileText(const UvttFileSpec& spec) {
  QJsonArray portals;
  for (const std::pair<QPointF, QPointF>& door : spec.doors) {
    portals.append(QJsonObject{{"position", uvttPoint((door.first + door.second) / 2)},
                               {"bounds", QJsonArray{uvttPoint(door.first), uvttPoint(door.second)}},
                               {"rotation", 0},
                               {"closed", true},
                               {"freestanding", false}});
  }
  QJsonArray lights;
  for (const UvttFileLight& light : spec.lights) {
    lights.append(QJsonObject{{"position", uvttPoint({light.x, light.y})},
                              {"range", light.range},
                              {"intensity", 1},
                              {"color", light.color},
                              {"shadows", true}});
  }
  QJsonObject environment{{"baked_lighting", spec.bakedLighting}};
  if (spec.ambientLight) environment.insert("ambient_light", *spec.ambientLight);
  const int fileWidth = static_cast<int>(std::lround(spec.squaresX * spec.pixelsPerGrid));
  const QJsonObject file{
      {"format", 0.3},
      {"resolution", QJsonObject{{"map_origin", uvttPoint({0, 0})},
                                 {"map_size", uvttPoint({spec.squaresX, spec.squaresY})},
                                 {"pixels_per_grid", spec.pixelsPerGrid}}},
      {"line_of_sight", uvttPolylines(spec.walls)},
      {"objects_line_of_sight", uvttPolylines(spec.objects)},
      {"portals", portals},
      {"environment", environment},
      {"lights", lights},
      {"image", QString::fromLatin1(uvttPicture(spec, spec.pictureWidth > 0 ? spec.pictureWidth : fileWidth).toBase64())},
  };
  return QJsonDocument(file).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace testing_support
