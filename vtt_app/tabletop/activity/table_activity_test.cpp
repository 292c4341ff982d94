#include "vtt_app/tabletop/activity/table_activity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using app::TableActivity;
using tabletop::WorldPoint;

struct ActivityTable {
  TableActivity activity{"me"};
  std::vector<WorldPoint> lookedAt;
  int told = 0;
  platform::Subscription counting = activity.listen([this] { ++told; });
  ActivityTable() {
    activity.lookAt = [this](WorldPoint p) { lookedAt.push_back(p); };
  }
};

TEST(TableActivityTest, AUserPingsAtMostTwiceASecond) {
  ActivityTable t;
  EXPECT_TRUE(t.activity.ping("u1", {1, 1}, false));
  t.activity.tick(0.5);
  EXPECT_TRUE(t.activity.ping("u1", {2, 2}, false));
  EXPECT_FALSE(t.activity.ping("u1", {3, 3}, false)) << "the third within a second";
  EXPECT_TRUE(t.activity.ping("u2", {3, 3}, false)) << "others are counted apart";
  EXPECT_EQ(t.told, 3);
  t.activity.tick(0.5);
  EXPECT_TRUE(t.activity.ping("u1", {4, 4}, false)) << "a second after the first";
}

TEST(TableActivityTest, PullsAreGrantedEveryTwoSecondsAndMoveOnlyOtherViews) {
  ActivityTable t;
  const std::optional<app::Ping> first = t.activity.ping("u1", {5, 5}, true);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->pull);
  EXPECT_THAT(t.lookedAt, ::testing::ElementsAre(WorldPoint(5, 5)));
  t.activity.tick(1.5);
  const std::optional<app::Ping> early = t.activity.ping("u1", {6, 6}, true);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->pull);
  EXPECT_EQ(early->lifetime, 2);
  EXPECT_EQ(t.lookedAt.size(), 1u);

  ASSERT_TRUE(t.activity.ping("me", {7, 7}, true)->pull);
  EXPECT_EQ(t.lookedAt.size(), 1u) << "the local user's own pull does not move the camera";
}

TEST(TableActivityTest, PingsOffTheViewLiveLongerAndAllExpire) {
  ActivityTable t;
  t.activity.onScreen = [](WorldPoint p) { return p.x() < 100; };
  EXPECT_EQ(t.activity.ping("u1", {50, 0}, false)->lifetime, 2);
  EXPECT_EQ(t.activity.ping("u2", {500, 0}, false)->lifetime, 4);
  t.told = 0;
  t.activity.tick(1.5);
  EXPECT_EQ(t.activity.pings().size(), 2u);
  t.activity.tick(0.5);
  EXPECT_EQ(t.activity.pings().size(), 1u);
  t.activity.tick(2);
  EXPECT_TRUE(t.activity.isEmpty());
  EXPECT_EQ(t.told, 2);
  t.activity.tick(1);
  EXPECT_EQ(t.told, 2) << "nothing gone, nobody told";
}

TEST(TableActivityTest, ForgettingAndClearingTellOnlyWhenSomethingGoes) {
  ActivityTable t;
  t.activity.clear();
  t.activity.forget("u1");
  EXPECT_EQ(t.told, 0);
  t.activity.ping("u1", {1, 1}, false);
  t.activity.ping("u2", {1, 1}, false);
  t.activity.forget("u1");
  EXPECT_EQ(t.activity.users(), std::set<std::string>{"u2"});
  t.activity.clear();
  EXPECT_TRUE(t.activity.isEmpty());
  EXPECT_EQ(t.told, 4);
}

}  // namespace
