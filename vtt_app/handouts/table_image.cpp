/*
 * Reads a table picture out of the service's JSON, failing on a missing required field but
 * tolerating a bad last-shown time, and derives a default picture name from a file path by a chain
 * of text clean-ups.
 */
#include "vtt_app/handouts/table_image.h"

#include <QRegularExpression>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

namespace fields = record_fields;

TableImage TableImage::fromJson(const base::Json& object) {
  fields::object(object, "A table picture");
  TableImage image{.id = fields::text(object, "id"),
                   .name = fields::text(object, "name"),
                   .assetId = fields::text(object, "assetId")};
  // Only checked: the upload time shows nowhere.
  base::readTimestamp(object, "createdAt");
  // An absent, null or non-text value leaves the time empty, which reads as never shown.
  if (const auto shown = object.find("lastShownAt"); shown != object.end() && shown->is_string())
    image.lastShownAt = base::Timestamp::tryParse(shown->get<std::string>());
  return image;
}

QString TableImage::nameOf(const QString& path) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  static const QRegularExpression dashes(QStringLiteral("[-_]+"));
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QString name = path.section(separators, -1);
  // Only the last extension goes: "map.v2.png" gives "map.v2". A dot at index 0 is kept, so ".png"
  // does not become empty.
  if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) name.truncate(dot);
  name.replace(dashes, QStringLiteral(" "));
  name.replace(spaces, QStringLiteral(" "));
  name = name.trimmed();
  // Must come before name[0] is touched: "---.png" is cut to "---", then to one space, then to
  // nothing.
  if (name.isEmpty()) return QStringLiteral("Picture");
  name[0] = name[0].toUpper();
  constexpr qsizetype kLongest = 200;
  if (name.size() > kLongest) {
    // Never half a surrogate pair.
    name.truncate(name[kLongest - 1].isHighSurrogate() ? kLongest - 1 : kLongest);
  }
  return name;
}

}  // namespace app
