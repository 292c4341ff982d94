#include "base/json_parse.h"

#include <gtest/gtest.h>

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
