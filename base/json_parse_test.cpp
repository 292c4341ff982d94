#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

namespace base {
namespace {

TEST(ParseJson, ReadsOneValueWithinTheDepthCap) {
  EXPECT_EQ(parseJson(R"( {"a":[1,{"b":null}]} )", 3, "A value"), Json::parse(R"({"a":[1,{"b":null}]})"));
  EXPECT_EQ(parseJson("5", 0, "A value"), Json(5));
  EXPECT_EQ(parseJson(R"({"z":1,"a":2})", 1, "A value").dump(), R"({"z":1,"a":2})");  // keeps key order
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
