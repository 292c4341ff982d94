#pragma once
// What a menu lists: items, headings and dividers, in the order shown.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <variant>

namespace app {

// Where an item stands in an outline shown as a menu: its label indented, and in the menu's title style for
// the outline's upper level.
struct BrindleMenuOutline {
  std::int16_t indent = 0;  // logical pixels before the label
  bool titled = false;
};

struct BrindleMenuItem {
  QVariant value = {};
  QString label = {};  // also what the filter and type-ahead match
  std::optional<char32_t> icon = std::nullopt;
  bool enabled = true;
  std::optional<bool> checked = std::nullopt;  // set: a check column, with a check mark when true
  QString key = {};
  QString detail = {};  // a second line in small text under the label
  QString tooltip = {};  // shown while the pointer rests on the row
  BrindleMenuOutline outline = {};
};
struct BrindleMenuHeading {
  QString label;
};
struct BrindleMenuDivider {};
using BrindleMenuEntry = std::variant<BrindleMenuItem, BrindleMenuHeading, BrindleMenuDivider>;

// How the highlighted item got there: the pointer over it, or the keyboard.
enum class BrindleMenuHighlight { pointer, keyboard };

// The entry's item; null for a heading or a divider.
inline const BrindleMenuItem* brindleMenuItemOf(const BrindleMenuEntry& entry) {
  return std::get_if<BrindleMenuItem>(&entry);
}

}  // namespace app
