// The Win32 side of windows_shell.h. Compiled only for Windows; it uses nothing but the Windows API and the
// C runtime, so the cross build checks it with a bare toolchain.
#ifdef _WIN32

#include <windows.h>
// windows.h first: the headers below need its types.
#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "platform/windows/windows_shell.h"

namespace platform::windows {

namespace {

// The immersive dark mode attribute of the desktop window manager (DWMWA_USE_IMMERSIVE_DARK_MODE).
constexpr DWORD darkModeAttribute = 20;

}  // namespace

bool attachConsoleWindow() {
  if (!AllocConsole()) return false;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  // The C runtime's streams now write to the console; C++ streams share them.
  std::ios_base::sync_with_stdio();
  return true;
}

void attachConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) attachConsoleWindow();
}

void markProcess() {
  // Kept until the process ends; the result is not checked on purpose.
  static HANDLE mutex = CreateMutexW(nullptr, FALSE, instanceMutexName);
  (void)mutex;
}

void setAppUserModelId() { (void)SetCurrentProcessExplicitAppUserModelID(appUserModelId); }

ComApartment::ComApartment() { (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

ComApartment::~ComApartment() { CoUninitialize(); }

std::string utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text);
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<std::size_t>(length - 1), '\0');
  // The characters alone this time: the string keeps its own terminating zero.
  const int units = static_cast<int>(wcslen(wide));
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, units, utf8.data(), length - 1, nullptr, nullptr) == 0) {
    return {};
  }
  return utf8;
}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!split) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf16ToUtf8(reinterpret_cast<const char16_t*>(split[i])));
  LocalFree(split);
  return arguments;
}

std::optional<bool> appsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value != 0;
}

void applyTitleBarTheme(std::uintptr_t window) {
  const std::optional<bool> light = appsUseLightTheme();
  if (!light) return;
  const BOOL dark = *light ? FALSE : TRUE;
  DwmSetWindowAttribute(reinterpret_cast<HWND>(window), darkModeAttribute, &dark, sizeof(dark));
}

bool isThemeChangeMessage(const void* message) {
  return message && static_cast<const MSG*>(message)->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

}  // namespace platform::windows

#endif
