/*
 * Turns the service's snapshot and reveal events into book values without touching a book already
 * handed out. A change copies the shared `Data`, edits the copy and wraps it in a new book. When
 * nothing would change, the methods return `*this`, so a caller can tell by `isSameAs` that the
 * book stayed as it was. Hiding ends in `without`, whether it comes from an event or from `mark`.
 */
#include "table_state/revealed_book.h"

#include <algorithm>

#include "base/hash.h"

namespace table_state {

RevealedBook RevealedBook::fromSnapshot(const base::Json& value) {
  if (!value.is_object()) return {};
  const protocol::BookSnapshot snapshot = protocol::BookSnapshot::fromJson(value);
  Data data;
  data.revealed.insert(snapshot.revealed().begin(), snapshot.revealed().end());
  for (const protocol::RevealedBlockDto& block : snapshot.blocks()) {
    data.blocks.insert_or_assign(block.id(), block);
    data.revealed.insert(block.id());
  }
  for (const protocol::RevealedPinDto& pin : snapshot.pins()) {
    data.pins.insert_or_assign(pin.id(), pin);
    data.revealed.insert(pin.id());
  }
  return RevealedBook(std::move(data));
}

std::optional<RevealedBook> RevealedBook::apply(const protocol::Envelope& envelope) const {
  const base::Json* payload = envelope.payload();
  if (!payload || !envelope.type()) return std::nullopt;
  const bool reveal = *envelope.type() == "BOOK_REVEALED";
  // The type is tested before the payload is read, so another kind of event gives none and its
  // payload can't make the reader throw.
  if (!reveal && *envelope.type() != "BOOK_HIDDEN") return std::nullopt;
  const std::optional<protocol::BookRevealEvent> event = protocol::BookRevealEvent::fromJson(*payload);
  if (!event) return *this;
  if (!reveal) return without(event->id());
  Data data = *_data;
  data.revealed.insert(event->id());
  if (event->block()) data.blocks.insert_or_assign(event->block()->id(), *event->block());
  if (event->pin()) data.pins.insert_or_assign(event->pin()->id(), *event->pin());
  // A repeated event leaves the data equal, and returning the current book then keeps `isSameAs`
  // true.
  if (data == *_data) return *this;
  return RevealedBook(std::move(data));
}

RevealedBook RevealedBook::without(std::string_view id) const {
  const auto revealed = _data->revealed.find(id);
  const auto block = _data->blocks.find(id);
  const auto pin = _data->pins.find(id);
  // Each container is asked, since an id can be revealed without a copy, as after `mark`.
  if (revealed == _data->revealed.end() && block == _data->blocks.end() && pin == _data->pins.end()) return *this;
  Data data = *_data;
  // The iterators found above belong to the shared data and can't erase from the copy, so each id
  // is looked up again.
  if (const auto found = data.revealed.find(id); found != data.revealed.end()) data.revealed.erase(found);
  if (const auto found = data.blocks.find(id); found != data.blocks.end()) data.blocks.erase(found);
  if (const auto found = data.pins.find(id); found != data.pins.end()) data.pins.erase(found);
  return RevealedBook(std::move(data));
}

RevealedBook RevealedBook::mark(std::string_view id, bool reveal) const {
  if (!reveal) return without(id);
  if (isRevealed(id)) return *this;
  Data data = *_data;
  data.revealed.emplace(id);
  return RevealedBook(std::move(data));
}

std::vector<protocol::RevealedBlockDto> RevealedBook::inBookOrder() const {
  std::vector<protocol::RevealedBlockDto> blocks;
  blocks.reserve(_data->blocks.size());
  for (const auto& [id, block] : _data->blocks) blocks.push_back(block);
  // The map yields the blocks by id, and the stable sort keeps that order for blocks that compare
  // equal.
  std::stable_sort(blocks.begin(), blocks.end(), protocol::RevealedBlockDto::inBookOrder);
  return blocks;
}

}  // namespace table_state

std::size_t std::hash<table_state::RevealedBook>::operator()(const table_state::RevealedBook& book) const noexcept {
  // The copies enter only by their number. Equal books still hash alike; books that differ only in
  // a copy's text collide, and `==` tells them apart.
  return base::hashRange(base::hashValues(book.blocks().size(), book.pins().size()), book.revealed());
}
