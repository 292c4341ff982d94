#pragma once
// The handouts the game master shows the players right now, in the order they were shown. It is an
// immutable value held by the campaign state; the service's snapshot and its handout events change it.
//
//   ShownHandouts shown = ShownHandouts::fromSnapshot(snapshot["handouts"]);
//   for (const protocol::ShownHandoutDto& handout : shown.list()) ...
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/handout_messages.h"

namespace table_state {

class ShownHandouts {
 public:
  // None shown.
  ShownHandouts() = default;
  explicit ShownHandouts(std::vector<protocol::ShownHandoutDto> handouts) : _list(std::move(handouts)) {}

  // The snapshot's "handouts": null or absent is none shown; anything but a list of shown-handout records
  // throws the reader's TypeError. Of handouts with one id the first counts.
  static ShownHandouts fromSnapshot(const base::Json& value);

  // The list after a handout event: none when the envelope has no payload, the payload no "id", or the type
  // is neither "HANDOUT_SHOWN" nor "HANDOUT_HIDDEN". A shown handout takes the place of one with its id, else
  // comes last; a hidden one leaves the list. This very list when nothing changes. A record of the wrong
  // shape throws the reader's TypeError.
  std::optional<ShownHandouts> apply(const protocol::Envelope& envelope) const;

  // The handout in place of the one with its id, else last; this very list when that one is the same.
  ShownHandouts put(protocol::ShownHandoutDto handout) const;
  // The list without the handout of that id; this very list when none has it.
  ShownHandouts without(std::string_view id) const;

  const std::vector<protocol::ShownHandoutDto>& list() const { return *_list; }
  std::size_t size() const { return _list->size(); }
  bool empty() const { return _list->empty(); }
  const protocol::ShownHandoutDto* find(std::string_view id) const;

  bool isSameAs(const ShownHandouts& other) const { return _list.isSameAs(other._list); }

  // Element by element, in order.
  friend bool operator==(const ShownHandouts&, const ShownHandouts&) = default;

 private:
  base::Shared<std::vector<protocol::ShownHandoutDto>> _list;
};

}  // namespace table_state

template <>
struct std::hash<table_state::ShownHandouts> {
  std::size_t operator()(const table_state::ShownHandouts& handouts) const noexcept;
};
