/*
 * Turns entries of the content library into drag payloads and carries out their drop on the table.
 * The mime method picks the payload by the entry's kind; monsters, items and conditions bring a
 * TokenDrop, whose allowedAt answers whether a point will do and whose place acts on it. Items and
 * conditions find their token through tokenAt, each with its own test, and search again at the
 * drop. The callbacks run after the call that made them, so they carry copies of the entry and of
 * what they need, while the game has to outlive them.
 */
#include "vtt_app/scenes/library_drops.h"

#include <algorithm>
#include <set>

#include "platform/state/detached_task.h"
#include "tabletop_core/scene_hit.h"
#include "vtt_app/combat/monster_panels.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_rules/condition_data.h"

namespace app {

namespace {

QString dropText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

LibraryDragMime::LibraryDragMime(rules::ContentEntry entry, std::optional<TokenDrop> table, bool forSheets)
    : _entry(std::move(entry)), _table(std::move(table)) {
  // Uses the member, because the parameter has been moved from by now.
  markEntry(_entry);
  if (forSheets) {
    _sheet = new EntryDrop(_entry, this);
    // The data is empty because the format's presence alone marks the drag as one for sheets; the
    // entry travels in the EntryDrop.
    setData(characters::SheetDropMime::format(), QByteArray());
  }
}

TokenDrop LibraryDrops::monster(const rules::ContentEntry& entry) const {
  // An empty allowedAt sets no condition on the point. The game is held by address, the entry and
  // the used callback by value.
  return TokenDrop{.allowedAt = {}, .place = [game = &game, entry, used = used](tabletop::WorldPoint point) {
                     placeMonster(*game, entry, point);
                     if (used) used(entry.id());
                   }};
}

ItemDrop LibraryDrops::item(const rules::ContentEntry& entry) const {
  // The callbacks keep a copy, so they do not depend on this object still existing when the drop
  // happens.
  const LibraryDrops drops = *this;
  TokenDrop drop{.allowedAt = [drops](tabletop::WorldPoint point) { return drops.itemTarget(point).has_value(); },
                 .place =
                     [drops, entry](tabletop::WorldPoint point) {
                       // Searched again, since tokens may have moved since allowedAt was asked.
                       // With no target the drop does nothing but explain itself, in words that
                       // depend on whether the user is the GM.
                       const std::optional<tabletop::TokenModel> target = drops.itemTarget(point);
                       if (!target || !target->characterId()) {
                         if (drops.notice) {
                           drops.notice(QStringLiteral("Drop ") + dropText(entry.name()) +
                                        (drops.link.isGm() ? QStringLiteral(" on a character's token")
                                                           : QStringLiteral(" on your character's token")));
                         }
                         return;
                       }
                       if (drops.used) drops.used(entry.id());
                       // Giving the item runs detached, so the entry counts as used before the
                       // outcome is known.
                       if (drops.giveItem) platform::detach(drops.giveItem(*target->characterId(), entry), "Giving an item", {});
                     }};
  return ItemDrop{.drop = std::move(drop), .entry = entry};
}

TokenDrop LibraryDrops::condition(const rules::ContentEntry& entry) const {
  const LibraryDrops drops = *this;
  return TokenDrop{.allowedAt = [drops](tabletop::WorldPoint point) { return drops.conditionTarget(point).has_value(); },
                   .place = [drops, entry](tabletop::WorldPoint point) {
                     const std::optional<tabletop::TokenModel> target = drops.conditionTarget(point);
                     if (!target) {
                       if (drops.notice) {
                         drops.notice(QStringLiteral("Drop ") + dropText(entry.name()) +
                                      (drops.link.isGm() ? QStringLiteral(" on a token") : QStringLiteral(" on one of your tokens")));
                       }
                       return;
                     }
                     drops.mark(*target, entry);
                   }};
}

// The caller owns the returned object. Monsters and conditions can land on the table, items on
// both table and sheets, spells and feats on sheets without a table drop; other kinds fall back to
// a CardDrop.
QMimeData* LibraryDrops::mime(const rules::ContentEntry& entry) const {
  const rules::ContentKind kind = entry.kind();
  if (kind == rules::ContentKind::monster) return new TokenDropMime(monster(entry));
  if (kind == rules::ContentKind::condition) return new TokenDropMime(condition(entry));
  if (kind == rules::ContentKind::item) return new LibraryDragMime(entry, item(entry).drop, true);
  if (kind == rules::ContentKind::spell || kind == rules::ContentKind::feat) return new LibraryDragMime(entry, std::nullopt, true);
  return new CardDrop(entry);
}

std::optional<tabletop::TokenModel> LibraryDrops::tokenAt(tabletop::WorldPoint point,
                                                          const std::function<bool(const tabletop::TokenModel&)>& test) const {
  ToolContext& context = game.toolContext();
  std::set<tabletop::PickKind> only;
  if (context.picks.value().contains(tabletop::PickKind::tokens)) only.insert(tabletop::PickKind::tokens);
  // When the user's pick filter excludes tokens, nothing can be a target.
  if (only.empty()) return std::nullopt;
  for (const tabletop::SceneHit& hit : context.thingsAt(point, only)) {
    const auto* token = std::get_if<tabletop::TokenHit>(&hit);
    if (!token) continue;
    const tabletop::SceneLayer layer = token->token().layer();
    if (layer == tabletop::SceneLayer::map || layer == tabletop::SceneLayer::overhead) continue;
    // A token that fails the test does not end the search, so one further along in the hits can
    // still be the target.
    if (test(token->token())) return token->token();
  }
  return std::nullopt;
}

std::optional<tabletop::TokenModel> LibraryDrops::itemTarget(tabletop::WorldPoint point) const {
  const CampaignTokenLink& tokens = link;
  return tokenAt(point, [&tokens](const tabletop::TokenModel& token) {
    const std::optional<std::string>& character = token.characterId();
    // The character must be known to the campaign link and be one this user plays.
    return character && tokens.character(*character) != nullptr && tokens.plays(*character);
  });
}

std::optional<tabletop::TokenModel> LibraryDrops::conditionTarget(tabletop::WorldPoint point) const {
  TokenInteractionController& tokens = game.tokenInteraction();
  return tokenAt(point, [&tokens](const tabletop::TokenModel& token) { return tokens.canMove(token); });
}

void LibraryDrops::mark(const tabletop::TokenModel& token, const rules::ContentEntry& entry) const {
  const auto* data = entry.parsedAs<rules::ConditionData>();
  // No limit means that the condition has no levels. An entry without parsed data passes nullopt
  // for its levels.
  const std::optional<int> limit = rules::conditionLevelLimit(entry.key(), data ? data->levels() : std::nullopt);
  std::vector<tabletop::TokenCondition> conditions = token.conditions();
  auto found = std::find_if(conditions.begin(), conditions.end(),
                            [&entry](const tabletop::TokenCondition& condition) { return condition.key() == entry.key(); });
  // A new condition with levels starts at 1. An existing one goes up by one and keeps its note:
  // with a limit of 6, level 2 becomes 3, and a missing level counts as 1 and becomes 2. At the
  // limit, or without levels, only the notice is given.
  if (found == conditions.end()) {
    conditions.emplace_back(entry.key(), limit ? std::optional<std::int64_t>(1) : std::nullopt);
  } else if (const std::int64_t level = found->level().value_or(1); limit && level < *limit) {
    *found = tabletop::TokenCondition(found->key(), level + 1, found->note());
  } else {
    if (notice) notice(dropText(token.name()) + QStringLiteral(" already has ") + dropText(entry.name()));
    return;
  }
  // Passes the token's full list of conditions, not just the changed one, so the others have to be
  // in it.
  game.tokenInteraction().markConditions(token.id(), conditions);
  if (used) used(entry.id());
}

}  // namespace app
