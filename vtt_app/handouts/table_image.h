#pragma once
// A picture the GM uploaded to put on the players' tables (a "Shown images" tile of the show-to-table
// dialog), as the service sends it; the app never writes one.
//
//   TableImage image = TableImage::fromJson(answer);
//   QString name = TableImage::nameOf(QStringLiteral("C:/Maps/old_tower--map.png"));   // "Old tower map"
#include <QString>
#include <optional>

#include "base/json.h"
#include "base/timestamp.h"

namespace app {

struct TableImage {
  QString id;
  QString name;                                               // under its tile, and the title on the table
  QString assetId;                                            // the uploaded picture (a handout asset)
  std::optional<base::Timestamp> lastShownAt = std::nullopt;  // none: never put on the table

  // "id", "name", "assetId" and "createdAt" are required texts (a base::TypeError otherwise) and
  // "createdAt" must be a time (a base::FormatError); "lastShownAt" is read only when it is a time text.
  static TableImage fromJson(const base::Json& object);

  // The default name of a picture from its file: the file name without its extension (a leading dot
  // stays), runs of "-" and "_" and of white space made one space, trimmed, the first letter upper-cased,
  // at most 200 characters; "Picture" when nothing is left.
  static QString nameOf(const QString& path);

  friend bool operator==(const TableImage&, const TableImage&) = default;
};

}  // namespace app
