#include "vtt_app/scenes/library_drops.h"

#include "vtt_app/combat/monster_panels.h"

namespace app {

TokenDrop LibraryDrops::monster(const rules::ContentEntry& entry) const {
  return TokenDrop{.allowedAt = {}, .place = [game = &game, entry, used = used](tabletop::WorldPoint point) {
                     placeMonster(*game, entry, point);
                     if (used) used(entry.id());
                   }};
}

}  // namespace app
