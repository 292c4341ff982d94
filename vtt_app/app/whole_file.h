#pragma once
// One safe way to rewrite a small local file: the bytes go to a temporary file beside it, which replaces the
// file only once it is whole, so a write that fails part way (a full disk, a folder that takes no new file)
// leaves the old content as it was.
//
//   if (std::optional<QString> problem = saveWholeFile(path, bytes)) AppLog::shared().warn(...);
#include <QByteArray>
#include <QString>
#include <optional>

namespace app {

// Writes `bytes` as the whole content of `path`, making its folder first. The failure's wording, or none
// when the file was written.
std::optional<QString> saveWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace app
