// A check of the Win32 shell layer (platform/windows/windows_shell_win32.cpp), built by the cross build
// (scripts/cross-windows) with the program's resources. Run on Windows (or under wine) it exits 0 when every
// check holds and prints the ones that fail.
#include <cstdio>
#include <string>

#include "platform/windows/windows_shell.h"

namespace {

int failures = 0;

void expect(bool holds, const char* what) {
  if (holds) return;
  ++failures;
  std::printf("FAILED: %s\n", what);
}

}  // namespace

int main(int argc, char** argv) {
  namespace shell = platform::windows;
  expect(shell::utf16ToUtf8(nullptr).empty(), "null text is empty");
  expect(shell::utf16ToUtf8(u"").empty(), "empty text is empty");
  expect(shell::utf16ToUtf8(u"Brindlemoor") == "Brindlemoor", "ASCII passes");
  expect(shell::utf16ToUtf8(u"Dr\u00e4ch\u00e9 \U0001F409") ==
             "Dr\xc3\xa4"
             "ch\xc3\xa9 \xf0\x9f\x90\x89",
         "non-ASCII becomes UTF-8");
  const char16_t unpaired[] = {u'a', static_cast<char16_t>(0xD800), u'b', 0};
  expect(shell::utf16ToUtf8(unpaired).empty(), "an unpaired surrogate gives the empty string");

  shell::attachConsole();
  shell::markProcess();
  shell::markProcess();  // a second mark shares the same mutex
  { shell::ComApartment com; }
  const auto arguments = shell::commandLineArguments(argc, argv);
  expect(static_cast<int>(arguments.size()) == argc - 1, "arguments come without the program's name");
  (void)shell::appsUseLightTheme();
  expect(!shell::isThemeChangeMessage(nullptr), "no message is no theme change");

  std::printf("%s\n", failures == 0 ? "win32 shell: all checks hold" : "win32 shell: checks failed");
  return failures == 0 ? 0 : 1;
}
