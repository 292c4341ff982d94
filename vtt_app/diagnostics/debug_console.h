#pragma once
// The debug console: standard output, which reaches a console only when the runner has one. For technical
// lines meant for developers only, which stay out of the app log and so out of feedback reports.
//
//   app::printToDebugConsole(QStringLiteral("Keychain unavailable, not remembering sign-in: 7"));
//
// Where a test must see such a line, the code takes a `DebugConsole` and prints through it.
#include <QString>
#include <functional>

namespace app {

using DebugConsole = std::function<void(const QString& line)>;

// Writes the line and a line feed to standard output, flushed. Never throws.
void printToDebugConsole(const QString& line) noexcept;

}  // namespace app
