#include "tabletop_core/token_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

TokenModel mapToken(const std::string& id, double x = 0) { return TokenModel(id, "T " + id, {x, 0}); }

std::vector<std::string> ids(const TokenMap& map) {
  std::vector<std::string> result;
  for (const TokenModel& t : map) result.push_back(t.id());
  return result;
}

TEST(TokenMap, KeepsInsertionOrderAndComparesAsAMap) {
  const TokenMap map({mapToken("b"), mapToken("a"), mapToken("c")});
  EXPECT_EQ(ids(map), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(map.find("a")->name(), "T a");
  EXPECT_EQ(map.find("z"), nullptr);
  EXPECT_EQ(map, TokenMap({mapToken("c"), mapToken("b"), mapToken("a")}));
  EXPECT_NE(map, TokenMap({mapToken("c"), mapToken("b"), mapToken("a", 1)}));
  EXPECT_NE(map, TokenMap({mapToken("b"), mapToken("a")}));
  EXPECT_NE(map, TokenMap({mapToken("b"), mapToken("a"), mapToken("d")}));
}

TEST(TokenMap, RefusesARepeatedId) {
  EXPECT_THAT(
      [] {
        TokenMap({mapToken("a"), mapToken("b"), mapToken("a", 5)});
      },
      testing_support::throwsArgumentError("Duplicate token id: a"));
  // Among many tokens the first token that repeats an earlier id is named, not the first id repeated.
  std::vector<TokenModel> many;
  for (int i = 0; i < 100; ++i) many.push_back(mapToken("t" + std::to_string(i)));
  many[70] = mapToken("t10");
  many[40] = mapToken("t30");
  EXPECT_THAT([&] { TokenMap{many}; }, testing_support::throwsArgumentError("Duplicate token id: t30"));
}

TEST(TokenMap, ReplacesInPlaceAddsAtTheEndAndRemoves) {
  const TokenMap map({mapToken("a"), mapToken("b"), mapToken("c")});
  const TokenMap replaced = map.with(mapToken("b", 9));
  EXPECT_EQ(ids(replaced), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(replaced.find("b")->position(), WorldPoint(9, 0));
  EXPECT_EQ(map.find("b")->position(), WorldPoint(0, 0));
  EXPECT_EQ(ids(map.with(mapToken("d"))), (std::vector<std::string>{"a", "b", "c", "d"}));
  const TokenMap removed = map.without("b");
  EXPECT_EQ(ids(removed), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(removed.find("c")->id(), "c");
  EXPECT_FALSE(removed.contains("b"));
}

TEST(TokenMap, PutsAndRemovesSeveralAtOnce) {
  const TokenMap map({mapToken("a"), mapToken("b"), mapToken("c")});
  const TokenMap put = map.withAll({mapToken("d"), mapToken("b", 9), mapToken("d", 4)});
  EXPECT_EQ(ids(put), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(put.find("b")->position(), WorldPoint(9, 0));
  EXPECT_EQ(put.find("d")->position(), WorldPoint(4, 0));
  const TokenMap removed = put.withoutAll({"a", "z", "d"});
  EXPECT_EQ(ids(removed), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(removed.find("c")->id(), "c");
  EXPECT_FALSE(removed.contains("d"));
}

// Thousands of random puts and removals, against a plain list of (id, x) in insertion order: the map has to
// grow and shrink its tries, fold and compact them, and every earlier version must stay as it was.
TEST(TokenMap, MatchesAnOrderedListThroughManyEditsAndKeepsEveryVersion) {
  using Reference = std::vector<std::pair<std::string, double>>;
  const auto expectMatches = [](const TokenMap& map, const Reference& reference) {
    ASSERT_EQ(map.size(), reference.size());
    std::vector<std::pair<std::string, double>> walked;
    for (const TokenModel& t : map) walked.emplace_back(t.id(), t.position().x());
    EXPECT_EQ(walked, reference);
    ASSERT_EQ(map.values().size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
      EXPECT_EQ(map.values()[i].id(), reference[i].first);
      const TokenModel* found = map.find(reference[i].first);
      ASSERT_NE(found, nullptr) << reference[i].first;
      EXPECT_EQ(found->position().x(), reference[i].second);
    }
  };
  std::mt19937 random(11);
  for (const int idRange : {40, 3000}) {
    TokenMap map;
    Reference reference;
    std::vector<std::pair<TokenMap, Reference>> versions;
    for (int step = 0; step < 6000; ++step) {
      const std::string id = "t" + std::to_string(random() % idRange);
      const double x = static_cast<double>(random() % 1000);
      const auto at = std::find_if(reference.begin(), reference.end(), [&](const auto& e) { return e.first == id; });
      // Grows for the first half, then mostly shrinks, so whole tries empty out.
      if (random() % 10 < (step < 3000 ? 7u : 2u)) {
        map = map.with(mapToken(id, x));
        if (at != reference.end()) {
          at->second = x;
        } else {
          reference.emplace_back(id, x);
        }
      } else {
        map = map.without(id);
        if (at != reference.end()) reference.erase(at);
      }
      if (step % 500 == 0) versions.emplace_back(map, reference);
    }
    expectMatches(map, reference);
    EXPECT_FALSE(map.contains("absent"));
    for (const auto& [version, itsReference] : versions) expectMatches(version, itsReference);

    std::vector<TokenModel> shuffled;
    for (const auto& [id, x] : versions.back().second) shuffled.push_back(mapToken(id, x));
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(TokenMap(shuffled), versions.back().first);
    EXPECT_EQ(versions.back().first, TokenMap(shuffled));
  }
}

TEST(TokenMap, ComparesVersionsOfOneMapByTheirTokens) {
  std::vector<TokenModel> tokens;
  for (int i = 0; i < 200; ++i) tokens.push_back(mapToken("t" + std::to_string(i)));
  const TokenMap map(tokens);
  const TokenMap moved = map.with(mapToken("t150", 5));
  EXPECT_NE(moved, map);
  EXPECT_EQ(moved.with(mapToken("t150")), map);
  // Taken out and put back it moves to the end, and the map is still equal.
  const TokenMap readded = map.without("t3").with(mapToken("t3"));
  EXPECT_EQ(readded, map);
  EXPECT_EQ(readded.values().back().id(), "t3");
  EXPECT_NE(map.without("t3").with(mapToken("t3", 1)), map);
  EXPECT_TRUE(map.withoutAll({"x", "y"}) == map);
  EXPECT_TRUE(map.withoutAll(std::vector<std::string>(200, "t0")).size() == 199);
}

}  // namespace
}  // namespace tabletop
