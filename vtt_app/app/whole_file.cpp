#include "vtt_app/app/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace app {

std::optional<QString> saveWholeFile(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return QStringLiteral("there is no file to write");
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("could not create its folder");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // Flushed before the commit: a buffered write that fails on the disk would otherwise still be committed.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString error = file.errorString();
    file.cancelWriting();
    (void)file.commit();  // drops the temporary file
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace app
