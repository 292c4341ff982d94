#include "tabletop_core/token_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

TokenModel token(const std::string& id, double x = 0) { return TokenModel(id, "T " + id, {x, 0}); }

std::vector<std::string> ids(const TokenMap& map) {
  std::vector<std::string> result;
  for (const TokenModel& t : map) result.push_back(t.id());
  return result;
}

TEST(TokenMap, KeepsInsertionOrderAndComparesAsAMap) {
  const TokenMap map({token("b"), token("a"), token("c")});
  EXPECT_EQ(ids(map), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(map.find("a")->name(), "T a");
  EXPECT_EQ(map.find("z"), nullptr);
  EXPECT_EQ(map, TokenMap({token("c"), token("b"), token("a")}));
  EXPECT_NE(map, TokenMap({token("c"), token("b"), token("a", 1)}));
  EXPECT_NE(map, TokenMap({token("b"), token("a")}));
  EXPECT_NE(map, TokenMap({token("b"), token("a"), token("d")}));
}

TEST(TokenMap, RefusesARepeatedId) {
  EXPECT_THAT(
      [] {
        TokenMap({token("a"), token("b"), token("a", 5)});
      },
      testing_support::throwsArgumentError("Duplicate token id: a"));
}

TEST(TokenMap, ReplacesInPlaceAddsAtTheEndAndRemoves) {
  const TokenMap map({token("a"), token("b"), token("c")});
  const TokenMap replaced = map.with(token("b", 9));
  EXPECT_EQ(ids(replaced), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(replaced.find("b")->position(), WorldPoint(9, 0));
  EXPECT_EQ(map.find("b")->position(), WorldPoint(0, 0));
  EXPECT_EQ(ids(map.with(token("d"))), (std::vector<std::string>{"a", "b", "c", "d"}));
  const TokenMap removed = map.without("b");
  EXPECT_EQ(ids(removed), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(removed.find("c")->id(), "c");
  EXPECT_FALSE(removed.contains("b"));
}

TEST(TokenMap, PutsAndRemovesSeveralAtOnce) {
  const TokenMap map({token("a"), token("b"), token("c")});
  const TokenMap put = map.withAll({token("d"), token("b", 9), token("d", 4)});
  EXPECT_EQ(ids(put), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(put.find("b")->position(), WorldPoint(9, 0));
  EXPECT_EQ(put.find("d")->position(), WorldPoint(4, 0));
  const TokenMap removed = put.withoutAll({"a", "z", "d"});
  EXPECT_EQ(ids(removed), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(removed.find("c")->id(), "c");
  EXPECT_FALSE(removed.contains("d"));
}

}  // namespace
}  // namespace tabletop
