#pragma once
// Calendar days in the computer's local time. The zone is passed in (`LocalZone`) so tests run in fixed
// zones; the app passes `LocalZone::system()`.
//
//   daysBetween(adjustment.at, clock.now(), LocalZone::system());   // 1: yesterday
#include <QString>
#include <chrono>
#include <functional>

#include "base/timestamp.h"

class QTimeZone;

namespace app {

// The local time zone as the labels need it: its offset from UTC and its name at a given moment.
struct LocalZone {
  std::function<std::chrono::seconds(base::Timestamp)> offsetAt;
  std::function<QString(base::Timestamp)> nameAt;

  // The computer's zone.
  static LocalZone system();
  static LocalZone of(const QTimeZone& zone);
  static LocalZone fixed(std::chrono::seconds offset, QString name);
};

// The wall-clock time of `time` in the zone, as microseconds on the UTC calendar.
std::chrono::sys_time<std::chrono::microseconds> localWallTime(base::Timestamp time, const LocalZone& zone);
// The local date of `time`, as the midnight that starts that date on the UTC calendar. Day arithmetic on
// these never meets a 23- or 25-hour day.
std::chrono::sys_days dayOnUtcCalendar(base::Timestamp time, const LocalZone& zone);
// The moment the local date of `time` began (its local midnight), for fields that edit a local date.
base::Timestamp localMidnight(base::Timestamp time, const LocalZone& zone);

// Whole calendar days from `from`'s local date to `to`'s; negative when `to`'s date is earlier.
int daysBetween(base::Timestamp from, base::Timestamp to, const LocalZone& zone);

}  // namespace app
