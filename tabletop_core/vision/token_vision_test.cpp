/*
 * Checks the senses a default token has, their text form, and copies that change one field, with
 * care for the range, which can be kept, replaced or cleared.
 */
#include "tabletop_core/vision/token_vision.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabletop {
namespace {

TEST(TokenVision, StartsWithoutSenses) {
  const TokenVision none;
  EXPECT_FALSE(none.enabled());
  EXPECT_EQ(none.range(), std::nullopt);
  EXPECT_EQ(none.darkvision() + none.blindsight() + none.truesight() + none.tremorsense() + none.devilsSight(), 0);
  EXPECT_EQ(none.toString(),
            "TokenVision(off, unlimited, darkvision 0.0, blindsight 0.0, truesight 0.0, tremorsense 0.0, "
            "devil's sight 0.0)");
}

TEST(TokenVision, CopiesAndClearsTheRange) {
  const TokenVision limited({.enabled = true, .range = 60, .darkvision = 120});
  EXPECT_EQ(limited.toString(),
            "TokenVision(on, 60.0, darkvision 120.0, blindsight 0.0, truesight 0.0, tremorsense 0.0, "
            "devil's sight 0.0)");
  EXPECT_EQ(limited.copyWith({.darkvision = 60}).range(), 60);
  // The explicit inner type matters: an empty optional<double> counts as a set change and clears
  // the range, whereas leaving the field out, as two lines up, keeps 60.
  EXPECT_EQ(limited.copyWith({.range = std::optional<double>()}).range(), std::nullopt);
  EXPECT_EQ(limited.copyWith({.range = 30.0}).range(), 30);
  EXPECT_EQ(limited.copyWith({}), limited);
  // Equal values must hash equally, or hashed containers would lose them.
  EXPECT_EQ(std::hash<TokenVision>{}(limited.copyWith({})), std::hash<TokenVision>{}(limited));
  EXPECT_NE(limited.copyWith({.devilsSight = 120}), limited);
  EXPECT_NE(limited.copyWith({.tremorsense = 5}), limited);
}

}  // namespace
}  // namespace tabletop
