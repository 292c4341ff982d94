#pragma once
// Fuzz targets of the app's local files feed each input through the reader's own file: the bytes are written
// to a file in a folder of this run's, which the reader then opens as it would the user's. Readers that
// await their disk thread need an event loop, so the first call makes the run's QCoreApplication.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz_support {

// The run's folder, made (with the application) on first use.
inline const QString& localFolder() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static QTemporaryDir folder;
  static const QString path = folder.isValid() ? folder.path() : QString();
  if (path.isEmpty()) std::abort();
  return path;
}

// Makes `bytes` the whole content of `fileName` in the run's folder; returns the file's path.
inline QString writeLocalFile(const QString& fileName, const std::uint8_t* data, std::size_t size) {
  const QString path = localFolder() + QLatin1Char('/') + fileName;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    std::abort();
  }
  return path;
}

}  // namespace fuzz_support
