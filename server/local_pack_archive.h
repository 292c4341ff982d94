#pragma once
// The local service's Adventure Pack archive: a zip file holding "pack.json" (the pack document) and the
// files of the pictures it carries under "assets/<asset id>/<path>". Written with stored entries; read with
// stored or deflated ones. Reading refuses entry names that could leave the archive's folder (absolute
// names, "..", backslashes, drive letters) and checks every length against its cap before anything is
// allocated for it.
//
//   QByteArray zip = localPackArchive(document, {{"assets/a1/image", png}});
//   std::string problem;
//   std::optional<LocalPackContents> read = readLocalPackArchive(zip, problem);
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/json.h"

namespace server {

struct LocalPackContents {
  base::Json document;
  std::map<QString, QByteArray> files;  // every entry but "pack.json", by name
};

// The caps of a read: one entry's length, all entries' together, and how many entries.
inline constexpr std::int64_t localPackEntryLimit = 64LL * 1024 * 1024;
inline constexpr std::int64_t localPackTotalLimit = 512LL * 1024 * 1024;
inline constexpr std::int64_t localPackEntryCount = 100'000;

QByteArray localPackArchive(const base::Json& document, const std::map<QString, QByteArray>& files);

// The archive's document and files; none with `problem` saying why when it is not a pack archive, or an
// entry breaks a rule or a cap.
std::optional<LocalPackContents> readLocalPackArchive(const QByteArray& file, std::string& problem);

// Whether an entry name stays inside the archive's folder: relative, "/" between segments, none of them
// empty, "." or "..", no backslash, colon or control character.
bool localPackEntryNameSafe(const QString& name);

}  // namespace server
