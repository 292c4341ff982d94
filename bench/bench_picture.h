#pragma once
// A photo-like picture for benchmarks that decode or draw one: `size` of varied colours (no long runs, so it
// neither compresses to nothing nor decodes faster than a real photo), as JPEG.
//
//   const QByteArray photo = benchJpeg(QSize(4000, 3000));
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

inline QByteArray benchJpeg(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = qRgb((x / 3) % 256, (y / 2) % 256, ((x ^ y) * 7) % 256);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 85);
  return bytes;
}
