// The portable side of windows_shell.h: Qt and the standard library where they serve, nothing otherwise.
#ifndef _WIN32

#include <QString>

#include "platform/windows/windows_shell.h"

namespace platform::windows {

void attachConsole() {}  // standard output is already the terminal's, when there is one

bool attachConsoleWindow() { return false; }

void markProcess() {}

void setAppUserModelId() {}

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv; ++i) {
    // Arguments come in the locale's encoding; an invalid sequence becomes replacement characters.
    arguments.push_back(argv[i] ? QString::fromLocal8Bit(argv[i]).toStdString() : std::string());
  }
  return arguments;
}

std::string utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  const QString decoded = QString::fromUtf16(text);
  // Refuse what is not valid UTF-16, as the system's converter does with WC_ERR_INVALID_CHARS.
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    const QChar c = decoded[i];
    if (c.isHighSurrogate()) {
      if (i + 1 >= decoded.size() || !decoded[i + 1].isLowSurrogate()) return {};
      ++i;
    } else if (c.isLowSurrogate()) {
      return {};
    }
  }
  return decoded.toStdString();
}

std::optional<bool> appsUseLightTheme() { return std::nullopt; }

void applyTitleBarTheme(std::uintptr_t) {}

bool isThemeChangeMessage(const void*) { return false; }

}  // namespace platform::windows

#endif
