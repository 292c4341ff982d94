#include "vtt_app/settings/app_shortcut.h"

#include <gtest/gtest.h>

namespace {

TEST(AppShortcutTest, LabelJoinsKeysWithPlusOrWithNothingInMacStyle) {
  EXPECT_EQ(app::AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("D")}, false), QStringLiteral("Ctrl+D"));
  EXPECT_EQ(app::AppShortcut::labelOf({QStringLiteral("⌘"), QStringLiteral("D")}, true), QStringLiteral("⌘D"));
  EXPECT_EQ(app::AppShortcut::labelOf({QStringLiteral("P")}, false), QStringLiteral("P"));
}

}  // namespace
