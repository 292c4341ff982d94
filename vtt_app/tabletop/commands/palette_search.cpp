/*
 * Finds and orders what the command palette shows for a query. A blank query gives the recent
 * items and then the suggested ones; otherwise each item is scored against the query's words, the
 * matches are sorted once, and the sorted list is split into blocks by group. Scoring works on
 * lower-case text, which queryWords prepares for the query and score for the item. Empty blocks
 * are left out.
 */
#include "vtt_app/tabletop/commands/palette_search.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace app {

namespace {

constexpr std::size_t paletteRecentShown = 5;

// Letters and digits continue a word; anything else (a space, a hyphen, a colon, a non-ASCII letter)
// starts one after it.
bool continuesWord(QChar c) {
  // Only lower-case letters are tested, so the text must be lowered first; a capital would count
  // as a break between words.
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

// The loop runs one step past the end so that a last word with no space after it is closed too: "
// Fog  on" gives "fog" and "on", and a blank query gives no words.
std::vector<QString> queryWords(const QString& query) {
  std::vector<QString> words;
  const QString lower = query.toLower();
  qsizetype start = -1;
  for (qsizetype i = 0; i <= lower.size(); ++i) {
    const bool space = i == lower.size() || lower[i].isSpace();
    if (space && start >= 0) {
      words.push_back(lower.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return words;
}

}  // namespace

QString paletteGroupLabel(PaletteGroup group) {
  switch (group) {
    case PaletteGroup::recent:
      return QStringLiteral("Recent");
    case PaletteGroup::suggested:
      return QStringLiteral("Suggested");
    case PaletteGroup::actions:
      return QStringLiteral("Actions");
    case PaletteGroup::scenes:
      return QStringLiteral("Scenes");
    case PaletteGroup::tokens:
      return QStringLiteral("Tokens");
    case PaletteGroup::players:
      return QStringLiteral("Players");
    case PaletteGroup::library:
      return QStringLiteral("Library");
  }
  return {};
}

std::string_view paletteGroupName(PaletteGroup group) {
  switch (group) {
    case PaletteGroup::recent:
      return "recent";
    case PaletteGroup::suggested:
      return "suggested";
    case PaletteGroup::actions:
      return "actions";
    case PaletteGroup::scenes:
      return "scenes";
    case PaletteGroup::tokens:
      return "tokens";
    case PaletteGroup::players:
      return "players";
    case PaletteGroup::library:
      return "library";
  }
  return "";
}

namespace palette_scores {

// Scores the word's letters found in order, gaps allowed. A letter earns 3 right after the
// previous match, else 1, plus 3 at the start of a word; a haystack that starts with the whole
// word adds 4. So "fog" scores 4 + 3 + 3 = 10 in "toggle fog" and 14 in "fog swap".
std::optional<int> subsequence(QStringView word, QStringView haystack) {
  int total = haystack.startsWith(word) ? 4 : 0;
  // Starts at -2 because with -1 a first letter at index 0 would count as following a match.
  qsizetype previous = -2;
  qsizetype from = 0;
  // Greedy: each letter takes its first occurrence after the one before.
  for (QChar c : word) {
    const qsizetype at = haystack.indexOf(c, from);
    if (at < 0) return std::nullopt;
    total += at == previous + 1 ? 3 : 1;
    if (at == 0 || !continuesWord(haystack[at - 1])) total += 3;
    previous = at;
    from = at + 1;
  }
  return total;
}

std::optional<int> score(std::span<const QString> words, const PaletteItem& item) {
  const QString label = item.label.toLower();
  QStringList keywords;
  keywords.reserve(item.keywords.size());
  for (const QString& keyword : item.keywords) keywords.push_back(keyword.toLower());
  int total = 0;
  for (const QString& word : words) {
    std::optional<int> best;
    // The extra point lets the label win over a keyword that matches equally well.
    if (std::optional<int> onLabel = subsequence(word, label)) best = *onLabel + 1;
    for (const QString& keyword : keywords) {
      if (std::optional<int> onKeyword = subsequence(word, keyword); onKeyword && (!best || *onKeyword > *best))
        best = onKeyword;
    }
    // One word that matches neither the label nor a keyword drops the whole item.
    if (!best) return std::nullopt;
    total += *best;
  }
  return total;
}

}  // namespace palette_scores

std::vector<PaletteBlock> paletteSearch(const QString& query, std::span<const PaletteItem> items,
                                        std::span<const std::string> recents, std::span<const std::string> suggested) {
  const std::vector<QString> words = queryWords(query);
  std::vector<PaletteBlock> blocks;
  if (words.empty()) {
    std::unordered_map<std::string_view, const PaletteItem*> byId;
    for (const PaletteItem& item : items) byId[item.id] = &item;  // a later item of the same id wins
    PaletteBlock recent{PaletteGroup::recent, {}};
    std::unordered_set<std::string_view> shownRecent;
    for (const std::string& id : recents) {
      if (recent.items.size() == paletteRecentShown) break;
      const auto found = byId.find(id);
      // An id with no item now is passed over without using up one of the five places.
      if (found == byId.end()) continue;
      recent.items.push_back(found->second);
      shownRecent.insert(id);
    }
    PaletteBlock suggestion{PaletteGroup::suggested, {}};
    for (const std::string& id : suggested) {
      // Only recents actually shown are held back, so a sixth recent item can still appear as a
      // suggestion.
      if (shownRecent.contains(id)) continue;
      if (const auto found = byId.find(id); found != byId.end()) suggestion.items.push_back(found->second);
    }
    if (!recent.items.empty()) blocks.push_back(std::move(recent));
    if (!suggestion.items.empty()) blocks.push_back(std::move(suggestion));
    return blocks;
  }

  std::unordered_map<std::string_view, std::size_t> recency;
  // try_emplace keeps the first index, so an id listed twice counts at its earlier place.
  for (std::size_t i = 0; i < recents.size(); ++i) recency.try_emplace(recents[i], i);
  struct Scored {
    const PaletteItem* item;
    int score;
    std::size_t recency;
  };
  std::vector<Scored> matches;
  for (const PaletteItem& item : items) {
    const std::optional<int> score = palette_scores::score(words, item);
    if (!score) continue;
    const auto found = recency.find(item.id);
    // An item not used recently gets a rank past the last index, which puts it behind the recent
    // ones at the same score.
    matches.push_back({&item, *score, found == recency.end() ? recents.size() : found->second});
  }
  // Higher score first, then the more recent, then the label; items equal in all three keep the
  // order they came in.
  std::ranges::stable_sort(matches, [](const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.recency != b.recency) return a.recency < b.recency;
    // Code units, case-sensitive, without a locale.
    return QStringView(a.item->label).compare(QStringView(b.item->label), Qt::CaseSensitive) < 0;
  });
  // This list sets the order of the blocks, and a group missing from it would not be shown. Each
  // block keeps the sorted order of its matches.
  for (PaletteGroup group : {PaletteGroup::recent, PaletteGroup::suggested, PaletteGroup::actions, PaletteGroup::scenes,
                             PaletteGroup::tokens, PaletteGroup::players, PaletteGroup::library}) {
    PaletteBlock block{group, {}};
    for (const Scored& match : matches)
      if (match.item->group == group) block.items.push_back(match.item);
    if (!block.items.empty()) blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace app
