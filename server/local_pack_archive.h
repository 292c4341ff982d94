#pragma once
// The local service's Adventure Pack archive: a zip file holding "pack.json" (the pack document) and the
// files of the pictures it carries under "assets/<asset id>/<path>". Written with stored entries; read with
// stored or deflated ones. Reading checks the whole directory before it reads any file: entry names that
// could leave the archive's folder (absolute names, "..", backslashes, drive letters), every length against
// its cap and every file's expansion against its packed size; then it reads the files, stopping a file that
// expands past the length its directory gives; only then does it look for the pack document.
//
//   QByteArray zip = localPackArchive(document, {{"assets/a1/image", png}});
//   LocalPackProblem problem;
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
  bool archive = false;                 // read from a zip archive, not the first form without pictures
};

// Why a pack can't be read: the service's problem code ("PACK_FORMAT" for a file that is no pack or a
// damaged one, "PACK_UNSAFE" for one that would leave its folder or expand past the caps) and its detail.
struct LocalPackProblem {
  std::string code;
  std::string detail;
};

// The caps of a read: one entry's length, all entries' together, and how many entries; and how many times
// its packed size a file larger than `localPackRatioFloor` may expand to (deflate alone reaches about
// 1,000 times on a run of zeros; pictures and documents stay far below 100).
inline constexpr std::int64_t localPackEntryLimit = 64LL * 1024 * 1024;
inline constexpr std::int64_t localPackTotalLimit = 512LL * 1024 * 1024;
inline constexpr std::int64_t localPackEntryCount = 100'000;
inline constexpr std::int64_t localPackRatioLimit = 100;
inline constexpr std::int64_t localPackRatioFloor = 1024 * 1024;

QByteArray localPackArchive(const base::Json& document, const std::map<QString, QByteArray>& files);

// The archive's document and files; none with `problem` saying why when it is not a pack archive, or an
// entry breaks a rule or a cap.
std::optional<LocalPackContents> readLocalPackArchive(const QByteArray& file, LocalPackProblem& problem);

// Whether an entry name stays inside the archive's folder: relative, "/" between segments, none of them
// empty, "." or "..", no backslash, colon or control character.
bool localPackEntryNameSafe(const QString& name);

}  // namespace server
