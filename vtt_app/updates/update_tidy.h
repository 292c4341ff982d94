#pragma once
// What the start after an update clears away: installers of the running and older versions, the
// installer's log and its "previous" folder, and a cache file older versions kept. Failures go to the debug
// console and never stop the start; version folders newer than the running one are the update flow's.
//
//   forgetOldUpdateCache(support + "/latest_release.json");
//   forgetInstalledUpdates(support + "/updates", running, console);
//   tidyAfterInstall(support + "/updates", console);
#include <QString>

#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/debug_console.h"

namespace app {

// Deletes the file when it is there; errors are ignored.
void forgetOldUpdateCache(const QString& file) noexcept;

// Deletes, with everything in it, each folder of `updatesFolder` (links not followed) whose name is a
// version equal to or older than `running`. The first error ends the pass: "Could not tidy the updates
// folder: <type of the error>".
void forgetInstalledUpdates(const QString& updatesFolder, const AppVersion& running, const DebugConsole& console);

// Prints the first 40 non-empty lines of "<updates>/install.log" as "Update install: <line>" and deletes
// it, then deletes "<updates>/previous". A file-system error: "Could not tidy after an update: <message>".
void tidyAfterInstall(const QString& updatesFolder, const DebugConsole& console);

}  // namespace app
