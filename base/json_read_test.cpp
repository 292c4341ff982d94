#include "base/json_read.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"

namespace base {
namespace {

TEST(JsonRead, ReadsTypedFields) {
  const Json j = Json::parse(R"({"s":"a","d":2.5,"i":3,"b":true,"o":{},"a":[],"n":null})");
  EXPECT_EQ(readString(j, "s"), "a");
  EXPECT_EQ(readDouble(j, "d"), 2.5);
  EXPECT_EQ(readDouble(j, "i"), 3.0);  // any number is a double
  EXPECT_EQ(readInt(j, "i"), 3);
  EXPECT_TRUE(readBool(j, "b"));
  EXPECT_TRUE(readObject(j, "o").is_object());
  EXPECT_TRUE(readArray(j, "a").is_array());
  EXPECT_FALSE(readOptionalString(j, "n"));
  EXPECT_FALSE(readOptionalString(j, "absent"));
  EXPECT_FALSE(has(j, "n"));
}

TEST(JsonRead, MissingOrMistypedFieldsAreTypeErrorsNamingTheField) {
  const Json j = Json::parse(R"({"s":5,"f":2.0,"n":null})");
  try {
    readString(j, "s");
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"s\" must be a string, found an integer");
  }
  EXPECT_THROW(readInt(j, "f"), TypeError);  // 2.0 is not an integer
  EXPECT_THROW(readString(j, "n"), TypeError);
  EXPECT_THROW(readString(j, "absent"), TypeError);
  EXPECT_THROW(readOptionalString(j, "s"), TypeError);
  EXPECT_THROW(readString(Json::array(), "s"), TypeError);
}

TEST(JsonRead, ReaderErrorsAreSiblings) {
  const Json huge = Json::parse(R"({"i":18446744073709551615})");
  EXPECT_THROW(readInt(huge, "i"), FormatError);
  try {
    readInt(Json::parse(R"({"i":"x"})"), "i");
  } catch (const FormatError&) {
    FAIL() << "a type error must not be caught as a format error";
  } catch (const TypeError&) {
  }
}

TEST(JsonRead, ReadsTimestampsNamingTheFieldWhenUnreadable) {
  const Json j = Json::parse(R"({"at":"2024-05-01T12:30:00+02:00","bad":"noon","n":1})");
  EXPECT_EQ(readTimestamp(j, "at").toIso8601(), "2024-05-01T10:30:00.000Z");
  try {
    readTimestamp(j, "bad");
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "\"bad\" is not an ISO-8601 time: noon");
  }
  EXPECT_THROW(readTimestamp(j, "n"), TypeError);
  EXPECT_THROW(readTimestamp(j, "absent"), TypeError);
}

TEST(JsonNumber, RefusesNonFiniteValues) {
  EXPECT_EQ(jsonNumber(70, "x").dump(), "70.0");
  try {
    jsonNumber(std::numeric_limits<double>::infinity(), "x");
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.name(), "x");
    EXPECT_EQ(e.message(), "must be finite");
    EXPECT_EQ(e.value(), "Infinity");
  }
}

TEST(Json, KeepsKeyOrder) {
  const std::string text = R"({"z":1,"a":2,"m":3})";
  EXPECT_EQ(Json::parse(text).dump(), text);
}

}  // namespace
}  // namespace base
