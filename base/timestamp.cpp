/*
 * Turns ISO-8601 text into a count of UTC microseconds since 1970 and back. tryParse walks the
 * text once with a Scanner, gets the day number from daysFromCivil, adds the time of day and
 * fraction, then subtracts the zone offset; parse turns its empty result into a FormatError.
 * toIso8601 splits the count into days and a remainder and recovers the date with civilFromDays.
 */
#include "base/timestamp.h"

#include <chrono>
#include <cstdio>

#include "base/errors.h"

namespace base {

namespace {

constexpr std::int64_t microsPerSecond = 1'000'000;
constexpr std::int64_t microsPerDay = 86'400 * microsPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so the leap day comes last: 2024-02-29 becomes day 365 of year
  // 2023, and the result is 19782.
  y -= m <= 2;
  // Rounds down where plain division would round toward zero: January of year 0 is now year -1,
  // which must give era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, with results written through the references.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would reach 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March, so 10 and 11 are January and February, which belong to the next calendar
  // year.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table.
unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A forward-only cursor over text it does not own. At the end peek gives '\0', which is no digit
// or separator, so reads there fail without a bounds check in the callers.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : _text(text) {}
  bool done() const { return _pos == _text.size(); }
  char peek() const { return done() ? '\0' : _text[_pos]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++_pos;
    return true;
  }
  // Exactly `count` digits.
  std::optional<int> digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = peek();
      // Digits already read stay consumed, so after a failed multi-digit read the caller has to
      // give up.
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      ++_pos;
    }
    return value;
  }

 private:
  std::string_view _text;
  std::size_t _pos = 0;
};

}  // namespace

Timestamp Timestamp::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return Timestamp(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

std::optional<Timestamp> Timestamp::tryParse(std::string_view text) {
  Scanner s(text);
  const auto year = s.digits(4);
  if (!year || !s.take('-')) return std::nullopt;
  const auto month = s.digits(2);
  if (!month || !s.take('-')) return std::nullopt;
  const auto day = s.digits(2);
  // The month is checked before daysInMonth uses it as an index.
  if (!day || *month < 1 || *month > 12 || *day < 1 ||
      static_cast<unsigned>(*day) > daysInMonth(*year, static_cast<unsigned>(*month))) {
    return std::nullopt;
  }
  std::int64_t micros = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * microsPerDay;
  if (s.done()) return Timestamp(micros);

  if (!s.take('T') && !s.take('t') && !s.take(' ')) return std::nullopt;
  const auto hour = s.digits(2);
  if (!hour || !s.take(':')) return std::nullopt;
  const auto minute = s.digits(2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (s.take(':')) {
    const auto parsed = s.digits(2);
    if (!parsed) return std::nullopt;
    second = *parsed;
  }
  // A second of 60 is refused, so leap seconds do not parse.
  if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
  micros += ((*hour * 60LL + *minute) * 60 + second) * microsPerSecond;

  if (s.take('.') || s.take(',')) {
    // The first digit is worth 100000 microseconds, so ".5" adds 500000. After six digits the
    // scale is 0: later ones add nothing but are still consumed, leaving the cursor at the zone.
    std::int64_t scale = 100'000;
    bool any = false;
    while (const auto digit = s.digits(1)) {
      micros += *digit * scale;
      scale /= 10;
      any = true;
    }
    if (!any) return std::nullopt;
  }

  if (s.take('Z') || s.take('z')) {
    // UTC
  } else if (s.peek() == '+' || s.peek() == '-') {
    // Both branches consume the sign character.
    const int sign = s.take('+') ? 1 : (s.take('-'), -1);
    const auto offsetHours = s.digits(2);
    if (!offsetHours) return std::nullopt;
    s.take(':');
    const auto offsetMinutes = s.digits(2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    // Local time is ahead of UTC for a positive offset, hence the subtraction: 12:30+02:00 is
    // 10:30 UTC.
    micros -= sign * (*offsetHours * 60LL + *offsetMinutes) * 60 * microsPerSecond;
  }
  if (!s.done()) return std::nullopt;
  // An offset can push the instant outside four-digit years, which toIso8601 could not write back.
  static const std::int64_t earliest = daysFromCivil(0, 1, 1) * microsPerDay;
  // The first instant of year 10000, itself excluded.
  static const std::int64_t latest = daysFromCivil(10000, 1, 1) * microsPerDay;
  if (micros < earliest || micros >= latest) return std::nullopt;
  return Timestamp(micros);
}

Timestamp Timestamp::parse(std::string_view text) {
  if (auto parsed = tryParse(text)) return *parsed;
  throw FormatError("Not an ISO-8601 time: " + std::string(text));
}

std::string Timestamp::toIso8601() const {
  std::int64_t days = _micros / microsPerDay;
  std::int64_t rest = _micros % microsPerDay;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 microsecond becomes day -1
  // with 86399999999 left, the last microsecond of 1969-12-31.
  if (rest < 0) {
    rest += microsPerDay;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  const auto seconds = rest / microsPerSecond;
  const auto fraction = rest % microsPerSecond;
  char buffer[64];
  int length =
      std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld", static_cast<long long>(y), m,
                    d, static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                    static_cast<long long>(seconds % 60), static_cast<long long>(fraction / 1000));
  std::string out(buffer, static_cast<std::size_t>(length));
  // A fraction of 123456 prints "123" above and "456" here; 500000 stops at "500".
  if (fraction % 1000 != 0) {
    length = std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(fraction % 1000));
    out.append(buffer, static_cast<std::size_t>(length));
  }
  return out + "Z";
}

}  // namespace base
