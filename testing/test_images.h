#pragma once
// Pictures and files for tests that draw or read images: a picture of one colour, its bytes in a format Qt
// writes, a file written with the folders it needs, and the colour comparisons of drawn pixels. Header-only,
// for the test binaries that link Qt GUI.
//
//   const QByteArray png = testing_support::encodedImage(testing_support::filledImage(64, 32, Qt::blue), "PNG");
//   ASSERT_TRUE(testing_support::writeTestFile(root.filePath("maps/a.png"), png));
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testing_support {

inline QImage filledImage(int width, int height, const QColor& colour, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

// The picture in `format` ("PNG", "JPG", ...); a format Qt cannot write fails the test.
inline QByteArray encodedImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

// Writes `bytes` to `path`, making its folders; true when all of it was written.
inline bool writeTestFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Within `tolerance` in each of red, green and blue; alpha is not compared.
inline bool nearColour(const QColor& drawn, const QColor& wanted, int tolerance) {
  return std::abs(drawn.red() - wanted.red()) <= tolerance && std::abs(drawn.green() - wanted.green()) <= tolerance &&
         std::abs(drawn.blue() - wanted.blue()) <= tolerance;
}

// The largest difference of one channel between two pictures of one size, compared premultiplied: what a
// clear pixel holds besides its alpha is not kept.
inline int largestDifference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QImage right = b.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  int largest = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int i = 0; i < left.width() * 4; ++i) {
      largest = std::max(largest, std::abs(int(left.constScanLine(y)[i]) - int(right.constScanLine(y)[i])));
    }
  }
  return largest;
}

// `top` laid over an opaque `base`, as a painter lays a translucent colour over it.
inline QColor laidOver(const QColor& base, const QColor& top) {
  const double a = top.alphaF();
  const auto mix = [a](int under, int on) { return static_cast<int>(std::lround(under * (1 - a) + on * a)); };
  return QColor(mix(base.red(), top.red()), mix(base.green(), top.green()), mix(base.blue(), top.blue()));
}

}  // namespace testing_support
