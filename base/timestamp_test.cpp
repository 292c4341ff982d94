/*
 * Checks Timestamp through its text forms: accepted spellings are parsed and compared in their UTC
 * output, malformed ones must be refused, and a microsecond value must survive writing and
 * reading.
 */
#include "base/timestamp.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace base {
namespace {

TEST(Timestamp, ReadsIso8601Forms) {
  struct Case {
    const char* text;
    const char* utc;
  };
  const Case cases[] = {
      {"2024-05-01T12:30:00Z", "2024-05-01T12:30:00.000Z"},
      {"2024-05-01T12:30:00.123456Z", "2024-05-01T12:30:00.123456Z"},
      {"2024-05-01T12:30:00.1234567Z", "2024-05-01T12:30:00.123456Z"},
      {"2024-05-01T12:30:00.5+02:00", "2024-05-01T10:30:00.500Z"},
      {"2024-05-01 12:30-0130", "2024-05-01T14:00:00.000Z"},
      {"2024-02-29", "2024-02-29T00:00:00.000Z"},
      {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timestamp::parse(c.text).toIso8601(), c.utc) << c.text;
}

// 2023 has no 29 February. The last two texts are well formed, but their offsets move the instant
// past either end of years 0000 to 9999.
TEST(Timestamp, RefusesMalformedText) {
  for (const char* text :
       {"", "2024-5-01", "2023-02-29", "2024-05-01T25:00:00Z", "2024-05-01T12:30:00.Z", "2024-05-01T12:30:00Zjunk",
        "yesterday", "9999-12-31T23:59:59-23:59", "0000-01-01T00:00:00+00:01"}) {
    EXPECT_FALSE(Timestamp::tryParse(text)) << text;
  }
  EXPECT_THROW(Timestamp::parse("nope"), FormatError);
}

TEST(Timestamp, KeepsMicrosecondsThroughARoundTrip) {
  const auto t = Timestamp::fromMicros(1'714'566'600'123'456);
  EXPECT_EQ(Timestamp::parse(t.toIso8601()), t);
  // Milliseconds round down, not toward zero, which would give 0 here.
  EXPECT_EQ(Timestamp::fromMicros(-1).millis(), -1);
}

}  // namespace
}  // namespace base
