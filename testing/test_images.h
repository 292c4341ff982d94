#pragma once
// Pictures and files for tests that read images: a picture of one colour, its bytes in a format Qt writes,
// and a file written with the folders it needs. Header-only, for the test binaries that link Qt GUI.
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

}  // namespace testing_support
