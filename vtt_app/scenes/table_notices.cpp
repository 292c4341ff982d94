/*
 * Turns changes in the session, the scene, the chat feed and the display settings into what this
 * user's table shows. A new state or scene runs showTurn(), which finds the active combatant of
 * the shown scene's encounter, updates the observable values, and announces a turn only when its
 * key differs from the last one. A new selection needs only the waiting sets worked out again. A
 * changed role leads, by way of the event loop, to a whole new page. The listeners live in
 * _subscriptions and the _whispers connection, and dispose() ends both.
 */
#include "vtt_app/scenes/table_notices.h"

#include <QMetaObject>
#include <algorithm>
#include <QPointer>
#include <map>

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"

namespace app {

namespace {

// Null when no entry has the id. The result points into the encounter, so it must not be kept
// longer than the encounter itself.
const protocol::EncounterEntryDto* encounterEntry(const protocol::EncounterDto& encounter, const std::string& id) {
  for (const protocol::EncounterEntryDto& entry : encounter.entries()) {
    if (entry.id() == id) return &entry;
  }
  return nullptr;
}

// A combatant without a token never matches, as its empty token id equals no string. If several
// share a token, the first one wins.
const protocol::EncounterEntryDto* encounterEntryForToken(const protocol::EncounterDto& encounter,
                                                          const std::string& tokenId) {
  for (const protocol::EncounterEntryDto& entry : encounter.entries()) {
    if (entry.tokenId() == tokenId) return &entry;
  }
  return nullptr;
}

}  // namespace

TableNotices::TableNotices(SceneTableScreen& screen) : _screen(screen) {}

void TableNotices::listenToTable() {
  // The turn needs both the session's encounter and the scene's tokens, and either can change
  // alone, so both lead to showTurn().
  _subscriptions.push_back(
      _screen.session().state().listen([this](const table_state::CampaignState&) { showTurn(); }));
  _subscriptions.push_back(
      _screen.game().scene().listen([this](const std::optional<tabletop::SceneModel>&) { showTurn(); }));
  _subscriptions.push_back(_screen.game().toolContext().selection.listen(
      [this](const tabletop::Selection&) { initiativeWaitingChanged(); }));
  _subscriptions.push_back(
      _screen.session().role()->listen([this](const std::optional<CampaignRole>&) { roleChanged(); }));
  if (_screen.isGm()) {
    TabletopGame& game = _screen.game();
    // A pin placed or let go: the pointer shows the active tool's cursor again.
    _subscriptions.push_back(game.pins().armed.listen([&game](const auto& armed) {
      if (!armed) game.toolContext().cursor.set(game.tools().active().cursor());
    }));
  }
}

void TableNotices::listenToWhispers() {
  const TableHooks& hooks = _screen.container().read(tableHooksProvider);
  if (!hooks.whisper || !_screen.userId() || _screen.testPlayer()) return;
  const QString campaignId = _screen.campaign().id();
  platform::ProviderContainer& container = _screen.container();
  // The callback does nothing: what counts is holding the subscription, while the messages come
  // through the connection made below.
  _subscriptions.push_back(container.listen(chatFeedProvider(campaignId), [](const std::shared_ptr<ChatFeed>&) {}));
  const std::shared_ptr<ChatFeed> feed = container.read(chatFeedProvider(campaignId));
  if (!feed) return;
  // With the screen as context, Qt drops the connection when the screen is destroyed. The lambda
  // also uses this object, so dispose() must run if the notices end before the screen does.
  _whispers = QObject::connect(feed.get(), &ChatFeed::messages, &_screen, [this](const protocol::ChatMessage& message) {
    const std::optional<std::string>& me = _screen.userId();
    if (!me || !message.isWhisper() || message.authorId() == *me) return;
    // For a whisper from A to B and C, A's table stops at the check above, D's table stops here,
    // and only B and C go on.
    if (std::ranges::find(message.whisperTo(), *me) == message.whisperTo().end()) return;
    // The hooks are read again for each whisper, so one replaced or removed since listening began
    // is respected.
    const TableHooks& now = _screen.container().read(tableHooksProvider);
    if (now.whisper) {
      now.whisper(_screen, QString::fromStdString(message.authorName()), QString::fromStdString(message.body()));
    }
  });
}

void TableNotices::listenToSettings() {
  platform::ProviderContainer& container = _screen.container();
  TabletopGame& game = _screen.game();
  // Equal values end the exchange, so the app setting's own listener (which sets the game) never loops.
  _subscriptions.push_back(game.statusLine.listen([&container](bool on) {
    if (container.read(appSettingsProvider).statusLine() == on) return;
    container.read(appSettingsProvider.notifier()).update([on](const AppSettings& s) { return s.withStatusLine(on); });
  }));
  _subscriptions.push_back(game.animatedFog.listen([&container](bool on) {
    if (container.read(appSettingsProvider).animatedFog() == on) return;
    container.read(appSettingsProvider.notifier()).update([on](const AppSettings& s) { return s.withAnimatedFog(on); });
  }));
}

void TableNotices::dispose() {
  // If listenToWhispers() returned early, this connection is empty and disconnecting it does
  // nothing.
  QObject::disconnect(_whispers);
  _subscriptions.clear();
}

void TableNotices::problem(const protocol::Problem& problem) { _screen.notice(QString::fromStdString(problem.detail())); }

void TableNotices::tableImagesChanged() {
  _screen.container().invalidate(tableImagesProvider(_screen.campaign().id()));
}

void TableNotices::tableRulesChanged() {
  const std::optional<rules::TableRules>& rules = _screen.session().tableRules();
  if (!rules) return;
  platform::ProviderContainer& container = _screen.container();
  const Campaign& campaign = _screen.campaign();
  // The controller keeps the new rules either way, so the same rules never toast twice.
  const bool news = container.read(campaignsProvider.notifier()).tableRulesChanged(campaign.id(), *rules);
  // Checked only after the controller has been told, so the rules are kept even when there is no
  // page to show a toast on.
  if (!news || !_screen.mounted()) return;
  std::optional<BrindleToastAction> action;
  if (const auto& open = container.read(tableHooksProvider).campaignSettings) {
    // The toast can outlast the page, so the action holds its own copies of the hook and campaign,
    // and a pointer that turns null with the screen.
    action = BrindleToastAction{QStringLiteral("See rules"), [open, screen = QPointer<SceneTableScreen>(&_screen), campaign] {
                                  if (screen) open(screen, screen->container(), campaign);
                                }};
  }
  BrindleToast::show(&_screen, QStringLiteral("The GM changed the table rules."), std::move(action), -1,
                     QStringLiteral("table-rules-changed"));
}

void TableNotices::roleChanged() {
  const std::optional<CampaignRole>& role = _screen.session().role()->value();
  // _reopening stays set once a new page is on its way, so further notices cannot queue a second
  // one.
  if (!role || *role == _screen.campaign().role() || _reopening) return;
  _reopening = true;
  _screen.container().invalidate(campaignsProvider);
  // From the event loop: the new page listens to the very notifier that is telling this one.
  QMetaObject::invokeMethod(&_screen, [this, next = *role] { reopenAs(next); }, Qt::QueuedConnection);
}

void TableNotices::reopenAs(CampaignRole role) {
  // This runs later than the notice that asked for it, so the page may have left its stack in the
  // meantime.
  Route* route = Route::of(&_screen);
  PageStack* stack = route ? route->stack() : nullptr;
  if (!stack || !_screen.mounted()) return;
  std::optional<SceneInfo> scene = _screen.shownScene() ? _screen.shownScene() : _screen.startScene();
  if (!scene && role == CampaignRole::gm) {
    // A GM's table needs a scene: the user goes back to the page below.
    stack->removeRoute(*route);
    return;
  }
  platform::ProviderContainer& container = _screen.container();
  // The new screen's campaign already carries the new role, so its own roleChanged() finds the two
  // equal and does not reopen again.
  stack->replace(*route, std::make_unique<BrindleRoute>(
                             std::make_unique<SceneTableScreen>(container, _screen.campaign().withRole(role),
                                                                std::move(scene)),
                             RouteSettings{QStringLiteral("table"), {}}, BrindleTransition::descend));
}

// Null when no scene is shown or the shown scene has no encounter. The pointer leads into the
// session's current state, so fetch it anew after a change instead of storing it.
const protocol::EncounterDto* TableNotices::encounterShown() const {
  const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
  return scene ? _screen.session().state().value().encounterOn(scene->id()) : nullptr;
}

void TableNotices::showTurn() {
  initiativeWaitingChanged();
  TabletopGame& game = _screen.game();
  const std::optional<tabletop::SceneModel>& scene = game.scene().value();
  const protocol::EncounterDto* encounter = encounterShown();
  _screen.initiative().followEncounter(scene ? std::optional(scene->id()) : std::nullopt, encounter);
  // A missing encounter, active id or entry all end as null here, and the lines below then clear
  // the turn marker and the turn's character.
  const protocol::EncounterEntryDto* entry =
      encounter && encounter->activeEntryId() ? encounterEntry(*encounter, *encounter->activeEntryId()) : nullptr;
  game.turnTokenId.set(entry ? entry->tokenId() : std::nullopt);
  const tabletop::TokenModel* token =
      entry && entry->tokenId() && scene ? scene->tokens().find(*entry->tokenId()) : nullptr;
  turnCharacter.set(token ? token->characterId() : std::nullopt);

  std::optional<std::string> key;
  // Entry "b" in round 2 of encounter "e1" gives "e1/2/b". The round belongs in the key so that
  // the same combatant's next turn, "e1/3/b", counts as new.
  if (encounter && entry) key = encounter->id() + "/" + std::to_string(encounter->round()) + "/" + entry->id();
  // What stands above follows every notice; what comes below happens once per turn. Without this
  // return, each token move would toast the same turn again.
  if (key == _turnKey) return;
  // Must be worked out before _turnKey is overwritten. The slash keeps "e1" from matching a key of
  // "e10". The first turn seen has no earlier key, so it is not the same encounter and sets no
  // nudge.
  const bool sameEncounter = key && _turnKey && _turnKey->starts_with(encounter->id() + "/");
  _turnKey = key;
  if (!key || initiativeOpen.value()) {
    initiativeNudge.set(false);
  } else if (sameEncounter) {
    initiativeNudge.set(true);
  }
  if (!key || _screen.isGm() || !scene || !_screen.mounted()) return;
  // Being allowed to move the active token is what makes the turn this player's. A combatant with
  // no token in this scene is announced to nobody.
  if (!token || !game.canMove(*token)) return;
  const TableHooks& hooks = _screen.container().read(tableHooksProvider);
  _screen.initiative().showInitiative();
  const QString name = QString::fromStdString(entry->name());
  BrindleToast::show(&_screen, QStringLiteral("It's your turn: ") + name, std::nullopt, -1, QStringLiteral("your-turn"));
  if (hooks.yourTurn) hooks.yourTurn(_screen, _screen.campaign().name(), name);
}

// Without a scene or an encounter the sets come out empty, which clears earlier marks. The first
// set depends on the selection, the one given to the link does not.
void TableNotices::initiativeWaitingChanged() {
  const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value();
  const protocol::EncounterDto* encounter = encounterShown();
  std::set<std::string> waiting;
  if (scene && encounter) {
    waiting = charactersWaiting(*scene, *encounter, _screen.game().toolContext().selection.value().ids());
  }
  waitingForInitiative.set(std::move(waiting));
  _screen.link().showWaiting(encounter ? tokensWaiting(*encounter) : std::set<std::string>());
}

// Say a character has tokens t1 and t2, in that order, and only t1 is in the encounter, without
// initiative. With nothing selected t1 counts and the character waits; with t2 selected t2 counts,
// has no entry, and the character does not wait.
std::set<std::string> TableNotices::charactersWaiting(const tabletop::SceneModel& scene,
                                                      const protocol::EncounterDto& encounter,
                                                      const std::vector<std::string>& selectedIds) {
  const std::set<std::string> selected(selectedIds.begin(), selectedIds.end());
  std::vector<std::string> order;
  std::map<std::string, std::pair<const tabletop::TokenModel*, const tabletop::TokenModel*>> counted;  // first, selected
  for (const tabletop::TokenModel& token : scene.tokens()) {
    if (!token.characterId() || token.layer() != tabletop::SceneLayer::token) continue;
    // For a character already met, try_emplace changes nothing, so the first token stays the one
    // met first. The second is filled once, by the first selected token.
    auto [place, added] = counted.try_emplace(*token.characterId(), &token, nullptr);
    if (added) order.push_back(*token.characterId());
    if (!place->second.second && selected.contains(token.id())) place->second.second = &token;
  }
  std::set<std::string> waiting;
  for (const std::string& character : order) {
    const auto& [first, chosen] = counted.at(character);
    const protocol::EncounterEntryDto* entry = encounterEntryForToken(encounter, (chosen ? chosen : first)->id());
    if (entry && !entry->initiative()) waiting.insert(character);
  }
  return waiting;
}

// Goes by the encounter alone, so tokens without a character, which charactersWaiting() passes
// over, are included here.
std::set<std::string> TableNotices::tokensWaiting(const protocol::EncounterDto& encounter) {
  std::set<std::string> waiting;
  for (const protocol::EncounterEntryDto& entry : encounter.entries()) {
    if (entry.tokenId() && !entry.initiative()) waiting.insert(*entry.tokenId());
  }
  return waiting;
}

}  // namespace app
