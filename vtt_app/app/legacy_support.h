#pragma once
// Earlier builds kept their per-user data in "<APPDATA>\<organisation>\Brindlemoor"; this build keeps it in
// the application support folder. At every start, before the settings are read, whatever the older folder
// holds moves into the current one. Nothing is overwritten and no link is followed: an entry whose name
// the support folder already holds stays behind, and so does the older folder then.
#include <qcoro/qcorotask.h>

#include <QString>
#include <filesystem>

#include "vtt_app/diagnostics/debug_console.h"

namespace app {

// The word naming the older folder's parent.
inline const QString legacyOrganisation = QStringLiteral("Brindleworks");

// Moves the older install's data in. File-system and platform errors end it with a debug line; whatever
// moved stays moved.
QCoro::Task<> adoptLegacyWindowsSupport(DebugConsole console = &printToDebugConsole);
// Nothing to do on this platform; kept as its own step of the start-up.
QCoro::Task<> adoptSandboxContainer();

// Moves the entries of `from` that `to` lacks; then deletes `from` when it is empty, and its parent too
// when that is the organisation's folder and empty. Throws std::filesystem::filesystem_error.
void moveLegacySupportChildren(const std::filesystem::path& from, const std::filesystem::path& to);
// The move itself; false when `from` is missing or is `to` (compared ignoring case and slashes).
bool moveMissingChildren(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace app
