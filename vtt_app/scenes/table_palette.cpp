/*
 * Turns what a table offers into palette items: its commands first, then scenes, tokens and
 * players as the user's role allows. Each action is wrapped so that it holds the screen weakly and
 * does nothing once the screen is gone. `openTablePalette` builds the list and the suggested ids
 * from the same state and hands both to the palette. A suggestion is only an id, so forms such as
 * "seeAs:" plus a user id must be spelled alike where items are made and where they are suggested.
 */
#include "vtt_app/scenes/table_palette.h"

#include <QPointer>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_commands.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/tabletop/commands/command_palette.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// "Ctrl+Enter", as the palette's second-action key is shown.
QString paletteSecondKey() { return AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("Enter")}, false); }

// Runs only while the table is still there: a pick runs after the palette closed.
std::function<void()> whileTableOpen(const QPointer<SceneTableScreen>& page, std::function<void()> action) {
  // An empty action stays empty. Wrapped, it would count as present, and a second action that does
  // not exist would look available.
  if (!action) return {};
  return [page, action = std::move(action)] {
    if (page) action();
  };
}

// The token's hit points as the GM sees them, "<current> of <max> HP", or none.
std::optional<QString> paletteHitPoints(SceneTableScreen& screen, const tabletop::TokenModel& token) {
  // For a token with a character the link alone decides. When it has no hit points the result is
  // none, and the token's own values are not used instead.
  if (token.characterId()) {
    const std::optional<LinkedHitPoints> hp = screen.link().hitPoints(*token.characterId());
    if (!hp) return std::nullopt;
    return QStringLiteral("%1 of %2 HP").arg(hp->current).arg(hp->max);
  }
  // Both numbers are needed: 3 with a maximum of 7 gives "3 of 7 HP", while 7 without a maximum
  // gives nothing.
  if (!token.currentHp() || !token.maxHp()) return std::nullopt;
  return QStringLiteral("%1 of %2 HP").arg(*token.currentHp()).arg(*token.maxHp());
}

// A GM gets each token. Others get a token when their id is among its owners or when its character
// is theirs; without a user id only the second way is left.
bool paletteListsToken(SceneTableScreen& screen, const tabletop::TokenModel& token) {
  if (screen.isGm()) return true;
  const std::optional<std::string>& user = screen.userId();
  if (user && std::ranges::find(token.ownerIds(), *user) != token.ownerIds().end()) return true;
  return token.characterId() && screen.link().owns(*token.characterId());
}

// Collects the detail parts in a fixed order: hidden mark, hit points, then the second action, as
// in "Hidden · 3 of 7 HP · Ctrl+Enter stat block". The first two are added for a GM only, so a
// player's list shows neither.
PaletteItem paletteTokenItem(SceneTableScreen& screen, const tabletop::TokenModel& token, const TableHooks& hooks) {
  const bool gm = screen.isGm();
  const QPointer<SceneTableScreen> page(&screen);
  QStringList parts;
  if (gm && token.visibility() == tabletop::TokenVisibility::gmOnly) parts << QStringLiteral("Hidden");
  if (gm) {
    if (std::optional<QString> hp = paletteHitPoints(screen, token)) parts << *hp;
  }
  std::function<void()> second;
  // Takes the token by value, because the palette runs this after the loop over the scene's tokens
  // has ended. It uses `page` without a check and so must run inside `whileTableOpen`.
  const auto show = [page, token] { showTableToken(*page, token); };
  // A character goes before a monster. A token with a character and no sheet hook gets no second
  // action, even if it also has a monster id.
  if (token.characterId()) {
    if (hooks.openSheet) {
      parts << paletteSecondKey() + QStringLiteral(" sheet");
      // The hook and the id are copied, since this runs long after the references passed in have
      // gone out of scope.
      second = [page, show, open = hooks.openSheet, id = *token.characterId()] {
        show();
        open(*page, id);
      };
    }
  } else if (gm && token.monsterId() && hooks.showMonsterStatBlock) {
    parts << paletteSecondKey() + QStringLiteral(" stat block");
    second = [page, show, open = hooks.showMonsterStatBlock] {
      show();
      open(*page);
    };
  }
  // Only a truly empty name is replaced; one made of spaces is kept as it is. No parts means no
  // detail at all, not an empty text.
  return {.id = "token:" + token.id(),
          .label = token.name().empty() ? QStringLiteral("Unnamed token") : QString::fromStdString(token.name()),
          .group = PaletteGroup::tokens,
          .action = whileTableOpen(page, show),
          .icon = icons::token,
          .detail = parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(QStringLiteral(" \u00B7 "))),
          .secondAction = whileTableOpen(page, std::move(second))};
}

}  // namespace

std::vector<PaletteItem> tablePaletteItems(SceneTableScreen& screen) {
  std::vector<TableCommand> candidates = gameCommands(screen.game());
  candidates.push_back(tableShortcutsCommand(screen));
  for (TableCommand& command : tableCommands(screen)) candidates.push_back(std::move(command));
  const QPointer<SceneTableScreen> page(&screen);
  std::vector<PaletteItem> items;
  for (const TableCommand& command : candidates) {
    // Commands with nothing to run are left out, and so is the palette's own, which would only
    // open the palette again. A disabled command that can run is still listed.
    if (!command.run || command.id == "palette") continue;
    PaletteItem item = paletteItemOf(command);
    item.action = whileTableOpen(page, std::move(item.action));
    items.push_back(std::move(item));
  }
  for (PaletteItem& thing : tablePaletteThings(screen)) items.push_back(std::move(thing));
  return items;
}

// For a GM the scenes and members come from providers that may not have loaded yet; until then
// their part of the list is simply empty.
std::vector<PaletteItem> tablePaletteThings(SceneTableScreen& screen) {
  platform::ProviderContainer& container = screen.container();
  const TableHooks& hooks = container.read(tableHooksProvider);
  const QString campaignId = screen.campaign().id();
  const bool gm = screen.isGm();
  const QPointer<SceneTableScreen> page(&screen);
  std::vector<PaletteItem> items;

  if (gm) {
    const std::optional<QString> players = screen.activeSceneId();
    const auto& scenes = container.read(scenesProvider(campaignId));
    for (const SceneInfo& scene : scenes.value() ? *scenes.value() : std::vector<SceneInfo>()) {
      // With no active scene the optional is empty and equals no id, so no scene is marked as the
      // players' place.
      const bool here = players == scene.id();
      std::function<void()> second;
      // Left empty for the scene where the players already are, so that item has no second action.
      if (!here) {
        second = [page, scene] {
          // The page and the scene are passed as parameters, not captured: a coroutine's
          // parameters are kept in its own frame, whereas the captures would die with the
          // temporary lambda at its first suspension.
          platform::detach(
              [](QPointer<SceneTableScreen> page, SceneInfo scene) -> QCoro::Task<> {
                co_await page->switchTo(scene);
                // The table may close while the switch is awaited, so the pointer is checked again
                // before it is used.
                if (page) co_await page->movePlayersTo(scene);
              }(page, scene),
              "Moving the players", {});
        };
      }
      items.push_back({.id = "scene:" + scene.id().toStdString(),
                       .label = scene.name(),
                       .group = PaletteGroup::scenes,
                       .action = whileTableOpen(
                           page, [page, scene] { platform::detach(page->switchTo(scene), "Switching the scene", {}); }),
                       .icon = icons::scene,
                       .detail = here ? QStringLiteral("Players are here")
                                      : paletteSecondKey() + QStringLiteral(" moves the players too"),
                       .secondAction = whileTableOpen(page, std::move(second))});
    }
  }

  if (const std::optional<tabletop::SceneModel>& scene = screen.game().scene().value()) {
    for (const tabletop::TokenModel& token : scene->tokens()) {
      if (paletteListsToken(screen, token)) items.push_back(paletteTokenItem(screen, token, hooks));
    }
  }

  if (gm) {
    const auto& members = container.read(membersProvider(campaignId));
    for (const CampaignMember& member : members.value() ? *members.value() : std::vector<CampaignMember>()) {
      // The loop lists players, so GMs are skipped.
      if (member.role() == CampaignRole::gm) continue;
      const std::string id = member.userId().toStdString();
      items.push_back({.id = "seeAs:" + id,
                       .label = QStringLiteral("See as ") + member.displayName(),
                       .group = PaletteGroup::players,
                       .action = whileTableOpen(page, [page, id] { page->game().vision().viewingAs.set(id); }),
                       .keywords = {QStringLiteral("view as"), QStringLiteral("player")},
                       .icon = icons::vision});
      // Offered for test members alone, and only when something is hooked up to play them.
      if (member.test() && hooks.playTestPlayer) {
        items.push_back({.id = "play:" + id,
                         .label = QStringLiteral("Play ") + member.displayName(),
                         .group = PaletteGroup::players,
                         .action = whileTableOpen(page, [page, play = hooks.playTestPlayer, member] { play(*page, member); }),
                         .keywords = {QStringLiteral("test player")},
                         .icon = icons::players});
      }
    }
  }
  return items;
}

// Picks one of three lists: a fixed one for players, one for running the game when the GM is at
// the players' scene with a player online, and otherwise the building tools. While the members are
// still loading no player counts as online, so the GM gets the building tools.
std::vector<std::string> tableSuggested(SceneTableScreen& screen) {
  if (!screen.isGm()) return {"ping", "tool.measure", "shortcuts"};
  const std::optional<SceneInfo>& shown = screen.shownScene();
  const bool playersHere = shown && screen.activeSceneId() == shown->id();
  std::optional<std::string> firstPlayer;
  bool playerOnline = false;
  const auto& members = screen.container().read(membersProvider(screen.campaign().id()));
  const std::set<QString>& online = screen.session().online()->value();
  for (const CampaignMember& member : members.value() ? *members.value() : std::vector<CampaignMember>()) {
    if (member.role() == CampaignRole::gm) continue;
    // The first player in list order, whether or not that one is online; `playerOnline` asks about
    // all of them.
    if (!firstPlayer) firstPlayer = member.userId().toStdString();
    if (online.contains(member.userId())) playerOnline = true;
  }
  if (playersHere && playerOnline) {
    std::vector<std::string> ids;
    // Put in front only while there is an encounter on the scene shown.
    if (screen.session().state().value().encounterOn(shown->id().toStdString())) ids.push_back("encounter.next");
    ids.push_back("ping");
    if (firstPlayer) ids.push_back("seeAs:" + *firstPlayer);
    ids.push_back("initiative.add");
    return ids;
  }
  std::vector<std::string> ids{"tool.wall", "tool.light", "tool.fog", "tool.spawn"};
  if (shown && !playersHere) ids.push_back("scene.movePlayers");
  return ids;
}

void showTableToken(SceneTableScreen& screen, const tabletop::TokenModel& token) {
  screen.game().toolContext().selection.set(tabletop::Selection::only(token.id()));
  screen.game().lookAt(token.position());
}

QCoro::Task<> openTablePalette(SceneTableScreen& screen) {
  // Both lists are built before anything is awaited, while the screen is known to exist.
  std::vector<PaletteItem> items = tablePaletteItems(screen);
  std::vector<std::string> suggested = tableSuggested(screen);
  const QString hint = screen.isGm() ? QStringLiteral("Search actions, scenes, tokens\u2026")
                                     : QStringLiteral("Search actions and your tokens\u2026");
  // The recents outlive a table that goes while the palette is open.
  const std::shared_ptr<TableSettings> settings = screen.game().sharedSettings();
  co_await showCommandPalette(&screen, std::move(items), hint, *settings, std::move(suggested));
}

}  // namespace app
