// A check of the Win32 shell layer (platform/windows/windows_shell_win32.cpp) on Windows' own calls, built
// by the cross build (scripts/cross-windows) and run under wine by scripts/check-windows. It exits 0 when
// every case holds and prints each one that fails.
//
// The cases that need a second process start this program again with a role in the environment (the
// command line is itself under test): it then plays that role and answers through its exit code or its
// standard output.
#include <windows.h>
// windows.h first: objbase.h needs its types.
#include <objbase.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows_shell.h"
#include "runner/windows/win32_check.h"

namespace shell = platform::windows;
using runner::win32::expect;

namespace {

constexpr const wchar_t* roleVariable = L"BRINDLE_CHECK_ROLE";
// Exit codes of the roles that answer yes or no.
constexpr DWORD answerYes = 10;
constexpr DWORD answerNo = 20;
constexpr DWORD childTimeoutMs = 30000;

// Arguments as "length:bytes" one after the other, so empty ones and any byte show.
std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += std::to_string(argument.size()) + ":" + argument + " ";
  return text;
}

bool hasConsole() {
  DWORD processes[4];
  return GetConsoleProcessList(processes, 4) != 0;
}

// Through the system's converter, so a fault in the layer's own does not hide which case failed.
std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrowed(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrowed.data(), length, nullptr, nullptr);
  narrowed.pop_back();
  return narrowed;
}

std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

struct Child {
  bool ran = false;
  DWORD exitCode = 0;
  std::string output;
};

// Starts this program in `role` with `commandLine` (its first word stands for the program's name) and
// waits for it; with `captureOutput`, its standard output is read through a pipe.
Child runSelf(const wchar_t* role, std::wstring commandLine, DWORD flags, bool captureOutput = false) {
  Child child;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (captureOutput) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return child;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
  }
  SetEnvironmentVariableW(roleVariable, role);
  PROCESS_INFORMATION process{};
  const std::wstring program = ownPath();
  const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, captureOutput, flags,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(roleVariable, nullptr);
  if (writeEnd) CloseHandle(writeEnd);
  if (started) {
    if (readEnd) {
      char buffer[4096];
      DWORD read = 0;
      while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) child.output.append(buffer, read);
    }
    if (WaitForSingleObject(process.hProcess, childTimeoutMs) == WAIT_OBJECT_0) {
      child.ran = GetExitCodeProcess(process.hProcess, &child.exitCode) != 0;
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  if (readEnd) CloseHandle(readEnd);
  return child;
}

// What a second process does, by role.
int playRole(const std::wstring& role, int argc, char** argv) {
  if (role == L"arguments") {
    // Written raw: the C runtime's text mode would turn "\n" into "\r\n".
    const std::string text = joined(shell::commandLineArguments(argc, argv));
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return 0;
  }
  if (role == L"console") {
    shell::attachConsole();
    return hasConsole() ? answerYes : answerNo;
  }
  if (role == L"console-window") {
    const bool made = shell::attachConsoleWindow();
    const bool again = shell::attachConsoleWindow();  // a process has one console at most
    return made && !again && hasConsole() ? answerYes : answerNo;
  }
  if (role == L"relay") {
    // A process without a console that starts the program, as the desktop does.
    return static_cast<int>(runSelf(L"console", L"Brindlemoor.exe", DETACHED_PROCESS).exitCode);
  }
  if (role == L"second-instance") {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, shell::instanceMutexName);
    const bool taken = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    shell::markProcess();
    return taken ? answerYes : answerNo;
  }
  return 2;
}

void checkConversions() {
  struct Case {
    const char* what;
    std::u16string utf16;
    std::string utf8;
  };
  std::u16string longText;
  std::string longUtf8;
  for (int i = 0; i < 2000; ++i) {
    longText += u"\u00e9\U0001F409";
    longUtf8 += "\xc3\xa9\xf0\x9f\x90\x89";
  }
  const Case cases[] = {
      {"empty text", u"", ""},
      {"ASCII", u"Brindlemoor", "Brindlemoor"},
      {"accented", u"Dr\u00e4ch\u00e9",
       "Dr\xc3\xa4"
       "ch\xc3\xa9"},
      {"CJK", u"\u9f8d\u306e\u5de3", "\xe9\xbe\x8d\xe3\x81\xae\xe5\xb7\xa3"},
      {"astral", u"\U0001F409 \U0001D11E", "\xf0\x9f\x90\x89 \xf0\x9d\x84\x9e"},
      {"long mixed text", longText, longUtf8},
  };
  for (const Case& c : cases) {
    const std::string utf8 = shell::utf16ToUtf8(c.utf16.c_str());
    expect(utf8 == c.utf8, std::string("UTF-16 to UTF-8 of ") + c.what + " gave \"" + utf8.substr(0, 40) + "\"");
    // The system's own converter reads the text back unchanged.
    std::u16string back(c.utf16.size(), u'\0');
    const int units =
        c.utf8.empty() ? 0
                       : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                             reinterpret_cast<wchar_t*>(back.data()), static_cast<int>(back.size()));
    expect(static_cast<std::size_t>(units) == c.utf16.size() && back == c.utf16,
           std::string("UTF-8 of ") + c.what + " reads back as the same UTF-16");
  }

  expect(shell::utf16ToUtf8(nullptr).empty(), "no text gives the empty string");
  const char16_t unpairedHigh[] = {u'a', static_cast<char16_t>(0xD800), u'b', 0};
  const char16_t unpairedLow[] = {static_cast<char16_t>(0xDC00), u'a', 0};
  const char16_t lastHigh[] = {u'a', static_cast<char16_t>(0xD83D), 0};
  for (const char16_t* invalid : {unpairedHigh, unpairedLow, lastHigh}) {
    expect(shell::utf16ToUtf8(invalid).empty(), "an unpaired surrogate gives the empty string");
  }
}

void checkCommandLines() {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {L"Brindlemoor.exe", {}},
      {L"Brindlemoor.exe plain\twords", {"plain", "words"}},
      {L"\"C:\\Program Files\\Brindlemoor\\Brindlemoor.exe\" --table=one", {"--table=one"}},
      {L"Brindlemoor.exe \"two words\" \"\" last", {"two words", "", "last"}},
      {L"Brindlemoor.exe C:\\maps\\cave.uvtt a\\\\b", {"C:\\maps\\cave.uvtt", "a\\\\b"}},
      {L"Brindlemoor.exe \"say \\\"hi\\\"\"", {"say \"hi\""}},
      {L"Brindlemoor.exe \"C:\\maps\\\\\" next", {"C:\\maps\\", "next"}},
      {L"Brindlemoor.exe a\\\\\\\"b", {"a\\\"b"}},
      {L"Brindlemoor.exe Dr\u00e4che \u9f8d \U0001F409",
       {"Dr\xc3\xa4"
        "che",
        "\xe9\xbe\x8d", "\xf0\x9f\x90\x89"}},
  };
  for (const Case& c : cases) {
    const Child child = runSelf(L"arguments", c.commandLine, 0, true);
    const std::string what = narrow(c.commandLine);
    expect(child.ran && child.exitCode == 0, "the program ran with the command line " + what);
    expect(child.output == joined(c.arguments),
           "the command line " + what + " splits into [" + joined(c.arguments) + "], not [" + child.output + "]");
  }
}

void checkInstanceMutex() {
  // Started on its own (a throw-away wine prefix), no other instance holds the mutex yet.
  expect(!OpenMutexW(SYNCHRONIZE, FALSE, shell::instanceMutexName), "no mutex before the process is marked");
  shell::markProcess();
  expect(OpenMutexW(SYNCHRONIZE, FALSE, shell::instanceMutexName) != nullptr, "marking the process takes the mutex");
  shell::markProcess();
  const Child second = runSelf(L"second-instance", L"Brindlemoor.exe", 0);
  expect(second.ran, "a second instance runs to its end");
  expect(second.exitCode == answerYes, "a second instance finds the mutex already taken");
}

void checkConsole() {
  // Where this check has no console (wine with its output piped), it makes one to start the program from.
  if (!hasConsole()) {
    FreeConsole();
    AllocConsole();
  }
  expect(hasConsole(), "the check has a console to start the program from");
  const Child fromConsole = runSelf(L"console", L"Brindlemoor.exe", DETACHED_PROCESS);
  expect(fromConsole.ran && fromConsole.exitCode == answerYes, "started from a console, it attaches to that console");
  const Child fromDesktop = runSelf(L"relay", L"relay.exe", DETACHED_PROCESS);
  expect(fromDesktop.ran && fromDesktop.exitCode == answerNo, "started without a console or debugger, it has none");
  const Child newConsole = runSelf(L"console-window", L"Brindlemoor.exe", DETACHED_PROCESS);
  expect(newConsole.ran && newConsole.exitCode == answerYes, "a new console is made where there was none");
}

void checkComApartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  {
    shell::ComApartment com;
    expect(SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_MAINSTA || type == APTTYPE_STA),
           "COM is a single-threaded apartment while the object lives");
  }
  expect(CoGetApartmentType(&type, &qualifier) == CO_E_NOTINITIALIZED, "COM is released with the object");
}

void checkThemeSetting() {
  constexpr const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  constexpr const wchar_t* value = L"AppsUseLightTheme";
  // Only where the user has no such setting (a new wine prefix), which the check removes again.
  if (shell::appsUseLightTheme()) return;
  struct Case {
    const char* what;
    DWORD type;
    DWORD data;
    std::optional<bool> light;
  };
  const Case cases[] = {
      {"0 (dark apps)", REG_DWORD, 0, false},
      {"1 (light apps)", REG_DWORD, 1, true},
      {"a value of another type", REG_BINARY, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key, value, c.type, &c.data, sizeof(c.data));
    expect(shell::appsUseLightTheme() == c.light, std::string("the theme setting reads ") + c.what);
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, value);
  expect(!shell::appsUseLightTheme(), "no theme setting reads as none");
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring role(64, L'\0');
  role.resize(GetEnvironmentVariableW(roleVariable, role.data(), static_cast<DWORD>(role.size())));
  if (!role.empty()) return playRole(role, argc, argv);

  checkConversions();
  checkCommandLines();
  checkInstanceMutex();
  checkConsole();
  checkComApartment();
  checkThemeSetting();
  expect(!shell::isThemeChangeMessage(nullptr), "no message is no theme change");

  std::printf("%s\n",
              runner::win32::checkFailures == 0 ? "win32 shell: all checks hold" : "win32 shell: checks failed");
  return runner::win32::checkFailures == 0 ? 0 : 1;
}
