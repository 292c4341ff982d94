/*
 * Builds and counts groups of quick items and narrows their sections to the rows that match a
 * query, working on copies so the group keeps its full list.
 */
#include "vtt_app/tabletop/tokens/quick_items.h"

#include <QRegularExpression>

namespace app {

QuickItemGroup::QuickItemGroup(QString label, std::vector<QuickItemSection> sections, bool now)
    : _label(std::move(label)), _sections(std::move(sections)), _now(now) {}

QuickItemGroup QuickItemGroup::flat(QString label, std::vector<QuickItem> items, bool now) {
  return QuickItemGroup(std::move(label), {QuickItemSection{.items = std::move(items)}}, now);
}

int QuickItemGroup::count() const {
  int total = 0;
  for (const QuickItemSection& section : *_sections) total += static_cast<int>(section.items.size());
  return total;
}

std::vector<QuickItemSection> filterQuickSections(const std::vector<QuickItemSection>& sections,
                                                  const QString& query) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  const QStringList words = query.toLower().split(spaces, Qt::SkipEmptyParts);
  std::vector<QuickItemSection> kept;
  for (const QuickItemSection& section : sections) {
    // A query of blanks alone counts as empty.
    if (words.isEmpty()) {
      if (!section.items.empty()) kept.push_back(section);
      continue;
    }
    // Copying the section and emptying its rows carries the title and the pip fields over to the
    // matching rows.
    QuickItemSection matching = section;
    matching.items.clear();
    for (const QuickItem& item : section.items) {
      const QString label = item.label.toLower();
      // Words match anywhere in the label, so "bolt fi" keeps "Fire Bolt"; the section's title is
      // not searched.
      if (std::ranges::all_of(words, [&label](const QString& word) { return label.contains(word); }))
        matching.items.push_back(item);
    }
    if (!matching.items.empty()) kept.push_back(std::move(matching));
  }
  return kept;
}

}  // namespace app
