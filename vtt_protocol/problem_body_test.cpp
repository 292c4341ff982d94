/*
 * Checks that readProblemBody picks out string members one by one and gives none, without
 * throwing, for text that is not a usable JSON object.
 */
#include "vtt_protocol/problem_body.h"

#include <gtest/gtest.h>

#include <string>

namespace protocol {
namespace {

TEST(ProblemBody, ReadsTheStringMembersOfAnObject) {
  EXPECT_EQ(
      readProblemBody(R"({"code":"NOT_FOUND","detail":"No such campaign","title":"Not found","update":"client"})"),
      (ProblemBody{"NOT_FOUND", "No such campaign", "Not found", "client"}));
  // A member of another type counts as absent, without hiding the rest.
  EXPECT_EQ(readProblemBody(R"({"code":7,"detail":["x"],"title":"Gone","fields":{"a":1}})"),
            (ProblemBody{std::nullopt, std::nullopt, "Gone", std::nullopt}));
}

TEST(ProblemBody, IsNoneForWhatIsNotAJsonObject) {
  // Besides wrong JSON types, this covers a byte that is not valid UTF-8 and 100000 open brackets,
  // which would exhaust the stack of a parser that recursed without a limit.
  for (const std::string& text : {std::string(""), std::string("<html>"), std::string("[1]"), std::string("\"x\""),
                                  std::string("{\"code\":\"\xff\"}"), std::string(100000, '[')}) {
    EXPECT_EQ(readProblemBody(text), std::nullopt) << text.substr(0, 20);
  }
  // Builds valid JSON that is just too deep: the object is one level and the arrays add 32, making
  // 33 against a cap of 32.
  std::string deep = R"({"code":"DEEP","fields":)";
  for (std::size_t i = 0; i < maxProblemBodyDepth; ++i) deep += '[';
  deep += std::string(maxProblemBodyDepth, ']') + "}";
  EXPECT_EQ(readProblemBody(deep), std::nullopt);
}

}  // namespace
}  // namespace protocol
