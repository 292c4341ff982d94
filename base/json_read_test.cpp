/*
 * Checks the JSON readers on small parsed documents: the values they return, which error type each
 * kind of bad input raises, and the exact wording of several messages. Further tests cover
 * saturation, lists, nesting depth, non-finite numbers and the key order of Json itself.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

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
    // Reached only if nothing was thrown, so the test cannot pass by skipping the catch.
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"s\" must be a string, found an integer");
  }
  EXPECT_THROW(readInt(j, "f"), TypeError);  // 2.0 is not an integer
  EXPECT_THROW(readString(j, "n"), TypeError);
  EXPECT_THROW(readString(j, "absent"), TypeError);
  EXPECT_THROW(readOptionalString(j, "s"), TypeError);
  // The container is at fault here: an array can hold no key.
  EXPECT_THROW(readString(Json::array(), "s"), TypeError);
}

TEST(JsonRead, ReaderErrorsAreSiblings) {
  // This is the largest uint64, which parses as an integer but does not fit int64, hence a
  // FormatError and not a TypeError.
  const Json huge = Json::parse(R"({"i":18446744073709551615})");
  EXPECT_THROW(readInt(huge, "i"), FormatError);
  try {
    // The order of the catches matters: if TypeError derived from FormatError, the first one would
    // take it and fail the test.
    readInt(Json::parse(R"({"i":"x"})"), "i");
  } catch (const FormatError&) {
    FAIL() << "a type error must not be caught as a format error";
  } catch (const TypeError&) {
  }
}

TEST(JsonRead, TruncatesNumbersTowardZeroAndSaturates) {
  // The rows reach each numeric branch: non-negative integers parse as unsigned, negative ones as
  // signed, and those with a fraction or exponent as double. 2147483647.9 lies just above the int
  // maximum, where a plain cast would be undefined.
  const struct {
    const char* json;
    int expected;
  } cases[] = {
      {"2.7", 2},
      {"-2.7", -2},
      {"7", 7},
      {"-0.5", 0},
      {"1e300", std::numeric_limits<int>::max()},
      {"-1e300", std::numeric_limits<int>::min()},
      {"9223372036854775807", std::numeric_limits<int>::max()},
      {"-9223372036854775808", std::numeric_limits<int>::min()},
      {"18446744073709551615", std::numeric_limits<int>::max()},
      {"2147483647.9", std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asTruncatedInt(Json::parse(c.json), "n"), c.expected) << c.json;
  }
  // Built directly, not parsed, so this is the JSON string "3", and digits in a string do not
  // count as a number.
  EXPECT_THROW(asTruncatedInt(Json("3"), "n"), TypeError);
  const Json j = Json::parse(R"({"n":null,"x":4.5})");
  EXPECT_FALSE(readOptionalTruncatedInt(j, "n"));
  EXPECT_FALSE(readOptionalTruncatedInt(j, "absent"));
  EXPECT_EQ(readOptionalTruncatedInt(j, "x"), 4);
}

TEST(JsonRead, ReadsListsElementByElement) {
  const Json j = Json::parse(R"({"a":["x","y"],"n":null,"o":{},"holes":["x",null],"mixed":["x",1]})");
  EXPECT_EQ(readStrings(j, "a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(readStrings(j, "n").empty());
  EXPECT_TRUE(readStrings(j, "absent").empty());
  EXPECT_THROW(readStrings(j, "o"), TypeError);
  try {
    readStrings(j, "holes");
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"holes\"[1] must not be null");
  }
  try {
    readStrings(j, "mixed");
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"mixed\"[1] must be a string, found an integer");
  }
  // The element type follows what the callable returns, here std::size_t instead of std::string.
  const auto lengths = readList(j, "a", [](const Json& e, std::string_view what) { return asString(e, what).size(); });
  EXPECT_EQ(lengths, (std::vector<std::size_t>{1, 1}));
}

TEST(JsonRead, RefusesDeepNestingWithoutRecursing) {
  EXPECT_NO_THROW(requireDepthAtMost(Json(5), 0, "v"));
  // Exactly at the limit: object, array, object make depth 3, and the scalar 1 adds none. The next
  // line puts [] in its place and reaches 4.
  EXPECT_NO_THROW(requireDepthAtMost(Json::parse(R"({"a":[{"b":1}]})"), 3, "v"));
  EXPECT_THROW(requireDepthAtMost(Json::parse(R"({"a":[{"b":[]}]})"), 3, "v"), FormatError);
  EXPECT_THROW(requireDepthAtMost(Json::array(), 0, "v"), FormatError);

  const std::size_t levels = 200000;  // far past what a recursive walk survives
  const Json deep = Json::parse(std::string(levels, '[') + std::string(levels, ']'));
  try {
    // The walk throws on reaching level 65, so the remaining levels are never visited.
    requireDepthAtMost(deep, 64, "data");
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "data is nested more than 64 levels deep");
  }
}

TEST(JsonNumber, RefusesNonFiniteValues) {
  // The int 70 becomes a double on the call and stays a floating-point number in JSON, hence
  // "70.0".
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

// A Json that sorted its keys, as nlohmann's default type does, would write a, m, z here.
TEST(Json, KeepsKeyOrder) {
  const std::string text = R"({"z":1,"a":2,"m":3})";
  EXPECT_EQ(Json::parse(text).dump(), text);
}

}  // namespace
}  // namespace base
