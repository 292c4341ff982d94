#include "vtt_app/settings/app_shortcut.h"

#include <cassert>

namespace app {

namespace {

using P = ShortcutPlace;

// A row whose keys are named alike on every system.
AppShortcut shortcutAlike(P place, const char* description, QStringList keys, bool gmOnly = false) {
  return {.description = QString::fromUtf8(description), .place = place, .macKeys = std::move(keys), .gmOnly = gmOnly};
}

// A row with the other systems' keys and the Mac's own.
AppShortcut shortcutBoth(P place, const char* description, QStringList otherKeys, QStringList macKeys,
                         bool gmOnly = false) {
  return {.description = QString::fromUtf8(description),
          .place = place,
          .macKeys = std::move(macKeys),
          .otherKeys = std::move(otherKeys),
          .gmOnly = gmOnly};
}

// A row of Ctrl and one key, ⌘ and the key on a Mac.
AppShortcut shortcutCtrl(P place, const char* description, const QString& key, bool gmOnly = false) {
  return shortcutBoth(place, description, {QStringLiteral("Ctrl"), key}, {QStringLiteral("⌘"), key}, gmOnly);
}

AppShortcut shortcutCtrlShift(P place, const char* description, const QString& key) {
  return shortcutBoth(place, description, {QStringLiteral("Ctrl"), QStringLiteral("Shift"), key},
                      {QStringLiteral("⌘"), QStringLiteral("⇧"), key});
}

// A row of a modifier named "Shift" or "Alt" elsewhere and "⇧" or "⌥" on a Mac, and one key or gesture.
AppShortcut shortcutShift(P place, const char* description, const QString& key, bool gmOnly = false) {
  return shortcutBoth(place, description, {QStringLiteral("Shift"), key}, {QStringLiteral("⇧"), key}, gmOnly);
}

AppShortcut shortcutAlt(P place, const char* description, const QString& key, bool gmOnly = false) {
  return shortcutBoth(place, description, {QStringLiteral("Alt"), key}, {QStringLiteral("⌥"), key}, gmOnly);
}

std::vector<AppShortcut> makeShortcutTable() {
  const bool gm = true;
  const QString arrowsUpDown = QStringLiteral("↑ ↓");
  return {
      shortcutBoth(P::everywhere, "Enter or leave full screen", {QStringLiteral("F11")},
                   {QStringLiteral("⌃"), QStringLiteral("⌘"), QStringLiteral("F")}),
      shortcutCtrl(P::everywhere, "Settings (outside the table)", QStringLiteral(",")),
      shortcutAlike(P::everywhere, "Game menu", {QStringLiteral("Esc")}),
      shortcutBoth(P::everywhere, "Quit Brindlemoor", {QStringLiteral("Alt"), QStringLiteral("F4")},
                   {QStringLiteral("⌘"), QStringLiteral("Q")}),
      shortcutAlike(P::table, "Select", {QStringLiteral("V")}),
      shortcutAlike(P::table, "Pan", {QStringLiteral("H")}),
      shortcutAlike(P::table, "Measure", {QStringLiteral("M")}),
      shortcutAlike(P::table, "Draw", {QStringLiteral("D")}),
      shortcutAlike(P::table, "Erase", {QStringLiteral("E")}),
      shortcutAlike(P::table, "Note", {QStringLiteral("N")}, gm),
      shortcutAlike(P::table, "Fog", {QStringLiteral("F")}, gm),
      shortcutAlike(P::table, "Walls", {QStringLiteral("W")}, gm),
      shortcutAlike(P::table, "Lights", {QStringLiteral("L")}, gm),
      shortcutAlike(P::table, "Grid", {QStringLiteral("G")}, gm),
      shortcutAlike(P::table, "Spawn areas", {QStringLiteral("S")}, gm),
      shortcutAlike(P::table, "Ping", {QStringLiteral("P")}),
      shortcutAlike(P::table, "Open or close the Dice panel", {QStringLiteral("R")}),
      shortcutAlike(P::table, "Show to table", {QStringLiteral("T")}, gm),
      shortcutShift(P::table, "Ping and bring everyone’s view there", QStringLiteral("P"), gm),
      shortcutAlike(P::table, "Clear the selection or the tool", {QStringLiteral("Esc")}),
      shortcutAlike(P::table, "Move the selected tokens a square", {QStringLiteral("↑ ↓ ← →")}),
      shortcutAlike(P::table, "Add a turn to the move's ruler", {QStringLiteral("Drag"), QStringLiteral("W")}),
      shortcutShift(P::table, "Add to or take from the selection", QStringLiteral("Click")),
      shortcutAlt(P::table, "Pick the next thing under the pointer", QStringLiteral("Click")),
      shortcutAlt(P::table, "Turn snapping off while drawing or dragging", QStringLiteral("Drag")),
      shortcutShift(P::table, "Keep to 45°, a square or a circle while drawing", QStringLiteral("Drag")),
      shortcutCtrl(P::table, "Count cell to cell (measuring or moving a token)", QStringLiteral("Drag")),
      shortcutShift(P::table, "Keep the ruler up (Esc puts it away)", QStringLiteral("Release")),
      shortcutAlike(P::table, "Swap Reveal and Hide (Fog)", {QStringLiteral("X")}, gm),
      shortcutAlike(P::table, "Pan the map", {QStringLiteral("Space"), QStringLiteral("Drag")}),
      shortcutAlike(P::table, "All shortcuts", {QStringLiteral("?")}),
      shortcutCtrl(P::table, "Search actions, scenes and tokens", QStringLiteral("K")),
      shortcutBoth(P::table, "Run a palette row's second action", {QStringLiteral("Ctrl"), QStringLiteral("Enter")},
                   {QStringLiteral("⌘"), QStringLiteral("↵")}),
      shortcutAlt(P::table, "Show or hide a layer, by its number", QStringLiteral("1–9"), gm),
      shortcutCtrl(P::table, "Undo", QStringLiteral("Z")),
      shortcutCtrlShift(P::table, "Redo", QStringLiteral("Z")),
      shortcutBoth(P::table, "Delete the selection", {QStringLiteral("Delete")}, {QStringLiteral("⌫")}),
      shortcutCtrl(P::table, "Duplicate", QStringLiteral("D")),
      shortcutAlike(P::table, "Zoom in", {QStringLiteral("+")}),
      shortcutAlike(P::table, "Zoom out", {QStringLiteral("-")}),
      shortcutShift(P::table, "Zoom to 100%", QStringLiteral("0")),
      shortcutShift(P::table, "Fit the map", QStringLiteral("1")),
      shortcutCtrl(P::table, "Open a sidebar tab", QStringLiteral("1–7")),
      shortcutCtrl(P::table, "Hide or show the sidebar’s panel", QStringLiteral("\\")),
      shortcutCtrl(P::table, "Open or close your sheet", QStringLiteral("0")),
      shortcutAlike(P::campaigns, "Continue", {QStringLiteral("Enter")}),
      shortcutCtrl(P::campaigns, "New campaign", QStringLiteral("N")),
      shortcutCtrlShift(P::campaigns, "New character in your roster", QStringLiteral("N")),
      shortcutCtrl(P::campaigns, "Join a campaign", QStringLiteral("J")),
      shortcutShift(P::campaigns, "A campaign’s menu", QStringLiteral("F10")),
      shortcutCtrl(P::campaignHome, "New scene", QStringLiteral("N"), gm),
      shortcutAlt(P::campaignHome, "Move a scene up or down", arrowsUpDown, gm),
      shortcutCtrl(P::campaignHome, "New character (Characters)", QStringLiteral("N")),
      shortcutCtrl(P::campaignHome, "New invite (Members & invites)", QStringLiteral("N"), gm),
      shortcutCtrl(P::campaignHome, "Save the table rules (Campaign settings)", QStringLiteral("S"), gm),
      shortcutAlike(P::campaignHome, "Back", {QStringLiteral("Esc")}),
      shortcutCtrl(P::table, "The Book tab’s previous section", QStringLiteral("["), gm),
      shortcutCtrl(P::table, "The Book tab’s next section", QStringLiteral("]"), gm),
      shortcutAlt(P::book, "Move a chapter or section up or down", arrowsUpDown, gm),
      shortcutBoth(P::book, "Turn the page in the book", {QStringLiteral("← →")}, {QStringLiteral("← →")}, gm),
      shortcutBoth(P::book, "The cover, or the last page", {QStringLiteral("Home"), QStringLiteral("End")},
                   {QStringLiteral("Home"), QStringLiteral("End")}, gm),
      shortcutCtrl(P::book, "Edit the open section", QStringLiteral("E"), gm),
      shortcutCtrl(P::text, "Bold", QStringLiteral("B")),
      shortcutCtrl(P::text, "Italic", QStringLiteral("I")),
      shortcutCtrl(P::text, "Heading", QStringLiteral("2")),
      shortcutCtrlShift(P::text, "Bulleted list", QStringLiteral("L")),
      shortcutCtrlShift(P::text, "Numbered list", QStringLiteral("O")),
      shortcutCtrl(P::text, "Link to section", QStringLiteral("K")),
      shortcutAlike(P::feedbackInbox, "The next or previous report", {arrowsUpDown, QStringLiteral("J K")}),
      shortcutAlike(P::feedbackInbox, "Mark it Done", {QStringLiteral("D")}),
      shortcutAlike(P::feedbackInbox, "Mark it New", {QStringLiteral("N")}),
  };
}

}  // namespace

QString shortcutPlaceLabel(ShortcutPlace place) {
  switch (place) {
    case ShortcutPlace::everywhere:
      return QStringLiteral("Everywhere");
    case ShortcutPlace::table:
      return QStringLiteral("The table");
    case ShortcutPlace::campaigns:
      return QStringLiteral("Your campaigns");
    case ShortcutPlace::campaignHome:
      return QStringLiteral("Campaign home");
    case ShortcutPlace::book:
      return QStringLiteral("The Adventure Book");
    case ShortcutPlace::text:
      return QStringLiteral("Text");
    case ShortcutPlace::feedbackInbox:
      return QStringLiteral("The Feedback inbox");
  }
  return {};
}

QString AppShortcut::labelOf(const QStringList& keys, bool macStyle) {
  return keys.join(macStyle ? QString() : QStringLiteral("+"));
}

const std::vector<AppShortcut>& AppShortcut::all() {
  static const std::vector<AppShortcut> table = makeShortcutTable();
  return table;
}

const AppShortcut& AppShortcut::row(QStringView description) {
  for (const AppShortcut& shortcut : all()) {
    if (shortcut.description == description) return shortcut;
  }
  assert(false && "no such row in the shortcut table");
  static const AppShortcut none;
  return none;
}

}  // namespace app
