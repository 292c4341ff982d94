#pragma once
// What a library entry does when it is dropped on the live table: a monster becomes a new token where it
// lands and counts as recently used; an item dropped on a character's token is given to that character.
//
//   LibraryDrops drops{.game = game, .link = link, .giveItem = give, .notice = toast, .used = recent};
//   drops.monster(goblin).place(screen.game().tabletopCamera().viewCentre());
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <string>

#include "vtt_app/tabletop/tabletop_screen/token_drop.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

namespace app {

class CampaignTokenLink;
class TabletopGame;

struct LibraryDrops {
  TabletopGame& game;
  CampaignTokenLink& link;
  // Gives the entry to the character; its notice and failures are the callback's.
  std::function<QCoro::Task<>(std::string characterId, rules::ContentEntry entry)> giveItem = {};
  // A toast while the table is there.
  std::function<void(const QString&)> notice = {};
  // The dropped entry's id, to put it first among the campaign's recent entries; none: not kept.
  std::function<void(const std::string& entryId)> used = {};

  // Places a numbered token of the monster at the world point and records the entry as used. The drop
  // keeps a copy of the entry and references to the game: it must not outlive the table.
  TokenDrop monster(const rules::ContentEntry& entry) const;
};

}  // namespace app
