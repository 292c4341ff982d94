#include "tabletop_core/floating_kind.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

TEST(FloatingKind, NamesKeysAndSizes) {
  EXPECT_EQ(floatingSettingsKey(FloatingKind::statBlock), "floating.statBlock");
  EXPECT_EQ(floatingKindName(FloatingKind::initiative), "initiative");
  EXPECT_EQ(floatingMinimumSize(FloatingKind::sheet), ScreenSize(340, 320));
  EXPECT_EQ(floatingMinimumSize(FloatingKind::dice), ScreenSize(320, 470));
  for (FloatingKind kind : floatingKinds) {
    EXPECT_EQ(floatingCanCompact(kind), kind == FloatingKind::sheet);
    EXPECT_EQ(floatingFixedSize(kind), kind == FloatingKind::dice);
  }
}

TEST(FloatingKind, FallbackRectangles) {
  struct Case {
    FloatingKind kind;
    ScreenSize screen;
    double right;
    FloatingRect expected;
  };
  const std::vector<Case> cases = {
      {FloatingKind::sheet, {1280, 800}, 0, {72, 48, 480, 704}},
      {FloatingKind::sheet, {1920, 1200}, 0, {72, 48, 480, 720}},
      {FloatingKind::sheet, {1280, 400}, 0, {72, 48, 480, 320}},  // the minimum height, not clamped
      {FloatingKind::statBlock, {1280, 800}, 0, {72, 48, 340, 560}},
      {FloatingKind::initiative, {1280, 800}, 396, {548, 48, 320, 420}},
      {FloatingKind::initiative, {1280, 800}, 56, {888, 48, 320, 420}},
      {FloatingKind::initiative, {390, 800}, 56, {0, 48, 320, 420}},
      {FloatingKind::dice, {1280, 800}, 0, {16, 48, 320, 470}},
      {FloatingKind::dice, {600, 300}, 0, {16, 48, 320, 470}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floatingFallback(c.kind, c.screen, c.right), c.expected)
        << floatingKindName(c.kind) << " in " << c.screen.toString();
  }
}

}  // namespace
}  // namespace tabletop
