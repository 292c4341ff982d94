/*
 * Moves the contents of an earlier support folder into the present one, entry by entry, and
 * removes the old folder once nothing is left in it. Names already taken at the destination stay
 * behind, which also keeps the old folder. The helpers that move and remove let filesystem errors
 * escape; adoptLegacyWindowsSupport catches them and passes the wording to the console callback.
 */
#include "vtt_app/app/legacy_support.h"

#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "base/errors.h"

namespace app {

namespace {

// Builds a text used only for comparing: on Windows "C:\Data\App\" and "c:/data/app" both become
// "c:/data/app". Links are not resolved.
std::string normalizedLegacyPath(const std::filesystem::path& path) {
  std::string text = std::filesystem::absolute(path).generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool sameLegacyDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
  return normalizedLegacyPath(a) == normalizedLegacyPath(b);
}

// Whether anything is at `path`: a link counts by what it points to, and a dangling link still counts, so a
// move never replaces it.
bool occupiedLegacyPath(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}

// A link to a folder gives false, since symlink_status does not follow it.
bool emptyLegacyFolder(const std::filesystem::path& path) {
  return std::filesystem::is_directory(std::filesystem::symlink_status(path)) &&
         std::filesystem::directory_iterator(path) == std::filesystem::directory_iterator();
}

}  // namespace

bool moveMissingChildren(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(from))) return false;
  // Returning false also stops the caller from going on to remove the folder.
  if (sameLegacyDirectory(from, to)) return false;
  std::filesystem::create_directories(to);
  // Listed first: moving while iterating could skip or repeat entries.
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(from)) entries.push_back(entry.path());
  for (const auto& entry : entries) {
    const std::filesystem::path destination = to / entry.filename();
    if (occupiedLegacyPath(destination)) continue;
    // A throw here leaves earlier entries moved and the rest in place; a later call goes on with
    // what remains.
    std::filesystem::rename(entry, destination);
  }
  return true;
}

void moveLegacySupportChildren(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!moveMissingChildren(from, to) || !emptyLegacyFolder(from)) return;
  std::filesystem::remove(from);
  const std::filesystem::path parent = std::filesystem::absolute(from).parent_path();
  // The parent goes only if it bears the legacy name and is empty, so an unrelated folder above
  // `from` is left alone.
  if (parent.filename().string() == legacyOrganisation.toStdString() && emptyLegacyFolder(parent)) {
    std::filesystem::remove(parent);
  }
}

QCoro::Task<> adoptLegacyWindowsSupport(DebugConsole console) {
  const char* appData = std::getenv("APPDATA");
  if (!appData || !*appData) co_return;
  const std::filesystem::path older = std::filesystem::path(appData) / legacyOrganisation.toStdString() / "Brindlemoor";
  std::error_code error;
  // Uses the error-code form, as this runs outside the try: a missing older folder simply ends the
  // task.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(older, error))) co_return;
  try {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Thrown so that it reaches the same report as a failed move.
    if (support.isEmpty()) throw base::StateError("The application support folder is not available");
    moveLegacySupportChildren(older, std::filesystem::path(support.toStdString()));
  } catch (const std::filesystem::filesystem_error& failure) {
    console(QStringLiteral("Could not move the previous support folder: ") + QString::fromLocal8Bit(failure.what()));
  } catch (const base::StateError& failure) {
    console(QStringLiteral("Could not move the previous support folder: ") + QString::fromUtf8(failure.what()));
  }
}

QCoro::Task<> adoptSandboxContainer() { co_return; }

}  // namespace app
