#pragma once
// What the command palette searches: its items (commands, scenes, tokens, players, library entries) and
// `paletteSearch`, which turns a query into the blocks the palette lists. Every word of the query must be
// found letter by letter, in order, in an item's label or one of its keywords; runs of adjacent letters,
// word starts and prefixes score higher and the label a point more than a keyword. Ties go to the more
// recently picked item, then to the label's order. An empty query lists up to 5 recent picks, then the
// host's suggestions.
//
//   for (const PaletteBlock& block : paletteSearch(QStringLiteral("zo"), items, recents, suggested))
//     show(paletteGroupLabel(block.group), block.items);
//
// A linear scan with one sort on every keystroke; nothing is cached.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// In display order.
enum class PaletteGroup { recent, suggested, actions, scenes, tokens, players, library };

// The heading of a block: "Recent", "Suggested", "Actions", "Scenes", "Tokens", "Players", "Library".
QString paletteGroupLabel(PaletteGroup group);
// The enum name ("tokens"), for view keys.
std::string_view paletteGroupName(PaletteGroup group);

struct PaletteItem {
  // Unique within one palette: the command id, or "scene:", "token:", "seeAs:", "play:", "library:" and the
  // thing's id. The recent list stores it.
  std::string id = {};
  QString label = {};
  PaletteGroup group = PaletteGroup::actions;
  std::function<void()> action = {};
  QStringList keywords = {};
  std::optional<char32_t> icon = std::nullopt;
  // Shown after the label, dimmer; not searched.
  std::optional<QString> detail = std::nullopt;
  // Shown at the line's end; not searched.
  QStringList caps = {};
  // Run in place of `action` by the second-action key; none: that key does nothing.
  std::function<void()> secondAction = {};
  // Listed but not pickable when false.
  bool enabled = true;
};

// One block of the result: a group and its items (never empty), which point into the items searched.
struct PaletteBlock {
  PaletteGroup group;
  std::vector<const PaletteItem*> items;
};

std::vector<PaletteBlock> paletteSearch(const QString& query, std::span<const PaletteItem> items,
                                        std::span<const std::string> recents, std::span<const std::string> suggested);

namespace palette_scores {

// The score of one lower-cased word found letter by letter in a lower-cased text, or none.
std::optional<int> subsequence(QStringView word, QStringView haystack);
// The item's score for the lower-cased words, or none when a word is found nowhere.
std::optional<int> score(std::span<const QString> words, const PaletteItem& item);

}  // namespace palette_scores

}  // namespace app
