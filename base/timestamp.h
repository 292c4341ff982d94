#pragma once
// A UTC time with microsecond precision: the service's version stamps echo microseconds, so they must
// survive a read and a write unchanged.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Timestamp {
 public:
  constexpr Timestamp() = default;
  static constexpr Timestamp fromMicros(std::int64_t microsSinceEpoch) { return Timestamp(microsSinceEpoch); }
  static constexpr Timestamp fromMillis(std::int64_t millisSinceEpoch) { return Timestamp(millisSinceEpoch * 1000); }
  static Timestamp now();

  // ISO-8601: "2024-05-01T12:30:00Z", an optional fraction of up to 6 digits (more are cut), a "Z" or a
  // "+hh:mm"/"-hhmm" offset (no zone reads as UTC); "T" may be a space; a date alone is midnight. Throws a
  // FormatError for anything else.
  static Timestamp parse(std::string_view text);
  static std::optional<Timestamp> tryParse(std::string_view text);

  constexpr std::int64_t micros() const { return _micros; }
  constexpr std::int64_t millis() const { return _micros >= 0 ? _micros / 1000 : -((-_micros + 999) / 1000); }

  // "2024-05-01T12:30:00.000Z"; the microsecond digits are added only when they are not zero.
  std::string toIso8601() const;

  constexpr Timestamp plusMicros(std::int64_t micros) const { return Timestamp(_micros + micros); }
  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;

 private:
  constexpr explicit Timestamp(std::int64_t micros) : _micros(micros) {}
  std::int64_t _micros = 0;
};

}  // namespace base
