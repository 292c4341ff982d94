/*
 * Checks the hit point arithmetic at its limits and the reading of withheld statuses, including
 * the JSON shapes that must be refused. Expected values are written as HitPoints(max, current,
 * temp), while toString prints the current value first.
 */
#include "vtt_rules/sheet/hit_points.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace rules {
namespace {

TEST(HitPoints, DamageHealAndTemporaryHitPoints) {
  const HitPoints hp(20, 12, 5);
  // Temporary hit points cover all 3, so the current value stays at 12.
  EXPECT_EQ(hp.damage(3), HitPoints(20, 12, 2));
  EXPECT_EQ(hp.damage(8), HitPoints(20, 9, 0));
  EXPECT_EQ(hp.damage(30), HitPoints(20, 0, 0));
  EXPECT_EQ(HitPoints(20, 15, 0).heal(10), HitPoints(20, 20, 0));
  EXPECT_EQ(hp.heal(0), hp);
  EXPECT_EQ(HitPoints(20, 12, 6).withTemp(4).temp(), 4);
  EXPECT_EQ(hp.withTemp(-3).temp(), 0);
  EXPECT_EQ(hp.toString(), "HitPoints(12/20, temp 5)");
  // Extreme amounts stay in range.
  EXPECT_EQ(HitPoints(20, -2147483647, 0).damage(2147483647).current(), 0);
  // The plain sum, 4294967294, does not fit an int; the cap at the maximum has to come before
  // narrowing.
  EXPECT_EQ(HitPoints(2147483647, 2147483647, 0).heal(2147483647).current(), 2147483647);

  EXPECT_EQ(HitPoints::stored(std::nullopt, 30, 0), HitPoints(30, 30, 0));
  EXPECT_EQ(HitPoints::stored(45, 30, 2), HitPoints(30, 30, 2));
  EXPECT_EQ(HitPoints::stored(-4, 30, 0).current(), -4);
  EXPECT_EQ(label(HpChange::temp), "Temp HP");
}

TEST(HitPoints, WithheldStatuses) {
  const HpWithheld withheld = HpWithheld::fromJson(base::Json::parse(R"({"companions":{"wolf-1":"DOWN"}})"));
  EXPECT_EQ(withheld.status(), "UNHURT");
  EXPECT_EQ(withheld.companion("wolf-1"), "DOWN");
  EXPECT_EQ(withheld.companion("other"), "UNHURT");
  EXPECT_EQ(HpWithheld::fromJson(base::Json::parse(R"({"status":"BLOODIED","companions":null})")).status(), "BLOODIED");
  // In turn: a null companion status, a numeric status, an array for companions, and a root that
  // is no object.
  for (const char* bad :
       {R"({"status":"DOWN","companions":{"wolf-1":null}})", R"({"status":3})", R"({"companions":[]})", R"("DOWN")"}) {
    EXPECT_THROW(HpWithheld::fromJson(base::Json::parse(bad)), base::TypeError) << bad;
  }
}

}  // namespace
}  // namespace rules
