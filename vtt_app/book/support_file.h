#pragma once
// A small JSON object kept in one file of the application support folder, read whole and rewritten whole
// through a temporary file. Reads and writes run one at a time on a disk thread of the file's own, in the order asked, so a
// read sees every write asked for before it and a change (read, edit, write) is never split by another.
//
//   SupportJsonFile file(QStringLiteral("run_guide.json"));
//   std::optional<base::Json> json = co_await file.read();            // none: missing or broken
//   co_await file.change([](base::Json json) { json["c1"] = ...; return json; });
//
// Nothing here fails toward the caller: a missing, unreadable, oversized or malformed file reads as none,
// and a failed write leaves the file as it was.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"

namespace app {

class SupportJsonFile {
 public:
  // Larger files are not ours and read as none.
  static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

  // The folder that holds the file, asked at each read and write; empty when there is none.
  using Folder = std::function<QString()>;
  // The text's JSON value (any shape) or none, to a new value to write (none writes nothing).
  using Edit = std::function<std::optional<base::Json>(std::optional<base::Json>)>;

  // The application support folder.
  static QString supportFolder();

  explicit SupportJsonFile(QString fileName, Folder folder = &SupportJsonFile::supportFolder);
  // Waits for the reads and writes already queued, so the last change reaches the file.
  ~SupportJsonFile();
  SupportJsonFile(const SupportJsonFile&) = delete;
  SupportJsonFile& operator=(const SupportJsonFile&) = delete;

  // The file's JSON value once every earlier write has run; none when there is no such file or it cannot
  // be read or decoded.
  QCoro::Task<std::optional<base::Json>> read();
  // Replaces the file's content with `json`, encoded compactly.
  QCoro::Task<> write(base::Json json);
  // Reads the file and writes what `edit` makes of it, with no other read or write in between. `edit` runs
  // on the disk thread.
  QCoro::Task<> change(Edit edit);

  // The file's path; empty when there is no folder.
  QString path() const;

 private:
  QString _fileName;
  Folder _folder;
  // One thread: reads and writes never overlap and run in the order queued. Last, so it is destroyed (and
  // waits for its work) first.
  std::unique_ptr<QThreadPool> _disk;
};

}  // namespace app
