#pragma once
// A date-time as the service's campaign records give it: the instant and whether it was written in UTC
// (with a zone designator) or in the computer's local time (without one). `base::Timestamp` reads a text
// without a zone as UTC; these records read it as local time, and two times are the same only when they
// are the same instant of the same kind.
//
//   RecordTime at = RecordTime::parse("2026-03-01T19:30:00");   // local, FormatError when it is no date
//   at.instant().toIso8601();                                     // the UTC text of that instant
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/hash.h"
#include "base/json.h"
#include "base/timestamp.h"

namespace app {

class RecordTime {
 public:
  constexpr RecordTime() = default;
  static constexpr RecordTime utc(base::Timestamp instant) { return RecordTime(instant, true); }
  static constexpr RecordTime local(base::Timestamp instant) { return RecordTime(instant, false); }

  // ISO 8601 as `base::Timestamp::parse` reads it; a text with "Z" or an offset is UTC, one without is the
  // local time it names. Throws base::FormatError naming the text otherwise.
  static RecordTime parse(std::string_view text);

  // The required date-time text under `key`: base::TypeError when it is missing or not a text,
  // base::FormatError when it is no date-time.
  static RecordTime read(const base::Json& object, std::string_view key);
  // A lenient date-time: parsed as above when `key` holds a text, none for any other value.
  static std::optional<RecordTime> readLenient(const base::Json& object, std::string_view key);

  base::Timestamp instant() const { return _instant; }
  bool isUtc() const { return _utc; }
  RecordTime toLocal() const { return local(_instant); }
  RecordTime toUtc() const { return utc(_instant); }

  friend constexpr bool operator==(const RecordTime&, const RecordTime&) = default;

 private:
  constexpr RecordTime(base::Timestamp instant, bool utc) : _instant(instant), _utc(utc) {}

  base::Timestamp _instant;
  bool _utc = true;
};

}  // namespace app

template <>
struct std::hash<app::RecordTime> {
  std::size_t operator()(const app::RecordTime& t) const noexcept {
    return base::hashValues(t.instant().micros(), t.isUtc());
  }
};
