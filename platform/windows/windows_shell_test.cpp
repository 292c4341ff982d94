/*
 * Pins down the text conversion, argument list and no-op calls of the windows shell with literal
 * inputs. The argument and theme expectations fit the portable implementation, since the Win32 one
 * ignores `argv` and reads the user's registry setting.
 */
#include "platform/windows/windows_shell.h"

#include <gtest/gtest.h>

namespace platform::windows {
namespace {

TEST(WindowsShellTest, ConvertsUtf16ToUtf8AndRefusesInvalidText) {
  EXPECT_EQ(utf16ToUtf8(nullptr), "");
  EXPECT_EQ(utf16ToUtf8(u""), "");
  EXPECT_EQ(utf16ToUtf8(u"Brindlemoor"), "Brindlemoor");
  // The expected literal is split because a hex escape would swallow the "c" of "che" as another
  // digit; the dragon is a surrogate pair, so it covers the valid-pair path.
  EXPECT_EQ(utf16ToUtf8(u"Dr\u00e4che \U0001F409"),
            "Dr\xc3\xa4"
            "che \xf0\x9f\x90\x89");
  const char16_t unpairedHigh[] = {u'a', static_cast<char16_t>(0xD800), u'b', 0};
  const char16_t unpairedLow[] = {static_cast<char16_t>(0xDC00), 0};
  // Ends on a high surrogate, so the check must stop at the length before looking at the next
  // unit.
  const char16_t lastHigh[] = {u'a', static_cast<char16_t>(0xD83D), 0};
  EXPECT_EQ(utf16ToUtf8(unpairedHigh), "");
  EXPECT_EQ(utf16ToUtf8(unpairedLow), "");
  EXPECT_EQ(utf16ToUtf8(lastHigh), "");
}

TEST(WindowsShellTest, ArgumentsComeWithoutTheProgramNameAsUtf8) {
  char program[] = "brindlemoor";
  char first[] =
      "--table=Dr\xc3\xa4"
      "che";
  char second[] = "";
  char* argv[] = {program, first, second, nullptr};
  // A count of 3 gives two entries: the program name is skipped and the empty argument is kept.
  EXPECT_EQ(commandLineArguments(3, argv), std::vector<std::string>({"--table=Dr\xc3\xa4"
                                                                     "che",
                                                                     ""}));
  EXPECT_TRUE(commandLineArguments(1, argv).empty());
  EXPECT_TRUE(commandLineArguments(0, nullptr).empty());
}

TEST(WindowsShellTest, ThePortableShellHasNoThemeSettingAndNoConsoleToMake) {
  EXPECT_EQ(appsUseLightTheme(), std::nullopt);
  EXPECT_FALSE(isThemeChangeMessage(nullptr));
  EXPECT_FALSE(attachConsoleWindow());
  attachConsole();
  markProcess();
  markProcess();
  ComApartment com;
  applyTitleBarTheme(0);
}

}  // namespace
}  // namespace platform::windows
