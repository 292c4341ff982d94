/*
 * Builds the list of shown handouts from a service snapshot with repeated ids dropped, finds
 * entries by a linear search and hashes the list by its ids.
 */
#include "vtt_app/handouts/shown_handouts.h"

#include "base/hash.h"
#include "base/id_list.h"

namespace app {

ShownHandouts ShownHandouts::fromSnapshot(const base::Json& value) {
  return ShownHandouts(base::firstOfEachId(protocol::HandoutMessages::snapshot(value)));
}

const protocol::ShownHandoutDto* ShownHandouts::find(std::string_view id) const {
  for (const protocol::ShownHandoutDto& handout : *_list) {
    // Points into the list this object holds, so the result must not outlive that list.
    if (handout.id() == id) return &handout;
  }
  return nullptr;
}

}  // namespace app

std::size_t std::hash<app::ShownHandouts>::operator()(const app::ShownHandouts& handouts) const noexcept {
  std::size_t seed = base::hashValues(handouts.size());
  // Ids go in by list order; lists differing only in other fields hash alike.
  for (const protocol::ShownHandoutDto& handout : handouts.list()) seed = base::hashCombine(seed, base::hashOf(handout.id()));
  return seed;
}
