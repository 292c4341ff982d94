/*
 * Checks the hall's wording, the typed-time parser and the local-day helpers against fixed
 * moments. Zones are mostly built by hand, with a fixed offset or one clock change, so these cases
 * need no time zone database; the single test that uses the database skips itself when there is
 * none. Expected texts sit on both sides of the limits where the wording changes, such as
 * midnight, 5 pm, six days and 48 hours.
 */
#include "vtt_app/hall/hall_dates.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <string>

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t hallTestHour = 3'600'000'000;

base::Timestamp hallUtc(const char* text) { return base::Timestamp::parse(text); }

// St. John's as a rule of its own: UTC−3:30 ("NST") until 2026-03-08 05:30 UTC, then UTC−2:30 ("NDT").
LocalZone newfoundland() {
  // The comparison with this moment is strict, so the instant of the change itself already has the
  // summer offset and the name "NDT".
  const base::Timestamp change = hallUtc("2026-03-08T05:30:00Z");
  return {[change](base::Timestamp t) { return t < change ? -std::chrono::seconds(3 * 3600 + 1800) : -9000s; },
          [change](base::Timestamp t) { return t < change ? QString("NST") : QString("NDT"); }};
}

const LocalZone hallUtcZone = LocalZone::fixed(0s, "UTC");

TEST(HallDates, ClockAndDateLabelsUseTheLocalTime) {
  const LocalZone plusOne = LocalZone::fixed(1h, "CET");
  // 23:00 UTC is 00:00 at UTC+1, the hour that must read 12 rather than 0; the next line does the
  // same for noon.
  EXPECT_EQ(clockLabel(hallUtc("2026-03-13T23:00:00Z"), plusOne), "12 am");
  EXPECT_EQ(clockLabel(hallUtc("2026-03-13T11:00:00Z"), plusOne), "12 pm");
  EXPECT_EQ(clockLabel(hallUtc("2026-03-13T12:07:00Z"), plusOne), "1:07 pm");
  EXPECT_EQ(clockLabel(hallUtc("2026-03-13T18:05:00Z"), plusOne), "7:05 pm");
  EXPECT_EQ(clockLabel(hallUtc("2026-03-13T08:30:00Z"), plusOne), "9:30 am");
  // 23:30 UTC on Friday 13 March is already Saturday 14 March one hour east.
  EXPECT_EQ(longDateLabel(hallUtc("2026-03-13T23:30:00Z"), plusOne), "Saturday 14 March");
  EXPECT_EQ(longDateLabel(hallUtc("2026-03-13T23:30:00Z"), hallUtcZone), "Friday 13 March");
  // 02:00 UTC less 3:30 is 22:30 the evening before, so day, month and year all step back.
  EXPECT_EQ(longDateLabel(hallUtc("2026-01-01T02:00:00Z"), newfoundland()), "Wednesday 31 December");
}

TEST(HallDates, ZoneLabelsNameTheOffsetWithATrueMinusSign) {
  const base::Timestamp at = hallUtc("2026-01-10T12:00:00Z");
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(0s, "UTC")), "UTC");
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(0s, "GMT")), "GMT");
  // Offset zero alone does not shorten the label: the name must be "UTC" or "GMT".
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(0s, "WET")), "WET (UTC+0)");
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(0s, "")), "UTC+0");
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(5h + 30min, "")), "UTC+5:30");
  // The name equals the offset text, so the label must not become "UTC+1 (UTC+1)".
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(1h, "UTC+1")), "UTC+1");
  EXPECT_EQ(zoneLabel(at, newfoundland()), QString("NST (UTC") + QChar(0x2212) + "3:30)");
  EXPECT_EQ(zoneLabel(at, LocalZone::fixed(-(3h + 30min), "")), QString("UTC") + QChar(0x2212) + "3:30");
  EXPECT_EQ(zoneLabel(hallUtc("2026-06-01T12:00:00Z"), newfoundland()), QString("NDT (UTC") + QChar(0x2212) + "2:30)");
}

TEST(HallDates, AZoneOfTheTimeZoneDatabaseGivesItsOffsetAndNameAtEachMoment) {
  const QTimeZone stJohns("America/St_Johns");
  // Without zone data the offsets below could not be looked up, so the test is skipped instead of
  // failing.
  if (!stJohns.isValid()) GTEST_SKIP() << "no time zone database";
  const LocalZone zone = LocalZone::of(stJohns);
  EXPECT_EQ(zone.offsetAt(hallUtc("2026-01-10T12:00:00Z")), -std::chrono::seconds(3 * 3600 + 1800));
  EXPECT_EQ(zone.offsetAt(hallUtc("2026-07-10T12:00:00Z")), -std::chrono::seconds(2 * 3600 + 1800));
  EXPECT_EQ(clockLabel(hallUtc("2026-07-10T12:00:00Z"), zone), "9:30 am");
  // Checks only that there is a name, as its wording depends on the system's zone data.
  EXPECT_FALSE(zone.nameAt(hallUtc("2026-01-10T12:00:00Z")).isEmpty());
}

TEST(HallDates, DaysBetweenCountsCalendarDaysAcrossAClockChange) {
  const LocalZone zone = newfoundland();
  // Local 7 March 00:30 to 9 March 00:30 spans the 23-hour day of the change: 47 hours, two days.
  const base::Timestamp before = hallUtc("2026-03-07T04:00:00Z");
  const base::Timestamp after = hallUtc("2026-03-09T03:00:00Z");
  EXPECT_EQ(after.micros() - before.micros(), 47 * hallTestHour);
  // Dividing 47 hours by 24 would give one day; counting local dates gives two.
  EXPECT_EQ(daysBetween(before, after, zone), 2);
  EXPECT_EQ(daysBetween(after, before, zone), -2);
  // 23:59 and 00:01 local are a day apart; the same local date is none.
  EXPECT_EQ(daysBetween(hallUtc("2026-01-05T03:29:00Z"), hallUtc("2026-01-05T03:31:00Z"), zone), 1);
  // 00:01 to 23:59 on 5 January is almost 24 hours but stays on one local date.
  EXPECT_EQ(daysBetween(hallUtc("2026-01-05T03:31:00Z"), hallUtc("2026-01-06T03:29:00Z"), zone), 0);
  EXPECT_EQ(dayOnUtcCalendar(hallUtc("2026-01-05T03:29:00Z"), zone),
            std::chrono::sys_days(std::chrono::year(2026) / 1 / 4));
  // The local midnight of the day after the change is 02:30 UTC, not 03:30.
  EXPECT_EQ(localMidnight(hallUtc("2026-03-08T20:00:00Z"), zone), hallUtc("2026-03-08T03:30:00Z"));
  // Each midnight uses the offset in force at that midnight. On 8 March it comes before the
  // change, so 3:30 is added; on 9 March it comes after, so 2:30 is.
  EXPECT_EQ(localMidnight(hallUtc("2026-03-09T20:00:00Z"), zone), hallUtc("2026-03-09T02:30:00Z"));
}

TEST(HallDates, ParseClockReadsTypedTimes) {
  struct Case {
    const char* typed;
    bool callerPm;
    std::optional<ClockText> expected;
  };
  // An empty optional stands for a half of the day that the text did not name.
  const std::optional<bool> open;
  // "7" and "12" appear with both caller halves to show that the minutes follow the caller: 420 or
  // 1140, and 0 or 720. "0" and "19:30" are given the caller's pm as well, and "0" still comes out
  // as am.
  const Case cases[] = {
      {"7", true, ClockText{open, 1140}},
      {"7", false, ClockText{open, 420}},
      {"7:30pm", false, ClockText{true, 1170}},
      {"7.30 p.m.", false, ClockText{true, 1170}},
      {" 19:30 ", false, ClockText{true, 1170}},
      {"19:30", true, ClockText{true, 1170}},
      {"0930", false, ClockText{open, 570}},
      {"123", false, ClockText{open, 83}},
      {"12am", true, ClockText{false, 0}},
      {"12AM", false, ClockText{false, 0}},
      {"12pm", false, ClockText{true, 720}},
      {"12", false, ClockText{open, 0}},
      {"12", true, ClockText{open, 720}},
      {"0", true, ClockText{false, 0}},
      {"7 a.m", true, ClockText{false, 420}},
      {"13pm", false, std::nullopt},
      {"24", false, std::nullopt},
      {"7:60", false, std::nullopt},
      {"7:5", false, std::nullopt},
      {"noon", false, std::nullopt},
      {"", false, std::nullopt},
      {"0pm", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Shows the typed text and the caller's half on failure, since the loop shares one line for
    // all cases.
    EXPECT_EQ(parseClock(c.typed, c.callerPm), c.expected) << c.typed << " pm=" << c.callerPm;
  }
  EXPECT_EQ(clockFieldText(1140), "7");
  EXPECT_EQ(clockFieldText(1170), "7:30");
  // The field drops the half of the day, so midnight shows 12 just as noon would; 725 is 12 hours
  // and 5 minutes.
  EXPECT_EQ(clockFieldText(0), "12");
  EXPECT_EQ(clockFieldText(725), "12:05");
}

TEST(HallDates, LastPlayedCountsLocalDays) {
  const LocalZone zone = newfoundland();
  const base::Timestamp now = hallUtc("2026-01-15T03:31:00Z");  // Thursday 15 January 00:01 local
  EXPECT_EQ(lastPlayedLabel(std::nullopt, now, zone), "Your campaign");
  EXPECT_EQ(lastPlayedLabel(now.plusMicros(hallTestHour), now, zone), "Last played today");
  // A time 30 days ahead gives a negative day count, which must not turn into a date.
  EXPECT_EQ(lastPlayedLabel(now.plusMicros(30 * 24 * hallTestHour), now, zone), "Last played today");
  // Only two minutes earlier, but 23:59 on the 14th against 00:01 on the 15th.
  EXPECT_EQ(lastPlayedLabel(hallUtc("2026-01-15T03:29:00Z"), now, zone), "Last played yesterday");
  EXPECT_EQ(lastPlayedLabel(hallUtc("2026-01-12T20:00:00Z"), now, zone), "Last played on Monday");
  // Friday the 9th is six days back, the last to be named by weekday; Thursday the 8th shares
  // today's weekday and so gets its date.
  EXPECT_EQ(lastPlayedLabel(hallUtc("2026-01-09T20:00:00Z"), now, zone), "Last played on Friday");
  EXPECT_EQ(lastPlayedLabel(hallUtc("2026-01-08T20:00:00Z"), now, zone), "Last played 8 Jan");
}

TEST(HallDates, NextSessionWording) {
  const LocalZone zone = hallUtcZone;
  const base::Timestamp now = hallUtc("2026-03-10T09:00:00Z");  // Tuesday
  // One minute before 17:00, where "Today" gives way to "Tonight".
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-10T16:59:00Z"), now, zone), "Today 4:59 pm");
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-10T17:00:00Z"), now, zone), "Tonight 5 pm");
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-11T10:00:00Z"), now, zone), "Wed 10 am");
  // Six days ahead still shows weekday and time; from seven days on the date takes the place of
  // the time.
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-16T19:30:00Z"), now, zone), "Mon 7:30 pm");
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-24T19:30:00Z"), now, zone), "Tue 24 Mar");
  // A session that starts exactly now counts as started, although nextSessionRelative words the
  // same moment as "in 1 minute".
  EXPECT_EQ(nextSessionLabel(now, now, zone), "Started 9 am");
  EXPECT_EQ(nextSessionLabel(hallUtc("2026-03-03T19:00:00Z"), now, zone), "Started 7 pm");

  struct Case {
    std::int64_t aheadMicros;
    const char* expected;
  };
  // 30 seconds is raised to one minute, and 90 seconds is cut down to one. Past times stay in
  // hours even after three days.
  const Case cases[] = {
      {30'000'000, "in 1 minute"},
      {0, "in 1 minute"},
      {-59 * 60'000'000LL, "started 59 minutes ago"},
      {-90'000'000, "started 1 minute ago"},
      {-72 * hallTestHour, "started 72 hours ago"},
      {hallTestHour, "in 1 hour"},
      {30 * hallTestHour, "in 30 hours"},  // Wednesday 15:00, the next calendar day
      {39 * hallTestHour, "in 2 days"},    // Thursday 00:00, only 39 hours ahead
      {14 * 24 * hallTestHour, "in 14 days"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextSessionRelative(now.plusMicros(c.aheadMicros), now, zone), c.expected) << c.aheadMicros;
  }

  EXPECT_TRUE(nextSessionSoon(now.plusMicros(48 * hallTestHour), now));
  // One microsecond past 48 hours is already too far, which fixes the limit as inclusive.
  EXPECT_FALSE(nextSessionSoon(now.plusMicros(48 * hallTestHour + 1), now));
  EXPECT_TRUE(nextSessionSoon(now.plusMicros(-1000 * hallTestHour), now));
}

}  // namespace
}  // namespace app
