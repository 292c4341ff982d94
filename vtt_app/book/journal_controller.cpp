/*
 * Builds the Journal's entries from revealed blocks and tracks which ids the Journal has yet to
 * show. Each update is compared with the one before it: ids added while the tab is hidden gather
 * as unseen and raise the dot, and showing the tab turns them into the new ids and clears it.
 * Disposal silences the notices, while the id sets go on being kept.
 */
#include "vtt_app/book/journal_controller.h"

#include <algorithm>
#include <utility>

#include "base/saturated_int.h"
#include "table_state/revealed_book.h"

namespace app {

namespace {

// The title of the section's top-most ancestor: its parents followed up to one without a parent in the
// book (a section whose parent is missing is its own top). A circle of parents stops where it closes.
QString topTitle(const Book& book, const BookNode& section) {
  const BookAncestry ancestry = book.ancestryOf(section);
  return ancestry.parents.empty() ? section.title() : ancestry.parents.back().title();
}

}  // namespace

std::vector<JournalEntry> JournalEntry::ofGm(const Book& book, const table_state::RevealedBook& revealed) {
  std::vector<JournalEntry> entries;
  if (revealed.revealed().empty()) return entries;
  for (const BookNode& node : book.nodes()) {
    if (node.isChapter()) continue;
    std::optional<QString> chapterTitle;
    for (BookBlock& block : book.blocksOf(node.id())) {
      if (!revealed.isRevealed(block.id().toStdString())) continue;
      // Looked up at the section's first revealed block and reused for its others, so sections
      // with nothing revealed cost no climb.
      if (!chapterTitle) chapterTitle = topTitle(book, node);
      entries.emplace_back(std::move(block), *chapterTitle, node.heading());
    }
  }
  return entries;
}

std::vector<JournalEntry> JournalEntry::ofPlayer(const table_state::RevealedBook& revealed) {
  std::vector<const protocol::RevealedBlockDto*> copies;
  copies.reserve(revealed.blocks().size());
  for (const auto& [id, copy] : revealed.blocks()) copies.push_back(&copy);
  // Sorts pointers into `revealed`, not the copies themselves; copies that tie keep the order they
  // were stored in.
  std::stable_sort(copies.begin(), copies.end(), [](const auto* a, const auto* b) {
    return protocol::RevealedBlockDto::inBookOrder(*a, *b);
  });
  std::vector<JournalEntry> entries;
  entries.reserve(copies.size());
  for (const protocol::RevealedBlockDto* copy : copies) {
    // The service's copies carry an object body; anything else shows as an empty one.
    base::Json body = copy->body().is_object() ? copy->body() : base::Json::object();
    // The last step of the path is the place among siblings: {1, 3} gives 3, and an empty path 0.
    const int sortOrder = copy->path().empty() ? 0 : base::saturatedInt(copy->path().back());
    BookBlock block(QString::fromStdString(copy->id()), QString(), blockTypeOf(copy->type()), std::move(body),
                    sortOrder);
    entries.emplace_back(std::move(block), QString::fromStdString(copy->chapterTitle()),
                         QString::fromStdString(copy->sectionLine()));
  }
  return entries;
}

void JournalController::changed() {
  if (!_disposed) _changes.notify();
}

void JournalController::update(const std::vector<QString>& ids) {
  Ids next(ids.begin(), ids.end());
  // An empty first list still counts as the baseline, since the optional then holds an empty set.
  std::optional<Ids> previous = std::exchange(_knownIds, next);
  if (!previous) return;
  // Items hidden again lose their unseen mark, but the dot stays until the tab is shown.
  std::erase_if(_unseenIds, [&](const QString& id) { return !next.contains(id); });
  std::vector<QString> added;
  for (const QString& id : next) {
    if (!previous->contains(id)) added.push_back(id);
  }
  if (added.empty()) return;
  if (!_tabVisible) {
    _unseenIds.insert(added.begin(), added.end());
    // Set before `changed()`, so listeners that read the dot find it up to date.
    if (!_disposed) _hasNew.set(true);
  }
  changed();
}

void JournalController::showing(bool visible) {
  if (visible == _tabVisible) return;
  _tabVisible = visible;
  if (!visible) return;
  // Replaces the marks of the last viewing; hiding the tab returned above and left them alone.
  _newIds = std::exchange(_unseenIds, Ids());
  if (!_disposed) _hasNew.set(false);
  changed();
}

void JournalController::focus(const QString& id) {
  _focusId = id;
  changed();
}

void JournalController::dispose() {
  if (_disposed) return;
  _disposed = true;
  _changes = platform::ChangeNotice();
}

}  // namespace app
