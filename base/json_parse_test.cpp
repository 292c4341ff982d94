#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"

namespace base {
namespace {

TEST(ParseJson, ReadsOneValueWithinTheDepthCap) {
  EXPECT_EQ(parseJson(R"( {"a":[1,{"b":null}]} )", 3, "A value"), Json::parse(R"({"a":[1,{"b":null}]})"));
  EXPECT_EQ(parseJson("5", 0, "A value"), Json(5));
  EXPECT_EQ(parseJson(R"({"z":1,"a":2})", 1, "A value").dump(), R"({"z":1,"a":2})");  // keeps key order
}

// The builder keeps open containers' members on shared stacks; values at every depth, empty containers,
// wide objects and repeated keys must come out as the library's own parser makes them, in the same order.
TEST(ParseJson, BuildsNestedValuesAsTheLibraryParserDoes) {
  std::string wide = "{";
  for (int i = 0; i < 40; ++i)
    wide += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":[" + std::to_string(i) + ",{}]";
  wide += R"(,"k3":"again"})";
  const std::vector<std::string> texts{
      R"([])",
      R"({})",
      R"([[],{},[[]],{"a":{}}])",
      R"({"b":1,"a":{"d":[true,false,null],"c":-2,"d":"x"},"e":[1.5,18446744073709551615,-9223372036854775808]})",
      R"([{"x":1},{"x":2,"y":[{"z":"\u00e9\n"}]},3,"s"])",
      "[" + wide + "," + wide + "]",
      R"({"outer":)" + wide + R"(,"after":{"a":1,"a":2}})",
  };
  for (const std::string& text : texts) {
    const Json built = parseJson(text, 8, "A value");
    const Json expected = Json::parse(text);
    EXPECT_EQ(built, expected) << text;
    EXPECT_EQ(built.dump(), expected.dump()) << text;
  }
}

// Whether the values have the same kinds all the way down: an unsigned 5 equals a signed one.
bool sameKinds(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameKinds(a[i], b[i])) return false;
    }
  }
  if (a.is_object()) {
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
      if (!sameKinds(*i, *j)) return false;
    }
  }
  return true;
}

// Texts read by the quick reader must come out as the library reads them, and texts it does not take must
// get the library's verdict: numbers at the edges of each kind, escapes, surrogate pairs, UTF-8 of every
// length and its malformed forms, and random texts spliced from them and cut short.
TEST(ParseJson, ReadsEveryTextAsTheLibraryDoes) {
  const std::vector<std::string> pieces{
      "0", "-0", "1", "-1", "0.5", "-0.0", "1e2", "1E-2", "2.5e+3", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
      "123456789012345678901234567890", "1e308", "1e309", "1e-320", "1e-400", "01", "1.", ".5", "-", "1e", "+1",
      R"("")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0000\u00e9\u20AC")", R"("\ud83d\ude00")", R"("\ud83d")",
      R"("\ude00")", R"("\ud83d\u0041")", R"("\x")", R"("\u12g4")", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
      "\"\xc3\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe0\x80\xaf\"", "\"\x7f\"",
      "\"a\x01\"", "\"\t\"", "true", "false", "null", "tru", "nulll", "[]", "{}", "[1,]", "{\"a\":}", "{\"a\" 1}",
      "{1:2}", "[1 2]", " [ 1 , { \"k\" : [ ] } ] ", "\xef\xbb\xbf[1]", "[1]x", "{\"a\":1,\"a\":[2]}"};
  std::mt19937 random(7);
  std::vector<std::string> texts = pieces;
  for (int i = 0; i < 3000; ++i) {
    std::string text = "[";
    const int count = static_cast<int>(random() % 4);
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += random() % 8 == 0 ? " " : ",";
      const std::string& piece = pieces[random() % pieces.size()];
      text += random() % 3 == 0 ? "{\"k\":" + piece + "}" : piece;
    }
    text += random() % 10 == 0 ? "" : "]";
    if (random() % 6 == 0) text = text.substr(0, random() % (text.size() + 1));
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::optional<Json> expected;
    try {
      expected = Json::parse(text);
    } catch (const Json::exception&) {
    }
    try {
      const Json built = parseJson(text, 16, "A value");
      ASSERT_TRUE(expected) << text;
      EXPECT_EQ(built, *expected) << text;
      EXPECT_EQ(built.dump(), expected->dump()) << text;
      EXPECT_TRUE(sameKinds(built, *expected)) << text;
    } catch (const FormatError&) {
      EXPECT_FALSE(expected) << text;
    }
  }
}

TEST(ParseJson, RefusesMalformedAndTooDeepTextAsFormatErrors) {
  try {
    parseJson("[[[]]]", 2, "A frame");
    FAIL();
  } catch (const FormatError& error) {
    EXPECT_EQ(error.message(), "A frame is nested more than 2 levels deep");
  }
  // Far deeper than the stack could hold if it were built first.
  EXPECT_THROW(parseJson(std::string(1000000, '['), 64, "A frame"), FormatError);
  for (const std::string& text : {std::string(""), std::string("[1,"), std::string("{} x"), std::string("\"\xc3\""),
                                  std::string("nul"), std::string("1e999999")}) {
    try {
      parseJson(text, 64, "A frame");
      ADD_FAILURE() << text;
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message().rfind("A frame is not valid JSON: ", 0), 0u) << error.message();
    }
  }
}

}  // namespace
}  // namespace base
