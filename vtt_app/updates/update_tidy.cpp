/*
 * Clears what earlier updates left on the disk: a cache file, folders of versions no newer than
 * the running one, the install log and the "previous" folder. File system errors do not stop the
 * app: the first function ignores them, the others report them on the console and give up the rest
 * of their work.
 */
#include "vtt_app/updates/update_tidy.h"

#include <QFile>
#include <exception>
#include <filesystem>
#include <system_error>

#include "vtt_app/updates/update_errors.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr int installLogLines = 40;

fs::path tidyPath(const QString& file) { return fs::path(file.toStdU16String()); }

}  // namespace

void forgetOldUpdateCache(const QString& file) noexcept {
  std::error_code ignored;
  fs::remove(tidyPath(file), ignored);
}

void forgetInstalledUpdates(const QString& updatesFolder, const AppVersion& running, const DebugConsole& console) {
  try {
    const fs::path folder = tidyPath(updatesFolder);
    if (!fs::exists(fs::symlink_status(folder))) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      // The entry's own status is read, so a link to a folder is passed over, not followed.
      if (!fs::is_directory(entry.symlink_status())) continue;
      const QString name = QString::fromStdU16String(entry.path().filename().u16string());
      const std::optional<AppVersion> version = AppVersion::tryParse(name);
      // While 0.19.0 runs, 0.18.0 and 0.19.0 go and 0.20.0 stays; names that are no version, such
      // as "previous", stay too.
      if (version && *version <= running) fs::remove_all(entry.path());
    }
  } catch (...) {
    console(QStringLiteral("Could not tidy the updates folder: ") + errorTypeName(std::current_exception()));
  }
}

void tidyAfterInstall(const QString& updatesFolder, const DebugConsole& console) {
  try {
    const fs::path log = tidyPath(updatesFolder + QStringLiteral("/install.log"));
    if (fs::exists(fs::symlink_status(log))) {
      QFile file(QString::fromStdU16String(log.u16string()));
      if (!file.open(QIODevice::ReadOnly)) {
        throw fs::filesystem_error("Cannot read " + log.filename().string() + ": " + file.errorString().toStdString(),
                                   log, std::make_error_code(std::errc::io_error));
      }
      int printed = 0;
      while (printed < installLogLines && !file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Blank lines do not count towards the 40.
        if (line.isEmpty()) continue;
        console(QStringLiteral("Update install: ") + line);
        ++printed;
      }
      // Closed first, as Windows would refuse to remove the open file.
      file.close();
      fs::remove(log);
    }
    const fs::path previous = tidyPath(updatesFolder + QStringLiteral("/previous"));
    if (fs::exists(fs::symlink_status(previous))) fs::remove_all(previous);
  } catch (const fs::filesystem_error& error) {
    console(QStringLiteral("Could not tidy after an update: ") + QString::fromLocal8Bit(error.what()));
  }
}

}  // namespace app
