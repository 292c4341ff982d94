/*
 * Turns moments into the hall's English wording and reads typed clock times. The labels take a UTC
 * moment and a LocalZone, and those that show a date or a clock time first pass through
 * localParts, so weekday, date and clock come from the same wall time. Wording that counts days
 * uses daysBetween on local calendar days, while hours, minutes and the 48-hour test come from
 * plain differences in microseconds. parseClock and clockFieldText need no zone, as they work on
 * minutes after midnight.
 */
#include "vtt_app/hall/hall_dates.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <array>
#include <cstdint>

namespace app {

namespace {

using namespace std::chrono;

// Monday comes first because localParts counts weekdays from 0 for Monday; another order would
// shift the names.
constexpr std::array<const char*, 7> fullWeekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 7> shortWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 12> fullMonths{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> shortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::int64_t hallMicrosPerMinute = 60'000'000;
// 3,600,000,000 is more than a 32-bit integer holds, so spans are reckoned in std::int64_t.
constexpr std::int64_t hallMicrosPerHour = 60 * hallMicrosPerMinute;

struct LocalParts {
  year_month_day date;
  unsigned weekdayFromMonday;  // 0 for Monday
  int hour;
  int minute;
};

// floor rounds towards the past, so a wall time before 1970 still falls on its own day with
// minutes from 0 to 1439. iso_encoding gives 1 for Monday to 7 for Sunday, hence the minus one for
// the name tables.
LocalParts localParts(base::Timestamp time, const LocalZone& zone) {
  const sys_time<microseconds> wall = localWallTime(time, zone);
  const sys_days day = floor<days>(wall);
  const auto sinceMidnight = duration_cast<minutes>(wall - day);
  return {year_month_day(day), weekday(day).iso_encoding() - 1, static_cast<int>(sinceMidnight.count() / 60),
          static_cast<int>(sinceMidnight.count() % 60)};
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

QString monthName(const std::array<const char*, 12>& names, const year_month_day& date) {
  return QString::fromLatin1(names[static_cast<unsigned>(date.month()) - 1]);
}

QString dayOfMonth(const year_month_day& date) { return QString::number(static_cast<unsigned>(date.day())); }

}  // namespace

QString clockLabel(base::Timestamp time, const LocalZone& zone) {
  const LocalParts local = localParts(time, zone);
  // Hours 0 and 12 both leave 0 after the division and read as 12: 00:00 is "12 am", 13:07 is
  // "1:07 pm".
  QString text = QString::number(local.hour % 12 == 0 ? 12 : local.hour % 12);
  if (local.minute != 0) text += QLatin1Char(':') + twoDigits(local.minute);
  return text + (local.hour >= 12 ? QStringLiteral(" pm") : QStringLiteral(" am"));
}

QString longDateLabel(base::Timestamp time, const LocalZone& zone) {
  const LocalParts local = localParts(time, zone);
  return QString::fromLatin1(fullWeekdays[local.weekdayFromMonday]) + QLatin1Char(' ') + dayOfMonth(local.date) +
         QLatin1Char(' ') + monthName(fullMonths, local.date);
}

QString zoneLabel(base::Timestamp time, const LocalZone& zone) {
  // The offset is cut to whole minutes. The sign is split off first, so that division works on a
  // positive number: -210 gives 210, then 3 and 30, shown as 3:30 behind the minus.
  const std::int64_t offsetMinutes = duration_cast<minutes>(zone.offsetAt(time)).count();
  const std::int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  QString text = QStringLiteral("UTC") + (offsetMinutes < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) +
                 QString::number(magnitude / 60);
  if (magnitude % 60 != 0) text += QLatin1Char(':') + twoDigits(static_cast<int>(magnitude % 60));
  const QString name = zone.nameAt(time);
  // At offset zero these two names say enough alone; another name such as "WET" keeps the offset
  // in brackets. A zone whose name already equals the offset text is not written twice.
  if (offsetMinutes == 0 && (name == QLatin1String("UTC") || name == QLatin1String("GMT"))) return name;
  if (!name.isEmpty() && name != text) return name + QStringLiteral(" (") + text + QLatin1Char(')');
  return text;
}

std::optional<ClockText> parseClock(const QString& text, bool pm) {
  // The separator is optional and the minutes need two digits, so "0930" splits into 09 and 30.
  // "123" backs off to 1 and 23, which is 1:23, and "7:5" does not match.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([0-9]{1,2})(?:[:.]?([0-9]{2}))?\s*(?:([ap])\.?\s*m?\.?)?$)"));
  const QRegularExpressionMatch match = pattern.match(text.trimmed().toLower());
  if (!match.hasMatch()) return std::nullopt;
  const int h = match.captured(1).toInt();
  const int m = match.capturedLength(2) > 0 ? match.captured(2).toInt() : 0;
  if (m >= 60) return std::nullopt;
  if (match.capturedLength(3) > 0) {
    if (h < 1 || h > 12) return std::nullopt;
    const bool named = match.captured(3) == QLatin1String("p");
    // The remainder turns 12 into 0 before the afternoon's 720 minutes are added: 12am is 0, 12pm
    // is 720 and 7:30pm is 450 + 720 = 1170.
    return ClockText{named, (h % 12) * 60 + m + (named ? 720 : 0)};
  }
  if (h >= 24) return std::nullopt;
  // Hours 1 to 12 are ambiguous, so the caller's half sets the minutes, yet the result leaves the
  // half open.
  if (h >= 1 && h <= 12) return ClockText{std::nullopt, ((h % 12) + (pm ? 12 : 0)) * 60 + m};
  // Hour 0 and hours 13 to 23 settle the half themselves, and the caller's `pm` is ignored.
  return ClockText{h >= 12, h * 60 + m};
}

QString clockFieldText(int minutes) {
  const int hour = (minutes / 60) % 12;
  const int minute = minutes % 60;
  const QString shown = QString::number(hour == 0 ? 12 : hour);
  return minute == 0 ? shown : shown + QLatin1Char(':') + twoDigits(minute);
}

QString lastPlayedLabel(std::optional<base::Timestamp> time, base::Timestamp now, const LocalZone& zone) {
  if (!time) return QStringLiteral("Your campaign");
  const int days = daysBetween(*time, now, zone);
  // A time later than now gives a negative count and also reads as today.
  if (days <= 0) return QStringLiteral("Last played today");
  if (days == 1) return QStringLiteral("Last played yesterday");
  const LocalParts local = localParts(*time, zone);
  // Six days is the limit because seven days back has today's weekday again.
  if (days <= 6) return QStringLiteral("Last played on ") + QString::fromLatin1(fullWeekdays[local.weekdayFromMonday]);
  return QStringLiteral("Last played ") + dayOfMonth(local.date) + QLatin1Char(' ') +
         monthName(shortMonths, local.date);
}

QString nextSessionLabel(base::Timestamp time, base::Timestamp now, const LocalZone& zone) {
  // Must come before the day count, since a session begun earlier today would otherwise read as
  // still to come.
  if (time <= now) return QStringLiteral("Started ") + clockLabel(time, zone);
  const int days = daysBetween(now, time, zone);
  const LocalParts local = localParts(time, zone);
  if (days == 0) {
    return (local.hour < 17 ? QStringLiteral("Today ") : QStringLiteral("Tonight ")) + clockLabel(time, zone);
  }
  const QString weekday = QString::fromLatin1(shortWeekdays[local.weekdayFromMonday]);
  if (days <= 6) return weekday + QLatin1Char(' ') + clockLabel(time, zone);
  return weekday + QLatin1Char(' ') + dayOfMonth(local.date) + QLatin1Char(' ') + monthName(shortMonths, local.date);
}

QString nextSessionRelative(base::Timestamp time, base::Timestamp now, const LocalZone& zone) {
  const std::int64_t diff = time.micros() - now.micros();
  const bool ahead = diff >= 0;
  const std::int64_t span = ahead ? diff : -diff;
  // Days are counted only ahead, so a session begun 72 hours ago stays in hours. 39 hours ahead
  // can cross two midnights and read "in 2 days", while 30 hours across one midnight stays "in 30
  // hours".
  const int days = ahead ? daysBetween(now, time, zone) : 0;
  QString amount;
  if (days >= 2) {
    amount = QString::number(days) + QStringLiteral(" days");
  } else if (const std::int64_t hours = span / hallMicrosPerHour; hours >= 1) {
    amount = hours == 1 ? QStringLiteral("1 hour") : QString::number(hours) + QStringLiteral(" hours");
  } else {
    // A span under a minute is raised to 1, so "0 minutes" is not shown.
    const std::int64_t wholeMinutes = std::max<std::int64_t>(1, span / hallMicrosPerMinute);
    amount =
        wholeMinutes == 1 ? QStringLiteral("1 minute") : QString::number(wholeMinutes) + QStringLiteral(" minutes");
  }
  return ahead ? QStringLiteral("in ") + amount : QStringLiteral("started ") + amount + QStringLiteral(" ago");
}

bool nextSessionSoon(base::Timestamp time, base::Timestamp now) {
  // The difference is negative for a session already begun, so it passes too.
  return time.micros() - now.micros() <= 48 * hallMicrosPerHour;
}

}  // namespace app
