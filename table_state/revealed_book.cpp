#include "table_state/revealed_book.h"

#include "base/hash.h"

namespace table_state {

RevealedBook RevealedBook::fromSnapshot(const base::Json& value) {
  if (!value.is_object()) return {};
  const protocol::BookSnapshot snapshot = protocol::BookSnapshot::fromJson(value);
  Data data;
  data.revealed.insert(snapshot.revealed().begin(), snapshot.revealed().end());
  for (const protocol::RevealedBlockDto& block : snapshot.blocks()) data.blocks.emplace(block.id(), block);
  for (const protocol::RevealedPinDto& pin : snapshot.pins()) data.pins.emplace(pin.id(), pin);
  return RevealedBook(std::move(data));
}

std::optional<RevealedBook> RevealedBook::apply(const protocol::Envelope& envelope) const {
  const base::Json* payload = envelope.payload();
  if (!payload || !envelope.type()) return std::nullopt;
  const bool reveal = *envelope.type() == "BOOK_REVEALED";
  if (!reveal && *envelope.type() != "BOOK_HIDDEN") return std::nullopt;
  const std::optional<protocol::BookRevealEvent> event = protocol::BookRevealEvent::fromJson(*payload);
  if (!event) return *this;
  Data data = *_data;
  if (reveal) {
    data.revealed.insert(event->id());
    if (event->block()) data.blocks.insert_or_assign(event->block()->id(), *event->block());
    if (event->pin()) data.pins.insert_or_assign(event->pin()->id(), *event->pin());
  } else {
    if (const auto found = data.revealed.find(event->id()); found != data.revealed.end()) data.revealed.erase(found);
    if (const auto found = data.blocks.find(event->id()); found != data.blocks.end()) data.blocks.erase(found);
    if (const auto found = data.pins.find(event->id()); found != data.pins.end()) data.pins.erase(found);
  }
  if (data == *_data) return *this;
  return RevealedBook(std::move(data));
}

}  // namespace table_state

std::size_t std::hash<table_state::RevealedBook>::operator()(const table_state::RevealedBook& book) const noexcept {
  return base::hashRange(base::hashValues(book.blocks().size(), book.pins().size()), book.revealed());
}
