/*
 * Builds the record of what is revealed from a snapshot's JSON and hashes it; JSON that is not an
 * object gives a default-constructed book.
 */
#include "vtt_app/book/revealed_book.h"

#include "base/hash.h"

namespace app {

RevealedBook RevealedBook::fromSnapshot(const base::Json& value) {
  if (!value.is_object()) return {};
  const protocol::BookSnapshot snapshot = protocol::BookSnapshot::fromJson(value);
  Data data;
  data.revealed.insert(snapshot.revealed().begin(), snapshot.revealed().end());
  for (const protocol::RevealedBlockDto& block : snapshot.blocks()) data.blocks.emplace(block.id(), block);
  for (const protocol::RevealedPinDto& pin : snapshot.pins()) data.pins.emplace(pin.id(), pin);
  return RevealedBook(std::move(data));
}

}  // namespace app

std::size_t std::hash<app::RevealedBook>::operator()(const app::RevealedBook& book) const noexcept {
  // Only the numbers of blocks and pins are hashed, so books that differ just in a block's content
  // share a hash.
  return base::hashRange(base::hashValues(book.blocks().size(), book.pins().size()), book.revealed());
}
