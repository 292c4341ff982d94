/*
 * Turns a timestamp into local calendar time by adding the zone's offset at that moment and
 * reading the sum as if it were UTC. The wall time gives the date, and the date gives both the
 * local midnight and the day count. Each step takes the zone as an argument, so nothing here is
 * cached.
 */
#include "vtt_app/app/local_days.h"

#include <QDateTime>
#include <QTimeZone>

namespace app {

using namespace std::chrono;

LocalZone LocalZone::system() { return of(QTimeZone::systemTimeZone()); }

LocalZone LocalZone::of(const QTimeZone& zone) {
  const auto at = [](base::Timestamp time) { return QDateTime::fromMSecsSinceEpoch(time.millis(), Qt::UTC); };
  return {[zone, at](base::Timestamp time) { return std::chrono::seconds(zone.offsetFromUtc(at(time))); },
          [zone, at](base::Timestamp time) { return zone.abbreviation(at(time)); }};
}

LocalZone LocalZone::fixed(std::chrono::seconds offset, QString name) {
  return {[offset](base::Timestamp) { return offset; }, [name = std::move(name)](base::Timestamp) { return name; }};
}

sys_time<microseconds> localWallTime(base::Timestamp time, const LocalZone& zone) {
  return sys_time<microseconds>(microseconds(time.micros()) + duration_cast<microseconds>(zone.offsetAt(time)));
}

// `floor` rounds towards the past, so times before 1970 also land on their own date: one hour
// before the epoch at offset zero is day -1, not day 0.
sys_days dayOnUtcCalendar(base::Timestamp time, const LocalZone& zone) { return floor<days>(localWallTime(time, zone)); }

base::Timestamp localMidnight(base::Timestamp time, const LocalZone& zone) {
  const sys_time<microseconds> midnight = dayOnUtcCalendar(time, zone);
  // The offset at midnight may differ from the one at `time` (a change during the day): take the offset at
  // the first guess, then once more at the moment that gives.
  auto guess = base::Timestamp::fromMicros(
      (midnight - duration_cast<microseconds>(zone.offsetAt(time))).time_since_epoch().count());
  // Example: the offset goes from +1 h to +2 h at 01:00 UTC and `time` is that noon. The first
  // guess is 22:00 UTC the day before; the offset there is +1 h, so this gives 23:00 UTC, the true
  // midnight.
  guess = base::Timestamp::fromMicros(
      (midnight - duration_cast<microseconds>(zone.offsetAt(guess))).time_since_epoch().count());
  return guess;
}

int daysBetween(base::Timestamp from, base::Timestamp to, const LocalZone& zone) {
  return static_cast<int>((dayOnUtcCalendar(to, zone) - dayOnUtcCalendar(from, zone)).count());
}

}  // namespace app
