/*
 * Keeps the shown handouts as a list value that events replace and never edit in place. `apply`
 * sends a shown handout to `put` and a hidden one to `without`; both use `find` to see whether the
 * id is there, and return `*this` when nothing would change.
 */
#include "table_state/shown_handouts.h"

#include "base/hash.h"
#include "base/id_list.h"
#include "base/json_read.h"

namespace table_state {

ShownHandouts ShownHandouts::fromSnapshot(const base::Json& value) {
  return ShownHandouts(base::firstOfEachId(protocol::HandoutMessages::snapshot(value)));
}

std::optional<ShownHandouts> ShownHandouts::apply(const protocol::Envelope& envelope) const {
  const base::Json* payload = envelope.payload();
  // A payload without "id" gives none here, before either reader below is called.
  if (!payload || !base::has(*payload, "id") || !envelope.type()) return std::nullopt;
  if (*envelope.type() == "HANDOUT_SHOWN") return put(protocol::ShownHandoutDto::fromJson(*payload));
  if (*envelope.type() == "HANDOUT_HIDDEN") return without(base::readString(*payload, "id"));
  return std::nullopt;
}

ShownHandouts ShownHandouts::put(protocol::ShownHandoutDto handout) const {
  if (const protocol::ShownHandoutDto* current = find(handout.id())) {
    if (*current == handout) return *this;
    std::vector<protocol::ShownHandoutDto> list = *_list;
    // `current` points into the old list, so its distance from the start is the index in the copy
    // too: the second of three handouts gives 1. The new version thus keeps the old one's place,
    // while an unknown id goes to the end.
    list[static_cast<std::size_t>(current - _list->data())] = std::move(handout);
    return ShownHandouts(std::move(list));
  }
  std::vector<protocol::ShownHandoutDto> list = *_list;
  list.push_back(std::move(handout));
  return ShownHandouts(std::move(list));
}

ShownHandouts ShownHandouts::without(std::string_view id) const {
  if (!find(id)) return *this;
  std::vector<protocol::ShownHandoutDto> list;
  // `find` has shown that the list isn't empty, so the subtraction can't wrap around.
  list.reserve(_list->size() - 1);
  for (const protocol::ShownHandoutDto& handout : *_list) {
    if (handout.id() != id) list.push_back(handout);
  }
  return ShownHandouts(std::move(list));
}

// The pointer leads into the shared list, so it must not outlive that list.
const protocol::ShownHandoutDto* ShownHandouts::find(std::string_view id) const {
  for (const protocol::ShownHandoutDto& handout : *_list) {
    if (handout.id() == id) return &handout;
  }
  return nullptr;
}

}  // namespace table_state

std::size_t std::hash<table_state::ShownHandouts>::operator()(
    const table_state::ShownHandouts& handouts) const noexcept {
  std::size_t seed = base::hashValues(handouts.size());
  for (const protocol::ShownHandoutDto& handout : handouts.list())
    seed = base::hashCombine(seed, base::hashOf(handout.id()));
  return seed;
}
