#pragma once
// What the players may read of the adventure book: the ids of the revealed blocks and pins, with the
// self-contained copies of them that the service sent along. It is an immutable value held by the
// campaign state; the service's snapshot and its reveal events change it.
//
//   RevealedBook book = RevealedBook::fromSnapshot(snapshot["book"]);
//   if (book.isRevealed(blockId)) ...
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_protocol/book_reveal.h"
#include "vtt_protocol/envelope.h"

namespace table_state {

class RevealedBook {
 public:
  using Blocks = std::map<std::string, protocol::RevealedBlockDto, std::less<>>;
  using Pins = std::map<std::string, protocol::RevealedPinDto, std::less<>>;

  // Nothing revealed.
  RevealedBook() = default;

  // The book of the snapshot's "book" entry; the empty book when the value is not a JSON object. Every copy's
  // id counts as revealed, listed or not. A reveal snapshot of the wrong shape throws the reader's TypeError
  // or FormatError.
  static RevealedBook fromSnapshot(const base::Json& value);  // a repeated copy: the last counts

  // The book after a reveal event: none when the envelope has no payload or its type is neither
  // "BOOK_REVEALED" nor "BOOK_HIDDEN"; this very book when the payload is no reveal event (no "target").
  // "BOOK_REVEALED" adds the id and stores the block or pin copy it carries; "BOOK_HIDDEN" takes away the id
  // and the copies under it. A reveal event of the wrong shape throws the reader's TypeError or FormatError.
  std::optional<RevealedBook> apply(const protocol::Envelope& envelope) const;

  // The book without the id and any copy under it; this very book when it holds none of them.
  RevealedBook without(std::string_view id) const;
  // The GM's own change while a reveal or hide is on its way: revealing adds the id only (the copy comes
  // with the service's event; this very book when it is already revealed), hiding is `without`.
  RevealedBook mark(std::string_view id, bool reveal) const;

  // The revealed block and pin ids, in id order.
  const std::set<std::string, std::less<>>& revealed() const { return _data->revealed; }
  bool isRevealed(std::string_view id) const { return _data->revealed.contains(id); }
  // The copies the service sent, by their ids.
  const Blocks& blocks() const { return _data->blocks; }
  const Pins& pins() const { return _data->pins; }
  // The block copies in the book's order (`RevealedBlockDto::inBookOrder`).
  std::vector<protocol::RevealedBlockDto> inBookOrder() const;

  bool isSameAs(const RevealedBook& other) const { return _data.isSameAs(other._data); }

  // Equal id sets and equal copies.
  friend bool operator==(const RevealedBook&, const RevealedBook&) = default;

 private:
  struct Data {
    std::set<std::string, std::less<>> revealed;
    Blocks blocks;
    Pins pins;
    friend bool operator==(const Data&, const Data&) = default;
  };
  explicit RevealedBook(Data data) : _data(std::move(data)) {}

  base::Shared<Data> _data;
};

}  // namespace table_state

template <>
struct std::hash<table_state::RevealedBook> {
  std::size_t operator()(const table_state::RevealedBook& book) const noexcept;
};
