#pragma once
// One row of the app's keyboard shortcut table: what the keys do, where they work and the keys as a Mac and
// as other systems show them. The settings pages list the rows; the table's commands carry theirs.
//
//   AppShortcut undo{.label = "Undo", .macKeys = {"⌘", "Z"}, .otherKeys = QStringList{"Ctrl", "Z"}};
//   AppShortcut::labelOf({"Ctrl", "D"}, false);   // "Ctrl+D"
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// Where a shortcut works.
enum class ShortcutPlace { table, everywhere };

struct AppShortcut {
  QString label;
  ShortcutPlace place = ShortcutPlace::table;
  QStringList macKeys;
  // None when other systems show the same keys as a Mac.
  std::optional<QStringList> otherKeys = std::nullopt;
  bool gmOnly = false;

  friend bool operator==(const AppShortcut&, const AppShortcut&) = default;

  // The key names joined with "+", or with nothing between them in the Mac style: "Ctrl" and "D" give
  // Ctrl+D, "⌘" and "D" give ⌘D.
  static QString labelOf(const QStringList& keys, bool mac);
};

}  // namespace app
