#pragma once
// What a menu lists: items, headings and dividers, in the order shown.
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleMenuItem {
  QVariant value = {};
  QString label = {};  // also what the filter and type-ahead match
  std::optional<char32_t> icon = std::nullopt;
  bool enabled = true;
  std::optional<bool> checked = std::nullopt;  // set: a check column, with a check mark when true
  QString key = {};
  QString detail = {};  // a second line in small text under the label
  QString tooltip = {};  // shown while the pointer rests on the row
  int indent = 0;        // logical pixels before the label (an outline's depth)
  std::optional<TextStyle> text = std::nullopt;  // the label's font in place of the menu's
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
