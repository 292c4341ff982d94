#pragma once
// What a library entry does when it is dropped: a monster becomes a new token where it lands, an item dropped
// on a character's token is given to that character, a condition dropped on a token marks it; each counts
// as recently used. Spells and feats go to sheets and the chat, other kinds to the chat alone.
//
//   LibraryDrops drops{.game = game, .link = link, .giveItem = give, .notice = toast, .used = recent};
//   drops.monster(goblin).place(screen.game().tabletopCamera().viewCentre());
//   drag->setMimeData(drops.mime(entry));
//
// A drag carries one mime object that every target it may land on recognises: the table a `TokenDrop`
// (`TokenDropSource`), a sheet a `SheetDrop` (`SheetDropSource`), the chat a `ChatCardDrop`. Which targets
// the payload offers only limits what the views invite: the service refuses a player's token creation, a
// mark on a token they may not move and a gift to another player's character.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "tabletop_core/token_model.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/chat/chat_card_drop.h"
#include "vtt_app/tabletop/tabletop_screen/token_drop.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

namespace app {

class CampaignTokenLink;
class TabletopGame;

// A spell's or feat's payload for a sheet, with the verdict the sheet under the pointer gives it.
class EntryDrop final : public characters::SheetDrop {
  Q_OBJECT

 public:
  explicit EntryDrop(rules::ContentEntry entry, QObject* parent = nullptr)
      : characters::SheetDrop(parent), _entry(std::move(entry)) {}
  const rules::ContentEntry& entry() const override { return _entry; }

 private:
  rules::ContentEntry _entry;
};

// An item's table payload; sheets and the chat take the item too (`LibraryDragMime`).
struct ItemDrop {
  TokenDrop drop;
  rules::ContentEntry entry;
};

// The mime data of a library row's drag: always a chat card; a sheet payload (an `EntryDrop` it owns) when
// `forSheets`, and a table payload when given one.
class LibraryDragMime final : public ChatCardDrop, public TokenDropSource, public characters::SheetDropSource {
  Q_OBJECT

 public:
  LibraryDragMime(rules::ContentEntry entry, std::optional<TokenDrop> table, bool forSheets);
  const rules::ContentEntry& entry() const override { return _entry; }
  const TokenDrop* tokenDrop() const override { return _table ? &*_table : nullptr; }
  characters::SheetDrop* sheetDrop() const override { return _sheet; }

 private:
  rules::ContentEntry _entry;
  std::optional<TokenDrop> _table;
  EntryDrop* _sheet = nullptr;
};

struct LibraryDrops {
  TabletopGame& game;
  CampaignTokenLink& link;
  // Gives the entry to the character; its notice and failures are the callback's.
  std::function<QCoro::Task<>(std::string characterId, rules::ContentEntry entry)> giveItem = {};
  // A toast while the table is there.
  std::function<void(const QString&)> notice = {};
  // The dropped entry's id, to put it first among the campaign's recent entries; none: not kept.
  std::function<void(const std::string& entryId)> used = {};

  // The drops keep a copy of the entry and references to the game: they must not outlive the table.

  // Places a numbered token of the monster at the world point and records the entry as used.
  TokenDrop monster(const rules::ContentEntry& entry) const;
  // Gives the item to the character of the first token under the point that the user plays.
  ItemDrop item(const rules::ContentEntry& entry) const;
  // Marks the first token under the point that the user may move (`mark`).
  TokenDrop condition(const rules::ContentEntry& entry) const;
  // The mime data a drag of the entry carries, by its kind.
  QMimeData* mime(const rules::ContentEntry& entry) const;

  // The token under the point that would take the item or the condition; none: it would be refused.
  std::optional<tabletop::TokenModel> itemTarget(tabletop::WorldPoint point) const;
  std::optional<tabletop::TokenModel> conditionTarget(tabletop::WorldPoint point) const;

  // Adds the condition to the token, or raises it one level up to its limit (exhaustion at most 6); a
  // condition already there without levels, or at its limit, is refused with a notice and not recorded.
  void mark(const tabletop::TokenModel& token, const rules::ContentEntry& entry) const;

 private:
  std::optional<tabletop::TokenModel> tokenAt(tabletop::WorldPoint point,
                                              const std::function<bool(const tabletop::TokenModel&)>& test) const;
};

}  // namespace app
