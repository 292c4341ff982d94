#include "vtt_app/campaigns/record_time.h"

#include <QDateTime>
#include <string>

#include "base/errors.h"
#include "base/json_read.h"

namespace app {

namespace {

// A zone designator follows the time part: "Z" at the end, or a sign after the date's own hyphens.
bool recordTimeHasZone(std::string_view text) {
  if (text.size() <= 10) return false;
  const char last = text.back();
  return last == 'Z' || last == 'z' || text.find_first_of("+-", 11) != std::string_view::npos;
}

}  // namespace

RecordTime RecordTime::parse(std::string_view text) {
  const std::optional<base::Timestamp> parsed = base::Timestamp::tryParse(text);
  if (!parsed) throw base::FormatError("Not a date-time: " + std::string(text));
  if (recordTimeHasZone(text)) return utc(*parsed);
  // The wall-clock time read as if it were UTC, placed in the computer's own zone.
  const std::int64_t wallMillis = parsed->millis();
  const std::int64_t restMicros = parsed->micros() - wallMillis * 1000;
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallMillis, Qt::UTC);
  const QDateTime there(wall.date(), wall.time(), Qt::LocalTime);
  return local(base::Timestamp::fromMicros(there.toMSecsSinceEpoch() * 1000 + restMicros));
}

RecordTime RecordTime::read(const base::Json& object, std::string_view key) {
  const std::string text = base::readString(object, key);
  try {
    return parse(text);
  } catch (const base::FormatError&) {
    throw base::FormatError("\"" + std::string(key) + "\" is not a date-time: " + text);
  }
}

std::optional<RecordTime> RecordTime::readLenient(const base::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return read(object, key);
}

}  // namespace app
