#pragma once
// How the hall words when a campaign was last played or meets next: English, with fixed weekday and month
// names, always in the computer's local time (`LocalZone`, local_days.h).
//
//   const LocalZone zone = LocalZone::system();
//   nextSessionLabel(session, clock.now(), zone);   // "Tonight 7:30 pm"
//   zoneLabel(session, zone);                        // "CET (UTC+1)"
//   parseClock("7.30 p.m.", false);                  // ClockText{pm: true, minutes: 1170}
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "base/timestamp.h"
#include "vtt_app/app/local_days.h"

namespace app {

// What `parseClock` read: the half of the day the text named (none when it left it open) and the minutes
// after midnight (0 to 1439).
struct ClockText {
  std::optional<bool> pm;
  int minutes = 0;
  friend bool operator==(const ClockText&, const ClockText&) = default;
};

// "12 am", "7 pm", "7:05 pm".
QString clockLabel(base::Timestamp time, const LocalZone& zone);
// "Friday 14 March".
QString longDateLabel(base::Timestamp time, const LocalZone& zone);
// "UTC", "GMT", "UTC+5:30", "Newfoundland (UTC−3:30)": the zone at that moment, with U+2212 for minus.
QString zoneLabel(base::Timestamp time, const LocalZone& zone);

// A typed time of day ("7", "7:30pm", "19:30", "0930"); none when the text is not one. `pm` is the half of
// the day the caller assumes for an hour from 1 to 12 typed without am or pm.
std::optional<ClockText> parseClock(const QString& text, bool pm);
// What a clock field shows for minutes after midnight, without the half: "7", "7:30", "12", "12:05".
QString clockFieldText(int minutes);

// The continue panel's "Last played today", "... yesterday", "... on Tuesday", "... 3 Mar"; "Your campaign"
// without a time.
QString lastPlayedLabel(std::optional<base::Timestamp> time, base::Timestamp now, const LocalZone& zone);
// "Started 7 pm", "Today 4:59 pm", "Tonight 5 pm", "Fri 10 am", "Fri 14 Mar".
QString nextSessionLabel(base::Timestamp time, base::Timestamp now, const LocalZone& zone);
// "in 30 hours", "in 2 days", "started 59 minutes ago".
QString nextSessionRelative(base::Timestamp time, base::Timestamp now, const LocalZone& zone);
// At most 48 hours away, or already begun.
bool nextSessionSoon(base::Timestamp time, base::Timestamp now);

}  // namespace app
