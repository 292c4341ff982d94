#pragma once
// What the program needs of the operating system beyond Qt: the console, the instance mutex, COM, the
// command line and the user's title-bar theme. Plain C++ without Qt, so the Win32 implementation
// (windows_shell_win32.cpp, compiled only for Windows) builds with a bare Windows toolchain; every other
// build uses the portable implementation (windows_shell_portable.cpp), where each call does what the
// platform offers, or nothing.
//
//   platform::windows::attachConsole();
//   platform::windows::markProcess();
//   platform::windows::setAppUserModelId();
//   platform::windows::ComApartment com;
//   std::vector<std::string> arguments = platform::windows::commandLineArguments();
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::windows {

// The name of the mutex that marks a running instance. It is never released: a second instance starts
// normally and shares it.
inline constexpr const wchar_t* instanceMutexName = L"Local\\Brindlemoor.App";

// Writes to the console of the parent process when there is one; otherwise, under a debugger, to a new
// console. Silent when neither works.
void attachConsole();
// Makes a new console and points standard output and standard error at it; false when none could be made.
bool attachConsoleWindow();

// Creates or opens the instance mutex and keeps it for the life of the process.
void markProcess();

// The application user model id the process's windows and desktop notices are grouped under.
inline constexpr const wchar_t* appUserModelId = L"Brindlemoor.Brindlemoor";
// Gives the process `appUserModelId`; the result is not checked (the system then groups by the program).
void setAppUserModelId();

// COM for the calling thread as a single-threaded apartment, for as long as the object lives. Failures
// are not checked: nothing the program itself does needs COM.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// The process's arguments without the program's name, each as UTF-8, in order. `argv` is what main got
// (the Win32 implementation reads the system's own command line instead, which is UTF-16).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// UTF-16 to UTF-8; empty for a null text and for one that is not valid UTF-16 (an unpaired surrogate).
std::string utf16ToUtf8(const char16_t* text);

// The user's "AppsUseLightTheme" setting: true for light apps, false for dark, none when not set.
std::optional<bool> appsUseLightTheme();

// Gives a top-level window (a native handle, HWND on Windows) the title bar of the user's app theme;
// leaves it as the system draws it when the setting is missing.
void applyTitleBarTheme(std::uintptr_t window);

// True for the message that tells windows the desktop colours changed, after which the title bar theme is
// applied again. `message` is what Qt's native event gives (an MSG* on Windows).
bool isThemeChangeMessage(const void* message);

}  // namespace platform::windows
