// A short evening at one live table in CI: the GM and three players for ten seconds against the local
// service, with one connection dropped, acks lost, one reader stalled and one event spoiled; at the end
// every table is the service's own and nothing was applied twice or lost unseen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/table_soak.h"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(TableSoak, AShortEveningWithFaultsLeavesEveryTableAsTheServiceHoldsIt) {
  testing_support::LocalService local;
  testing_support::EventDrain drain;
  ASSERT_TRUE(local.start());
  const testing_support::TableSoakResult soak = testing_support::runTableSoak(
      local, {.players = 3, .duration = 10s, .dropEvery = 6s, .dropSpread = 2s, .spoilEvery = 10s, .loseAckEvery = 4s,
              .stall = 2s, .seed = 11});
  EXPECT_THAT(soak.problems, ::testing::IsEmpty());
  EXPECT_EQ(soak.figures.drops, 1U);
  EXPECT_EQ(soak.figures.spoiled, 1U);
  // Each drop and the spoiled event end in a resync of their own.
  EXPECT_GE(soak.figures.resyncs, soak.figures.drops + soak.figures.spoiled);
  EXPECT_FALSE(soak.figures.moveMillis.empty());
}

}  // namespace
}  // namespace app
