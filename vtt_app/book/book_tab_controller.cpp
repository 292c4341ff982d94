/*
 * Keeps the selection that the book views share and works out what to show from it and the book
 * passed in. Only ids are stored, so a chosen node that has left the book is noticed at the next
 * lookup and replaced by a fallback. Setters notify after the new values are in place, so a
 * listener that reads back sees them.
 */
#include "vtt_app/book/book_tab_controller.h"

#include <algorithm>
#include <cstddef>

namespace app {

QString label(BookTabList list) {
  switch (list) {
    case BookTabList::book:
      return QStringLiteral("Book");
    case BookTabList::handouts:
      return QStringLiteral("Handouts");
    case BookTabList::tables:
      return QStringLiteral("Tables");
  }
  return {};
}

void BookTabController::show(const QString& nodeId) {
  if (_shown == nodeId) return;
  _shown = nodeId;
  _changes.notify();
}

void BookTabController::showList(BookTabList list) {
  if (_list == list) return;
  _list = list;
  _changes.notify();
}

std::optional<BookNode> BookTabController::current(const Book& book) const {
  if (_shown) {
    if (std::optional<BookNode> shown = book.node(*_shown)) return shown;
  }
  const std::vector<BookNode>& nodes = book.nodes();
  const auto section = std::find_if(nodes.begin(), nodes.end(), [](const BookNode& node) { return !node.isChapter(); });
  if (section != nodes.end()) return *section;
  if (!nodes.empty()) return nodes.front();
  return std::nullopt;
}

void BookTabController::step(const Book& book, int delta) {
  // A delta of nought would never leave the list.
  if (delta == 0) return;
  const std::vector<BookNode>& nodes = book.nodes();
  const std::optional<BookNode> from = current(book);
  // Stays -1 when the book has no nodes, and the loop below then ends at once.
  std::ptrdiff_t index = -1;
  if (from) {
    const auto at = std::find_if(nodes.begin(), nodes.end(), [&](const BookNode& node) { return node.id() == from->id(); });
    if (at != nodes.end()) index = at - nodes.begin();
  }
  const auto size = static_cast<std::ptrdiff_t>(nodes.size());
  // With the nodes chapter, section, chapter, section and the first section current, +1 tries
  // index 2, skips that chapter and shows index 3.
  for (std::ptrdiff_t i = index + delta; i >= 0 && i < size; i += delta) {
    const BookNode& node = nodes[static_cast<std::size_t>(i)];
    if (node.isChapter()) continue;
    show(node.id());
    return;
  }
}

void BookTabController::pulse(const Book& book, const QString& blockId) {
  const std::vector<BookBlock>& blocks = book.blocks();
  const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const BookBlock& b) { return b.id() == blockId; });
  if (block == blocks.end()) return;
  _shown = block->nodeId();
  _highlight = blockId;
  // Told even when the same block was marked before, so asking twice can pulse twice.
  _changes.notify();
}

int BookTabController::placed(const QString& blockId) const {
  const auto found = _placed.find(blockId);
  return found == _placed.end() ? 0 : found->second;
}

void BookTabController::countPlaced(const QString& blockId) {
  // An unknown block reads as 0, so its first placement stores 1.
  _placed[blockId] = placed(blockId) + 1;
  _changes.notify();
}

QString BookTabController::placeLabel(const BookBlock& block) const {
  const int n = placed(block.id());
  const int m = block.count();
  // For a block of 3: none placed gives "Place (1 of 3)", two placed "Place (3 of 3)", three or
  // more "Place another".
  if (n >= m) return QStringLiteral("Place another");
  if (m == 1) return QStringLiteral("Place");
  return QStringLiteral("Place (%1 of %2)").arg(n + 1).arg(m);
}

}  // namespace app
