#pragma once
// What the live table draws of the adventure book for a player: the revealed pin copies of one scene, each
// marked revealed, in id order.
//
//   game.pins().pins.set(revealedPinsOn(state.book(), sceneId));
#include <string_view>
#include <vector>

#include "table_state/revealed_book.h"
#include "tabletop_core/map_pin.h"

namespace app {

std::vector<tabletop::MapPin> revealedPinsOn(const table_state::RevealedBook& book, std::string_view sceneId);

}  // namespace app
