#include "vtt_app/tabletop/activity/table_activity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/activity/activity_colors.h"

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

using app::DragPose;
using app::MoveRulerPose;

TableActivity::Poses activityPoses(double x) { return {{"t1", DragPose{{x, 0}, 1, 1, 0}}, {"t2", DragPose{{x, 50}, 2, 2, 90}}}; }

TEST(TableActivityTest, DragsAndRulersAreKeptUntilEndedAndRepeatsTellNobody) {
  ActivityTable t;
  const MoveRulerPose moveRuler{"t1", {{10, 0}}, WorldPoint(20, 0), true};
  t.activity.dragging("u1", activityPoses(5), moveRuler);
  t.activity.dragging("u1", activityPoses(5), moveRuler);
  EXPECT_EQ(t.told, 1) << "the same drag again";
  EXPECT_TRUE(t.activity.sendsMoveRulers("u1"));
  EXPECT_EQ(t.activity.drags().at("u1"), activityPoses(5));
  EXPECT_EQ(t.activity.moveRulers().at("u1"), moveRuler);
  t.activity.dragging("u1", activityPoses(5), std::nullopt);
  EXPECT_EQ(t.told, 2);
  EXPECT_FALSE(t.activity.moveRulers().contains("u1"));
  EXPECT_TRUE(t.activity.sendsMoveRulers("u1")) << "once a sender, always";

  const tabletop::Ruler ruler = tabletop::Ruler::through({{0, 0}}, {30, 0}, false);
  t.activity.ruler("u2", ruler);
  t.activity.ruler("u2", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));
  EXPECT_EQ(t.told, 3) << "an equal ruler";
  EXPECT_EQ(t.activity.users(), (std::set<std::string>{"u1", "u2"}));

  t.activity.dragging("u1", {}, std::nullopt);
  t.activity.ruler("u2", std::nullopt);
  EXPECT_EQ(t.told, 5);
  t.activity.dragging("u1", {}, std::nullopt);
  t.activity.ruler("u2", std::nullopt);
  EXPECT_EQ(t.told, 5) << "nothing left to end";
  EXPECT_TRUE(t.activity.isEmpty());
}

TEST(TableActivityTest, ASilentUsersGesturesGoAfterTenSecondsButTheirPingsStay) {
  ActivityTable t;
  t.activity.dragging("u1", activityPoses(5), std::nullopt);
  t.activity.ruler("u1", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));
  t.activity.tick(5);
  t.activity.ruler("u2", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));  // heard later
  t.activity.ping("u1", {1, 1}, false);
  t.activity.tick(4.9);
  EXPECT_TRUE(t.activity.drags().contains("u1")) << "9.9 s of silence";
  t.told = 0;
  t.activity.tick(0.1);
  EXPECT_FALSE(t.activity.drags().contains("u1"));
  EXPECT_FALSE(t.activity.rulers().contains("u1"));
  EXPECT_TRUE(t.activity.rulers().contains("u2"));
  EXPECT_EQ(t.told, 1);
  // Pings keep their own lifetime: the one from 5 s ago expired when its 2 s passed.
  t.activity.ping("u1", {1, 1}, false);
  t.activity.tick(5);
  EXPECT_TRUE(t.activity.rulers().empty());
}

TEST(TableActivityTest, ForgetAndClearTakeGesturesAndKeepWhoSendsMoveRulers) {
  ActivityTable t;
  t.activity.dragging("u1", activityPoses(5), MoveRulerPose{"t1", {}, std::nullopt, false});
  t.activity.dragging("u1", {}, std::nullopt);
  t.told = 0;
  t.activity.forget("u1");
  EXPECT_EQ(t.told, 0) << "only the sender mark was left";
  EXPECT_FALSE(t.activity.sendsMoveRulers("u1"));

  t.activity.dragging("u2", activityPoses(5), MoveRulerPose{"t1", {}, std::nullopt, false});
  t.activity.ruler("u3", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));
  t.activity.clear();
  EXPECT_TRUE(t.activity.isEmpty());
  EXPECT_EQ(t.told, 3);
  EXPECT_TRUE(t.activity.sendsMoveRulers("u2"));
}

TEST(TableActivityTest, UsersAreSomeoneInAColourOfTheirOwnByDefault) {
  ActivityTable t;
  EXPECT_EQ(t.activity.nameOf("u1"), "Someone");
  EXPECT_EQ(t.activity.colourOf("u1"), t.activity.colourOf("u1"));
  EXPECT_EQ(t.activity.colourOf("u1"), app::ActivityColors::of("u1"));
  EXPECT_EQ(app::ActivityColors::of("u1", "teal"), QColor::fromRgba(0xFF4DB6AC)) << "a chosen colour wins";
}

}  // namespace
