#pragma once
// The app's keyboard shortcut table: every shortcut the app has, what it does, where it works and its keys
// as a Mac and as other systems name them. The settings page lists the whole table by place; the table's
// commands, the command palette and the shortcut sheet take their rows from it; buttons and hints build a
// key label with `labelOf`. The keys themselves are handled where they work: this table only describes
// them.
//
//   const AppShortcut& undo = AppShortcut::row(u"Undo");
//   undo.keys();                                        // {"Ctrl", "Z"}
//   undo.label();                                       // "Ctrl+Z"
//   AppShortcut::labelOf({"⌘", "D"}, true);             // "⌘D"
//   for (const AppShortcut& row : AppShortcut::all()) ...
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace app {

// Where a shortcut works, in the order the settings page lists them.
enum class ShortcutPlace { everywhere, table, campaigns, campaignHome, book, text, feedbackInbox };

inline constexpr std::array<ShortcutPlace, 7> shortcutPlaces{
    ShortcutPlace::everywhere, ShortcutPlace::table, ShortcutPlace::campaigns, ShortcutPlace::campaignHome,
    ShortcutPlace::book,       ShortcutPlace::text,  ShortcutPlace::feedbackInbox};

// The place's heading: "Everywhere", "The table", ...
QString shortcutPlaceLabel(ShortcutPlace place);

struct AppShortcut {
  QString description;
  ShortcutPlace place = ShortcutPlace::table;
  // One text per key cap; a cap may hold several keys or a range ("↑ ↓ ← →", "1–9") or a pointer action.
  QStringList macKeys;
  // None when other systems show the same keys as a Mac.
  std::optional<QStringList> otherKeys = std::nullopt;
  bool gmOnly = false;

  friend bool operator==(const AppShortcut&, const AppShortcut&) = default;

  // What every view shows: the other systems' keys when given, else the Mac's.
  QStringList keys() const { return otherKeys.value_or(macKeys); }
  // The keys as one label: "Ctrl+Shift+Z".
  QString label() const { return labelOf(keys()); }

  // The key names joined with "+", or with nothing between them in the Mac style: "Ctrl" and "D" give
  // Ctrl+D, "⌘" and "D" give ⌘D; one name gives itself, none the empty text.
  static QString labelOf(const QStringList& keys, bool macStyle = false);

  // The whole table, in its order.
  static const std::vector<AppShortcut>& all();
  // The table's row of `description`; asserts that there is one (a caller's typo), else an empty row.
  static const AppShortcut& row(QStringView description);
};

}  // namespace app
